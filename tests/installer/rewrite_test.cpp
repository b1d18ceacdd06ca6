// C:\AUTOEXEC.BAT backed up and written anew, on real files of the simulated
// drive: where install puts the pairs, write-over and the pair rule, what
// uninstall leaves out, the changed options, the backup as an exact copy,
// and every step failing with its message and exit code and nothing lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"
#include "tests/support/host_files.h"

namespace install_test {
namespace {

// Short names for the marker lines, to keep the tables readable.
const std::string KM = kKorvaneMarker;
// A marker line goes directly above the call of its program; the two together are the pair these
// tables speak of.
const std::string LM = kLumiketMarker;
// The calls from the start-up directory, options empty.
const std::string KC = "C:\\6X86\\korvane.exe ";
// The blank after .exe is part of what INSTALL writes even when no option follows, so expected
// lines need it too.
const std::string LC = "C:\\6X86\\LUMIKET.exe ";

// Both ends included. The number in a line is its position in the old file: Numbered(1, 4), a pair
// and Numbered(7, 10) make ten lines with the pair on 5 and 6. As no two lines are alike, a lost
// or moved one shows up.
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back("SET L" + std::to_string(i) + "=" + std::to_string(i));
  return lines;
}

// Chains pieces in the order given, so an expected file can be written as old lines with the new
// pair between them.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The lines of a fixture as INSTALL keeps them.
std::vector<std::string> Lines(const std::string& file) { return sim_test::SplitCrLf(file); }

// Head and Tail with the same n split a file without loss, the pair going in between. n must not
// exceed the number of lines, as nothing checks it.
std::vector<std::string> Head(const std::vector<std::string>& v, size_t n) { return {v.begin(), v.begin() + n}; }
std::vector<std::string> Tail(const std::vector<std::string>& v, size_t n) { return {v.begin() + n, v.end()}; }


// Unlike a fixture with a SetUp, this one writes no AUTOEXEC.BAT: a test has to do that before
// Run, or INSTALL stops to offer making one and the keys no longer fit.
class Rewriting : public ::testing::Test {
 protected:
  InstallerPc pc;
  // Looks in the host folder behind C:, not through DOS, so it neither meets an injected fault nor
  // adds to the call log.
  bool Exists(const std::string& name) const { return std::filesystem::exists(pc.DriveFolder() / name); }
  // Both new files are written under these names first and then renamed. One still there after a
  // run means that a way out skipped its clean-up.
  void ExpectNoScratchFile() const {
    EXPECT_FALSE(Exists("AUTOEXEC.$$$")) << "no new file left beside the old";
    EXPECT_FALSE(Exists("AUTOEXEC.KR$")) << "no copy left half made";
  }
};

// ---- install ------------------------------------------------------------------

const char kKorvane[] = "Down Space";
// The boxes stand in the order copy, korvane, LUMIKET, with the first one current at the start:
// two steps down reach the third.
const char kLumiket[] = "Down Down Space";
const char kBoth[] = "Down Space Down Space";
// The radio group first, then the boxes.
const std::string kMiddle = "Up Up Space Down Down ";
// Up from the first box enters the radio group at its last button, the end; a second Up reaches
// the middle. Down comes back to the first box, so the box keys can follow unchanged. The blank at
// the end lets the strings be joined.
const std::string kEnd = "Up Space Down ";

// One install run: the old file, the keys for each screen and the lines wanted afterwards. Keys
// that leave a screen are added by the test, except that each answer to the analysis brings its
// own Enter.
struct InstallCase {
  const char* name;
  std::string file;
  std::string boxes;    // on the check-box screen
  std::string answers;  // to the analysis, each ended by its Enter
  std::string options;  // keys on the parameter screen
  std::vector<std::string> expected;
};
// Gives GoogleTest a readable value, and the suite its case names, instead of a dump of the
// struct's bytes.
void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

const InstallCase kInstallCases[] = {
    {"BothAtTheBeginningBelowEchoOff", Dos({"@ECHO OFF", "PROMPT $P$G", "PATH C:\\DOS"}), kBoth, "", "",
     {"@ECHO OFF", KM, KC, LM, LC, "PROMPT $P$G", "PATH C:\\DOS"}},
    {"BeginningWithoutEchoOff", Dos({"PROMPT $P$G", "PATH C:\\DOS"}), kKorvane, "", "",
     {KM, KC, "PROMPT $P$G", "PATH C:\\DOS"}},
    {"BeginningBelowAnEchoOffOnLineFourOfTen", Fixture("ECHOMID.BAT"), kLumiket, "", "",
     Join({Head(Lines(Fixture("ECHOMID.BAT")), 4), {LM, LC}, Tail(Lines(Fixture("ECHOMID.BAT")), 4)})},
    {"AnEchoOffFarDownIsNotTheBeginning", Fixture("ECHOLOW.BAT"), kKorvane, "", "",
     Join({{KM, KC}, Lines(Fixture("ECHOLOW.BAT"))})},
    {"BothAtTheEndOfAnEmptyFile", "", kEnd + kBoth, "", "", {KM, KC, LM, LC}},
    {"AtTheEnd", Dos({"@ECHO OFF", "VER"}), kEnd + kBoth, "", "", {"@ECHO OFF", "VER", KM, KC, LM, LC}},
    {"InTheMiddleOfFive", Dos(Numbered(1, 5)), kMiddle + kKorvane, "", "",
     Join({Numbered(1, 2), {KM, KC}, Numbered(3, 5)})},
    {"TogglerBelowTheOptimizersPairInTheMiddle",
     Dos(Join({Numbered(1, 4), {KM, "C:\\6X86\\korvane.exe -c"}, Numbered(7, 10)})), kMiddle + kLumiket, "", "",
     Join({Numbered(1, 4), {KM, "C:\\6X86\\korvane.exe -c", LM, LC}, Numbered(7, 10)})},
    {"OptimizerBelowTheTogglersPairInTheMiddle",
     Dos(Join({Numbered(1, 4), {LM, "C:\\6X86\\LUMIKET.exe -s"}, Numbered(7, 10)})), kMiddle + kKorvane, "", "",
     Join({Numbered(1, 4), {LM, "C:\\6X86\\LUMIKET.exe -s", KM, KC}, Numbered(7, 10)})},
    {"BelowACallLineThePointStays",
     Dos(Join({Numbered(1, 3), {KM, "C:\\6X86\\korvane.exe -c"}, Numbered(6, 10)})), kMiddle + kLumiket, "", "",
     Join({Numbered(1, 3), {KM, "C:\\6X86\\korvane.exe -c", LM, LC}, Numbered(6, 10)})},
    {"AMarkerAsTheLastLine", Fixture("MARKERLAST.BAT"), kEnd + kLumiket, "", "",
     Join({Lines(Fixture("MARKERLAST.BAT")), {LM, LC}})},
    {"WriteOverLineTwelve", Dos(Join({{"@ECHO OFF"}, Numbered(2, 11), {"C:\\6X86\\KORVANE.EXE -v"}, Numbered(13, 14)})),
     kBoth, "W Enter", "", Join({{"@ECHO OFF", LM, LC}, Numbered(2, 11), {KM, KC}, Numbered(13, 14)})},
    {"RemItOut", Dos({"@ECHO OFF", "C:\\6X86\\KORVANE.EXE -v", "VER"}), kKorvane, "R Enter", "",
     {"@ECHO OFF", KM, KC, "REM C:\\6X86\\KORVANE.EXE -v", "VER"}},
    {"ASuspectedCallRemmed", Dos({"@ECHO OFF", "C:\\OLD\\KORVANE.EXE -c"}), kKorvane, "Enter", "",
     {"@ECHO OFF", KM, KC, "REM C:\\OLD\\KORVANE.EXE -c"}},
    // Both programs write over one line: both pairs stand in its place.
    {"BothWriteOverTheSameLine", Dos({"@ECHO OFF", "CALL C:\\6X86\\KORVANE.BAT C:\\6X86\\LUMIKET.EXE", "VER"}), kBoth,
     "W Enter W Enter", "", {"@ECHO OFF", KM, KC, LM, LC, "VER"}},
    // The optimizer's pair goes before the line the toggler writes over.
    {"InsertedAtTheLineTheOtherWritesOver", Dos({"C:\\6X86\\LUMIKET.EXE -u", "VER"}), kBoth, "W Enter", "",
     {KM, KC, LM, LC, "VER"}},
    {"TheOptionsInTheCalls", Dos({"@ECHO OFF"}), kBoth, "", "Space Left Space",
     {"@ECHO OFF", KM, "C:\\6X86\\korvane.exe -c ", LM, "C:\\6X86\\LUMIKET.exe -s "}},
    // Read as DOS text: CR LF, LF or CR end a line, Ctrl-Z ends the file;
    // the blanks at the end of a line stay.
    {"AnyLineEndsBecomeCrLf", "@ECHO OFF\r\nPATH C:\\DOS   \r\nSET A=1\nVER\rCLS\x1A\r\nAFTER THE END\r\n", kKorvane,
     "", "", {"@ECHO OFF", KM, KC, "PATH C:\\DOS   ", "SET A=1", "VER", "CLS"}},
    {"ALastLineWithoutItsEnd", "@ECHO OFF\r\nVER", kEnd + kKorvane, "", "", {"@ECHO OFF", "VER", KM, KC}},
};

// Joins the machine and helpers of Rewriting with the table entry that GetParam returns.
class Install : public Rewriting, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(Install, TheNewFileAndTheBackup) {
  const InstallCase& c = GetParam();
  pc.Autoexec(c.file);
  // The Enters added here leave, in turn, the menu, the check boxes, the pause after the analysis,
  // the parameter screen, the final confirmation and the closing message. The extra blanks go in
  // only when there are keys for them to follow.
  std::string keys = "Enter " + c.boxes + " Enter " + c.answers + (c.answers.empty() ? "" : " ") + "Enter " +
                     c.options + (c.options.empty() ? "" : " ") + "Enter Enter Enter";
  InstallerPc::Outcome o = pc.Run(keys);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_FALSE(o.stopped);
  // The new file has CR LF after each line whatever the old one used, and nothing from behind a
  // Ctrl-Z.
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos(c.expected));
  // The backup is compared with the raw bytes and not with the lines: mixed line ends and the text
  // after a Ctrl-Z must be in it, although the new file drops them.
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), c.file) << "the old file byte for byte";
  ExpectNoScratchFile();
  std::vector<std::string> shown = o.Last().SubLines();
  // Ends the test here if there are too few lines, since end() - 3 below would otherwise point
  // before the beginning.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()),
            (std::vector<std::string>{"Backing up AUTOEXEC.BAT as AUTOEXEC.KRV ... OK",
                                      "   AUTOEXEC.BAT updated succesfully", "   (Press any key to return to DOS)"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Install, ::testing::ValuesIn(kInstallCases), case_name::FromPrintTo{});

// Checks position and colour, which the table test does not. Row r of the lower window is screen
// row r + 8, so the backup line, Sub(4), is on row 12.
TEST_F(Rewriting, TheClosingMessagesOfAnInstallStandOnBlue) {
  pc.Autoexec(Dos({"@ECHO OFF"}));
  InstallerPc::Outcome o = pc.Run("Enter Down Space Enter Enter Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  size_t last = o.screens.size();
  const Screen& s = o.Last();
  // Two empty lines after the confirmation, the backup, an empty line.
  EXPECT_EQ(s.Sub(4), "Backing up AUTOEXEC.BAT as AUTOEXEC.KRV ... OK");
  EXPECT_EQ(s.Sub(5), "");
  EXPECT_EQ(s.Sub(6), "   AUTOEXEC.BAT updated succesfully");
  EXPECT_EQ(s.Sub(7), "   (Press any key to return to DOS)");
  EXPECT_EQ(o.Attr(last, 3, 12), 0x0B) << "the backup line in light cyan";
  // "Backing up AUTOEXEC.BAT as AUTOEXEC.KRV ... " has 44 characters from column 3, which puts the
  // OK at column 47.
  EXPECT_EQ(o.Attr(last, 47, 12), 0x0E) << "its OK in yellow";
  EXPECT_EQ(o.Attr(last, 3, 14), 0x1E) << "yellow on blue";
  EXPECT_EQ(o.Attr(last, 40, 14), 0x1E) << "the text's last blank";
  // The 35 characters of the text fill columns 3 to 37 and three blanks follow on blue, so 41 is
  // the first black column.
  EXPECT_EQ(o.Attr(last, 41, 14) >> 4, 0) << "the rest of the row black";
  EXPECT_EQ(o.Attr(last, 3, 15), 0x1A) << "light green on blue";
  EXPECT_EQ(o.At(last).cursorShape, 0x2000);
}

// Started from the root of a floppy without copying: the calls start the
// programs from there, the file name right after "A:\".
TEST_F(Rewriting, StartedFromTheRootOfAFloppyTheCallsStartThere) {
  pc.Autoexec(Dos({"@ECHO OFF"}));
  // A folder beside that of C:, mounted as a second drive. It has to exist before Mount gets it.
  std::filesystem::path a = pc.DriveFolder().parent_path() / "A";
  std::filesystem::create_directories(a);
  ASSERT_TRUE(pc.machine().dos().Mount('A', a));
  for (const char* name : {"INSTALL.EXE", "KORVANE.EXE", "LUMIKET.EXE"}) pc.WriteFile(std::string("A:\\") + name, "MZ");
  // A copy of the floppy's files before the run, to show that without copying INSTALL writes to C:
  // alone, even though it was started from A:.
  Files floppy = DriveFiles(a);
  InstallerPc::Outcome o = pc.Run("Enter Down Space Down Space Enter Enter Enter Enter Enter", "", "A:\\");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos({"@ECHO OFF", KM, "A:\\korvane.exe ", LM, "A:\\LUMIKET.exe "}));
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), Dos({"@ECHO OFF"}));
  EXPECT_EQ(DriveFiles(a), floppy) << "nothing written on A:";
  // Back on the drive the run started from, which here is not the one with AUTOEXEC.BAT.
  EXPECT_EQ(pc.machine().dos().CurrentDrive(), 'A');
  EXPECT_EQ(pc.machine().dos().CurrentDirectory('A'), "\\");
}

// ---- uninstall --------------------------------------------------------------------

struct UninstallCase {
  const char* name;
  std::string file;
  std::string keys;  // from the remove boxes up to the confirmation
  std::vector<std::string> expected;
};
void PrintTo(const UninstallCase& c, std::ostream* os) { *os << c.name; }

const UninstallCase kUninstallCases[] = {
    {"BothPairs", Dos(Join({Numbered(1, 2), {KM, KC}, Numbered(5, 7), {LM, LC}, Numbered(10, 10)})),
     "Space Down Space Enter", Join({Numbered(1, 2), Numbered(5, 7), Numbered(10, 10)})},
    {"OnlyTheCheckedProgram", Fixture("INSTALLED.BAT"), "Down Space Enter",
     {"@ECHO OFF", KM, "C:\\6X86\\korvane.exe -c -m:32,4 -k -v", "PATH C:\\DOS"}},
    {"FoundBySearchHasNoMarker", Dos(Join({Numbered(1, 6), {"C:\\TOOLS\\KORVANE.EXE -p"}, Numbered(8, 8)})),
     "Space Enter Enter", Join({Numbered(1, 6), Numbered(8, 8)})},
    {"TheSecondCandidateAccepted",
     Dos({"@ECHO OFF", "C:\\A\\KORVANE.EXE", "VER", "C:\\B\\KORVANE.EXE -v"}), "Space Enter Space Enter Enter",
     {"@ECHO OFF", "C:\\A\\KORVANE.EXE", "VER"}},
    {"ACorruptMarkerStays", Fixture("CORRUPT.BAT"), "Space Enter Enter",
     {"@ECHO OFF", KM, "PATH C:\\DOS", LM}},
    {"TheLastOfTwoPairs", Fixture("TWOPAIRS.BAT"), "Space Enter",
     {"@ECHO OFF", KM, "C:\\6X86\\korvane.exe -c", "PATH C:\\DOS", "VER"}},
    {"ARemmedOptimizerCallStillCounts", Fixture("REMMED.BAT"), "Space Enter",
     {"@ECHO OFF", LM, "REM C:\\6X86\\LUMIKET.exe -s", "C:\\6X86\\LUMIKET.EXE -u"}},
};

class Uninstall : public Rewriting, public ::testing::WithParamInterface<UninstallCase> {};

TEST_P(Uninstall, TheLinesLeftAndTheBackup) {
  const UninstallCase& c = GetParam();
  pc.Autoexec(c.file);
  // The two Enters at the end answer the final confirmation and the closing message.
  InstallerPc::Outcome o = pc.Run("U Enter " + c.keys + " Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos(c.expected));
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), c.file);
  ExpectNoScratchFile();
  std::vector<std::string> shown = o.Last().SubLines();
  ASSERT_GE(shown.size(), 2u);
  // The same closing words as after an install, but indented by two blanks instead of three and
  // with no backup line directly above them.
  EXPECT_EQ(std::vector<std::string>(shown.end() - 2, shown.end()),
            (std::vector<std::string>{"  AUTOEXEC.BAT updated succesfully", "  (Press any key to return to DOS)"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Uninstall, ::testing::ValuesIn(kUninstallCases), case_name::FromPrintTo{});

// ---- change the parameters ------------------------------------------------------------

struct ChangeCase {
  const char* name;
  std::vector<std::string> file;
  std::string keys;  // on the parameter screen
  std::vector<std::string> expected;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// The screen opens on the -c box, so a lone Space switches -c; five Ups from there reach -v.
// Options are written with a blank after each, which is why "-c>>C:\LOGS" turns into "-v
// >>C:\LOGS". If the options come out as they were, the call line is kept as it stands, extra
// blanks included, and a line without options gets no blank added.
const ChangeCase kChangeCases[] = {
    {"ConfigBecomesVerbose", {"@ECHO OFF", KM, "C:\\DRIVERS\\6X86\\korvane.exe -c", "VER"},
     "Space Up Up Up Up Up Space", {"@ECHO OFF", KM, "C:\\DRIVERS\\6X86\\korvane.exe -v ", "VER"}},
    {"OptionsAfterALineWithoutAny", {KM, "C:\\6X86\\korvane.exe"}, "Space", {KM, "C:\\6X86\\korvane.exe -c "}},
    {"NoneStaysNone", {KM, "C:\\6X86\\korvane.exe"}, "", {KM, "C:\\6X86\\korvane.exe"}},
    {"AllRemovedLeavesTheBlank", {KM, "C:\\6X86\\korvane.exe -c"}, "Space", {KM, "C:\\6X86\\korvane.exe "}},
    {"BothCalls", {LM, "C:\\6X86\\LUMIKET.exe -s", "VER", KM, "C:\\6X86\\korvane.exe -v"},
     "Space Left Space Down Space", {LM, "C:\\6X86\\LUMIKET.exe -u ", "VER", KM, "C:\\6X86\\korvane.exe -c -v "}},
    // What follows the options is DOS's, not the program's: it stays.
    {"TheRedirectionStays", {KM, "C:\\6X86\\korvane.exe -c > C:\\KORVANE.LOG"}, "Space Up Up Up Up Up Space",
     {KM, "C:\\6X86\\korvane.exe -v > C:\\KORVANE.LOG"}},
    {"ARedirectionRightAfterAnOption", {KM, "C:\\6X86\\korvane.exe -c>>C:\\LOGS\\K-1.LOG"}, "Space Up Up Up Up Up Space",
     {KM, "C:\\6X86\\korvane.exe -v >>C:\\LOGS\\K-1.LOG"}},
    {"NoOptionsLeftBeforeTheRedirection", {KM, "C:\\6X86\\korvane.exe -c > NUL"}, "Space",
     {KM, "C:\\6X86\\korvane.exe > NUL"}},
    {"OptionsBeforeTheRedirectionOfALineWithoutAny", {KM, "C:\\6X86\\korvane.exe>NUL"}, "Space",
     {KM, "C:\\6X86\\korvane.exe -c >NUL"}},
    {"TheWordsAfterTheOptionsStay", {LM, "C:\\6X86\\LUMIKET.exe -s %1 %2 "}, "Down Space",
     {LM, "C:\\6X86\\LUMIKET.exe -s -u %1 %2 "}},
    // Lines INSTALL does not change come back byte for byte.
    {"TrailingBlanksOfTheOtherLinesStay",
     {"SET BLASTER=A220 I5 D1 T4 ", KM, "C:\\6X86\\korvane.exe -c  ", "PROMPT $p$g   ", "  "}, "",
     {"SET BLASTER=A220 I5 D1 T4 ", KM, "C:\\6X86\\korvane.exe -c  ", "PROMPT $p$g   ", "  "}},
};

class Change : public Rewriting, public ::testing::WithParamInterface<ChangeCase> {};

// The first two Enters after C lead to the parameter screen; the three at the end leave it,
// confirm and close the last message.
TEST_P(Change, TheCallLinesGetTheNewOptions) {
  const ChangeCase& c = GetParam();
  pc.Autoexec(Dos(c.file));
  InstallerPc::Outcome o = pc.Run("C Enter Enter " + c.keys + (c.keys.empty() ? "" : " ") + "Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos(c.expected));
  // The backup is made even when the change leaves the file the same, as in the cases without
  // keys.
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), Dos(c.file));
  ExpectNoScratchFile();
  EXPECT_EQ(o.Last().SubLines().back(), "  (Press any key to return to DOS)");
}

INSTANTIATE_TEST_SUITE_P(Cases, Change, ::testing::ValuesIn(kChangeCases), case_name::FromPrintTo{});

// ---- call lines DOS reads whole ---------------------------------------------------

// DOS reads 127 characters of a batch line and drops the rest without a
// word: a longer call line is refused before the final confirmation, with
// nothing written.
const char kKorvaneTooLong[] = "korvane call over 127 characters! Choose a shorter path or fewer options.";

// A call line of korvane below its marker, `length` characters long once
// its -c is replaced by -v (the path is only text to INSTALL).
std::string CallOf(size_t length) {
  // The fixed text "C:\" and "\korvane.exe -c" has 18 characters, and "-v " is one longer than the
  // "-c" it replaces: together 19. For 127 the directory gets 108, the line has 126 now and 127
  // after the change. `length` must be at least 19, or the subtraction wraps around.
  std::string dir;
  while (dir.size() + 19 < length) dir += "ABCDEFGH\\";
  dir.resize(length - 19);
  return "C:\\" + dir + "\\korvane.exe -c";
}

// Every option and a directory as long as DOS makes: 142 characters.
TEST_F(Rewriting, AnInstallWithEveryOptionToASixtyThreeCharacterDirectoryIsRefused) {
  for (const char* name : {"KORVANE.TXT", "PALVERN.EXE", "PALVERN.TXT"}) pc.WriteFile(std::string("C:\\6X86\\") + name, name);
  const std::string old = Dos({"@ECHO OFF", "PROMPT $P$G "});
  pc.Autoexec(old);
  const std::string dir = "AAAAAAA\\BBBBBBB\\CCCCCCC\\DDDDDDD\\EEEEEEE\\FFFFFFF\\GGGGGGG\\HHHHHHH";
  ASSERT_EQ(dir.size(), 63u);
  std::string everything, erase;
  for (int i = 0; i < 22; ++i) everything += "Space Tab ";
  for (int i = 0; i < 13; ++i) erase += " Backspace";
  // Copy and both calls; the path typed over the default one; Yes to make
  // it; the pauses of the copy and of the analysis; every box.
  InstallerPc::Outcome o = pc.Run("Enter Space Down Space Down Space Enter End" + erase + " '" +
                                  dir + "' Enter Enter Enter Enter Enter " + everything + "Enter Enter");
  // A refusal counts as a run given up, so the code is 1 and not the 2 of a failed disk step.
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(BoxRow(o.Last(), kKorvaneTooLong), std::string(" ") + kKorvaneTooLong + " ");
  EXPECT_EQ(sim_test::Str(installer::state.installPath), "C:\\" + dir + "\\") << "made and copied to";
  // The copy comes before the length check and is not undone by the refusal; what stays untouched
  // is AUTOEXEC.BAT.
  EXPECT_TRUE(std::filesystem::exists(pc.DriveFolder() / "AAAAAAA" / "BBBBBBB" / "CCCCCCC" / "DDDDDDD" / "EEEEEEE" /
                                      "FFFFFFF" / "GGGGGGG" / "HHHHHHH" / "KORVANE.EXE"));
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), old);
  EXPECT_FALSE(Exists("AUTOEXEC.KRV")) << "refused before the backup";
  ExpectNoScratchFile();
}

// Started from the package's directory: every option after a path of 52
// characters makes 127, of 53 one too many.
TEST_F(Rewriting, AnInstallWritesACallOfOneHundredTwentySevenButNotOfOneHundredTwentyEight) {
  for (size_t dirLength : {48u, 49u}) {
    // The start directory differs between the rounds, and the second must not find the files of
    // the first.
    InstallerPc fresh;
    std::string dir = "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFF";
    // One more than dirLength because the leading backslash is not counted in it. The text has 50
    // characters, so 48 cuts off the last F and 49 keeps it whole.
    dir.resize(dirLength + 1);
    for (const char* name : {"INSTALL.EXE", "KORVANE.EXE", "LUMIKET.EXE"}) fresh.WriteFile("C:" + dir + "\\" + name, "MZ");
    fresh.Autoexec(Dos({"@ECHO OFF"}));
    std::string everything;
    for (int i = 0; i < 22; ++i) everything += "Space Tab ";
    InstallerPc::Outcome o = fresh.Run("Enter Down Space Enter Enter " + everything + "Enter Enter Enter", "", dir);
    // The options in the order INSTALL writes them, which is fixed by the program and not by the
    // order of the keys. The blank at the end counts towards the 127.
    std::string call = "C:" + dir + "\\korvane.exe -c -x -F -s -S -M -l -m:0000,0000 -k:AUTO -j -n -d -A -v -p -f ";
    if (dirLength == 48) {
      ASSERT_EQ(call.size(), 127u);
      EXPECT_EQ(o.exitCode, 0);
      EXPECT_EQ(fresh.ReadFile("C:\\AUTOEXEC.BAT"), Dos({"@ECHO OFF", KM, call}));
    } else {
      EXPECT_EQ(o.exitCode, 1);
      EXPECT_EQ(BoxRow(o.Last(), kKorvaneTooLong), std::string(" ") + kKorvaneTooLong + " ");
      EXPECT_EQ(fresh.ReadFile("C:\\AUTOEXEC.BAT"), Dos({"@ECHO OFF"}));
    }
  }
}

// The line in the file has 126 characters; it is the line about to be written that has to fit.
// Space clears -c, five Ups and Space set -v.
TEST_F(Rewriting, AChangeToACallLineOfOneHundredTwentySevenIsWritten) {
  pc.Autoexec(Dos({KM, CallOf(127)}));
  InstallerPc::Outcome o = pc.Run("C Enter Enter Space Up Up Up Up Up Space Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  std::string call = CallOf(127);
  // Two characters give way to three, the option and its blank, which brings the line from 126 to
  // 127.
  call.replace(call.size() - 2, 2, "-v ");
  ASSERT_EQ(call.size(), 127u);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos({KM, call}));
}

// The line in the file is still within the limit at 127 characters and grows to 128 by the change,
// so the check has to look at the new line and not at the old one.
TEST_F(Rewriting, AChangeToACallLineOfOneHundredTwentyEightIsRefused) {
  const std::string file = Dos({KM, CallOf(128)});
  pc.Autoexec(file);
  InstallerPc::Outcome o = pc.Run("C Enter Enter Space Up Up Up Up Up Space Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(BoxRow(o.Last(), kKorvaneTooLong), std::string(" ") + kKorvaneTooLong + " ");
  EXPECT_EQ(o.Last().At(30, 12, 23), "(Press any key to exit)");
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), file);
  EXPECT_FALSE(Exists("AUTOEXEC.KRV")) << "refused before the backup";
  ExpectNoScratchFile();
  // The heading of the confirmation screen must not turn up on a single screen of the run: the
  // refusal comes first, so the user is not asked to confirm something that cannot be written.
  for (const Screen& s : o.screens) EXPECT_NE(s.Work(2), "    UPDATING PARAMETERS IN AUTOEXEC.BAT:");
}


// ---- failures ----------------------------------------------------------------------

// Which call of a DOS service a fault must hit: the `k`th call of `service`
// (its log prefix, "3Fh") after the first log line starting with `after`
// ("" for the start), counted from the start of the run.
struct Target {
  std::string service, after;
  unsigned k = 1;
};
// Two counts run side by side: `count` takes in the calls of the service from the start, which is
// what the fault functions want, and `seen` those after the anchor. With a log of 3Dh, 3Eh, 3Dh
// and the target {"3Dh", "3Eh"} the second 3Dh is the first one seen, and the result is 2. If
// nothing matches, the test is marked as failed and 0 comes back.
unsigned Nth(const std::vector<std::string>& log, const Target& t) {
  bool past = t.after.empty();
  unsigned count = 0, seen = 0;
  for (const std::string& line : log) {
    // The blank after the service number keeps the match to the whole prefix; rfind from position
    // 0 is a test for "starts with".
    bool of = line.rfind(t.service + " ", 0) == 0;
    if (of) ++count;
    if (past && of && ++seen == t.k) return count;
    // Done after the counting, so the anchor line itself is not taken for a call after the anchor,
    // even if it is of the same service.
    if (!past && line.rfind(t.after, 0) == 0) past = true;
  }
  ADD_FAILURE() << "no call " << t.service << " after " << t.after;
  return 0;
}

enum class After { kOld, kNew, kMissing };  // C:\AUTOEXEC.BAT when the run ends
// kAny makes no check; it is used where the copying itself breaks off, between creating the backup
// and closing it.
enum class Backup { kOld, kAbsent, kAny };   // C:\AUTOEXEC.KRV

// One failing step. `fault` gets the disk to spoil and the log of a clean run, in which it can
// look up the number of the call to hit; `message` is without the blanks the box puts around it.
struct FailCase {
  const char* name;
  std::function<void(sim::DosFs&, const std::vector<std::string>& log)> fault;
  std::string message;
  int exitCode;
  After bat;
  Backup krv;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

const std::string kOld = Dos({"@ECHO OFF", "VER"});
// What a clean install makes of kOld. Constants in one source file are set up from top to bottom,
// so this has to stay below KM and KC.
const std::string kNewFile = Dos({"@ECHO OFF", KM, KC, "VER"});
// The backup is made under another name, then renamed.
const char kBackupAnchor[] = "3Ch C:\\AUTOEXEC.KR$";
// 3Ch is the DOS call that creates a file. Reads, writes and closes logged after this line belong
// to the new file's stage and not to the analysis or the backup.
const char kNewAnchor[] = "3Ch C:\\AUTOEXEC.$$$";

using sim::DosCall;

// The order of steps gives the fixed numbers. Creates: 1 the backup, 2 the new file, 3 the old one
// put back. Deletes: 1 the older backup, asked for even when there is none, 2 the old file.
// Renames: 1 the backup, 2 the new file, 3 the old one put back. A full disk is set by bytes: kOld
// has 16, so 5 break the backup, while 16 + 40 let it through and leave too little for the new
// file.
const FailCase kFailCases[] = {
    {"OpeningTheOldFile",
     [](sim::DosFs& d, const auto& log) { d.faults().FailCall(DosCall::kOpen, Nth(log, {"3Dh", "3Eh"}), 5); },
     "Error opening AUTOEXEC.BAT: File access denied (1, 5)", 2, After::kOld, Backup::kAbsent},
    {"CreatingTheBackup", [](sim::DosFs& d, const auto&) { d.faults().FailCall(DosCall::kCreate, 1, 4); },
     "Error opening AUTOEXEC.KRV: Too many open files (2, 4)", 2, After::kOld, Backup::kAbsent},
    {"ReadingTheOldFile",
     [](sim::DosFs& d, const auto& log) {
       // INSTALL has already read the file once for its analysis, so a plain first read would fail
       // much too early. The anchor picks the first read of the copying.
       d.faults().CriticalError(DosCall::kRead, Nth(log, {"3Fh", kBackupAnchor}), sim::kCritReadFault);
     },
     "Error reading AUTOEXEC.BAT: Device read fault (3, 161)", 2, After::kOld, Backup::kAny},
    {"WritingTheBackup",
     [](sim::DosFs& d, const auto& log) {
       // A critical error is a fault of the device itself, reported with codes from 150 up, unlike
       // the small numbers that DOS calls return.
       d.faults().CriticalError(DosCall::kWrite, Nth(log, {"40h", kBackupAnchor}), sim::kCritWriteProtect);
     },
     "Error writing AUTOEXEC.KRV: Disk is write-protected (4, 150)", 2, After::kOld, Backup::kAny},
    {"TheBackupOnAFullDisk", [](sim::DosFs& d, const auto&) { d.faults().DiskFullAfter(5); },
     "Error writing AUTOEXEC.KRV: Disk write error (4, 101)", 2, After::kOld, Backup::kAny},
    {"ClosingTheOldFile",
     [](sim::DosFs& d, const auto& log) { d.faults().FailCall(DosCall::kClose, Nth(log, {"3Eh", kBackupAnchor}), 6); },
     "Error closing AUTOEXEC.BAT: Invalid file handle (5, 6)", 2, After::kOld, Backup::kAny},
    {"ClosingTheBackup",
     [](sim::DosFs& d, const auto& log) { d.faults().FailCall(DosCall::kClose, Nth(log, {"3Eh", kBackupAnchor, 2}), 6); },
     "Error closing AUTOEXEC.KRV: Invalid file handle (6, 6)", 2, After::kOld, Backup::kAny},
    {"NoMemoryForTheBuffer", [](sim::DosFs& d, const auto&) { d.faults().SetLargestBlock(127); },
     "Not enough memory for Copy buffer! Must terminate.", 1, After::kOld, Backup::kAbsent},
    {"CreatingTheNewFile", [](sim::DosFs& d, const auto&) { d.faults().FailCall(DosCall::kCreate, 2, 5); },
     "Error while writing updated AUTOEXEC.BAT: File access denied (5)", 2, After::kOld, Backup::kOld},
    {"WritingTheNewFile",
     [](sim::DosFs& d, const auto& log) {
       // The first write after the new file is created. By then the backup is complete under its
       // final name, which is why the case expects it to hold the old contents.
       d.faults().CriticalError(DosCall::kWrite, Nth(log, {"40h", kNewAnchor}), sim::kCritWriteFault);
     },
     "Error while writing updated AUTOEXEC.BAT: Device write fault (160)", 2, After::kOld, Backup::kOld},
    {"TheNewFileOnAFullDisk", [](sim::DosFs& d, const auto&) { d.faults().DiskFullAfter(kOld.size() + 40); },
     "Error while writing updated AUTOEXEC.BAT: Disk write error (101)", 2, After::kOld, Backup::kOld},
    {"ClosingTheNewFile",
     [](sim::DosFs& d, const auto& log) { d.faults().FailCall(DosCall::kClose, Nth(log, {"3Eh", kNewAnchor}), 6); },
     "Error while writing updated AUTOEXEC.BAT: Invalid file handle (6)", 2, After::kOld, Backup::kOld},
    // The older backup gives way to the new one.
    {"DeletingTheOlderBackup",
     [](sim::DosFs& d, const auto&) { d.faults().CriticalError(DosCall::kDelete, 1, sim::kCritWriteProtect); },
     "Error replacing AUTOEXEC.KRV: Disk is write-protected (7, 150)", 2, After::kOld, Backup::kAbsent},
    {"RenamingTheBackup", [](sim::DosFs& d, const auto&) { d.faults().FailCall(DosCall::kRename, 1, 5); },
     "Error replacing AUTOEXEC.KRV: File access denied (7, 5)", 2, After::kOld, Backup::kAbsent},
    {"DeletingTheOldFile",
     [](sim::DosFs& d, const auto&) { d.faults().CriticalError(DosCall::kDelete, 2, sim::kCritWriteProtect); },
     "Error while writing updated AUTOEXEC.BAT: Disk is write-protected (150)", 2, After::kOld, Backup::kOld},
    // Between deleting the old file and renaming the new one: the old one
    // comes back from the backup.
    {"RenamingTheNewFile", [](sim::DosFs& d, const auto&) { d.faults().FailCall(DosCall::kRename, 2, 5); },
     "Error while writing updated AUTOEXEC.BAT: File access denied (5)", 2, After::kOld, Backup::kOld},
    {"RenamingAndPuttingBackTheOld",
     [](sim::DosFs& d, const auto&) {
       // At this point the old file is already deleted and the new one cannot take its name;
       // INSTALL then tries to bring the old one back from the backup.
       d.faults().FailCall(DosCall::kRename, 2, 5);
       // The third create is that attempt. With it failing too, the backup is the one copy left,
       // so the message has to name it and it must stay.
       d.faults().FailCall(DosCall::kCreate, 3, 5);
     },
     "AUTOEXEC.BAT lost! Copy C:\\AUTOEXEC.KRV back: File access denied (5)", 2, After::kMissing, Backup::kOld},
    {"RenamingAndRenamingBackTheOld",
     [](sim::DosFs& d, const auto&) {
       d.faults().FailCall(DosCall::kRename, 2, 5);
       // Putting the old file back also goes by way of another name and a rename, so it can fail
       // at its last step as well, after the copy has been made.
       d.faults().FailCall(DosCall::kRename, 3, 5);
     },
     "AUTOEXEC.BAT lost! Copy C:\\AUTOEXEC.KRV back: File access denied (5)", 2, After::kMissing, Backup::kOld},
};

class Failing : public Rewriting, public ::testing::WithParamInterface<FailCase> {};

const char kInstallKorvane[] = "Enter Down Space Enter Enter Enter Enter Enter";

// First a clean run on a machine of its own gives the log, then the same keys run against the
// fault. Up to the fault both runs make the same calls, so a number taken from the first fits the
// second; file, keys and start directory must therefore be the same in both.
TEST_P(Failing, TheBoxTheExitCodeAndNothingLost) {
  const FailCase& c = GetParam();
  std::vector<std::string> log;
  {
    InstallerPc clean;
    clean.Autoexec(kOld);
    // Emptied right before Run, since the numbers count from the start of the run.
    clean.machine().dos().ClearLog();
    InstallerPc::Outcome o = clean.Run(kInstallKorvane);
    // If the clean run goes wrong, the log is of no use for placing faults, so the test stops
    // here.
    ASSERT_EQ(o.exitCode, 0);
    ASSERT_EQ(clean.ReadFile("C:\\AUTOEXEC.BAT"), kNewFile);
    log = clean.machine().dos().Log();
  }
  pc.Autoexec(kOld);
  c.fault(pc.machine().dos(), log);
  InstallerPc::Outcome o = pc.Run(kInstallKorvane);
  EXPECT_EQ(o.exitCode, c.exitCode);
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(BoxRow(o.Last(), c.message), " " + c.message + " ");
  switch (c.bat) {
    case After::kOld: EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), kOld); break;
    case After::kNew: EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), kNewFile); break;
    case After::kMissing: EXPECT_FALSE(Exists("AUTOEXEC.BAT")); break;
  }
  // kAny falls through both branches without a check.
  if (c.krv == Backup::kOld) {
    EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), kOld);
  } else if (c.krv == Backup::kAbsent) {
    EXPECT_FALSE(Exists("AUTOEXEC.KRV"));
  }
  // Holds for each case, also when the fault hits the close or the rename of the scratch file
  // itself.
  ExpectNoScratchFile();
  // A way out after an error has to close what it had opened; a handle left over would show here.
  EXPECT_EQ(pc.machine().dos().OpenFiles(), 0);
  // Never reported as done.
  for (const Screen& s : o.screens)
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(s.Sub(r).find("updated succesfully"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, Failing, ::testing::ValuesIn(kFailCases), case_name::FromPrintTo{});

// Reading is allowed, so analysis and backup succeed. The refusal comes when the old file is to be
// replaced, and by then the new file exists under its scratch name and has to be removed again.
TEST_F(Rewriting, AReadOnlyAutoexecIsBackedUpButNotReplaced) {
  pc.Autoexec(kOld);
  std::filesystem::permissions(pc.DriveFolder() / "AUTOEXEC.BAT", std::filesystem::perms::owner_read);
  InstallerPc::Outcome o = pc.Run(kInstallKorvane);
  EXPECT_EQ(o.exitCode, 2);
  const std::string m = "Error while writing updated AUTOEXEC.BAT: File access denied (5)";
  EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ");
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), kOld);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), kOld);
  ExpectNoScratchFile();
  // Write permission is given back so that the folder behind the drive can be cleared away on
  // hosts that refuse to delete read-only files.
  std::filesystem::permissions(pc.DriveFolder() / "AUTOEXEC.BAT", std::filesystem::perms::owner_all);
}

TEST_F(Rewriting, AnOlderBackupIsReplaced) {
  pc.Autoexec(kOld);
  // Much longer than the 16 bytes of the new backup, so writing over its beginning without
  // replacing the file would leave a tail of x.
  pc.WriteFile("C:\\AUTOEXEC.KRV", std::string(5000, 'x'));
  InstallerPc::Outcome o = pc.Run(kInstallKorvane);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), kOld);
}

// The two other ways to write the file get the same protection as install. The Change keys alter
// no option, and the file is written anew all the same, so the full disk is met there too.
TEST_F(Rewriting, UninstallAndChangeOnAFullDiskKeepTheOldFile) {
  struct Case {
    const char* name;
    const char* keys;
  } cases[] = {{"Uninstall", "U Enter Space Enter Enter Enter"}, {"Change", "C Enter Enter Enter Enter Enter"}};
  const std::string installed = Fixture("INSTALLED.BAT");
  for (const auto& c : cases) {
    InstallerPc fresh;
    fresh.WriteFile("C:\\AUTOEXEC.BAT", installed);
    // Room for the whole backup and 20 bytes more: the failure falls in the new file and not in
    // the backup.
    fresh.machine().dos().faults().DiskFullAfter(installed.size() + 20);
    InstallerPc::Outcome o = fresh.Run(c.keys);
    EXPECT_EQ(o.exitCode, 2) << c.name;
    const std::string m = "Error while writing updated AUTOEXEC.BAT: Disk write error (101)";
    EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ") << c.name;
    EXPECT_EQ(fresh.ReadFile("C:\\AUTOEXEC.BAT"), installed) << c.name;
    EXPECT_EQ(fresh.ReadFile("C:\\AUTOEXEC.KRV"), installed) << c.name;
    // Asks the folder of `fresh`, because Exists and ExpectNoScratchFile look at the fixture's own
    // machine, which is not the one that ran.
    EXPECT_FALSE(std::filesystem::exists(fresh.DriveFolder() / "AUTOEXEC.$$$")) << c.name;
  }
}

}  // namespace
}  // namespace install_test
