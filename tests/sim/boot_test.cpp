// simpc boot: C:\AUTOEXEC.BAT as INSTALL writes it and as DOS 6 and
// Windows 95 machines had it, run after a power-on reset. Each case of
// boot/boot.cases names a file of boot/ and what the boot gives: the
// transcript, the lines skipped, the exit code, the registers after it and
// files it wrote. Then the boots that end otherwise (no AUTOEXEC.BAT, a
// loop, a key wait, a fault, no machine) and the typical path with
// INSTALL, palvern and the boot on the package's own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/case_name.h"
#include "tests/installer/install_run.h"
#include "tests/sim/simpc_runner.h"
#include "tests/support/checked_runs.h"
#include "tests/support/host_files.h"

namespace {

using simpc_test::RunSimpc;
using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
using simpc_test::TempMachine;
namespace fs = std::filesystem;

const fs::path kFixtures = BOOT_FIXTURES;

// The boot.cases file:
//   # ...         comment
//   $ FILE        a boot of a machine whose C:\AUTOEXEC.BAT is boot/FILE
//   % FILE        C:\CONFIG.SYS is boot/FILE
//   + DOSPATH     a placeholder program file put on C: before it
//   ? N           the exit code
//   |TEXT         a line of standard output (TEXT, then CR LF)
//   !TEXT         a line of standard error (TEXT, then LF)
//   = NAME VALUE  after the boot, simpc state --json has VALUE at NAME: a
//                 configuration index ("E8") or a top-level name ("cr0")
//   > DOSPATH     after the boot, the file DOSPATH holds exactly the lines
//   :TEXT         that follow (TEXT, then CR LF)
struct BootCase {
  std::string file;
  std::string config;  // "": no C:\CONFIG.SYS
  std::vector<std::string> programs;
  int exitCode = -1;
  std::string out, err;
  std::vector<std::pair<std::string, std::string>> state;
  std::vector<std::pair<std::string, std::string>> files;
  std::string unreadable;  // a line of the cases file that is not one of these
};

void PrintTo(const BootCase& c, std::ostream* os) { *os << c.file; }

std::vector<BootCase> LoadCases() {
  std::vector<BootCase> cases;
  std::ifstream in(kFixtures / "boot.cases");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("$ ", 0) == 0) {
      cases.push_back({});
      cases.back().file = line.substr(2);
      continue;
    }
    if (cases.empty()) cases.emplace_back().file = "before_the_first_case";
    BootCase& c = cases.back();
    std::string rest = line.size() > 1 ? line.substr(line[1] == ' ' ? 2 : 1) : "";
    size_t blank = rest.find(' ');
    switch (line[0]) {
      case '%': c.config = rest; break;
      case '+': c.programs.push_back(rest); break;
      case '?': c.exitCode = std::stoi(rest); break;
      case '|': c.out += line.substr(1) + "\r\n"; break;
      case '!': c.err += line.substr(1) + "\n"; break;
      case '=':
        if (blank == std::string::npos) c.unreadable = std::to_string(number) + ": " + line;
        else c.state.emplace_back(rest.substr(0, blank), rest.substr(blank + 1));
        break;
      case '>': c.files.emplace_back(rest, ""); break;
      case ':':
        if (c.files.empty()) c.unreadable = std::to_string(number) + ": " + line;
        else c.files.back().second += line.substr(1) + "\r\n";
        break;
      default: c.unreadable = std::to_string(number) + ": " + line;
    }
  }
  if (cases.empty()) {
    cases.emplace_back().file = "no_cases";
    cases.back().unreadable = "no case in boot.cases";
  }
  return cases;
}

// The value at NAME of the machine's state, as text.
std::string StateValue(const nlohmann::json& state, const std::string& name) {
  const nlohmann::json* v = nullptr;
  if (state.contains("cfg") && state["cfg"].contains(name)) v = &state["cfg"][name];
  else if (state.contains(name)) v = &state[name];
  if (!v) return "(not in the state)";
  return v->is_string() ? v->get<std::string>() : v->dump();
}

// A machine that has run, away from its power-on state: CPUID on, CCR1 0,
// 150 MHz.
void MakeUsedMachine(const TempMachine& m) {
  SimpcResult r = m.Run({"--set", "reg.C1=00", "--set", "mhz=150", "lumiket", "-s"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(m.Cfg("E8"), "97");
}

SimpcResult Boot(const TempMachine& m) { return m.Simpc({"boot", "--machine", m.Dir().string()}); }

class BootFile : public SimpcTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootFile, TranscriptSkippedLinesExitCodeAndState) {
  const BootCase& c = GetParam();
  ASSERT_EQ(c.unreadable, "") << "boot.cases line";
  ASSERT_TRUE(fs::is_regular_file(kFixtures / c.file)) << c.file;
  MakeUsedMachine(machine);
  machine.WriteFile("C:\\AUTOEXEC.BAT", sim_test::ReadHost(kFixtures / c.file));
  if (!c.config.empty()) machine.WriteFile("C:\\CONFIG.SYS", sim_test::ReadHost(kFixtures / c.config));
  for (const std::string& p : c.programs) machine.WriteFile(p, "MZ placeholder");

  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.exitCode, c.exitCode);
  auto state = nlohmann::json::parse(machine.StateJson(), nullptr, false);
  for (const auto& [name, value] : c.state) EXPECT_EQ(StateValue(state, name), value) << name;
  for (const auto& [path, bytes] : c.files) EXPECT_EQ(sim_test::ReadHost(machine.Host(path)), bytes) << path;
  // The batch file is read, never written.
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\AUTOEXEC.BAT")), sim_test::ReadHost(kFixtures / c.file));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BootFile, ::testing::ValuesIn(LoadCases()), case_name::FromPrintTo{});

const char kLumiketOn[] =
    "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor CPUID instruction enabler/disabler/toggler\r\n\r\n"
    "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7\r\nCPUID instruction enabled\r\n";
const char kPrompt[] = "\r\nC:\\>\r\n";

// The state after the power-on reset, whatever the boot then did.
void ExpectPowerOnState(const TempMachine& m) {
  EXPECT_EQ(m.Cfg("E8"), "17");
  EXPECT_EQ(m.Cfg("C1"), "82");
  EXPECT_EQ(StateValue(nlohmann::json::parse(m.StateJson()), "mhz"), "133");
}

// Without C:\AUTOEXEC.BAT, DOS starts at its prompt: the reset is done and
// saved, nothing is shown, and the exit code says so.
struct NoAutoexecCase {
  const char* what;
  void (*prepare)(const TempMachine&);
  const char* err;
};
void PrintTo(const NoAutoexecCase& c, std::ostream* os) { *os << c.what; }
class NoAutoexec : public SimpcTest, public ::testing::WithParamInterface<NoAutoexecCase> {};

TEST_P(NoAutoexec, ResetOnlyAndExitCode3) {
  MakeUsedMachine(machine);
  GetParam().prepare(machine);
  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  ExpectPowerOnState(machine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoAutoexec,
    ::testing::Values(
        NoAutoexecCase{"no file", [](const TempMachine&) {},
                       "simpc: there is no C:\\AUTOEXEC.BAT: DOS starts without it, at its prompt\n"},
        NoAutoexecCase{"a directory of that name",
                       [](const TempMachine& m) { fs::create_directories(m.Host("C:\\AUTOEXEC.BAT")); },
                       "simpc: C:\\AUTOEXEC.BAT cannot be read (DOS error 5): DOS starts without it, at its prompt\n"},
        NoAutoexecCase{"no drive C", [](const TempMachine& m) { fs::remove_all(m.Dir() / "C"); },
                       "simpc: there is no C:\\AUTOEXEC.BAT: DOS starts without it, at its prompt\n"}),
    case_name::FromPrintTo{});

TEST_F(SimpcTest, BootNeedsAMachineAndMakesNone) {
  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "simpc: " + machine.Dir().string() + ": no machine there (simpc run makes one on first use)\n");
  EXPECT_FALSE(fs::exists(machine.Dir()));
}

// A loop around a call: each run finds the registers the one before left,
// and the boot ends after 1000 lines: @echo off, the label, then 499 times
// lumiket and the GOTO, which goes on below the label.
TEST_F(SimpcTest, BootLoopEndsAfterTheLineLimit) {
  MakeUsedMachine(machine);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@echo off\r\n:again\r\nC:\\6X86\\LUMIKET.EXE\r\ngoto again\r\n");
  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.err, "simpc: the boot stops at line 3: 1000 lines of C:\\AUTOEXEC.BAT have run (a GOTO loop?)\n");
  size_t runs = 0, enabled = 0;
  for (size_t at = 0; (at = r.out.find("\r\nCPUID instruction ", at)) != std::string::npos; ++at, ++runs)
    enabled += r.out.compare(at, 29, "\r\nCPUID instruction enabled\r\n") == 0;
  EXPECT_EQ(runs, 499u);
  EXPECT_EQ(enabled, 250u);  // the 1st, 3rd, ... 499th
  EXPECT_EQ(r.out.substr(r.out.size() - std::string(kLumiketOn).size()), kLumiketOn) << "no prompt after it";
  EXPECT_EQ(machine.Cfg("E8"), "97");
}

// A program that waits for a key no one can type ends the boot; the state
// is saved all the same.
TEST_F(SimpcTest, BootEndsWhereAProgramWaitsForAKey) {
  MakeUsedMachine(machine);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "echo off\r\nC:\\6X86\\KORVANE.EXE -?\r\necho never\r\n");
  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.exitCode, 125);
  const std::string head =
      "\r\nC:\\>echo off\r\n"
      "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78\r\n\r\nUnknown parameter on command line: -?\r\n";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_EQ(r.out.find("never"), std::string::npos);
  EXPECT_EQ(r.err,
            "\n    << Press any key for parameter descriptions >>\n"
            "simpc: line 2: C:\\6X86\\KORVANE.EXE stopped: the program waits for a key but standard input is no "
            "terminal; the boot ends here\n");
  ExpectPowerOnState(machine);
}

// The machine keeps its processor through the reset. korvane -force on a
// 486 faults at TR1: the checker's entry, the exit code and the report on
// the screen are on standard error, and the batch goes on.
TEST_F(SimpcTest, BootKeepsTheProfileAndReportsAFaultingCall) {
  ASSERT_EQ(machine.Run({"--cpu", "i486", "lumiket"}).exitCode, 4);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@echo off\r\nC:\\6X86\\KORVANE.EXE -force\r\necho still running\r\n");
  sim_test::ProtocolViolationsExpected expected;  // the faulting TR1 write, on standard error below
  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78\r\n\r\n"
            "Cyrix/IBM 6x86 processor not detected, forcing execution.\r\n"
            "No reliable CPU info available, CPU treated as an M2\r\n\r\n"
            "still running\r\n" + std::string(kPrompt));
  EXPECT_EQ(r.err,
            "simpc: protocol: write TR1 (00000028h) faults: the processor has no TR1/TR2\n"
            "simpc: line 2: C:\\6X86\\KORVANE.EXE ended with exit code 216\n"
            "\nUNRECOVERABLE EXECUTION STATE!\nRuntime error: General Protection fault (216)\n"
            "Error address in hex: 0000:0046\nProgram halted\n");
  EXPECT_EQ(StateValue(nlohmann::json::parse(machine.StateJson()), "profile"), "i486");
}

TEST_F(SimpcTest, BootHelpGivesItsRulesAndExitCodes) {
  SimpcResult r = machine.Simpc({"boot", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Usage: simpc boot [OPTIONS]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Exit codes:\n"
                       "  0    the batch ran to its end\n"
                       "  2    simpc could not do what was asked: bad arguments, no machine there, a\n"
                       "       machine folder it cannot use or save, an output it cannot write\n"
                       "  3    there is no C:\\AUTOEXEC.BAT (DOS starts without it)\n"
                       "  4    DOS ended the batch early: a GOTO found no label (\"Label not found\")\n"
                       "  5    stopped after 1000 lines: the batch loops\n"
                       "  125  a program waits for a key but none can come (standard input is no\n"
                       "       terminal), or Ctrl-C was typed while it read the terminal's keys;\n"
                       "       the boot ends there\n"),
            std::string::npos)
      << r.out;
}

// The typical path with the package's own files: INSTALL copies them to
// C:\DRIVERS\6X86\ and installs both calls, palvern started from there
// saves its set values with F2, and the boot carries out korvane.cfg on the
// reset processor and turns CPUID on. After INSTALL's uninstall the boot
// runs neither.
TEST(BootPackage, InstalledCallsCarryOutPalvernsConfigAndTurnCpuidOn) {
  TempMachine machine;
  const simpc_test::Env env = {{"SIMPC_DIST", PACKAGE_DIST}};
  const std::string dir = machine.Dir().string();
  auto simpc = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--machine", dir});
    return RunSimpc(args, env);
  };
  ASSERT_TRUE(fs::is_regular_file(fs::path(PACKAGE_DIST) / "INSTALL.EXE")) << "the DOS build's dist/";
  // palvern's keys as in the korvane.cfg tests, on the registers they start from.
  SimpcResult r = simpc({"run", "--set", "reg.C1=00", "--set", "reg.C2=02", "--set", "reg.E9=21", "--set",
                         "cr0=60000010", "--set", "reg.C7=00", "--set", "reg.C8=0C", "--set", "reg.C9=06", "--set",
                         "reg.DD=00", "lumiket"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string original = "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\WINDOWS\r\n";
  machine.WriteFile("C:\\AUTOEXEC.BAT", original);
  machine.WriteFile("C:\\CONFIG.SYS", "FILES=30\r\n");

  // Copy, both calls at the beginning; -config and -set.
  r = simpc({"run", "--keys",
             "Enter Space Down Space Down Space Enter F6 Enter Enter Enter Enter Enter Space Left Space Enter Enter Enter",
             "install"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(sim_test::ReadHost(machine.Host("C:\\AUTOEXEC.BAT")),
            std::string("@ECHO OFF\r\n") + install_test::kKorvaneMarker + "\r\nC:\\DRIVERS\\6X86\\korvane.exe -c \r\n" +
                install_test::kLumiketMarker + "\r\nC:\\DRIVERS\\6X86\\LUMIKET.exe -s \r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\WINDOWS\r\n");
  for (const char* name : {"KORVANE.EXE", "LUMIKET.EXE", "PALVERN.EXE"})
    ASSERT_EQ(sim_test::ReadHost(machine.Host(std::string("C:\\DRIVERS\\6X86\\") + name)), sim_test::ReadHost(fs::path(PACKAGE_DIST) / name));
  r = simpc({"run", "--strict", "--keys",
             "Down Down Right 4 Right 1 3 3 3 Right Right Right 0 0 5 5 5 Down Right I 0 Up Up C F2 Enter Esc",
             "C:\\DRIVERS\\6X86\\PALVERN.EXE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::is_regular_file(machine.Host("C:\\DRIVERS\\6X86\\KORVANE.CFG")));

  r = simpc({"boot"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78\r\n\r\n"
            "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7\r\n\r\nYour processor is now set!\r\n" +
                std::string(kLumiketOn) + kPrompt);
  EXPECT_EQ(r.err, "simpc: line 6 skipped: PROMPT $P$G\n");
  // On the power-on registers (CCR1 82h, CCR5 21h, ARR1 at C0000h 256 KB):
  // CCR1 bit 4 and CCR5 bit 0 from the file, ARR1 128 KB, CPUID on, MAPEN
  // closed.
  auto state = nlohmann::json::parse(simpc({"state", "--json"}).out);
  for (const auto& [index, value] : std::vector<std::pair<std::string, std::string>>{
           {"C1", "92"}, {"E9", "20"}, {"C7", "00"}, {"C8", "0C"}, {"C9", "06"}, {"DD", "01"}, {"E8", "97"}, {"C3", "00"}})
    EXPECT_EQ(StateValue(state, index), value) << index;

  // Uninstall both: the original lines, and a boot that runs no call.
  r = simpc({"run", "--keys", "U Enter Space Down Space Enter Enter Enter", "install"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(sim_test::ReadHost(machine.Host("C:\\AUTOEXEC.BAT")), original);
  r = simpc({"boot"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kPrompt);
  EXPECT_EQ(r.err, "simpc: line 2 skipped: PROMPT $P$G\n");
  state = nlohmann::json::parse(simpc({"state", "--json"}).out);
  EXPECT_EQ(StateValue(state, "C1"), "82");
  EXPECT_EQ(StateValue(state, "E8"), "17");
}

// A transcript that cannot be written is a failure; the boot's state is
// saved all the same.
// A machine folder copied with hard links shares its files with the copy:
// a hard link to a file outside at every name INSTALL and palvern write
// (AUTOEXEC.BAT, its backup and new file, CONFIG.SYS, the files of the
// install directory, korvane.cfg and the names of its save) leaves that
// file as it was through an install, a save and an uninstall.
TEST(BootPackage, HardLinksAtTheNamesWrittenLeaveTheFilesOutsideAlone) {
  TempMachine machine;
  sim_test::TempDir outside;
  const simpc_test::Env env = {{"SIMPC_DIST", PACKAGE_DIST}};
  auto simpc = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--machine", machine.Dir().string()});
    return RunSimpc(args, env);
  };
  ASSERT_EQ(simpc({"run", "lumiket"}).exitCode, 0);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPROMPT $P$G\r\n");
  machine.WriteFile("C:\\CONFIG.SYS", "FILES=30\r\n");
  fs::create_directories(machine.Host("C:\\DRIVERS\\6X86"));
  std::vector<std::pair<fs::path, std::string>> planted;
  auto plant = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      fs::path host = machine.Host(name);
      fs::path target = outside.Path() / ("file" + std::to_string(planted.size()));
      std::string bytes = fs::exists(host) ? sim_test::ReadHost(host) : "outside " + name + "\r\n";
      sim_test::WriteHost(target, bytes);
      fs::remove(host);
      fs::create_hard_link(target, host);
      planted.emplace_back(target, bytes);
    }
  };

  // The install: AUTOEXEC.BAT through its backup and new file, CONFIG.SYS,
  // and the copies into the install directory.
  const std::vector<std::string> copies = {"KORVANE.EXE", "KORVANE.TXT", "PALVERN.EXE", "PALVERN.TXT",
                                           "LUMIKET.EXE", "INSTALL.EXE"};
  plant({"C:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.KRV", "C:\\AUTOEXEC.$$$", "C:\\CONFIG.SYS"});
  for (const std::string& name : copies) plant({"C:\\DRIVERS\\6X86\\" + name});
  // The install directory is there: one more key, after its check.
  SimpcResult r = simpc({"run", "--keys",
                         "Enter Space Down Space Down Space Enter F6 Enter Enter Enter Enter Enter Enter Space Left "
                         "Space Enter Enter Enter",
                         "install"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(sim_test::ReadHost(machine.Host("C:\\AUTOEXEC.BAT")).find("C:\\DRIVERS\\6X86\\korvane.exe"), std::string::npos)
      << sim_test::ReadHost(machine.Host("C:\\AUTOEXEC.BAT"));
  for (const std::string& name : copies)
    EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\DRIVERS\\6X86\\" + name)),
              sim_test::ReadHost(fs::path(PACKAGE_DIST) / name));

  // palvern's save: korvane.cfg and the names of its new and old file.
  plant({"C:\\DRIVERS\\6X86\\KORVANE.CFG", "C:\\DRIVERS\\6X86\\KORVANE.NEW", "C:\\DRIVERS\\6X86\\KORVANE.OLD"});
  r = simpc({"run", "--keys", "D Enter F2 Enter Esc", "C:\\DRIVERS\\6X86\\PALVERN.EXE"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(sim_test::ReadHost(machine.Host("C:\\DRIVERS\\6X86\\KORVANE.CFG")).find("END."), std::string::npos);

  // The uninstall writes AUTOEXEC.BAT again, through the same two names.
  plant({"C:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.KRV"});
  r = simpc({"run", "--keys", "U Enter Space Down Space Enter Enter Enter", "install"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\AUTOEXEC.BAT")), "@ECHO OFF\r\nPROMPT $P$G\r\n");

  for (const auto& [target, bytes] : planted) EXPECT_EQ(sim_test::ReadHost(target), bytes) << target;
}

TEST_F(SimpcTest, BootOutputThatCannotBeWrittenIsAnErrorExit) {
  MakeUsedMachine(machine);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@echo off\r\necho hello\r\n");
  SimpcResult r = machine.Simpc({"boot", "--machine", machine.Dir().string()}, {.stdoutFile = "/dev/full"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: cannot write the output: No space left on device\n");
  EXPECT_EQ(machine.Cfg("E8"), "17");
}

// A corrupt state file names its profile nowhere: the boot, like reset,
// needs one and changes nothing.
TEST_F(SimpcTest, BootOfACorruptStateChangesNothing) {
  MakeUsedMachine(machine);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "C:\\6X86\\LUMIKET.EXE\r\n");
  std::ofstream(machine.StateFile(), std::ios::binary) << "{";
  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "simpc: " + machine.StateFile().string() +
                       ": corrupt state file: not valid JSON; simpc reset --cpu PROFILE powers it on anew\n");
  EXPECT_EQ(sim_test::ReadHost(machine.StateFile()), "{");
}

// Drive C as a link out of the machine folder is refused before anything
// runs; after a boot the folder holds its state file and drives only.
TEST_F(SimpcTest, BootRefusesALinkedDriveAndLeavesNoTemporaryFile) {
  MakeUsedMachine(machine);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "C:\\6X86\\LUMIKET.EXE\r\n");
  SimpcResult r = Boot(machine);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(machine.Dir())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"C", "machine.json"}));

  const std::string state = sim_test::ReadHost(machine.StateFile());
  fs::rename(machine.Dir() / "C", machine.Base() / "outside");
  fs::create_directory_symlink(machine.Base() / "outside", machine.Dir() / "C");
  r = Boot(machine);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "simpc: " + (machine.Dir() / "C").string() +
                       ": drive C: is a symbolic link; simpc keeps a machine's state file, C/ and C/6X86 inside its "
                       "folder\n");
  EXPECT_EQ(sim_test::ReadHost(machine.StateFile()), state);
}

}  // namespace
