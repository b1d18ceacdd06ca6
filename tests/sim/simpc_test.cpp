// simpc as a user runs it: machine folders, state persistence, --set, --cpu,
// state and reset, --strict, help and argument errors, the state file and
// its reader, the lock of a machine folder and links planted in it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/sim/profiles.h"
#include "tests/case_name.h"
#include "tests/sim/simpc_runner.h"
#include "tests/support/checked_runs.h"
#include "tests/support/host_files.h"

namespace {

using simpc_test::FolderEntries;
using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
using simpc_test::Spawn;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Expected output is compared byte for byte, so the CR LF line ends of the DOS programs are part
// of these texts.
const char kBanner[] =
    "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor CPUID instruction enabler/disabler/toggler\r\n\r\n";
// What lumiket prints for the default 6x86, whose DIR1 is 17h: the high digit is the step, 1, and
// the low digit the revision, 7.
const char kM1Line[] = "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7\r\n";
const std::string kEnabled = std::string(kBanner) + kM1Line + "CPUID instruction enabled\r\n";
const std::string kDisabled = std::string(kBanner) + kM1Line + "CPUID instruction disabled\r\n";


// The names in a folder, sorted.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// Without an option lumiket toggles CPUID, the top bit of register E8. A new machine powers on
// with 17h, so the first run leaves 17h + 80h = 97h and the second goes back to 17h. That the
// second run prints the disabled text shows that the registers were saved between two processes.
TEST_F(SimpcTest, FreshMachineRunsLumiketAndKeepsItsRegisters) {
  SimpcResult first = machine.Run({"lumiket"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, kEnabled);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(machine.Cfg("E8"), "97");
  EXPECT_EQ(machine.Cfg("C3"), "00");  // MAPEN closed again

  // The program name is found in any mix of case.
  SimpcResult second = machine.Run({"LumiKet"});
  EXPECT_EQ(second.out, kDisabled);
  EXPECT_EQ(machine.Cfg("E8"), "17");
  // The machine folder holds its state file and drive C, nothing left over.
  EXPECT_EQ(FolderEntries(machine.Dir()), (std::vector<std::string>{"C", "machine.json"}));
  // Nothing may be left beside the machine folder either, such as a lock or a half-made machine.
  EXPECT_EQ(FolderEntries(machine.Base()), (std::vector<std::string>{"dist", "machine"}));
}

TEST_F(SimpcTest, NewMachineHasThePackageInC6x86) {
  // Making the machine is a side effect of the first run. The option -s switches CPUID on whatever
  // it was before, where a plain run would toggle it.
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  for (const char* name : {"KORVANE.EXE", "PALVERN.EXE", "LUMIKET.EXE", "INSTALL.EXE"})
    EXPECT_EQ(sim_test::ReadHost(machine.Host(std::string("C:\\6X86\\") + name)), std::string("MZ placeholder ") + name);
}

// Three cases in one second run: a package file deleted from the drive is copied again, one that
// differs from the dist folder keeps its contents, and one added to the dist folder after the
// machine was made arrives as well. So the check is made for each file on each run, not once for
// the folder.
TEST_F(SimpcTest, MissingPackageFilesComeBackButNoneIsOverwritten) {
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  fs::remove(machine.Host("C:\\6X86\\KORVANE.EXE"));
  machine.WriteFile("C:\\6X86\\LUMIKET.EXE", "changed");
  std::ofstream(machine.Dist() / "KORVANE.CFG") << "new in dist";
  // This run also succeeds with "changed" as the contents of LUMIKET.EXE: the bytes of the file
  // are not what is executed.
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\6X86\\KORVANE.EXE")), "MZ placeholder KORVANE.EXE");
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\6X86\\LUMIKET.EXE")), "changed");
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\6X86\\KORVANE.CFG")), "new in dist");
}

// The run that makes the default machine says where, once.
TEST_F(SimpcTest, DefaultMachineIsSimpcHome) {
  // Without --machine the folder comes from SIMPC_HOME, which Simpc() sets to Dir(). Run() would
  // pass --machine and so miss this case.
  SimpcResult r = machine.Simpc({"run", "lumiket", "-u"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "simpc: made the default machine in " + machine.Dir().string() +
                       " (--machine DIR or SIMPC_HOME choose another folder)\n");
  EXPECT_TRUE(fs::exists(machine.StateFile()));
  EXPECT_TRUE(fs::exists(machine.Host("C:\\6X86\\LUMIKET.EXE")));
  // The machine exists by now, so the notice must not come again.
  EXPECT_EQ(machine.Simpc({"run", "lumiket", "-u"}).err, "");
}

// "DIR/" names the folder DIR: the machine is made there, not inside it.
TEST_F(SimpcTest, MachineFolderWithATrailingSlash) {
  SimpcResult r = machine.Simpc({"run", "--machine", machine.Dir().string() + "/", "lumiket"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FolderEntries(machine.Base()), (std::vector<std::string>{"dist", "machine"}));
  EXPECT_EQ(FolderEntries(machine.Dir()), (std::vector<std::string>{"C", "machine.json"}));
  // This call goes to RunSimpc directly to give SIMPC_HOME two trailing slashes, which Simpc()
  // would not do. The state shown is the one the run above left: CPUID toggled from off to on.
  SimpcResult home = simpc_test::RunSimpc({"state"}, {{"SIMPC_HOME", machine.Dir().string() + "//"}});
  EXPECT_EQ(FirstLine(home.out), "Profile  6x86, 133 MHz, CPUID on\n") << home.err;
}

// Options before the program name belong to simpc and everything after it to the program. Here
// --strict stands after lumiket, so it must not be taken by simpc. The program stops at the first
// word it does not know, which is -S: its options are told apart by case, since -s is accepted
// elsewhere.
TEST_F(SimpcTest, ArgumentsAfterTheProgramReachItVerbatim) {
  SimpcResult r = machine.Run({"lumiket", "-S", "--strict", "-m:32,4"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.substr(0, r.out.find("\r\n\r\nThis program")),
            std::string(kBanner) + "Unknown parameter on command line: -S");
  // The same with an option of simpc in front. lumiket accepts -force and then rejects -m:32,4,
  // which arrives in one piece, comma included.
  SimpcResult force = machine.Run({"--cpu", "i486", "lumiket", "-force", "-m:32,4"});
  EXPECT_NE(force.out.find("Unknown parameter on command line: -m:32,4\r\n"), std::string::npos);
}

// DOS's tail holds 126 characters, the blank before each argument counted:
// one argument of 125 is the longest.
TEST_F(SimpcTest, CommandTailHoldsABlankAndAnArgumentOf125) {
  const std::string longest(125, 'x');
  // One blank and 125 characters make 126, which just fits, and the program sees the argument
  // uncut.
  SimpcResult r = machine.Run({"lumiket", longest});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Unknown parameter on command line: " + longest + "\r\n"), std::string::npos) << r.out;
  // One more makes 127. simpc itself refuses with exit code 2, and the empty output shows that the
  // program never started.
  SimpcResult over = machine.Run({"lumiket", longest + "x"});
  EXPECT_EQ(over.exitCode, 2);
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(over.err, "simpc: the DOS command line holds at most 126 characters\n");
  // With two arguments both blanks count: 1 + 62 + 1 + 62 = 126 fits, while 1 + 62 + 1 + 63 = 127
  // in the last check does not.
  SimpcResult two = machine.Run({"lumiket", std::string(62, 'x'), std::string(62, 'y')});
  EXPECT_NE(two.out.find("Unknown parameter on command line: " + std::string(62, 'x') + "\r\n"), std::string::npos);
  EXPECT_EQ(machine.Run({"lumiket", std::string(62, 'x'), std::string(63, 'y')}).exitCode, 2);
}

TEST_F(SimpcTest, SetOverridesPersistExceptTheShiftByte) {
  // The values use the accepted ways to write hex: bare, with 0x in front and with h behind. The
  // clock is decimal.
  SimpcResult r = machine.Run({"--set", "dir1=22", "--set", "reg.E8=0x80", "--set", "cr0=60000010h",
                               "--set", "tr2.5=1F", "--set", "mhz=150", "--set", "dir4=0A", "lumiket", "-u"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The program reads the overridden registers: DIR1 22h gives step 2 and revision 2, and the name
  // changes to 6x86L although the profile is still 6x86.
  EXPECT_EQ(r.out, std::string(kBanner) +
                       "6x86L, s-part, 2x Core/Bus Clock, Step ID #2, Revision #2, DIR4: 0Ah\r\n"
                       "CPUID instruction disabled\r\n");
  auto doc = nlohmann::json::parse(machine.StateJson());
  // dir1 and dir4 are names for the registers at FFh and FDh, so they show up in "cfg" under those
  // indexes.
  EXPECT_EQ(doc["cfg"]["FF"], "22");
  EXPECT_EQ(doc["cfg"]["FD"], "0A");
  // E8 was set to 80h, then -u cleared the CPUID bit: 80h - 80h = 00h. The saved state is the one
  // after the program ran, not the one --set made.
  EXPECT_EQ(doc["cfg"]["E8"], "00");
  EXPECT_EQ(doc["cr0"], "60000010");
  EXPECT_EQ(doc["tr2"][5], "0000001F");
  EXPECT_EQ(doc["mhz"], 150);

  // The shift byte is the state of the keyboard at that moment. It makes this run halt with code 1
  // and must be gone in the next one, which would otherwise halt too.
  SimpcResult shifted = machine.Run({"--set", "shift=02", "lumiket"});
  EXPECT_EQ(shifted.exitCode, 1);
  EXPECT_EQ(shifted.out, std::string(kBanner) + "<Left Shift> down. Execution halted.\r\n");
  SimpcResult released = machine.Run({"lumiket", "-u"});
  EXPECT_EQ(released.exitCode, 0);
}

// A value for every name `run --help` lists under --set.
const std::vector<std::pair<std::string, std::string>> kSampleSettings = {
    {"REGISTER[.FIELD]", "ccr4.iort=7"},
    {"reg.XX", "reg.C1=10"}, {"tr2.N", "tr2.0=1"},
    {"mhz", "150"},          {"cmos.extmem", "1024"}, {"vbe", "on"},
    {"vbe.version", "2.0"},  {"vbe.oem", "Some Card"}, {"vbe.vendor", "Maker"},
    {"vbe.product", "Card"}, {"vbe.revision", "B"},   {"vbe.memkb", "2048"},
    {"vbe.lfb", "E0000000"}, {"vbe.modes", "100,101"}, {"shift", "00"},
    {"seed", "7"},
};

// The help, the "known:" list and the parser come from one table: each
// listed name is known to the parser, and the lists agree.
TEST_F(SimpcTest, EveryListedSettingIsKnownAndAccepted) {
  std::string help = machine.Simpc({"run", "--help"}).out;
  // If this heading is reworded, find returns npos and substr throws, so the test fails here
  // rather than on an empty list.
  std::string section = help.substr(help.find("\n--set NAME=VALUE;"));
  std::vector<std::string> listed;
  // The section begins with the newline that was searched for, so the search for the end of the
  // heading starts at position 1.
  std::istringstream lines(section.substr(section.find('\n', 1) + 1));
  // The list ends at the first line without the indent of two blanks. A name runs from column 2 to
  // the next blank: in "  mhz  ..." that blank is at 5, so 5 - 2 = 3 characters are taken.
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
    listed.push_back(line.substr(2, line.find(' ', 2) - 2));
  std::vector<std::string> sampled;
  for (const auto& [name, value] : kSampleSettings) sampled.push_back(name);
  EXPECT_EQ(listed, sampled);

  SimpcResult unknown = machine.Run({"--set", "bogus=1", "lumiket"});
  std::string known;
  // The parser's own list has the same names in the same order, joined by single blanks.
  for (const std::string& n : listed) known += (known.empty() ? "" : " ") + n;
  EXPECT_EQ(unknown.err, "simpc: --set bogus=1: unknown name \"bogus\" (known: " + known + ")\n");

  Args args;
  for (const auto& [name, value] : kSampleSettings)
    args.insert(args.end(), {"--set", value.find('=') == std::string::npos ? name + "=" + value : value});
  args.insert(args.end(), {"lumiket", "-s"});
  // All settings are given to one run, so they must also be accepted together. The sample for
  // shift is 00, because a held key would halt lumiket and the exit code would not be 0.
  SimpcResult all = machine.Run(args);
  EXPECT_EQ(all.exitCode, 0) << all.err;
  auto doc = nlohmann::json::parse(machine.StateJson());
  EXPECT_EQ(doc["cfg"]["C1"], "10");
  EXPECT_EQ(doc["tr2"][0], "00000001");
  EXPECT_EQ(doc["bios"]["vbe.vendor"], "Maker");
  EXPECT_EQ(doc["bios"]["vbe.product"], "Card");
  EXPECT_EQ(doc["bios"]["vbe.revision"], "B");
  EXPECT_EQ(doc["bios"]["cmos.extmem"], 1024);
}

// --cpu with the profile the machine already has changes nothing, while another profile powers the
// machine on with that profile's own values. C1 serves as the marker: 10h is set by hand and
// survives the first --cpu, then gives way to 92h.
TEST_F(SimpcTest, CpuSwitchPowersOnAndTheSameProfileContinues) {
  ASSERT_EQ(machine.Run({"--set", "reg.C1=10", "lumiket", "-s"}).exitCode, 0);
  EXPECT_EQ(machine.Cfg("C1"), "10");
  ASSERT_EQ(machine.Run({"--cpu", "6x86", "lumiket", "-s"}).exitCode, 0);
  EXPECT_EQ(machine.Cfg("C1"), "10");  // same profile: the state goes on

  // The profile name is accepted in upper case and saved in the table's lower case.
  SimpcResult mx = machine.Run({"--cpu", "6X86MX", "lumiket", "-s"});
  EXPECT_EQ(mx.out, std::string(kBanner) +
                        "6x86MX, s-part, 2.5x Core/Bus Clock, Step ID #0, Revision #4\r\n"
                        "CPUID instruction enabled\r\n");
  auto doc = nlohmann::json::parse(machine.StateJson());
  EXPECT_EQ(doc["profile"], "6x86mx");
  EXPECT_EQ(doc["cfg"]["C1"], "92");  // the 6x86MX's power-on value
  // The 6x86 reads FF at this index because it has no register there; here the register exists and
  // holds 00.
  EXPECT_EQ(doc["cfg"]["EB"], "00");
  EXPECT_EQ(doc["mhz"], 166);

  // lumiket finds no 6x86 and ends with its own code 4. simpc passes that on and still saves the
  // switched machine.
  SimpcResult i386 = machine.Run({"--cpu", "i386", "lumiket"});
  EXPECT_EQ(i386.exitCode, 4);
  EXPECT_EQ(i386.out, std::string(kBanner) + "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (3,0)\r\n");
  // A processor without configuration registers reads FF at their indexes.
  EXPECT_EQ(machine.Cfg("E8"), "FF");
}

// Pins the layout of the state document that other tests and the reader depend on: registers are
// text in upper-case hex of fixed width, while the clock is a number. The values are those of a
// new 6x86 after lumiket -s.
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
    // Both digits are always written: i = 232 has 232 >> 4 = 14 and 232 & 15 = 8, which gives
    // "E8".
    std::string key{hex[i >> 4], hex[i & 15]};
    ASSERT_TRUE(doc["cfg"].contains(key)) << key;
    std::string v = doc["cfg"][key];
    ASSERT_EQ(v.size(), 2u) << key;
    // The search takes upper-case digits alone, so "9f" would fail here.
    EXPECT_EQ(v.find_first_not_of(hex), std::string::npos) << key;
  }
  // All 256 indexes are written, and FF stands at those where the processor has no register.
  EXPECT_EQ(doc["cfg"]["00"], "FF");
  EXPECT_EQ(doc["cfg"]["E4"], "FF");
  EXPECT_EQ(doc["cfg"]["EB"], "FF");  // only the 6x86MX has it
  EXPECT_EQ(doc["cfg"]["E8"], "97");
  // FE and FF are the identification registers DIR0 and DIR1.
  EXPECT_EQ(doc["cfg"]["FE"], "31");
  EXPECT_EQ(doc["cfg"]["FF"], "17");
  std::vector<std::string> bios;
  // nlohmann::json sorts the keys of an object, which would hide the order in the text.
  // ordered_json keeps it as written.
  auto ordered = nlohmann::ordered_json::parse(r.out);
  for (auto it = ordered["bios"].begin(); it != ordered["bios"].end(); ++it) bios.push_back(it.key());
  EXPECT_EQ(bios, (std::vector<std::string>{"cmos.extmem", "vbe", "vbe.version", "vbe.oem", "vbe.vendor",
                                            "vbe.product", "vbe.revision", "vbe.memkb", "vbe.lfb", "vbe.modes"}));
  // The file on the drive is the same document.
  EXPECT_EQ(nlohmann::json::parse(sim_test::ReadHost(machine.StateFile())), doc);
}

// The summary is made from the saved machine, not from the profile's defaults: each part changes
// something and expects to see it. The calls use `state` without --machine, which finds the same
// folder through SIMPC_HOME.
TEST_F(SimpcTest, StateSummaryShowsTheValuesTheMachineHoldsNow) {
  ASSERT_EQ(machine.Run({"lumiket", "-u"}).exitCode, 0);
  EXPECT_EQ(FirstLine(machine.Simpc({"state"}).out), "Profile  6x86, 133 MHz, CPUID off\n");

  // C4 and C6 are the first and last byte of ARR0. The middle byte is not set here and keeps its
  // 0A, which makes E0 0A 0B.
  ASSERT_EQ(machine.Run({"--set", "mhz=150", "--set", "reg.C4=E0", "--set", "reg.C6=0B", "lumiket", "-s"}).exitCode, 0);
  SimpcResult r = machine.Simpc({"state"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(FirstLine(r.out), "Profile  6x86, 150 MHz, CPUID on\n");
  EXPECT_NE(r.out.find("\nDIR0 = 31h\nDIR1 = 17h  STEP=1 REV=7\n"), std::string::npos) << r.out;
  // 97h is 10010111 in binary: the top bit is CPUID, bit 4 is DTE_EN and the low three bits are
  // IORT, 7.
  EXPECT_NE(r.out.find("\nCCR4 = 97h  CPUID=1 (enabled) DTE_EN=1 IORT=7 (no delay)\n"), std::string::npos);
  // The upper five digits, E00A0, are the start in pages of 4 KB, hence E00A0000h. The last digit
  // is the size: 1 stands for 4 KB and each step doubles it, so Bh is 4 KB doubled ten times, 4
  // MB.
  EXPECT_NE(r.out.find("\nARR0 = E00A0Bh  START=E00A0000h SIZE=4 MB\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nCR0 = 00000010h  CD=0 NW=0\n"), std::string::npos);

  // Code 4 is lumiket's "not detected"; the run still counts, and the state now describes an i486.
  ASSERT_EQ(machine.Run({"--cpu", "i486", "lumiket"}).exitCode, 4);
  SimpcResult i486 = machine.Simpc({"state"});
  EXPECT_EQ(FirstLine(i486.out), "Profile  i486, 66 MHz, not a Cyrix part\n");
  // A processor without configuration registers gets no decoded lines for them.
  EXPECT_EQ(i486.out.find("CCR"), std::string::npos);
}

// The first word of each line is the profile's name. The full list is compared, so a profile that
// is added, dropped, moved or listed twice shows up here.
TEST_F(SimpcTest, ProfilesListsEachProfileOnce) {
  SimpcResult p = machine.Simpc({"profiles"});
  EXPECT_EQ(p.exitCode, 0);
  std::vector<std::string> names;
  std::istringstream lines(p.out);
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"6x86", "6x86l", "6x86-early", "6x86mx", "mii", "i486", "i386", "286", "8086"}));
}

TEST_F(SimpcTest, DosPathProgramAndCurrentDirectory) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  // The host folders are in mixed case, while the DOS paths below use all lower or all upper case,
  // so the lookup has to ignore case at each level.
  fs::create_directories(machine.Dir() / "C" / "Drivers" / "6x86");
  fs::copy_file(machine.Host("C:\\6X86\\LUMIKET.EXE"), machine.Dir() / "C" / "Drivers" / "6x86" / "lumiket.exe");
  SimpcResult r = machine.Run({"--cwd", "c:\\drivers", "C:\\DRIVERS\\6X86\\LUMIKET.EXE", "-u"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kDisabled);
  // Forward slashes work as well, and ".." is resolved within the DOS path: 6x86/../6X86 is the
  // same folder again.
  SimpcResult up = machine.Run({"c:/drivers/6x86/../6X86/lumiket.exe", "-s"});
  EXPECT_EQ(up.exitCode, 0) << up.err;
}

// DOS's directory path holds 66 characters ("C:\" and the names with their
// backslashes): eight names of 7 fit, one of 8 among them does not.
TEST_F(SimpcTest, ProgramInADirectoryPathLongerThanDosHoldsIsNotFound) {
  // This run makes the machine, so that its drive has a LUMIKET.EXE to copy.
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  // Builds the same folders twice, as a DOS path and as a host path, puts the program there and
  // returns the DOS path without a final backslash.
  auto place = [this](const std::vector<std::string>& names) {
    std::string dos = "C:";
    fs::path host = machine.Dir() / "C";
    // The comma makes both appends the body of the loop.
    for (const std::string& n : names) dos += "\\" + n, host /= n;
    fs::create_directories(host);
    fs::copy_file(machine.Host("C:\\6X86\\LUMIKET.EXE"), host / "LUMIKET.EXE");
    return dos;
  };
  std::vector<std::string> names(8, "AAAAAAA");
  // Gives each name its own first letter: AAAAAAA, BAAAAAA and so on up to HAAAAAA.
  for (size_t i = 0; i < names.size(); ++i) names[i][0] = static_cast<char>('A' + i);
  std::string fits = place(names);
  // "C:" is 2 characters and each of the eight names adds a backslash and 7 letters: 2 + 8 * 8 =
  // 66, the longest that fits.
  ASSERT_EQ(fits.size(), 66u);
  SimpcResult r = machine.Run({fits + "\\LUMIKET.EXE", "-u"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kDisabled);

  // The last name grows to 8 letters, still a valid DOS name, and the path to 67. The file does
  // exist on the host, so the refusal below can come from the length alone.
  names.back() += "H";
  std::string over = place(names);
  ASSERT_EQ(over.size(), 67u);
  SimpcResult refused = machine.Run({over + "\\LUMIKET.EXE", "-s"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "simpc: " + over + "\\LUMIKET.EXE: program file not found\n");
  // The same limit holds for the current directory, even though lumiket itself would be found in
  // the package folder.
  SimpcResult cwd = machine.Run({"--cwd", over, "lumiket", "-s"});
  EXPECT_EQ(cwd.exitCode, 2);
  EXPECT_EQ(cwd.err, "simpc: --cwd " + over + ": directory not found\n");
}

// ---- reset ----

TEST_F(SimpcTest, ResetPowersOnAndKeepsTheDrives) {
  // Each setting moves a different part of the state away from its power-on value: a register, the
  // clock, the BIOS and CR0. The checks after the reset look at all four.
  ASSERT_EQ(machine.Run({"--set", "dir1=22", "--set", "mhz=150", "--set", "vbe=off", "--set", "cr0=60000010",
                         "lumiket", "-s"})
                .exitCode,
            0);
  machine.WriteFile("C:\\DATA\\NOTE.TXT", "kept\r\n");
  // A file in the package folder that the dist folder does not have. Reset must leave it alone
  // just like the one in C:\DATA.
  machine.WriteFile("C:\\6X86\\KORVANE.CFG", "saved settings");
  std::string before = machine.StateJson();

  SimpcResult r = machine.Simpc({"reset"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  auto doc = nlohmann::json::parse(machine.StateJson());
  EXPECT_EQ(doc["profile"], "6x86");
  EXPECT_EQ(doc["mhz"], 133);
  EXPECT_EQ(doc["cr0"], "00000010");
  EXPECT_EQ(doc["cfg"]["FF"], "17");
  // Power-on has CPUID off. The run above had left 97h, so 17h can come only from the reset.
  EXPECT_EQ(doc["cfg"]["E8"], "17");
  EXPECT_EQ(doc["bios"]["vbe"], "on");
  EXPECT_NE(machine.StateJson(), before);
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\DATA\\NOTE.TXT")), "kept\r\n");
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\6X86\\KORVANE.CFG")), "saved settings");
  EXPECT_EQ(machine.Run({"lumiket"}).out, kEnabled);  // CPUID off again after the reset

  // With --cpu reset changes the profile too. 87h is the 6x86MX's power-on value of E8, again with
  // the CPUID bit clear.
  SimpcResult mx = machine.Simpc({"reset", "--machine", machine.Dir().string(), "--cpu", "6x86mx"});
  EXPECT_EQ(mx.exitCode, 0) << mx.err;
  auto mxDoc = nlohmann::json::parse(machine.StateJson());
  EXPECT_EQ(mxDoc["profile"], "6x86mx");
  EXPECT_EQ(mxDoc["cfg"]["E8"], "87");
  EXPECT_EQ(mxDoc["mhz"], 166);
  EXPECT_EQ(sim_test::ReadHost(machine.Host("C:\\DATA\\NOTE.TXT")), "kept\r\n");
}

// Reset without --cpu keeps the profile and so has to read the old state. When that cannot be read
// it must refuse and leave the file as it is, rather than choose a profile for the user. Naming
// one makes the old contents unnecessary.
TEST_F(SimpcTest, ResetOfACorruptStateNeedsAProfile) {
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  sim_test::WriteHost(machine.StateFile(), "{");
  SimpcResult r = machine.Simpc({"reset"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: " + machine.StateFile().string() +
                       ": corrupt state file: not valid JSON; simpc reset --cpu PROFILE powers it on anew\n");
  EXPECT_EQ(sim_test::ReadHost(machine.StateFile()), "{");

  SimpcResult fixed = machine.Simpc({"reset", "--cpu", "6x86l"});
  EXPECT_EQ(fixed.exitCode, 0) << fixed.err;
  EXPECT_EQ(nlohmann::json::parse(machine.StateJson())["profile"], "6x86l");
}

// `state` and `reset` need a machine; the same words with or without --machine.
TEST_F(SimpcTest, StateAndResetOfAMachineThatDoesNotExist) {
  const std::string err = "simpc: " + machine.Dir().string() + ": no machine there (simpc run makes one on first use)\n";
  // The folder is named through SIMPC_HOME in some of these and through --machine in others, and
  // the message must be the same. Even reset with a profile does not make a machine.
  for (const Args& args : {Args{"state"}, Args{"state", "--machine", machine.Dir().string()}, Args{"state", "--json"},
                           Args{"reset"}, Args{"reset", "--machine", machine.Dir().string(), "--cpu", "6x86"}}) {
    SimpcResult r = machine.Simpc(args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
  }
  fs::create_directories(machine.Dir());  // a folder without a state file is no machine either
  EXPECT_EQ(machine.Simpc({"state"}).err, err);
  // Asking for the state must not put anything into the empty folder, such as a lock file.
  EXPECT_EQ(FolderEntries(machine.Dir()), std::vector<std::string>{});
  // remove deletes a folder only when it is empty, otherwise it throws.
  fs::remove(machine.Dir());
  EXPECT_EQ(FolderEntries(machine.Base()), (std::vector<std::string>{"dist"}));
}

// ---- help, version, write failures ----

TEST_F(SimpcTest, HelpShowsTheCommandsTheirUsageAndExitCodes) {
  SimpcResult top = machine.Simpc({"--help"});
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_NE(top.out.find("Usage: simpc [OPTIONS] SUBCOMMAND\n"), std::string::npos) << top.out;
  // The newline and the indent tie the match to the start of a line in the command list, as the
  // same words also occur in running text.
  for (const char* command : {"\n  run ", "\n  boot ", "\n  reset ", "\n  state ", "\n  profiles "})
    EXPECT_NE(top.out.find(command), std::string::npos) << command;
  EXPECT_NE(top.out.find("\nSIMPC_DIST  the folder of package files"), std::string::npos);
  EXPECT_NE(top.out.find("\nSIMPC_HOME  the default machine folder"), std::string::npos);

  SimpcResult run = machine.Simpc({"run", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("\nUsage: simpc run [OPTIONS] PROGRAM [ARG...]\n"), std::string::npos) << run.out;
  // The block is compared as one text. A change to a code's meaning or to the line breaks has to
  // be made here too.
  EXPECT_NE(run.out.find("\nExit codes: the program's own, or\n"
                         "  2    simpc could not do what was asked: bad arguments, a machine folder it\n"
                         "       cannot use or save, an output it cannot write\n"
                         "  124  --strict, and the protocol checker found something\n"
                         "  125  the program was stopped: it waits for a key but the key script has\n"
                         "       ended (or, without --keys, standard input is no terminal), or Ctrl-C\n"
                         "       was typed while it read the terminal's keys (a second Ctrl-C ends simpc\n"
                         "       at once, with the signal)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nSIMPC_DIST  "), std::string::npos);

  // These commands run no program, so the codes that belong to a run must not appear in their
  // help. 125 serves as the sign of them.
  for (const char* command : {"state", "profiles", "reset"}) {
    SimpcResult r = machine.Simpc({command, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("125"), std::string::npos) << command << ": the exit codes of a run";
    EXPECT_NE(r.out.find(std::string("Usage: simpc ") + command + " [OPTIONS]\n"), std::string::npos) << r.out;
  }
}

TEST_F(SimpcTest, VersionIsTheProjectVersion) {
  SimpcResult r = machine.Simpc({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // SIMPC_VERSION is a macro the build has to define; the adjacent strings are joined at run time.
  EXPECT_EQ(r.out, std::string("simpc ") + SIMPC_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// A command line that prints something on success. A struct of its own, so that PrintTo can be
// overloaded for it.
struct OutputCase {
  Args args;
};
// GoogleTest finds PrintTo by the type of its argument, so it has to stay in the same namespace as
// the struct. The same goes for the other overloads below.
void PrintTo(const OutputCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}
class FullOutput : public SimpcTest, public ::testing::WithParamInterface<OutputCase> {};

// Output that could not be written is a failure, not a success.
TEST_P(FullOutput, IsAnErrorExit) {
  // `state` needs a machine, otherwise it would fail with code 2 for another reason.
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  // /dev/full can be opened, but each write to it fails with "no space left". Output held in a
  // buffer may meet that error only when it is flushed, so success has to be decided after the
  // last flush.
  SimpcResult r = machine.Simpc(GetParam().args, Spawn{.stdoutFile = "/dev/full"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: cannot write the output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Table, FullOutput,
                         ::testing::Values(OutputCase{{"state"}}, OutputCase{{"state", "--json"}},
                                           OutputCase{{"profiles"}}, OutputCase{{"--help"}},
                                           OutputCase{{"run", "--help"}}, OutputCase{{"boot", "--help"}},
                                           OutputCase{{"state", "--help"}},
                                           OutputCase{{"--version"}}),
                         case_name::FromPrintTo{});

// ---- the protocol checker ----

// korvane -force on a 486 reaches TR1, which the 486 does not have.
struct StrictCase {
  Args args;
  int exitCode;
  // Compared with the whole of standard error, so an empty string means that nothing at all may be
  // printed there.
  const char* err;
};
void PrintTo(const StrictCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}
class Strict : public SimpcTest, public ::testing::WithParamInterface<StrictCase> {
  // RunSimpc fails a test whose standard error has protocol entries. Being a member, this object
  // exists before the test body starts and until after it ends, so the run in between is covered.
  sim_test::ProtocolViolationsExpected expected;  // standard error is compared whole
};

// The first two table rows differ in --strict alone. Their standard error is the same, so the
// entries are reported either way, and the option changes only the exit code, from the program's
// 216 to 124. When the checker finds nothing, --strict leaves the program's own code alone, be it
// 0 or 1.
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
                                           StrictCase{{"--strict", "--cpu", "i386", "lumiket", "-f"}, 1, ""}),
                         case_name::FromPrintTo{});

// ---- commands that fail ----

struct BadCase {
  // An argument that starts with "DIR" gets the machine folder in its place, as the temporary path
  // is not known when the table is built.
  Args args;
  const char* message;  // standard error starts with it
};
// The leading "simpc" gives the row without arguments a text too.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << "simpc";
  for (const std::string& a : c.args) *os << ' ' << a;
}
class BadArguments : public SimpcTest, public ::testing::WithParamInterface<BadCase> {};

// A command that fails makes no machine and leaves the --screens file alone.
TEST_P(BadArguments, ClearMessageExitCode2AndNothingMade) {
  const BadCase& c = GetParam();
  fs::path screens = machine.Base() / "screens.txt";
  // The file has contents beforehand, so that a run which opens it for writing too early is caught
  // by the truncation.
  sim_test::WriteHost(screens, "earlier snapshots");
  Args args;
  // "DIR/deeper/still" becomes the machine folder plus "/deeper/still". The match is
  // case-sensitive, so "dir9=1" and the like stay as they are.
  for (const std::string& a : c.args) args.push_back(a.rfind("DIR", 0) == 0 ? machine.Dir().string() + a.substr(3) : a);
  // The option goes right behind "run": behind the program's name it would be passed to the
  // program instead.
  if (!args.empty() && args[0] == "run") args.insert(args.begin() + 1, {"--screens", screens.string()});
  SimpcResult r = machine.Simpc(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  // Only as much of the message is compared as the table gives. A row that ends in a newline pins
  // the line to its end, while a shorter one leaves the rest open.
  EXPECT_EQ(r.err.substr(0, std::string(c.message).size()), c.message) << r.err;
  // Neither the machine folder nor, for the row with the deeper path, any of its parents may have
  // been made.
  EXPECT_EQ(FolderEntries(machine.Base()), (std::vector<std::string>{"dist", "screens.txt"}));
  EXPECT_EQ(sim_test::ReadHost(screens), "earlier snapshots");
}

// Each row should have exactly one thing wrong, since the first fault found decides the message.
// Values are quoted as simpc understood them: "XY" comes back as "xy", and a tab is shown as \x09
// so that no control character reaches the terminal. A new setting, command or profile changes the
// "known" and "commands" lists in several rows.
INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(
        BadCase{{}, "simpc: A subcommand is required"},
        BadCase{{"frobnicate"}, "simpc: unknown command \"frobnicate\" (commands: run, boot, reset, state, profiles)\n"},
        BadCase{{"Boot"}, "simpc: unknown command \"Boot\" (commands: run, boot, reset, state, profiles)\n"},
        // An option before the command is no command to speak of.
        BadCase{{"--bogus"}, "simpc: A subcommand is required\nRun \"simpc --help\" for the commands.\n"},
        BadCase{{"--machine", "DIR", "state"}, "simpc: The following arguments were not expected:"},
        BadCase{{"boot", "--machine", ""}, "simpc: --machine: the folder name is empty\n"},
        BadCase{{"boot", "--machine", "DIR", "korvane"},
                "simpc boot: boot takes no argument \"korvane\" (its options: --machine DIR, --changes, --exe)\n"
                "Run \"simpc boot --help\" for its usage.\n"},
        BadCase{{"boot", "--keys", "Enter"},
                "simpc boot: --keys is not an option of boot (its options: --machine DIR, --changes, --exe)\n"},
        BadCase{{"state", "--machine", "DIR", "--changes"},
                "simpc state: --changes is not an option of state (its options: --machine DIR, --json)\n"},
        BadCase{{"run", "--machine", "DIR"}, "simpc: run: PROGRAM is missing"},
        BadCase{{"run", "--bogus", "lumiket"}, "simpc: run: unknown option --bogus"},
        BadCase{{"run", "--machine", "", "lumiket"}, "simpc: --machine: the folder name is empty\n"},
        BadCase{{"state", "--machine", ""}, "simpc: --machine: the folder name is empty\n"},
        BadCase{{"reset", "--machine", ""}, "simpc: --machine: the folder name is empty\n"},
        BadCase{{"run", "--cpu", "", "lumiket"},
                "simpc: --cpu: the profile name is empty (known: 6x86, 6x86l, 6x86-early, 6x86mx, mii, i486, i386, 286, "
                "8086)\n"},
        BadCase{{"reset", "--cpu", ""}, "simpc: --cpu: the profile name is empty"},
        BadCase{{"run", "--machine", "DIR", "--cpu", "pentium", "lumiket"},
                "simpc: unknown processor profile \"pentium\" (known: 6x86, 6x86l, 6x86-early, 6x86mx, mii, i486, i386, 286, 8086)"},
        BadCase{{"run", "--machine", "DIR", "--rows", "abc", "lumiket"}, "simpc: --rows abc: the screen has 25 or 50 rows\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "dir9=1", "lumiket"}, "simpc: --set dir9=1: unknown name \"dir9\""},
        BadCase{{"run", "--machine", "DIR", "--set", "dir0=100", "lumiket"},
                "simpc: --set dir0=100: \"100\" is not a hex byte\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "reg.E4=00", "lumiket"},
                "simpc: --set reg.E4=00: the 6x86 has no register at index E4h\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "reg.XY=00", "lumiket"},
                "simpc: --set reg.XY=00: \"xy\" is not a hex index 00-FF\n"},
        BadCase{{"run", "--machine", "DIR", "--cpu", "i486", "--set", "dir0=31", "lumiket"},
                "simpc: --set dir0=31: the i486 has no configuration registers\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "tr2.6=0", "lumiket"}, "simpc: --set tr2.6=0: the TR2 word is 0 to 5\n"},
        BadCase{{"run", "--machine", "DIR", "--cpu", "i386", "--set", "tr2.0=0", "lumiket"},
                "simpc: --set tr2.0=0: the i386 has no TR2\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "cr0=x", "lumiket"}, "simpc: --set cr0=x: \"x\" is not a hex dword\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "mhz=0", "lumiket"},
                "simpc: --set mhz=0: the clock is a whole number of MHz from 1 to 10000\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "vbe.vendor=tab\there", "lumiket"},
                "simpc: --set vbe.vendor=tab\\x09here: the vendor name takes printable ASCII characters only\n"},
        BadCase{{"run", "--machine", "DIR", "--set", "shift", "lumiket"}, "simpc: --set shift: expected NAME=VALUE\n"},
        BadCase{{"run", "--machine", "DIR", "korvane2"}, "simpc: korvane2: program file not found (the programs: korvane, lumiket, palvern, install, or a DOS path)\n"},
        // Above the root is the root: C:\MACHINE.JSON, and the state file beside C/ is out of reach.
        BadCase{{"run", "--machine", "DIR", "C:\\..\\machine.json"},
                "simpc: C:\\..\\machine.json: program file not found\n"},
        BadCase{{"run", "--machine", "DIR", "D:\\LUMIKET.EXE"}, "simpc: D:\\LUMIKET.EXE: drive D: does not exist\n"},
        BadCase{{"run", "--machine", "DIR", "C:\\6X86\\LUMIKET.EXE*"},
                "simpc: C:\\6X86\\LUMIKET.EXE*: \"LUMIKET.EXE*\" is not a DOS file name\n"},
        BadCase{{"run", "--machine", "DIR", "--cwd", "C:\\NOWHERE", "lumiket"},
                "simpc: --cwd C:\\NOWHERE: directory not found\n"},
        BadCase{{"run", "--machine", "DIR/deeper/still", "korvane2"},
                "simpc: korvane2: program file not found (the programs: korvane, lumiket, palvern, install, or a DOS path)\n"}),
    case_name::FromPrintTo{});

TEST_F(SimpcTest, FailedRunOnAMachineChangesNothing) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  std::string before = sim_test::ReadHost(machine.StateFile());
  fs::path screens = machine.Base() / "screens.txt";
  sim_test::WriteHost(screens, "earlier snapshots");
  // Both lists ask for a change that is valid by itself, a register in the first and a new profile
  // in the second, and then fail on something else. Neither change may reach the state file.
  for (const Args& args : {Args{"--screens", screens.string(), "--set", "dir1=22", "--cwd", "C:\\NOWHERE", "lumiket"},
                           Args{"--screens", screens.string(), "--cpu", "6x86mx", "korvane2"}}) {
    SimpcResult r = machine.Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(sim_test::ReadHost(machine.StateFile()), before);
  EXPECT_EQ(sim_test::ReadHost(screens), "earlier snapshots");
  EXPECT_EQ(FolderEntries(machine.Dir()), (std::vector<std::string>{"C", "machine.json"}));
}

TEST_F(SimpcTest, MissingProgramFileChangesNothing) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  std::string before = sim_test::ReadHost(machine.StateFile());
  // Both copies have to go: a file missing from the drive would be copied again from the dist
  // folder.
  fs::remove(machine.Dist() / "LUMIKET.EXE");
  fs::remove(machine.Host("C:\\6X86\\LUMIKET.EXE"));
  SimpcResult r = machine.Run({"--set", "dir1=22", "lumiket"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: C:\\6X86\\LUMIKET.EXE: program file not found\n");
  // The setting dir1=22 was valid but must not be saved, as the program never ran.
  EXPECT_EQ(sim_test::ReadHost(machine.StateFile()), before);
}

TEST_F(SimpcTest, PackageFolderThatIsNotThere) {
  // Called directly because Simpc() would set SIMPC_DIST to the folder that exists. The machine is
  // new, and it must not be made when its package cannot be found.
  SimpcResult r = simpc_test::RunSimpc({"run", "--machine", machine.Dir().string(), "lumiket"},
                                       {{"SIMPC_DIST", (machine.Base() / "nowhere").string()}});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: SIMPC_DIST=" + (machine.Base() / "nowhere").string() + ": no such folder\n");
  EXPECT_FALSE(fs::exists(machine.Dir()));
}

TEST_F(SimpcTest, ProgramWithoutSimulatedLogicIsRefused) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  // The file is there and has a valid name, so the message must differ from "program file not
  // found".
  machine.WriteFile("C:\\TOOLS\\EDITOR.EXE", "MZ");
  SimpcResult r = machine.Run({"c:\\tools\\editor.exe"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: C:\\TOOLS\\EDITOR.EXE: the simulated PC does not run this program (yet)\n");
}

// ---- saving the state ----

// With a file-size limit below the state file's size the state cannot be
// saved: simpc says so before the program has run.
TEST_F(SimpcTest, StateThatCannotBeSavedIsFoundOutBeforeTheProgramRuns) {
  // prlimit sets the limit and then becomes simpc; "--" ends its own options. Even in the tightest
  // form the 256 registers take 10 bytes each, as in "00":"FF", with the comma, which is 2560
  // bytes and over the limit of 2048. The small placeholder files stay under it. Writing past the
  // limit also raises SIGXFSZ, which kills a process by default, so exit code 2 shows that simpc
  // survives to report the error.
  const Spawn limited{.prefix = {"prlimit", "--fsize=2048", "--"}};
  SimpcResult fresh = machine.Simpc({"run", "lumiket"}, limited);
  EXPECT_EQ(fresh.exitCode, 2);
  EXPECT_EQ(fresh.out, "");
  // For a new machine the path in the message is left open: just its start and its end are
  // checked.
  EXPECT_EQ(fresh.err.rfind("simpc: ", 0), 0u) << fresh.err;
  EXPECT_NE(fresh.err.find(": cannot save the machine's state: File too large\n"), std::string::npos) << fresh.err;
  // The machine that was being made is gone again, folder included.
  EXPECT_EQ(FolderEntries(machine.Base()), (std::vector<std::string>{"dist"}));

  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  std::string before = sim_test::ReadHost(machine.StateFile());
  // Now with a machine that exists: its old state must survive the failed save, and no partly
  // written file may stay beside it.
  SimpcResult r = machine.Simpc({"run", "lumiket"}, limited);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");  // the program did not run
  EXPECT_EQ(r.err, "simpc: " + machine.StateFile().string() + ": cannot save the machine's state: File too large\n");
  EXPECT_EQ(sim_test::ReadHost(machine.StateFile()), before);
  EXPECT_EQ(FolderEntries(machine.Dir()), (std::vector<std::string>{"C", "machine.json"}));
}

// 20 runs at once on one new machine: each toggles CPUID on the state the
// one before it left, so they alternate, and the file stays valid for the
// readers that come meanwhile.
TEST_F(SimpcTest, ParallelRunsOnOneMachineTakeTurns) {
  constexpr int kRuns = 20, kReaders = 5;
  // The results have their full size before the threads start. Each thread writes to its own
  // element, so no lock is needed and nothing moves in memory.
  std::vector<SimpcResult> runs(kRuns), reads(kReaders);
  std::vector<std::thread> threads;
  // i is captured by value, because the loop goes on changing it while the threads run.
  for (int i = 0; i < kRuns; ++i) threads.emplace_back([&, i] { runs[i] = machine.Run({"lumiket"}); });
  for (int i = 0; i < kReaders; ++i) threads.emplace_back([&, i] { reads[i] = machine.Simpc({"state", "--json"}); });
  for (std::thread& t : threads) t.join();

  int enabled = 0, disabled = 0;
  for (const SimpcResult& r : runs) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A comparison counts as 1 or 0. A run with any other output adds to neither count, so the
    // sums below notice it.
    enabled += r.out == kEnabled;
    disabled += r.out == kDisabled;
  }
  // Turn by turn the output goes enabled, disabled, enabled and so on, which makes 10 of each. Two
  // runs that started from the same state would print the same text and could upset the split.
  EXPECT_EQ(enabled, kRuns / 2);
  EXPECT_EQ(disabled, kRuns / 2);
  for (const SimpcResult& r : reads) {
    if (r.exitCode == 2) {  // came before the machine was made
      EXPECT_EQ(r.err, "simpc: " + machine.Dir().string() + ": no machine there (simpc run makes one on first use)\n");
      continue;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Parsed without exceptions, so a half-written document shows up as a failed check that prints
    // the text.
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    EXPECT_TRUE(doc["cfg"]["E8"] == "17" || doc["cfg"]["E8"] == "97") << doc["cfg"]["E8"];
  }
  // An even number of toggles ends where the machine began: 17h.
  EXPECT_EQ(machine.Cfg("E8"), "17");
  EXPECT_EQ(FolderEntries(machine.Dir()), (std::vector<std::string>{"C", "machine.json"}));
  EXPECT_EQ(FolderEntries(machine.Base()), (std::vector<std::string>{"dist", "machine"}));
}

// ---- links ----

struct LinkCase {
  // Gives the case its name in the test list, through PrintTo.
  const char* name;
  const char* link;     // in the machine folder, made a link to a folder or file outside
  bool folder;          // what it points at
  const char* refused;  // the message after "simpc: <machine>/<link>: "
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
class PlantedLink : public SimpcTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PlantedLink, IsRefusedAndNothingOutsideIsTouched) {
  const LinkCase& c = GetParam();
  // The machine is made first, in the regular way, so that the link replaces something simpc
  // already trusts to be its own.
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  std::string state = sim_test::ReadHost(machine.StateFile());
  fs::path outside = machine.Base() / "outside";
  fs::path link = machine.Dir() / c.link;
  if (c.folder) {
    fs::create_directory(outside);
    // Emptied for each folder case. For "C/6x86" this matters most: with the upper-case folder
    // still there, the link would be a second candidate for the same DOS name.
    fs::remove_all(machine.Dir() / "C" / "6X86");
    // A link can be made only where no entry exists, so the rest of drive C has to go as well.
    if (std::string(c.link) == "C") fs::remove_all(link);
  } else {
    // The target is a valid state, so a run that followed the link would succeed. The refusal is
    // about the link and not about the contents.
    sim_test::WriteHost(outside, state);
    fs::remove(link);
  }
  fs::create_symlink(outside, link);

  SimpcResult r = machine.Run({"lumiket"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "simpc: " + link.string() + ": " + c.refused +
                       " is a symbolic link; simpc keeps a machine's state file, C/ and C/6X86 inside its folder\n");
  if (c.folder)
    EXPECT_EQ(FolderEntries(outside), std::vector<std::string>{});
  else
    EXPECT_EQ(sim_test::ReadHost(outside), state);
  // The link itself is neither deleted nor replaced by a real file.
  EXPECT_TRUE(fs::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedLink,
                         ::testing::Values(LinkCase{"state file", "machine.json", false, "the state file"},
                                           LinkCase{"drive C", "C", true, "drive C:"},
                                           LinkCase{"package folder", "C/6X86", true, "the package folder"},
                                           LinkCase{"package folder lower case", "C/6x86", true, "the package folder"}),
                         case_name::FromPrintTo{});

// A run never writes through a name planted where it keeps its temporary
// state file: its own is new, and leftovers of killed runs are removed.
TEST_F(SimpcTest, TemporaryNamesPlantedInTheFolderAreNeverFollowed) {
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  fs::path outside = machine.Base() / "outside.txt";
  sim_test::WriteHost(outside, "not the machine's");
  // Two planted links and one plain leftover. The names with ".tmp-" are in the form of simpc's
  // own temporary files, while "machine.json.new" is not.
  fs::create_symlink(outside, machine.Dir() / "machine.json.new");
  fs::create_symlink(outside, machine.Dir() / "machine.json.tmp-1-1");
  sim_test::WriteHost(machine.Dir() / "machine.json.tmp-2-2", "left by a killed run");
  SimpcResult r = machine.Run({"lumiket"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The second plain run, so CPUID is off again: the planted names did not hinder the save.
  EXPECT_EQ(r.out, kDisabled);
  EXPECT_EQ(sim_test::ReadHost(outside), "not the machine's");
  // Both ".tmp-" entries are gone, and for the link that means the link alone, since its target
  // was just found unchanged. The ".new" entry is not taken for a leftover and stays.
  EXPECT_EQ(FolderEntries(machine.Dir()), (std::vector<std::string>{"C", "machine.json", "machine.json.new"}));
  // The state file is a real file, not a planted link renamed into place.
  EXPECT_FALSE(fs::is_symlink(machine.StateFile()));
  EXPECT_EQ(machine.Cfg("E8"), "17");
}

// ---- the state file's reader ----

using Edit = void (*)(nlohmann::json&);
struct CorruptCase {
  const char* name;
  Edit edit;  // nullptr: `text` is the file
  // Used when edit is nullptr; otherwise the saved state with the edit applied is written.
  const char* text;
  const char* reason;
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptState : public SimpcTest, public ::testing::WithParamInterface<CorruptCase> {};

// A damaged state is reported by run, state and reset alike, with the same reason, and the file
// stays as it is byte for byte. The user may still want to repair it, so no command may replace it
// unasked.
TEST_P(CorruptState, IsReportedAndNeverReset) {
  ASSERT_EQ(machine.Run({"lumiket", "-s"}).exitCode, 0);
  std::string content = GetParam().text ? GetParam().text : "";
  if (GetParam().edit) {  // a valid state with one change
    // Starting from a state simpc wrote itself keeps the rest valid, so the one edit is what the
    // reason has to name.
    auto doc = nlohmann::json::parse(sim_test::ReadHost(machine.StateFile()));
    GetParam().edit(doc);
    content = doc.dump();
  }
  sim_test::WriteHost(machine.StateFile(), content);
  for (const Args& args : {Args{"run", "--machine", machine.Dir().string(), "lumiket"},
                           Args{"state", "--machine", machine.Dir().string()}, Args{"reset"}}) {
    // The message is cut at the first ';' or newline before it is compared, so a reason in the
    // table must contain neither.
    SimpcResult r = machine.Simpc(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // reset adds how to power the machine on anew after a ';'.
    EXPECT_EQ(r.err.substr(0, r.err.find_first_of(";\n")),
              "simpc: " + machine.StateFile().string() + ": corrupt state file: " + GetParam().reason)
        << args[0];
  }
  EXPECT_EQ(sim_test::ReadHost(machine.StateFile()), content);
}

// The reader reports one fault, so an edit that breaks several things at once depends on the order
// of its checks. The rows cover the form of the document, the width of each hex field, registers
// the profile does not have, and the limits of the BIOS values. The limits share their wording
// with --set.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptState,
    ::testing::Values(
        CorruptCase{"not JSON", nullptr, "{\"profile\": \"6x86\",", "not valid JSON"},
        CorruptCase{"an array", nullptr, "[1, 2]", "not a JSON object"},
        CorruptCase{"unknown profile", [](nlohmann::json& d) { d["profile"] = "z80"; }, nullptr,
                    "unknown profile \"z80\""},
        CorruptCase{"index missing", [](nlohmann::json& d) { d["cfg"].erase("E8"); }, nullptr,
                    "\"cfg\" is not an object of 256 indexes"},
        CorruptCase{"no hex", [](nlohmann::json& d) { d["cfg"]["C1"] = "G1"; }, nullptr,
                    "\"cfg\" index C1 is not 2 hex digits"},
        // Exactly as many digits as the file writes: not fewer, not more.
        CorruptCase{"one hex digit", [](nlohmann::json& d) { d["cfg"]["C1"] = "1"; }, nullptr,
                    "\"cfg\" index C1 is not 2 hex digits"},
        CorruptCase{"three hex digits", [](nlohmann::json& d) { d["cfg"]["C1"] = "011"; }, nullptr,
                    "\"cfg\" index C1 is not 2 hex digits"},
        CorruptCase{"CR0 of seven digits", [](nlohmann::json& d) { d["cr0"] = "0000001"; }, nullptr,
                    "\"cr0\" is not 8 hex digits"},
        CorruptCase{"hex with its prefix", [](nlohmann::json& d) { d["tr1"] = "0x000000"; }, nullptr,
                    "\"tr1\" is not 8 hex digits"},
        CorruptCase{"five TR2 words", [](nlohmann::json& d) { d["tr2"].erase(0); }, nullptr,
                    "\"tr2\" is not an array of 6 words"},
        CorruptCase{"clock zero", [](nlohmann::json& d) { d["mhz"] = 0; }, nullptr,
                    "\"mhz\": the clock is a whole number of MHz from 1 to 10000"},
        CorruptCase{"clock as text", [](nlohmann::json& d) { d["mhz"] = "133"; }, nullptr,
                    "\"mhz\": the clock is a whole number of MHz from 1 to 10000"},
        CorruptCase{"register the part lacks", [](nlohmann::json& d) { d["cfg"]["EB"] = "00"; }, nullptr,
                    "\"cfg\" index EB: the 6x86 has no register at index EBh"},
        CorruptCase{"registers on a 486",
                    [](nlohmann::json& d) {
                      d["profile"] = "i486";
                      // The TR2 words are cleared so that they are no cause for complaint. What
                      // remains is the 6x86's registers, and the first one reported is index 10h.
                      for (auto& w : d["tr2"]) w = "00000000";
                    },
                    nullptr,
                    "\"cfg\" index 10: the i486 has no configuration registers"},
        CorruptCase{"TR2 on a 386",
                    [](nlohmann::json& d) {
                      d["profile"] = "i386";
                      // The other way round: with FF at each index the configuration registers
                      // pass for absent. Word 4 of TR2 still holds the 6x86's 00000100, and it is
                      // the one named.
                      for (auto& v : d["cfg"]) v = "FF";
                    },
                    nullptr, "\"tr2\" word 4: the i386 has no TR2"},
        CorruptCase{"OEM string too long", [](nlohmann::json& d) { d["bios"]["vbe.oem"] = std::string(512, 'x'); },
                    nullptr, "\"bios\" \"vbe.oem\": the OEM string is too long (at most 511 characters)"},
        CorruptCase{"OEM string with a control", [](nlohmann::json& d) { d["bios"]["vbe.oem"] = "a\x1b[2Jb"; },
                    nullptr, "\"bios\" \"vbe.oem\": the OEM string takes printable ASCII characters only"},
        CorruptCase{"product name too long", [](nlohmann::json& d) { d["bios"]["vbe.product"] = std::string(32, 'p'); },
                    nullptr, "\"bios\" \"vbe.product\": the product name is too long (at most 31 characters)"},
        CorruptCase{"memory too large", [](nlohmann::json& d) { d["bios"]["cmos.extmem"] = 65536; }, nullptr,
                    "\"bios\" \"cmos.extmem\": the extended memory is a whole number of KB from 0 to 65535"},
        CorruptCase{"too many modes",
                    [](nlohmann::json& d) {
                      std::string modes = "100";
                      // One mode before the loop and 64 in it make 65, one more than the list
                      // holds. Repeated numbers count each time.
                      for (int i = 0; i < 64; ++i) modes += ",101";
                      d["bios"]["vbe.modes"] = modes;
                    },
                    nullptr, "\"bios\" \"vbe.modes\": the ROM's mode list holds at most 64 modes"},
        CorruptCase{"unknown entry", [](nlohmann::json& d) { d["turbo"] = true; }, nullptr,
                    "unknown entry \"turbo\""},
        CorruptCase{"unknown BIOS entry", [](nlohmann::json& d) { d["bios"]["vbe.colour"] = "red"; }, nullptr,
                    "\"bios\" has an unknown entry \"vbe.colour\""}),
    case_name::FromPrintTo{});

// What --set takes at its limits, the reader takes back.
TEST_F(SimpcTest, StateFileTakesBackWhatSetTakes) {
  // Each value sits at an edge: 511 and 31 characters are the longest texts, 65535 and 10000 the
  // largest numbers, and 4194303 KB is 1 KB short of 4 GB. The vendor is all blanks and the mode
  // list empty, so neither may be trimmed or taken as missing. EA is set to FF, the value that
  // elsewhere marks an absent register.
  SimpcResult r = machine.Run({"--set", "vbe.oem=" + std::string(511, '~'), "--set", "vbe.vendor=" + std::string(31, ' '),
                               "--set", "cmos.extmem=65535", "--set", "vbe.memkb=4194303", "--set", "mhz=10000",
                               "--set", "vbe.modes=", "--set", "reg.EA=FF", "lumiket", "-s"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A second process reads the file back. If the reader were stricter than --set, this would
  // report a corrupt state file.
  SimpcResult state = machine.Simpc({"state", "--json"});
  ASSERT_EQ(state.exitCode, 0) << state.err;
  auto doc = nlohmann::json::parse(state.out);
  EXPECT_EQ(doc["bios"]["vbe.oem"], std::string(511, '~'));
  EXPECT_EQ(doc["bios"]["vbe.vendor"], std::string(31, ' '));
  EXPECT_EQ(doc["bios"]["vbe.modes"], "");
  EXPECT_EQ(doc["mhz"], 10000);
  EXPECT_EQ(doc["cfg"]["EA"], "FF");

  // One character over the limit is refused by --set already, so it never reaches the file.
  SimpcResult longer = machine.Run({"--set", "vbe.oem=" + std::string(512, '~'), "lumiket"});
  EXPECT_EQ(longer.exitCode, 2);
  EXPECT_EQ(longer.err, "simpc: --set vbe.oem=" + std::string(512, '~') +
                            ": the OEM string is too long (at most 511 characters)\n");
}

}  // namespace

// The package's programs keep the protocol on every processor: --strict
// finds nothing in their default runs and their verbose ones, and the end of
// each run finds MAPEN closed.
class StrictClean : public SimpcTest, public ::testing::WithParamInterface<std::string> {};

// Checks only what the checker says. The programs' own exit codes differ by processor, such as
// lumiket's 4 on an i386, so anything but 124 is accepted. The runs of one profile share a
// machine, so each starts from the registers the one before it left.
TEST_P(StrictClean, KorvaneAndLumiketOnEveryProfile) {
  const std::vector<std::vector<std::string>> runs = {
      {"korvane"}, {"korvane", "-v", "-s", "-S", "-M", "-x", "-F", "-A"}, {"korvane", "-p"},
      {"korvane", "-l"}, {"korvane", "-k"}, {"lumiket"}, {"lumiket", "-s"}, {"lumiket", "-u"}};
  for (const std::vector<std::string>& run : runs) {
    // simpc's options come first. --cpu powers the machine on at most in the first run; after that
    // the profile is the same and the state goes on.
    std::vector<std::string> args = {"--strict", "--cpu", GetParam()};
    args.insert(args.end(), run.begin(), run.end());
    SimpcResult r = machine.Run(args);
    // The name and the number of words tell which run of the list failed.
    EXPECT_NE(r.exitCode, 124) << run[0] << " " << run.size() << ": " << r.err;
    EXPECT_EQ(r.err.find("simpc: protocol:"), std::string::npos) << r.err;
  }
}

// Taken from the simulator's own table, so a new profile is tested here without a change to this
// file. It runs while the tests are being registered, before any test starts.
std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  for (const sim::Profile& p : sim::Profiles()) names.push_back(p.name);
  return names;
}

// "cpu_286": a name of digits alone would read as a case number.
INSTANTIATE_TEST_SUITE_P(Profiles, StrictClean, ::testing::ValuesIn(ProfileNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           // GoogleTest accepts letters, digits and underscores in these names, so
                           // the dash in "6x86-early" cannot stay.
                           return "cpu_" + case_name::Identifier(i.param);
                         });
