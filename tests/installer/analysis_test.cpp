// C:\AUTOEXEC.BAT read and examined: the limits of the line store, the
// questions of the install analysis and what the answers decide, the scan
// for installed calls before uninstalling and the search that backs it up.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "installer/autoexec.h"
#include "installer/state.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"
#include "tests/support/host_files.h"

namespace install_test {
namespace {

using installer::state;


// Line numbers start at 1, so the loop includes lineCount itself, and an empty file gives an empty
// list. The installer's state is a global that outlives the run: this returns what the latest run
// left behind, so call it after pc.Run and before the next one.
std::vector<std::string> AllLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= state.lineCount; ++i) lines.push_back(LineText(i));
  return lines;
}

// Every line written below the heading, in order, each once (the output
// scrolls from one snapshot to the next).
std::vector<std::string> Transcript(const std::vector<Screen>& screens) {
  // The vector keeps the order of appearance and the set only remembers what was taken. A text the
  // installer writes twice is therefore listed once, which the expected lists in kScanCases rely
  // on.
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (const Screen& s : screens) {
    // Other screens, such as the component boxes before the analysis, would add rows that are not
    // its output.
    if (s.Work(2) != "     CHECKING CURRENT AUTOEXEC.BAT FILE:") continue;
    for (int r = 1; r <= 10; ++r) {
      std::string line = s.Sub(r);
      // Empty rows are dropped. A row rewritten in place gives one entry for each wording that a
      // snapshot caught, so an answer changed with Down shows up both as "is the one" and as "is
      // not the one".
      if (!line.empty() && seen.insert(line).second) lines.push_back(line);
    }
  }
  return lines;
}

// The first line of every question asked, in order, from the snapshots.
std::vector<std::string> Questions(const std::vector<Screen>& screens) {
  // Matched at the start of a row only. The quoted AUTOEXEC.BAT line below a question begins with
  // a quotation mark, so it is not mistaken for a question even when it names a program.
  const char* const starts[] = {"Found previous", "Suspected", "This AUTOEXEC.BAT file might", "Possible "};
  std::vector<std::string> asked;
  std::set<std::string> seen;
  for (const Screen& s : screens)
    for (int r = 1; r <= 10; ++r) {
      std::string line = s.Sub(r);
      // The whole row is kept, program name and line number included, so two questions about the
      // same line stay apart: "Suspected korvane call on line: 2" and "Suspected LUMIKET call on
      // line: 2".
      for (const char* start : starts)
        if (line.rfind(start, 0) == 0 && seen.insert(line).second) asked.push_back(line);
    }
  return asked;
}

// The cursor starts on the box for copying files, which stays unchecked; korvane is one Down below
// it and LUMIKET two. With both, the second Down starts from korvane's box. Asking for neither
// program gives LUMIKET's keys, so pass at least one true.
std::string BoxKeys(bool korvane, bool lumiket) {
  if (korvane && lumiket) return "Down Space Down Space";
  return korvane ? "Down Space" : "Down Down Space";
}

// The number of the key the analysis waits for first.
size_t FirstAnalysisKey(bool korvane, bool lumiket) { return korvane && lumiket ? 7 : korvane ? 5 : 6; }

// Install with the boxes, the answers to the analysis, Enter at its end and
// Esc on the parameter screen.
std::string KeysToInstall(bool korvane, bool lumiket, const std::string& answers) {
  // The first Enter picks Install and the second leaves the boxes. Key numbers in the tests count
  // from here: with korvane alone, Enter Down Space Enter are keys 1 to 4, so the analysis gets
  // key 5. Changing this sequence shifts every Before(n) below and FirstAnalysisKey with it.
  return "Enter " + BoxKeys(korvane, lumiket) + " Enter " + answers + (answers.empty() ? "" : " ") + "Enter Esc";
}

class Analysis : public ::testing::Test {
 protected:
  // Each test gets a new one, but a test that runs several cases in a loop keeps it, so it has to
  // set AUTOEXEC.BAT again and undo any fault itself.
  InstallerPc pc;
};

// ---- reading: limits and line ends -------------------------------------------

std::string Lines(int count, const std::string& text = "SET X=1") {
  // Every line gets its CR LF, the last one too. A case that needs an unfinished last line appends
  // it after the call.
  std::string s;
  for (int i = 0; i < count; ++i) s += text + "\r\n";
  return s;
}

// One AUTOEXEC.BAT and how reading it must end: either the parameter screen is reached with
// lineCount lines stored, or a box shows boxLine and the run exits with 2.
struct ReadCase {
  const char* name;
  std::string file;
  int lineCount;  // -1: refused
  std::string boxLine;
};
// Found by GoogleTest through the argument's type. A failure then prints the short name instead of
// the contents of a file that may hold thousands of characters.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The blanks at both ends are part of the box row, 45 characters in all, which the test compares
// in full. These strings have to stay above kReadCases: objects of one source file are initialized
// in order of definition, and the table copies them.
const std::string kFileTooLong = " v0.78 error: AUTOEXEC.BAT file too long (2) ";
const std::string kLineTooLong = " v0.78 error: AUTOEXEC.BAT line too long (1) ";

// The cases come in pairs on either side of a limit: 249 lines pass and 250 do not, 254 characters
// pass and 255 do not. An unfinished last line counts as a line. For the store, 123 lines of 254
// characters are 31242; 13 letters and 3 blanks bring it to exactly 31258, and one letter more is
// refused.
const ReadCase kReadCases[] = {
    {"Empty", "", 0, ""},
    {"TwoHundredFortyNineLines", Lines(249), 249, ""},
    {"TwoHundredFiftyLines", Lines(250), -1, kFileTooLong},
    {"TwoHundredFiftyWithoutLastLineEnd", Lines(249) + "VER", -1, kFileTooLong},
    {"TwoHundredFiftyFourCharacters", Lines(1, std::string(254, 'A')), 1, ""},
    {"TwoHundredFiftyFiveCharacters", Lines(1, std::string(255, 'A')), -1, kLineTooLong},
    {"LongLineFarDown", Lines(30) + std::string(400, 'B') + "\r\n", -1, kLineTooLong},
    // 254 characters but for the trailing blanks: the limit counts them.
    {"LongBecauseOfTrailingBlanks", "VER" + std::string(252, ' ') + "\r\n", -1, kLineTooLong},
    // The texts share one store of limited size: 31258 characters, line
    // ends not counted (trailing blanks are, as they are written back).
    {"MoreTextThanTheStoreHolds", Lines(200, std::string(200, 'C')), -1, kFileTooLong},
    {"AsMuchTextAsTheStoreHolds", Lines(123, std::string(254, 'D')) + Lines(1, std::string(13, 'E') + "   "), 124, ""},
    {"OneCharacterMoreThanTheStoreHolds", Lines(123, std::string(254, 'D')) + Lines(1, std::string(14, 'E') + "   "), -1,
     kFileTooLong},
};

// Analysis is already a GoogleTest fixture, so only the parameter interface is added. Deriving
// from TestWithParam as well would bring in a second Test base.
class Reading : public Analysis, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reading, LimitsOfLinesAndFile) {
  const ReadCase& c = GetParam();
  pc.Autoexec(c.file);
  // With korvane checked, key 5 either answers the pause after a good check or closes the error
  // box. The same keys therefore serve accepted and refused files.
  InstallerPc::Outcome o = pc.Run(KeysToInstall(true, false, "") + " Esc");
  if (c.lineCount >= 0) {
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(state.lineCount, c.lineCount);
    EXPECT_EQ(o.Last().Work(2), "     CHOOSE THE PARAMETERS TO BE INCLUDED IN AUTOEXEC.BAT:");
  } else {
    EXPECT_EQ(o.exitCode, 2);
    // The box of rows 11-14, centred on column 40.
    const Screen& box = o.Before(5);
    // Columns 19 to 63, the full 45 of the message, so that a box shifted by one column fails as
    // well.
    EXPECT_EQ(box.At(19, 12, 45), c.boxLine);
    EXPECT_EQ(box.At(19, 13, 45), "           (Press any key to quit)           ");
    EXPECT_EQ(box.At(19, 11, 45), std::string(45, ' '));
    EXPECT_EQ(box.At(19, 14, 45), std::string(45, ' '));
    EXPECT_EQ(o.screens.size(), 5u) << "ends after the key";
  }
  // Compared byte for byte in both outcomes: neither a refusal nor a cancelled install may touch
  // the file.
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), c.file);
}

// The generator makes the case name the end of the test name. GoogleTest accepts only letters,
// digits and underscores there and wants each name once in the suite, so keep the name fields to
// that.
INSTANTIATE_TEST_SUITE_P(Files, Reading, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Held as read, trailing blanks and all, so that they are written back so;
// the analysis sees them without.
TEST_F(Analysis, LinesAsDosDeliversThem) {
  // Two views of the same lines: lines is the store as read, analysed is what GetLine hands out.
  // They differ only in trailing blanks, as in "PATH C:\DOS   " against "PATH C:\DOS"; upper and
  // lower case are kept in both.
  struct Case {
    const char* fixture;
    std::vector<std::string> lines;
    std::vector<std::string> analysed;
  } cases[] = {
      {"CTRLZ.BAT", {"@ECHO OFF", "PATH C:\\DOS   ", "C:\\OLD\\korvane.exe  "},
       {"@ECHO OFF", "PATH C:\\DOS", "C:\\OLD\\korvane.exe"}},
      {"LFONLY.BAT", {"@echo off", "SET PATH=C:\\DOS", "C:\\OLD\\KORVANE.EXE"},
       {"@echo off", "SET PATH=C:\\DOS", "C:\\OLD\\KORVANE.EXE"}},
  };
  for (const Case& c : cases) {
    pc.Autoexec(Fixture(c.fixture));
    // The suspected call on line 3 is left as it is.
    InstallerPc::Outcome o = pc.Run(KeysToInstall(true, false, "N Enter"));
    EXPECT_EQ(o.exitCode, 1) << c.fixture;
    EXPECT_EQ(AllLines(), c.lines) << c.fixture;
    std::vector<std::string> analysed;
    for (int i = 1; i <= state.lineCount; ++i) analysed.push_back(sim_test::Str(installer::GetLine(static_cast<int16_t>(i))));
    EXPECT_EQ(analysed, c.analysed) << c.fixture;
  }
}

// The first file is longer than the second, so any line or count left over from the first run
// would show up beside "VER". The exit codes are asserted, not just expected, because the
// comparison means nothing unless both runs got through the analysis.
TEST_F(Analysis, ANewLineStoreForEveryRun) {
  pc.Autoexec(Fixture("ECHOFIRST.BAT"));
  ASSERT_EQ(pc.Run(KeysToInstall(true, false, "")).exitCode, 1);
  pc.Autoexec(Dos({"VER"}));
  ASSERT_EQ(pc.Run(KeysToInstall(true, false, "")).exitCode, 1);
  EXPECT_EQ(AllLines(), std::vector<std::string>{"VER"});
}

// The error number injected into the DOS call has to come back in brackets at the end of the
// message, after its text.
TEST_F(Analysis, AReadErrorIsReportedWithItsTextAndEndsWithTwo) {
  struct Case {
    sim::DosCall call;
    uint16_t error;
    const char* message;
  } cases[] = {
      {sim::DosCall::kOpen, 5, " Error while reading AUTOEXEC.BAT: File access denied (5) "},
      {sim::DosCall::kRead, 6, " Error while reading AUTOEXEC.BAT: Invalid file handle (6) "},
  };
  for (const Case& c : cases) {
    pc.Autoexec(Fixture("ECHOFIRST.BAT"));
    pc.machine().dos().faults().FailCall(c.call, 1, c.error);
    InstallerPc::Outcome o = pc.Run(KeysToInstall(true, false, ""));
    EXPECT_EQ(o.exitCode, 2) << c.message;
    std::string m = c.message;
    // The length without the two outer blanks, from which the box is centred. For the first
    // message n is 56, so left is 40 - 28 = 12 and the row takes 58 columns, 12 to 69. The key
    // prompt then starts at 12 + 28 - 11 = 29. The second message has n = 57, with the same left
    // edge but its prompt at 30.
    int n = static_cast<int>(m.size()) - 2;
    int left = 40 - n / 2;
    const Screen& box = o.Before(5);
    EXPECT_EQ(box.At(left, 11, n + 2), m);
    EXPECT_EQ(box.At(left + (n + 1) / 2 - 10 - 1, 12, 23), "(Press any key to exit)");
    // The machine is shared by the cases of the loop, so a fault must not stay armed for the next
    // one.
    pc.machine().dos().faults().Clear();
  }
}

// ---- the install analysis --------------------------------------------------------

struct CheckCase {
  const char* name;
  const char* fixture;
  bool korvane, lumiket;
  // Only the keys for the questions. KeysToInstall adds the ones before them, the Enter for the
  // closing pause and the Esc.
  std::string answers;
  std::vector<std::string> questions;
  int echoOffLine;
  // Line the new call is to replace, 0 for none. Choosing to write over only notes the number here
  // and leaves the stored text alone, while choosing REM changes the text at once and leaves this
  // 0.
  int overwriteKorvane, overwriteLumiket;
  std::vector<std::pair<int, std::string>> changed;  // lines after the answers
  bool reachesParameters = true;  // where Esc ends the run with 1
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Only the first row of the question, which breaks off in mid-sentence because the text goes on in
// the next row.
const char kBoot[] = "This AUTOEXEC.BAT file might have multiple boot options, something this";

const CheckCase kCheckCases[] = {
    {"EchoOffFirst", "ECHOFIRST.BAT", true, true, "", {}, 1, 0, 0, {}},
    {"EchoOffAfterBlanks", "ECHOINDENT.BAT", true, false, "", {}, 1, 0, 0, {}},
    {"EchoOffOnLineTwoOfThree", "ECHOSECOND.BAT", true, false, "", {}, 2, 0, 0, {}},
    {"EchoOffOnLineFortyOfSixty", "ECHOLOW.BAT", true, false, "", {}, 0, 0, 0, {}},
    {"EchoOffOnLineFourOfTen", "ECHOMID.BAT", false, true, "", {}, 4, 0, 0, {}},
    // A tab is not a blank, two blanks are not one; ECHO OFF on line 3 of 4 is too low.
    {"EchoOffOnlyExactly", "ECHOTAB.BAT", true, false, "", {}, 0, 0, 0, {}},
    {"PreviousCallsWrittenOverAndRemmed", "PREVIOUS.BAT", true, true, "W Enter R Enter",
     {"Found previous korvane call to same path on line: 2", "Found previous LUMIKET call to same path on line: 4"},
     1, 2, 0, {{4, "REM c:\\6x86\\lumiket.exe -s"}}},
    {"PreviousCallsLeft", "PREVIOUS.BAT", true, true, "Enter Down Down Down Enter",
     {"Found previous korvane call to same path on line: 2", "Found previous LUMIKET call to same path on line: 4"},
     1, 0, 0, {}},
    {"PreviousCallWrittenOverByUpAndDown", "PREVIOUS.BAT", false, true, "Up Up Enter",
     {"Found previous LUMIKET call to same path on line: 4"}, 1, 0, 4, {}},
    {"OnlyTheCheckedProgramIsAskedFor", "PREVIOUS.BAT", true, false, "Enter",
     {"Found previous korvane call to same path on line: 2"}, 1, 0, 0, {}},
    {"SuspectedCallRemmed", "SUSPECT.BAT", true, true, "Enter", {"Suspected korvane call on line: 2"}, 1, 0, 0,
     {{2, "REM C:\\OLD\\KORVANE.EXE -c"}}},
    {"SuspectedCallKept", "SUSPECT.BAT", true, false, "N Enter", {"Suspected korvane call on line: 2"}, 1, 0, 0, {}},
    {"OneLineBothPrograms", "BOTHWORDS.BAT", true, true, "Enter Enter",
     {"Suspected korvane call on line: 2", "Suspected LUMIKET call on line: 2"}, 1, 0, 0,
     {{2, "REM CALL C:\\CPU\\KORVANE.BAT LUMIKET"}}},
    {"LabelsAskOnceAfterTheOtherQuestions", "LABELS.BAT", true, false, "N Enter C Enter",
     {"Suspected korvane call on line: 3", kBoot}, 1, 0, 0, {}},
    {"QuitAtLabels", "LABELS.BAT", false, true, "Enter", {kBoot}, 1, 0, 0, {}, false},
    {"Dos6BootMenu", "DOS6MENU.BAT", true, true, "Enter Space Enter",
     {"Suspected korvane call on line: 17", kBoot}, 1, 0, 0, {{17, "REM C:\\Cyrix\\Korvane.exe -c"}}},
    {"Windows95", "WIN95.BAT", true, true, "W Enter",
     {"Found previous LUMIKET call to same path on line: 11"}, 1, 0, 11, {}},
};

class InstallCheck : public Analysis, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(InstallCheck, QuestionsAndDecisions) {
  const CheckCase& c = GetParam();
  std::string file = Fixture(c.fixture);
  pc.Autoexec(file);
  // Taken after AUTOEXEC.BAT is put in place, so the comparison at the end covers the whole drive,
  // with that file in it.
  Files before = pc.DriveC();
  InstallerPc::Outcome o = pc.Run(KeysToInstall(c.korvane, c.lumiket, c.answers));
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(Questions(o.screens), c.questions);
  // Quitting at the boot question also exits with 1, so the exit code alone cannot tell it from
  // Esc on the parameter screen. Only runs that get that far have their decisions compared.
  if (c.reachesParameters) {
    EXPECT_EQ(o.Last().Work(2), "     CHOOSE THE PARAMETERS TO BE INCLUDED IN AUTOEXEC.BAT:");
    EXPECT_EQ(state.echoOffLine, c.echoOffLine);
    EXPECT_EQ(state.programs[installer::kOptimizer].overwriteLine, c.overwriteKorvane);
    EXPECT_EQ(state.programs[installer::kToggler].overwriteLine, c.overwriteLumiket);
  }
  // Every line as read, but those the answers changed.
  std::vector<std::string> expected;
  for (const std::string& l : sim_test::SplitCrLf(file)) expected.push_back(l);
  for (const auto& [i, text] : c.changed) expected.at(static_cast<size_t>(i - 1)) = text;
  EXPECT_EQ(AllLines(), expected);
  EXPECT_EQ(pc.DriveC(), before) << "nothing is written before the final confirmation";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, InstallCheck, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Analysis, TheQuestionScreens) {
  pc.Autoexec(Fixture("PREVIOUS.BAT"));
  // Two programs put the first question at key 7: W is key 7, its Enter 8, the Enter that leaves
  // the second call 9, and the one for the closing pause 10. Before(n) is the screen on which key
  // n was awaited.
  InstallerPc::Outcome o = pc.Run(KeysToInstall(true, true, "W Enter Enter"));
  // Waiting at the first question: its lines, the action help bar.
  const Screen& first = o.Before(7);
  EXPECT_EQ(first.Work(2), "     CHECKING CURRENT AUTOEXEC.BAT FILE:");
  EXPECT_EQ(first.SubLines(), (std::vector<std::string>{
                                  "Found previous korvane call to same path on line: 2",
                                  "\"C:\\6X86\\KORVANE.EXE -c\"",
                                  "Do what with the line? Leave it be",
                              }));
  EXPECT_EQ(first.Help(1), "    ↑↓: Change action");
  EXPECT_EQ(first.Help(3), " Enter: When ready");
  // The word changes in place; two empty lines after the answer.
  EXPECT_EQ(o.Before(8).Sub(3), "Do what with the line? Write over");
  const Screen& second = o.Before(9);
  EXPECT_EQ(second.Sub(4), "");
  EXPECT_EQ(second.Sub(5), "");
  EXPECT_EQ(second.Sub(6), "Found previous LUMIKET call to same path on line: 4");
  EXPECT_EQ(second.Sub(7), "\"c:\\6x86\\lumiket.exe -s\"");
  // The end of the analysis: the help bar cleared, a pause.
  const Screen& end = o.Before(10);
  EXPECT_EQ(end.Help(1), "");
  EXPECT_EQ(end.Help(3), "");
  std::vector<std::string> lines = end.SubLines();
  EXPECT_EQ(lines.back(), "  BAT check OK. Press any key for Parameter Screen.");
}

TEST_F(Analysis, AFoundLineIsQuotedWithItsFirstSeventyCharacters) {
  // 25 characters up to the last blank and 60 x, 85 in all. The quotation keeps 70 of them, so 45
  // x remain, and the quotation marks come on top of the 70.
  std::string longCall = "C:\\OLD\\KORVANE.EXE -c -v " + std::string(60, 'x');
  pc.Autoexec(Dos({"@ECHO OFF", longCall}));
  InstallerPc::Outcome o = pc.Run(KeysToInstall(true, false, "N Enter"));
  EXPECT_EQ(o.Before(5).Sub(2), "\"" + longCall.substr(0, 70) + "\"");
}

TEST_F(Analysis, TheBootOptionsQuestion) {
  pc.Autoexec(Fixture("LABELS.BAT"));
  // With LUMIKET alone the question gets key 6. Space, Space and Up each switch between the two
  // answers, quit to continue, back, and to continue again, so the Enter at key 9 continues and
  // key 10 answers the pause.
  InstallerPc::Outcome o = pc.Run(KeysToInstall(false, true, "Space Space Up Enter"));
  EXPECT_EQ(o.exitCode, 1);
  const Screen& asked = o.Before(6);
  EXPECT_EQ(asked.SubLines(), (std::vector<std::string>{
                                  kBoot,
                                  "version of INSTALL doesn't appreciate (read: understand) that much.",
                                  "Having this in mind I have decided to quit",
                              }));
  // SubLines passes over the empty row at the top, so that row is checked on its own.
  EXPECT_EQ(asked.Sub(1), "");
  EXPECT_EQ(asked.Help(1), "") << "the bar stays cleared";
  EXPECT_EQ(o.Before(7).Sub(5), "Having this in mind I have decided to continue");
  EXPECT_EQ(o.Before(8).Sub(5), "Having this in mind I have decided to quit");
  EXPECT_EQ(o.Before(9).Sub(5), "Having this in mind I have decided to continue");
  EXPECT_EQ(o.Before(10).SubLines().back(), "  BAT check OK. Press any key for Parameter Screen.") << "continued";
}

struct InstalledCase {
  const char* name;
  const char* fixture;
  bool korvane, lumiket;
  // Empty when the marker found does not stop the install and the parameter screen is reached.
  std::vector<std::string> message;  // the sub-window lines
  int exitCode;
};
void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }

// Defined above kInstalledCases because AlreadyInstalled copies it while that table is being
// initialized; below the table it would still be unconstructed at that moment.
const std::vector<std::string> kOnlyUninstall = {
    "You can only uninstall or change the parameters on installed components!",
    "",
    "  Press any key to Quit",
};
std::vector<std::string> AlreadyInstalled(const char* program) {
  std::vector<std::string> lines = {std::string(program) + " already installed!"};
  lines.insert(lines.end(), kOnlyUninstall.begin(), kOnlyUninstall.end());
  return lines;
}

// A marker alone is enough to stop the install, even if the call below it is corrupt, but only for
// a program whose box is checked. INSTALLED.BAT holds both, korvane's higher up, so with both
// boxes checked only korvane is named.
const InstalledCase kInstalledCases[] = {
    {"Optimizer", "INSTALLED.BAT", true, false, AlreadyInstalled("korvane"), 1},
    {"Toggler", "INSTALLED.BAT", false, true, AlreadyInstalled("LUMIKET"), 1},
    {"TheFirstMarkerDecides", "INSTALLED.BAT", true, true, AlreadyInstalled("korvane"), 1},
    {"EvenWithACorruptCallBelow", "CORRUPT.BAT", true, false, AlreadyInstalled("korvane"), 1},
    {"TheOtherProgramsMarkerDoesNotCount", "TWOPAIRS.BAT", false, true, {}, 1},
};

class AlreadyThere : public Analysis, public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(AlreadyThere, MarkerLineOfAProgramBeingInstalled) {
  const InstalledCase& c = GetParam();
  pc.Autoexec(Fixture(c.fixture));
  Files before = pc.DriveC();
  InstallerPc::Outcome o = pc.Run(KeysToInstall(c.korvane, c.lumiket, ""));
  EXPECT_EQ(o.exitCode, c.exitCode);
  if (c.message.empty()) {
    EXPECT_EQ(o.Last().Work(2), "     CHOOSE THE PARAMETERS TO BE INCLUDED IN AUTOEXEC.BAT:");
  } else {
    std::vector<std::string> shown;
    size_t key = FirstAnalysisKey(c.korvane, c.lumiket);
    // Read row by row, so that the empty third row of the message is compared too.
    for (int r = 1; r <= 4; ++r) shown.push_back(o.Before(key).Sub(r));
    EXPECT_EQ(shown, c.message);
    // As many snapshots as the number of the key that closes the message: the Esc that
    // KeysToInstall adds is no longer asked for.
    EXPECT_EQ(o.screens.size(), key) << "ends after the key";
  }
  EXPECT_EQ(pc.DriveC(), before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AlreadyThere, ::testing::ValuesIn(kInstalledCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- uninstall: the installed calls and the search for others ---------------------------

struct ScanCase {
  const char* name;
  const char* fixture;
  std::string keys;  // after U Enter: the remove boxes, answers
  std::vector<std::string> sub;  // every line written, each once
  // Line of the call to remove, 0 for none. The scan fills it for both programs whatever is
  // checked: with only LUMIKET chosen, INSTALLED.BAT still gives korvane 3.
  int korvaneCall, lumiketCall;
  // True only if the line came from an accepted answer in the search, not from a marker of
  // INSTALL.
  bool korvaneBySearch, lumiketBySearch;
  int exitCode;
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

const char kUninstallNow[] = "  BAT check OK. Press <Enter> to uninstall now, any other to abort!";
const char kNothingToDo[] = "  BAT check OK, nothing to do however.";
const char kBackToDos[] = "    (Press any key to return to DOS)";

// In the remove boxes korvane comes first, so Space takes it and Down Space takes LUMIKET. In the
// search a bare Enter accepts the line shown, and Down before it refuses. Where something is to be
// removed, the final Esc aborts and gives exit code 1; with nothing to do, any key ends the run
// with 0.
const ScanCase kScanCases[] = {
    {"BothInstalled", "INSTALLED.BAT", "Space Down Space Enter Esc",
     {"Found installed korvane call on line: 3", "Found installed LUMIKET call on line: 5", kUninstallNow},
     3, 5, false, false, 1},
    {"OnlyTheCheckedProgramIsReported", "INSTALLED.BAT", "Down Space Enter Esc",
     {"Found installed LUMIKET call on line: 5", kUninstallNow}, 3, 5, false, false, 1},
    {"TheLastOfTwoPairsWins", "TWOPAIRS.BAT", "Space Enter Esc",
     {"Found installed korvane call on line: 3", "Found another installed korvane call on line: 6, previous ignored!",
      kUninstallNow},
     6, 0, false, false, 1},
    {"CorruptMarkerThenTheSearch", "CORRUPT.BAT", "Space Enter Enter Esc",
     {"Found installed but corrupt korvane call on line: 2", "INSTALL installed korvane call line not found!",
      "Searching for others...", "Possible korvane call found on line: 4", "\"C:\\TOOLS\\KORVANE.EXE -p\"",
      "This line is the one I want to uninstall.", "OK, line will be removed from AUTOEXEC.BAT", kUninstallNow},
     4, 0, true, false, 1},
    {"ARemmedOptimizerCallCountsATogglerCallDoesNot", "REMMED.BAT", "Space Down Space Enter Down Enter Esc",
     {"Found installed korvane call on line: 3", "Found installed but corrupt LUMIKET call on line: 4",
      "INSTALL installed LUMIKET call line not found!", "Searching for others...",
"Possible LUMIKET call found on line: 6", "\"C:\\6X86\\LUMIKET.EXE -u\"",
      "This line is the one I want to uninstall.", "This line is not the one I want to uninstall.", "No other calls found/accepted.", kUninstallNow},
     3, 0, false, false, 1},
    {"AMarkerOnTheLastLineIsNoMarker", "MARKERLAST.BAT", "Space Enter Esc",
     {"INSTALL installed korvane call line not found!", "Searching for others...", "No other calls found/accepted.",
      kNothingToDo, kBackToDos},
     0, 0, false, false, 0},
    {"NothingToDo", "ECHOFIRST.BAT", "Down Space Enter Enter",
     {"INSTALL installed LUMIKET call line not found!", "Searching for others...", "No other calls found/accepted.",
      kNothingToDo, kBackToDos},
     0, 0, false, false, 0},
    {"RealMachineCallFoundBySearch", "WIN95.BAT", "Down Space Enter Enter Esc",
     {"INSTALL installed LUMIKET call line not found!", "Searching for others...",
      "Possible LUMIKET call found on line: 11", "\"C:\\6X86\\Lumiket.exe -s\"",
      "This line is the one I want to uninstall.", "OK, line will be removed from AUTOEXEC.BAT", kUninstallNow},
     0, 11, false, true, 1},
};

class Scan : public Analysis, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scan, CallLinesAndFoundBySearch) {
  const ScanCase& c = GetParam();
  pc.Autoexec(Fixture(c.fixture));
  Files before = pc.DriveC();
  InstallerPc::Outcome o = pc.Run("U Enter " + c.keys);
  EXPECT_EQ(o.exitCode, c.exitCode);
  EXPECT_FALSE(o.stopped);
  // The full transcript also catches lines too many, such as a report on a program that was not
  // checked.
  EXPECT_EQ(Transcript(o.screens), c.sub);
  EXPECT_EQ(state.programs[installer::kOptimizer].callLine, c.korvaneCall);
  EXPECT_EQ(state.programs[installer::kToggler].callLine, c.lumiketCall);
  EXPECT_EQ(state.programs[installer::kOptimizer].foundBySearch, c.korvaneBySearch);
  EXPECT_EQ(state.programs[installer::kToggler].foundBySearch, c.lumiketBySearch);
  EXPECT_EQ(pc.DriveC(), before) << "nothing written, not even the backup";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Scan, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Analysis, ChangingParametersScansWithoutAWordAndWithoutSearching) {
  pc.Autoexec(Fixture("CORRUPT.BAT"));
  InstallerPc::Outcome o = pc.Run("C Enter Enter");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.Last().SubLines(), (std::vector<std::string>{
                                     "   NO INSTALLED COMPONENTS FOUND!",
                                     "  (Press any key to return to DOS)",
                                 }));
  EXPECT_EQ(state.programs[installer::kOptimizer].callLine, 0);
}

}  // namespace
}  // namespace install_test
