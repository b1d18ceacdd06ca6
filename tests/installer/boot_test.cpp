// What INSTALL writes, as DOS runs it: simpc boot after an install of each
// fixture, and INSTALL started from a floppy with C:\ current.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/installer/install_run.h"
#include "tests/support/text_str.h"

namespace install_test {
namespace {

const char* const kPackageFiles[] = {"KORVANE.EXE", "KORVANE.TXT", "PALVERN.EXE", "PALVERN.TXT", "LUMIKET.EXE", "INSTALL.EXE"};

int HexValue(const std::string& s) { return std::stoi(s, nullptr, 16); }

simpc_test::SimpcResult Boot(const simpc_test::TempMachine& m) {
  return m.Simpc({"boot", "--machine", m.Dir().string()});
}

// Every line of a file INSTALL wrote is read whole by DOS.
void ExpectDosReadsEveryLine(const std::string& file) {
  for (const std::string& line : sim_test::SplitCrLf(file)) EXPECT_LE(line.size(), 127u) << line;
}

// The package on A:, each file with bytes of its own.
void PackageOnA(const simpc_test::TempMachine& m) {
  for (const char* name : kPackageFiles) m.WriteFile(std::string("A:\\") + name, std::string("floppy's ") + name);
}

// ---- the start-up files users have -------------------------------------------------

struct StyleCase {
  const char* fixture;
  const char* answers;  // to the analysis of the install, each ended by its Enter
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.fixture; }

const StyleCase kStyles[] = {
    {"DOS622.BAT", ""},
    {"WIN95OSR.BAT", ""},
    {"WIN98.BAT", ""},
    // Its own call of lumiket from C:\6X86\ is left as it is.
    {"WIN95.BAT", "L Enter"},
};

class Styles : public InstallTest, public ::testing::WithParamInterface<StyleCase> {};

// Install both calls, let the user send korvane's report to a file, change
// the options, uninstall: every line INSTALL did not write comes back byte
// for byte, the redirection stays through the change, and each file boots.
TEST_P(Styles, InstallChangeUninstallGiveBackEveryLineAndEachFileBoots) {
  const StyleCase& c = GetParam();
  const std::string original = Fixture(c.fixture);
  Autoexec(original);
  const std::string answers = *c.answers ? std::string(c.answers) + " " : "";
  // Both calls at the beginning, lumiket with -s.
  InstallResult r = Install("Enter Down Space Down Space Enter " + answers + "Enter Left Space Enter Enter Enter");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string installed = File("C:\\AUTOEXEC.BAT");
  EXPECT_EQ(File("C:\\AUTOEXEC.KRV"), original);
  ExpectDosReadsEveryLine(installed);
  const std::string korvane = std::string(kKorvaneMarker) + "\r\nC:\\6X86\\korvane.exe \r\n";
  const std::string lumiket = std::string(kLumiketMarker) + "\r\nC:\\6X86\\LUMIKET.exe -s \r\n";
  size_t at = installed.find(korvane + lumiket);
  ASSERT_NE(at, std::string::npos) << installed;
  // Without the pairs, the file is the old one, byte for byte.
  EXPECT_EQ(std::string(installed).erase(at, korvane.size() + lumiket.size()), original);
  simpc_test::SimpcResult b = Boot(machine);
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(b.err.find("ended with exit code"), std::string::npos) << b.err;

  // The user sends korvane's report to a file; the change keeps that.
  std::string redirected = installed;
  redirected.replace(at + std::string(kKorvaneMarker).size() + 2, korvane.size() - std::string(kKorvaneMarker).size() - 2,
                     "C:\\6X86\\korvane.exe -v > C:\\KORVANE.LOG\r\n");
  machine.WriteFile("C:\\AUTOEXEC.BAT", redirected);
  // korvane -p instead of -v, lumiket -u instead of -s.
  r = Install("C Enter Enter Up Up Up Up Up Space Down Space Down Down Space Down Space Enter Enter Enter");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string changed = redirected;
  changed.replace(changed.find("korvane.exe -v > "), 17, "korvane.exe -p > ");
  changed.replace(changed.find("LUMIKET.exe -s "), 15, "LUMIKET.exe -u ");
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), changed);
  EXPECT_EQ(File("C:\\AUTOEXEC.KRV"), redirected);
  ExpectDosReadsEveryLine(changed);
  b = Boot(machine);
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(b.err.find("ended with exit code"), std::string::npos) << b.err;
  ASSERT_TRUE(Exists("C:\\KORVANE.LOG")) << "the report goes where the line sends it";
  EXPECT_NE(File("C:\\KORVANE.LOG"), "");

  r = Install("U Enter Space Down Space Enter Enter Enter");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), original);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Styles, ::testing::ValuesIn(kStyles), [](const auto& info) {
  std::string name = info.param.fixture;
  return name.substr(0, name.find('.'));
});

// Every fixture as INSTALL writes it: both calls installed (the questions
// answered as listed), or, where they are there already, the parameters
// changed or a call removed. DOS reads each line whole, and the boot runs
// to its end.
struct WrittenCase {
  const char* fixture;
  std::string keys;
  std::string config = "FILES=30\r\n";  // C:\CONFIG.SYS
};
void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.fixture; }

std::string InstallBoth(const std::string& answers) {
  return "Enter Down Space Down Space Enter " + answers + (answers.empty() ? "" : " ") + "Enter Enter Enter Enter";
}
const char kChangeAsRead[] = "C Enter Enter Enter Enter Enter";

const WrittenCase kWrittenCases[] = {
    {"BOTHWORDS.BAT", InstallBoth("N Enter N Enter")},
    {"CORRUPT.BAT", "U Enter Space Enter Enter Enter Enter"},
    {"CTRLZ.BAT", InstallBoth("Enter")},
    {"DOS622.BAT", InstallBoth("")},
    // Its GOTO %CONFIG% needs the start-up menu's choice.
    {"DOS6MENU.BAT", InstallBoth("Enter C Enter"),
     Dos({"[menu]", "menuitem=WORK, Work", "menuitem=GAMES, Games", "menudefault=WORK,5", "[WORK]", "FILES=30",
          "[GAMES]", "FILES=20"})},
    {"ECHOFIRST.BAT", InstallBoth("")},
    {"ECHOINDENT.BAT", InstallBoth("")},
    {"ECHOLOW.BAT", InstallBoth("")},
    {"ECHOMID.BAT", InstallBoth("")},
    {"ECHOSECOND.BAT", InstallBoth("")},
    {"ECHOTAB.BAT", InstallBoth("")},
    {"INSTALLED.BAT", kChangeAsRead},
    {"LABELS.BAT", InstallBoth("Enter C Enter")},
    {"LFONLY.BAT", InstallBoth("Enter")},
    {"MARKERLAST.BAT", "Enter Down Down Space Enter Enter Enter Enter Enter"},
    {"PREVIOUS.BAT", InstallBoth("Enter Enter")},
    {"REMMED.BAT", kChangeAsRead},
    {"SUSPECT.BAT", InstallBoth("Enter")},
    {"TWOPAIRS.BAT", kChangeAsRead},
    {"WIN95.BAT", InstallBoth("Enter")},
    {"WIN95OSR.BAT", InstallBoth("")},
    {"WIN98.BAT", InstallBoth("")},
};

class Written : public InstallTest, public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(Written, EveryLineIsReadWholeAndTheBootRunsToItsEnd) {
  const WrittenCase& c = GetParam();
  const std::string original = Fixture(c.fixture);
  machine.WriteFile("C:\\CONFIG.SYS", c.config);
  Autoexec(original);
  InstallResult r = Install(c.keys);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string written = File("C:\\AUTOEXEC.BAT");
  ASSERT_NE(written, original) << "INSTALL wrote it";
  EXPECT_EQ(File("C:\\AUTOEXEC.KRV"), original);
  ExpectDosReadsEveryLine(written);
  simpc_test::SimpcResult b = Boot(machine);
  EXPECT_EQ(b.exitCode, 0) << b.err;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Written, ::testing::ValuesIn(kWrittenCases), [](const auto& info) {
  std::string name = info.param.fixture;
  return name.substr(0, name.find('.'));
});

// The list holds every fixture.
TEST(WrittenFixtures, EveryFixtureIsInTheList) {
  std::set<std::string> listed, there;
  for (const WrittenCase& c : kWrittenCases) listed.insert(c.fixture);
  for (const auto& e : std::filesystem::directory_iterator(FIXTURE_DIR)) there.insert(e.path().filename().string());
  EXPECT_EQ(listed, there);
}

class FromAFloppy : public InstallTest {
 protected:
  // A:\INSTALL.EXE run with C:\ current, as "A:\INSTALL" at the C:\ prompt.
  simpc_test::SimpcResult RunFromA(const std::string& keys) {
    return machine.Run({"--keys", keys, "--cwd", "C:\\", "A:\\INSTALL.EXE"});
  }
};

TEST_F(FromAFloppy, TheCopyTakesThePackageFromBesideInstallAndTheBootRunsTheCalls) {
  PackageOnA(machine);
  Autoexec(Dos({"@ECHO OFF"}));
  // Copy to C:\DRIVERS\6X86\ (made), both calls, lumiket with -s.
  simpc_test::SimpcResult r =
      RunFromA("Enter Space Down Space Down Space Enter F6 Enter Enter Enter Enter Enter Left Space Enter Enter Enter");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : kPackageFiles)
    EXPECT_EQ(File(std::string("C:\\DRIVERS\\6X86\\") + name), File(std::string("A:\\") + name)) << name;
  const std::string installed = Dos({"@ECHO OFF", kKorvaneMarker, "C:\\DRIVERS\\6X86\\korvane.exe ", kLumiketMarker,
                                     "C:\\DRIVERS\\6X86\\LUMIKET.exe -s "});
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), installed);

  EXPECT_EQ(HexValue(machine.Cfg("E8")) & 0x80, 0) << "CPUID off before the boot";
  simpc_test::SimpcResult b = Boot(machine);
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(b.err.find("Bad command"), std::string::npos) << b.err;
  EXPECT_EQ(b.out.find("Bad command"), std::string::npos) << b.out;
  EXPECT_EQ(b.err.find("ended with exit code"), std::string::npos) << b.err;
  EXPECT_EQ(HexValue(machine.Cfg("E8")) & 0x80, 0x80) << "lumiket -s ran at boot";
}

TEST_F(FromAFloppy, WithoutCopyingTheCallsStartTheProgramsOnTheFloppy) {
  PackageOnA(machine);
  Autoexec(Dos({"@ECHO OFF"}));
  simpc_test::SimpcResult r = RunFromA("Enter Down Space Down Space Enter Enter Enter Enter Enter");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), Dos({"@ECHO OFF", kKorvaneMarker, "A:\\korvane.exe ", kLumiketMarker,
                                           "A:\\LUMIKET.exe "}));
  simpc_test::SimpcResult b = Boot(machine);
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(b.out.find("Bad command"), std::string::npos) << b.out;
  EXPECT_EQ(b.err.find("ended with exit code"), std::string::npos) << b.err;
}

// A call to a program file that is not where the call names it would
// answer "Bad command or file name" at every boot: refused, nothing written.
TEST_F(FromAFloppy, AMissingProgramFileIsRefused) {
  PackageOnA(machine);
  std::filesystem::remove(machine.Host("A:\\LUMIKET.EXE"));
  Autoexec(Dos({"@ECHO OFF"}));
  Files before = DriveC();
  std::filesystem::path screens = machine.Dir().parent_path() / "screens.txt";
  simpc_test::SimpcResult r = machine.Run({"--keys", "Enter Down Space Down Space Enter Enter", "--screens",
                                           screens.string(), "--cwd", "C:\\", "A:\\INSTALL.EXE"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  const std::string m = "File LUMIKET.exe not found in the install directory! Must terminate.";
  std::vector<Screen> shown = ParseScreens(sim_test::ReadHost(screens));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(BoxRow(shown.back(), m), " " + m + " ");
  EXPECT_EQ(DriveC(), before);
}

}  // namespace
}  // namespace install_test
