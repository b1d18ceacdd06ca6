// simpc run --exe: the file DOS would load runs itself, with every other
// option as without it; a file DOS cannot load is refused before the run.
#include <gtest/gtest.h>

#include "tests/sim/simpc_runner.h"
#include "tests/support/checked_runs.h"

namespace {

using simpc_test::SimpcTest;

// The bytes come from the host's DIST_DIR at every call, so the tests run the package as it was
// built and not a copy kept beside them.
std::string Dist(const std::string& file) { return sim_test::ReadHost(std::string(DIST_DIR) + "/" + file); }

TEST_F(SimpcTest, ExeRunsTheFileItselfAsTheHostEngineRunsItsLogic) {
  machine.WriteFile("C:\\REAL\\KORVANE.EXE", Dist("KORVANE.EXE"));
  // A second machine with the same file, so that the emulated run starts from the same state and
  // not from what the host run left behind.
  simpc_test::TempMachine other;
  other.WriteFile("C:\\REAL\\KORVANE.EXE", Dist("KORVANE.EXE"));
  simpc_test::SimpcResult host = machine.Run({"C:\\REAL\\KORVANE.EXE", "-v"});
  simpc_test::SimpcResult emulated = other.Run({"--exe", "C:\\REAL\\KORVANE.EXE", "-v"});
  // The host run is checked by itself first: two runs that failed alike would pass the comparisons
  // below.
  EXPECT_EQ(host.exitCode, 0);
  EXPECT_NE(host.out.find("Your processor is now optimized!\r\n"), std::string::npos);
  EXPECT_EQ(emulated.out, host.out);
  EXPECT_EQ(emulated.exitCode, host.exitCode);
  EXPECT_EQ(emulated.err, host.err);
  // Equal output could hide a different effect on the machine, so the states left behind must
  // match too.
  EXPECT_EQ(other.StateJson(), machine.StateJson());
}

TEST_F(SimpcTest, ExeRefusesAFileThatIsNoMzExecutable) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  // The first 600 bytes keep the MZ signature but not the length the header gives, so this case
  // gets a reason of its own. LUMIKET.EXE must be longer than 600 bytes for that.
  std::string truncated = Dist("LUMIKET.EXE").substr(0, 600);
  const Case cases[] = {
      {"text", "@echo off\r\n", "not an MZ executable"},
      {"the package's placeholder", "MZ placeholder KORVANE.EXE", "not an MZ executable"},
      {"a cut-off executable", truncated, "the MZ header does not match the file"},
  };
  // The placeholder begins with the letters MZ and is refused all the same: its 26 bytes are fewer
  // than the 28 of the fixed MZ header.
  for (const Case& c : cases) {
    machine.WriteFile("C:\\BAD.EXE", c.bytes);
    simpc_test::SimpcResult r = machine.Run({"--exe", "C:\\BAD.EXE"});
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_EQ(r.err, std::string("simpc: C:\\BAD.EXE: DOS cannot load it (") + c.why + ")\n") << c.what;
    // Empty output shows that the refusal comes before the program prints.
    EXPECT_EQ(r.out, "") << c.what;
  }
}

}  // namespace

namespace {

// C:\AUTOEXEC.BAT calls the package installed in C:\DRIVERS\6X86.
void Installed(const simpc_test::TempMachine& m) {
  for (const char* f : {"KORVANE.EXE", "LUMIKET.EXE"}) m.WriteFile(std::string("C:\\DRIVERS\\6X86\\") + f, Dist(f));
  // The calls spell the names in lower and mixed case while the files are stored in upper case;
  // DOS names ignore case, so both must be found.
  m.WriteFile("C:\\AUTOEXEC.BAT",
              "@ECHO OFF\r\nC:\\DRIVERS\\6X86\\korvane.exe -v\r\nC:\\DRIVERS\\6X86\\LUMIKET.exe -s\r\n");
}

TEST_F(SimpcTest, BootExeRunsTheCallsByTheirFiles) {
  simpc_test::TempMachine other;
  for (const simpc_test::TempMachine* m : {&machine, &other}) {
    // Both machines get the same first run, without --exe, so that their states are still equal
    // when the boots begin.
    ASSERT_EQ(m->Run({"lumiket"}).exitCode, 0);  // a machine folder with its state
    Installed(*m);
  }
  simpc_test::SimpcResult host = machine.Simpc({"boot", "--machine", machine.Dir().string()});
  simpc_test::SimpcResult emulated = other.Simpc({"boot", "--exe", "--machine", other.Dir().string()});
  EXPECT_EQ(host.exitCode, 0);
  EXPECT_NE(host.out.find("CPUID instruction enabled"), std::string::npos);
  EXPECT_EQ(emulated.out, host.out);
  EXPECT_EQ(emulated.err, host.err);
  EXPECT_EQ(emulated.exitCode, host.exitCode);
  EXPECT_EQ(other.StateJson(), machine.StateJson());

  // What runs is the installed copy: one DOS cannot load is refused.
  other.WriteFile("C:\\DRIVERS\\6X86\\LUMIKET.EXE", "not an executable");
  // Only the second call's file is spoiled and korvane.exe stays loadable, so the message must
  // name LUMIKET.EXE.
  simpc_test::SimpcResult bad = other.Simpc({"boot", "--exe", "--machine", other.Dir().string()});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("simpc: C:\\DRIVERS\\6X86\\LUMIKET.EXE: DOS cannot load it (not an MZ executable)\n"),
            std::string::npos)
      << bad.err;
}

}  // namespace

namespace {

// simpc with the package of dist/ itself on a new machine of its own.
class ExeOnPackage : public ::testing::Test {
 protected:
  simpc_test::SimpcResult Exe(const std::vector<std::string>& args) {
    // The folder lasts as long as the fixture, so several calls in one test share one machine
    // folder. --exe stands last so that args can go on with more options before the program's
    // name.
    std::vector<std::string> all = {"run", "--machine", (dir.Path() / "pc").string(), "--exe"};
    all.insert(all.end(), args.begin(), args.end());
    return simpc_test::RunSimpc(all, {{"SIMPC_DIST", DIST_DIR}});
  }
  std::string Screens(const std::vector<std::string>& args) {
    std::string file = (dir.Path() / "screens.txt").string();
    // The option goes in front because the program's name ends simpc's own options: {"--keys",
    // "Esc", "palvern"} becomes --exe --screens FILE --keys Esc palvern.
    std::vector<std::string> all = {"--screens", file};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(Exe(all).exitCode, 0);
    return sim_test::ReadHost(file);
  }
  sim_test::TempDir dir;
};

TEST_F(ExeOnPackage, BelowA386TheRealStartUpEndsWithExitCodeFour) {
  simpc_test::SimpcResult r = Exe({"--cpu", "286", "lumiket"});
  EXPECT_EQ(r.exitCode, 4);
  // Only the end is compared, so text printed before the message does not matter.
  EXPECT_TRUE(r.out.ends_with("CPU not detected! (2,0)\r\n")) << r.out;
  r = Exe({"--cpu", "8086", "korvane", "-f"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(r.out.ends_with("CPU not detected! (1,0)\r\n")) << r.out;
}

TEST_F(ExeOnPackage, ForcedOnA486TheTr1WriteEndsInTheRunTimeErrorReport) {
  // Stands before the run because this one is meant to break the protocol, as the last check here
  // requires.
  sim_test::ProtocolViolationsExpected expected;
  simpc_test::SimpcResult r = Exe({"--cpu", "i486", "korvane", "-f"});
  EXPECT_EQ(r.exitCode, 216);
  // The text stops after the segment, so the offset of the fault may change with the program.
  EXPECT_NE(r.err.find("Runtime error: General Protection fault (216)\nError address in hex: 0000:"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("simpc: protocol: write TR1 (00000028h) faults: the processor has no TR1/TR2\n"),
            std::string::npos);
}

TEST_F(ExeOnPackage, PalvernsMainScreenShowsTheProfilesClock) {
  EXPECT_NE(Screens({"--keys", "Esc", "palvern"}).find("CPU Info: 6x86, 133 MHz,"), std::string::npos);
  // The second clock shows that the number follows the profile and is no fixed text.
  EXPECT_NE(Screens({"--set", "mhz=150", "--keys", "Esc", "palvern"}).find("CPU Info: 6x86, 150 MHz,"),
            std::string::npos);
}

// The counter screen for two seconds of PC time: each turn of its loop
// calls two services, which once made the core translate the same code
// anew each time (some 100 MB by then, growing on).
TEST_F(ExeOnPackage, TheCounterScreenRunsInBoundedMemory) {
  simpc_test::SimpcResult r = Exe({"--keys", "Up Left S F 2 Enter wait:2 Esc", "palvern"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The limit is 64 MB, well under the 100 MB of the old growth. Sanitizers add memory of their
  // own, so their builds check only the exit code.
  if (!simpc_test::kSanitized) EXPECT_LT(r.maxResidentKb, 64 * 1024);
}

// The protocol checker finds nothing in the shipped bytes on any profile.
TEST_F(ExeOnPackage, StrictFindsNothingOnEveryProfile) {
  // Nine profiles with five command lines each give 45 runs, all in the same machine folder.
  for (const char* cpu : {"6x86", "6x86l", "6x86-early", "6x86mx", "mii", "i486", "i386", "286", "8086"})
    for (const std::vector<std::string>& program :
         {std::vector<std::string>{"korvane", "-v"}, {"korvane", "-c"}, {"lumiket"}, {"lumiket", "-s"},
          {"--keys", "D W Enter F2 Enter Esc", "palvern"}}) {
      // The program's words go last; the palvern entry brings its --keys option along in front of
      // the name.
      std::vector<std::string> args = {"--strict", "--cpu", cpu};
      args.insert(args.end(), program.begin(), program.end());
      simpc_test::SimpcResult r = Exe(args);
      // Other exit codes are let through, since a refusal is a proper end on some profiles:
      // lumiket on a 286 ends with 4.
      EXPECT_NE(r.exitCode, 124) << cpu << " " << program.back();
      EXPECT_EQ(r.err.find("simpc: protocol:"), std::string::npos) << cpu << " " << program.back() << r.err;
    }
}

}  // namespace
