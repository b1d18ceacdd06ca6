// simpc as a user runs it: machine folders, state persistence, --set, --cpu,
// state --json, --strict, argument and state-file errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/sim/profiles.h"
#include "tests/sim/simpc_runner.h"

namespace {

using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
namespace fs = std::filesystem;

const char kBanner[] =
    "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor CPUID instruction enabler/disabler/toggler\r\n\r\n";
const char kM1Line[] = "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7\r\n";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SimpcTest, FreshMachineRunsLumiketAndKeepsItsRegisters) {
  SimpcResult first = machine.Run({"lumiket"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, std::string(kBanner) + kM1Line + "CPUID instruction enabled\r\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(machine.Cfg("E8"), "97");
  EXPECT_EQ(machine.Cfg("C3"), "00");  // MAPEN closed again

  SimpcResult second = machine.Run({"LumiKet"});
  EXPECT_EQ(second.out, std::string(kBanner) + kM1Line + "CPUID instruction disabled\r\n");
  EXPECT_EQ(machine.Cfg("E8"), "17");
}

TEST_F(SimpcTest, NewMachineHasThePackageInC6x86) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  for (const char* name : {"KORVANE.EXE", "PALVERN.EXE", "LUMIKET.EXE", "INSTALL.EXE"})
    EXPECT_EQ(ReadFile(machine.Host(std::string("C:\\6X86\\") + name)), std::string("MZ placeholder ") + name);
}

TEST_F(SimpcTest, MissingPackageFilesComeBackButNoneIsOverwritten) {
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  fs::remove(machine.Host("C:\\6X86\\KORVANE.EXE"));
  machine.WriteFile("C:\\6X86\\LUMIKET.EXE", "changed");
  std::ofstream(machine.Dist() / "KORVANE.CFG") << "new in dist";
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  EXPECT_EQ(ReadFile(machine.Host("C:\\6X86\\KORVANE.EXE")), "MZ placeholder KORVANE.EXE");
  EXPECT_EQ(ReadFile(machine.Host("C:\\6X86\\LUMIKET.EXE")), "changed");
  EXPECT_EQ(ReadFile(machine.Host("C:\\6X86\\KORVANE.CFG")), "new in dist");
}

TEST_F(SimpcTest, DefaultMachineIsSimpcHome) {
  SimpcResult r = machine.Simpc({"run", "lumiket", "-u"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(machine.StateFile()));
  EXPECT_TRUE(fs::exists(machine.Host("C:\\6X86\\LUMIKET.EXE")));
}

TEST_F(SimpcTest, ArgumentsAfterTheProgramReachItVerbatim) {
  SimpcResult r = machine.Run({"lumiket", "-S", "--strict", "-m:32,4"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.substr(0, r.out.find("\r\n\r\nThis program")),
            std::string(kBanner) + "Unknown parameter on command line: -S");
  SimpcResult force = machine.Run({"--cpu", "i486", "lumiket", "-force", "-m:32,4"});
  EXPECT_NE(force.out.find("Unknown parameter on command line: -m:32,4\r\n"), std::string::npos);
}

TEST_F(SimpcTest, SetOverridesPersistExceptTheShiftByte) {
  SimpcResult r = machine.Run({"--set", "dir1=22", "--set", "reg.E8=0x80", "--set", "cr0=60000010h",
                               "--set", "tr2.5=1F", "--set", "mhz=150", "--set", "dir4=0A", "lumiket", "-u"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kBanner) +
                       "6x86L, s-part, 2x Core/Bus Clock, Step ID #2, Revision #2, DIR4: 0Ah\r\n"
                       "CPUID instruction disabled\r\n");
  auto doc = nlohmann::json::parse(machine.StateJson());
  EXPECT_EQ(doc["cfg"]["FF"], "22");
  EXPECT_EQ(doc["cfg"]["FD"], "0A");
  EXPECT_EQ(doc["cfg"]["E8"], "00");
  EXPECT_EQ(doc["cr0"], "60000010");
  EXPECT_EQ(doc["tr2"][5], "0000001F");
  EXPECT_EQ(doc["mhz"], 150);

  SimpcResult shifted = machine.Run({"--set", "shift=02", "lumiket"});
  EXPECT_EQ(shifted.exitCode, 1);
  EXPECT_EQ(shifted.out, std::string(kBanner) + "<Left Shift> down. Execution halted.\r\n");
  SimpcResult released = machine.Run({"lumiket", "-u"});
  EXPECT_EQ(released.exitCode, 0);
}

TEST_F(SimpcTest, CpuSwitchPowersOnAndTheSameProfileContinues) {
  ASSERT_EQ(machine.Run({"--set", "reg.C1=10", "lumiket", "-s"}).exitCode, 0);
  EXPECT_EQ(machine.Cfg("C1"), "10");
  ASSERT_EQ(machine.Run({"--cpu", "6x86", "lumiket", "-s"}).exitCode, 0);
  EXPECT_EQ(machine.Cfg("C1"), "10");  // same profile: the state goes on

  SimpcResult mx = machine.Run({"--cpu", "6X86MX", "lumiket", "-s"});
  EXPECT_EQ(mx.out, std::string(kBanner) +
                        "6x86MX, s-part, 2.5x Core/Bus Clock, Step ID #0, Revision #4\r\n"
                        "CPUID instruction enabled\r\n");
  auto doc = nlohmann::json::parse(machine.StateJson());
  EXPECT_EQ(doc["profile"], "6x86mx");
  EXPECT_EQ(doc["cfg"]["C1"], "92");  // the 6x86MX's power-on value
  EXPECT_EQ(doc["cfg"]["EB"], "00");
  EXPECT_EQ(doc["mhz"], 166);

  SimpcResult i386 = machine.Run({"--cpu", "i386", "lumiket"});
  EXPECT_EQ(i386.exitCode, 4);
  EXPECT_EQ(i386.out, std::string(kBanner) + "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (3,0)\r\n");
  EXPECT_EQ(machine.Cfg("E8"), "FF");
}

TEST_F(SimpcTest, StateJsonShape) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  SimpcResult r = machine.Simpc({"state", "--machine", machine.Dir().string(), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["profile"], "6x86");
  EXPECT_EQ(doc["mhz"], 133);
  EXPECT_EQ(doc["cr0"], "00000010");
  ASSERT_EQ(doc["tr2"].size(), 6u);
  EXPECT_EQ(doc["tr2"][4], "00000100");
  ASSERT_EQ(doc["cfg"].size(), 256u);
  const char* hex = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    std::string key{hex[i >> 4], hex[i & 15]};
    ASSERT_TRUE(doc["cfg"].contains(key)) << key;
    std::string v = doc["cfg"][key];
    ASSERT_EQ(v.size(), 2u) << key;
    EXPECT_EQ(v.find_first_not_of(hex), std::string::npos) << key;
  }
  EXPECT_EQ(doc["cfg"]["00"], "FF");
  EXPECT_EQ(doc["cfg"]["E4"], "FF");
  EXPECT_EQ(doc["cfg"]["EB"], "FF");  // only the 6x86MX has it
  EXPECT_EQ(doc["cfg"]["E8"], "97");
  EXPECT_EQ(doc["cfg"]["FE"], "31");
  EXPECT_EQ(doc["cfg"]["FF"], "17");
}

TEST_F(SimpcTest, StateSummaryAndProfiles) {
  ASSERT_EQ(machine.Run({"--set", "reg.C4=E0", "--set", "reg.C6=0B", "lumiket", "-s"}).exitCode, 0);
  SimpcResult r = machine.Simpc({"state"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("DIR0 31h  DIR1 17h"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CCR0 02h  CCR1 82h  CCR2 88h  CCR3 00h  CCR4 97h  CCR5 21h"), std::string::npos);
  EXPECT_NE(r.out.find("ARR0 E00A0000h 4 MB      RCR0 09h\n"), std::string::npos);
  EXPECT_NE(r.out.find("CR0  00000010h (CD 0, NW 0)\n"), std::string::npos);

  SimpcResult p = machine.Simpc({"profiles"});
  EXPECT_EQ(p.exitCode, 0);
  std::vector<std::string> names;
  std::istringstream lines(p.out);
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"6x86", "6x86l", "6x86-early", "6x86mx", "mii", "i486", "i386", "286", "8086"}));
}

TEST_F(SimpcTest, DosPathProgramAndCurrentDirectory) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  fs::create_directories(machine.Dir() / "C" / "Drivers" / "6x86");
  fs::copy_file(machine.Host("C:\\6X86\\LUMIKET.EXE"), machine.Dir() / "C" / "Drivers" / "6x86" / "lumiket.exe");
  SimpcResult r = machine.Run({"--cwd", "c:\\drivers", "C:\\DRIVERS\\6X86\\LUMIKET.EXE", "-u"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kBanner) + kM1Line + "CPUID instruction disabled\r\n");
  SimpcResult up = machine.Run({"c:/drivers/6x86/../6X86/lumiket.exe", "-s"});
  EXPECT_EQ(up.exitCode, 0) << up.err;
}

// korvane -force on a 486 reaches TR1, which the 486 does not have.
struct StrictCase {
  std::vector<std::string> args;
  int exitCode;
  const char* err;
};
class Strict : public SimpcTest, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(Strict, CheckerEntriesOnStandardErrorAnd124) {
  SimpcResult r = machine.Run(GetParam().args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode);
  EXPECT_EQ(r.err, GetParam().err);
}

// The optimizer's run-time error report is on the screen, which simpc shows
// on standard error before the checker's entries.
const char kTr1Fault[] =
    "\nUNRECOVERABLE EXECUTION STATE!\nRuntime error: General Protection fault (216)\n"
    "Error address in hex: 0000:0046\nProgram halted\n"
    "simpc: protocol: write TR1 (00000028h) faults: the processor has no TR1/TR2\n";
INSTANTIATE_TEST_SUITE_P(Table, Strict,
                         ::testing::Values(StrictCase{{"--cpu", "i486", "korvane", "-force"}, 216, kTr1Fault},
                                           StrictCase{{"--cpu", "i486", "--strict", "korvane", "-force"}, 124, kTr1Fault},
                                           StrictCase{{"--strict", "lumiket"}, 0, ""},
                                           StrictCase{{"--strict", "--cpu", "i386", "lumiket", "-f"}, 1, ""}));

struct BadCase {
  std::vector<std::string> args;
  const char* message;   // standard error starts with it
  bool makesMachine = false;  // the machine is made on first use before the error
};
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << "simpc";
  for (const std::string& a : c.args) *os << ' ' << a;
}
class BadArguments : public SimpcTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadArguments, ClearMessageAndExitCode2) {
  const BadCase& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a == "DIR" ? machine.Dir().string() : a);
  SimpcResult r = machine.Simpc(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(0, std::string(c.message).size()), c.message) << r.err;
  EXPECT_EQ(fs::exists(machine.StateFile()), c.makesMachine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(
        BadCase{{}, "simpc: A subcommand is required"},
        BadCase{{"frobnicate"}, "simpc: unknown command \"frobnicate\" (commands: run, state, profiles, boot)\n"},
        BadCase{{"run", "--machine", "DIR"}, "simpc: run: PROGRAM is missing"},
        BadCase{{"run", "--bogus", "lumiket"}, "simpc: run: unknown option --bogus"},
        BadCase{{"run", "--machine", "DIR", "--cpu", "pentium", "lumiket"},
                "simpc: unknown processor profile \"pentium\" (known: 6x86, 6x86l, 6x86-early, 6x86mx, mii, i486, i386, 286, 8086)"},
        BadCase{{"run", "--machine", "DIR", "--set", "dir9=1", "lumiket"}, "simpc: --set dir9=1: unknown name \"dir9\""},
        BadCase{{"run", "--machine", "DIR", "--set", "dir0=100", "lumiket"},
                "simpc: --set dir0=100: \"100\" is not a hex byte\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "reg.E4=00", "lumiket"},
                "simpc: --set reg.E4=00: the 6x86 has no register at index E4h\n"},
        BadCase{{"run", "--machine", "DIR", "--cpu", "i486", "--set", "dir0=31", "lumiket"},
                "simpc: --set dir0=31: the i486 has no configuration registers\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "tr2.6=0", "lumiket"}, "simpc: --set tr2.6=0: the TR2 word is 0 to 5\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "cr0=x", "lumiket"}, "simpc: --set cr0=x: \"x\" is not a hex dword\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "mhz=0", "lumiket"}, "simpc: --set mhz=0: the clock is"},
        BadCase{{"run", "--machine", "DIR", "--set", "shift", "lumiket"}, "simpc: --set shift: expected NAME=VALUE\n"},
        BadCase{{"run", "--machine", "DIR", "korvane2"}, "simpc: korvane2: program file not found\n", true},
        BadCase{{"run", "--machine", "DIR", "C:\\..\\machine.json"}, "simpc: C:\\..\\machine.json: goes above the root", true},
        BadCase{{"run", "--machine", "DIR", "D:\\LUMIKET.EXE"}, "simpc: D:\\LUMIKET.EXE: drive D: does not exist\n", true},
        BadCase{{"run", "--machine", "DIR", "C:\\6X86\\LUMIKET.EXE*"}, "simpc: C:\\6X86\\LUMIKET.EXE*: \"LUMIKET.EXE*\" is not a DOS file name\n", true},
        BadCase{{"run", "--machine", "DIR", "--cwd", "C:\\NOWHERE", "lumiket"}, "simpc: --cwd C:\\NOWHERE: directory not found\n", true},
        BadCase{{"boot"}, "simpc: boot is not available yet\n"}));

TEST_F(SimpcTest, StateOfAFolderWithoutMachine) {
  SimpcResult r = machine.Simpc({"state", "--machine", machine.Dir().string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: " + machine.Dir().string() + ": no machine there\n");
  EXPECT_FALSE(fs::exists(machine.Dir()));
}

TEST_F(SimpcTest, MissingProgramFileChangesNothing) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  std::string before = ReadFile(machine.StateFile());
  fs::remove(machine.Dist() / "LUMIKET.EXE");
  fs::remove(machine.Host("C:\\6X86\\LUMIKET.EXE"));
  SimpcResult r = machine.Run({"--set", "dir1=22", "lumiket"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: C:\\6X86\\LUMIKET.EXE: program file not found\n");
  EXPECT_EQ(ReadFile(machine.StateFile()), before);
}

TEST_F(SimpcTest, ProgramWithoutSimulatedLogicIsRefused) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  machine.WriteFile("C:\\TOOLS\\EDITOR.EXE", "MZ");
  SimpcResult r = machine.Run({"c:\\tools\\editor.exe"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: C:\\TOOLS\\EDITOR.EXE: the simulated PC does not run this program (yet)\n");
}

struct CorruptCase {
  const char* content;
  const char* reason;
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.reason; }

class CorruptState : public SimpcTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptState, IsReportedAndNeverReset) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  std::string content = GetParam().content;
  if (content.rfind("EDIT:", 0) == 0) {  // a valid state with one change
    auto doc = nlohmann::json::parse(ReadFile(machine.StateFile()));
    std::string edit = content.substr(5);
    if (edit == "profile") doc["profile"] = "z80";
    if (edit == "cfg") doc["cfg"].erase("E8");
    if (edit == "hex") doc["cfg"]["C1"] = "G1";
    if (edit == "tr2") doc["tr2"].erase(0);
    content = doc.dump();
  }
  std::ofstream(machine.StateFile(), std::ios::binary | std::ios::trunc) << content;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"run", "--machine", machine.Dir().string(), "lumiket"},
                                               std::vector<std::string>{"state", "--machine", machine.Dir().string()}}) {
    SimpcResult r = machine.Simpc(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "simpc: " + machine.StateFile().string() + ": corrupt state file: " + GetParam().reason + "\n");
  }
  EXPECT_EQ(ReadFile(machine.StateFile()), content);
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptState,
                         ::testing::Values(CorruptCase{"{\"profile\": \"6x86\",", "not valid JSON"},
                                           CorruptCase{"[1, 2]", "not a JSON object"},
                                           CorruptCase{"EDIT:profile", "unknown profile \"z80\""},
                                           CorruptCase{"EDIT:cfg", "\"cfg\" is not an object of 256 indexes"},
                                           CorruptCase{"EDIT:hex", "\"cfg\" index C1 is not 2 hex digits"},
                                           CorruptCase{"EDIT:tr2", "\"tr2\" is not an array of 6 words"}));

}  // namespace

// The package's programs keep the protocol on every processor: --strict
// finds nothing in their default runs and their verbose ones, and the end of
// each run finds MAPEN closed.
class StrictClean : public SimpcTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(StrictClean, KorvaneAndLumiketOnEveryProfile) {
  const std::vector<std::vector<std::string>> runs = {
      {"korvane"}, {"korvane", "-v", "-s", "-S", "-M", "-x", "-F", "-A"}, {"korvane", "-p"},
      {"korvane", "-l"}, {"korvane", "-k"}, {"lumiket"}, {"lumiket", "-s"}, {"lumiket", "-u"}};
  for (const std::vector<std::string>& run : runs) {
    std::vector<std::string> args = {"--strict", "--cpu", GetParam()};
    args.insert(args.end(), run.begin(), run.end());
    SimpcResult r = machine.Run(args);
    EXPECT_NE(r.exitCode, 124) << run[0] << " " << run.size() << ": " << r.err;
    EXPECT_EQ(r.err.find("simpc: protocol:"), std::string::npos) << r.err;
  }
}

std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  for (const sim::Profile& p : sim::Profiles()) names.push_back(p.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Profiles, StrictClean, ::testing::ValuesIn(ProfileNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });
