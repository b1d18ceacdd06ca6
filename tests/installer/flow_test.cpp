// INSTALL through simpc: start-up, the screen frame, the action menu, the
// start-up files, the check-box screens, the confirmations and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/installer/install_run.h"

namespace install_test {
namespace {

// One corner, 78 bars and the other corner make the 80 columns of a screen row. These characters
// take three bytes each in UTF-8, so the string is 240 bytes long: offsets into it count bytes,
// while the screen helpers count columns.
const std::string kFrameTop = "╔" + [] {
  std::string s;
  for (int i = 0; i < 78; ++i) s += "═";
  return s;
}() + "╗";
// Skips the three bytes of the left corner and takes the 78 bars, 234 bytes. kFrameTop has to stay
// defined above this and kFrameBottom: objects at namespace scope are initialised in order of
// definition within a source file, and the two would otherwise read a string that is not yet
// constructed.
const std::string kSeparator = "╠" + kFrameTop.substr(3, 78 * 3) + "╣";
const std::string kFrameBottom = "╚" + kFrameTop.substr(3, 78 * 3) + "╝";
const char kKeyTitle[] = "###########################===◄ AVAILABLE KEYS ►===#############################";
const std::string kHashes(80, '#');

// The row as it reads while the install action is chosen, which is also the state at start-up.
// Expected work rows leave out the blanks that pad the row to the frame's right edge.
const char kMenuRow[] = "     Well, today we could install korvane/LUMIKET";
const char kHint[] = "        │ Throghout this nice program, browse the bottom box for keys │";

TEST_F(InstallTest, ParametersGetTheTwoLinesAndExitCodeOneBeforeAnythingChanges) {
  // The first element spells out its type because the loop deduces the type of the list from it;
  // the bare braces after it then convert to the same vector.
  for (std::vector<std::string> args : {std::vector<std::string>{"x"}, {"-install", "now"}, {"/?"}}) {
    simpc_test::SimpcResult r = machine.Run([&] {
      std::vector<std::string> a = {"install"};
      a.insert(a.end(), args.begin(), args.end());
      return a;
    }());
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_EQ(r.out, "") << "nothing on the report stream";
    EXPECT_EQ(r.err,
              "\n"
              "korvane INSTALL program v0.78\n"
              "\n"
              "This program takes no parameters\n"
              "For help, see the file korvane.txt\n");
    // The test puts no start-up files on the drive, so a run that got as far as the missing-file
    // questions and made one would show up here.
    EXPECT_FALSE(Exists("C:\\AUTOEXEC.BAT"));
    EXPECT_FALSE(Exists("C:\\CONFIG.SYS"));
  }
}

// A screen is captured before each key is taken, so the single Esc gives exactly one, and
// Before(1) is what the user sees before touching anything. With several keys, Before(n) is the
// screen that the nth key answers, and Last() the one that the final key answers.
TEST_F(InstallTest, TheFirstScreenIsTheFrameTheMenuAndItsKeys) {
  Autoexec(Dos({"@ECHO OFF"}));
  InstallResult r = Install("Esc");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.screens.size(), 1u);
  const Screen& s = r.Before(1);
  EXPECT_EQ(s.Row(1), kFrameTop);
  EXPECT_EQ(s.At(1, 2, 80), "║        -= korvane INSTALL utility v0.78 =-                                   ║");
  EXPECT_EQ(s.At(1, 3, 80), "║           This program installs korvane and LUMIKET on your system           ║");
  EXPECT_EQ(s.At(1, 4, 80), "║" + std::string(78, ' ') + "║");
  EXPECT_EQ(s.Row(5), kSeparator);
  EXPECT_EQ(s.Row(20), kFrameBottom);
  EXPECT_EQ(s.Row(21), kKeyTitle);
  for (int y = 22; y <= 24; ++y) {
    EXPECT_EQ(s.At(1, y, 1), "#");
    EXPECT_EQ(s.At(80, y, 1), "#");
  }
  EXPECT_EQ(s.Row(25), kHashes);

  // WorkLines() leaves out blank rows, so the list alone does not show where a gap lies; the check
  // of Work(3) below pins the one under the heading. Work(n) is screen row n + 5: the heading is
  // Work(2) on row 7, and the last connector is Work(14) on row 19, just above the bottom frame.
  EXPECT_EQ(s.WorkLines(), (std::vector<std::string>{
                               "     NOW WHAT SHOULD WE DO TODAY?",
                               kMenuRow,
                               "                             │",
                               "                             │",
                               "        ┌────────────────────┴────────────────────────────────────────┐",
                               kHint,
                               "        └──────────────────────────────┬──────────────────────────────┘",
                               "                                       │",
                               "                                       │",
                               "                                       │",
                               "                                       │",
                               "                                       │",
                           }));
  EXPECT_EQ(s.Work(3), "");
  EXPECT_EQ(s.Help(1), "    ↑↓: Change action");
  EXPECT_EQ(s.Help(2), "");
  EXPECT_EQ(s.Help(3), " Enter: When ready");
}

struct MenuCase {
  const char* keys;
  const char* row;
};
// The actions form a ring of install, uninstall and change. Space and Down step forward and Up
// steps back, so "Down Down Space" goes uninstall, change, install, and a single Up from install
// lands on change. The letters i, u and c jump straight to an action in either case, as "u" and
// "C" show. The last entry has keys that must leave the choice alone.
const MenuCase kMenuCases[] = {
    {"", kMenuRow},
    {"Space", "     Well, today we could uninstall korvane/LUMIKET"},
    {"Down Down", "     Well, today we could change the parameters of korvane/LUMIKET"},
    {"Down Down Space", kMenuRow},
    {"Up", "     Well, today we could change the parameters of korvane/LUMIKET"},
    {"Up Up", "     Well, today we could uninstall korvane/LUMIKET"},
    {"u", "     Well, today we could uninstall korvane/LUMIKET"},
    {"C", "     Well, today we could change the parameters of korvane/LUMIKET"},
    {"C i", kMenuRow},
    {"x 7 Tab Left", kMenuRow},
};

TEST_F(InstallTest, TheMenuWordFollowsSpaceUpDownAndLetters) {
  Autoexec(Dos({"@ECHO OFF"}));
  for (const MenuCase& c : kMenuCases) {
    // The blank is added only after a non-empty key list, so the first case sends plain "Esc" with
    // no leading separator. Esc leaves the menu without starting the action, and Last() therefore
    // still shows the word that the keys before it selected.
    std::string keys = std::string(c.keys) + (*c.keys ? " " : "") + "Esc";
    InstallResult r = Install(keys);
    EXPECT_EQ(r.exitCode, 1) << c.keys;
    EXPECT_EQ(r.Last().Work(4), c.row) << c.keys;
  }
}

// Each action's first screen after Enter.
TEST_F(InstallTest, EnterStartsTheChosenAction) {
  Autoexec(Dos({"@ECHO OFF"}));
  struct Case {
    const char* keys;
    const char* heading;
  } cases[] = {
      {"Enter Esc", "     CHECK THE BOXES YOU FEEL YOU WANT TO:"},
      {"U Enter Esc", "     SELECT WHAT TO REMOVE FROM AUTOEXEC.BAT:"},
      {"C Enter Esc", "     CHECKING CURRENT AUTOEXEC.BAT FILE:"},
  };
  // Enter opens the action's first screen and Esc leaves from there, so Last() is that screen and
  // not the menu.
  for (const Case& c : cases) {
    InstallResult r = Install(c.keys);
    EXPECT_EQ(r.exitCode, 1) << c.keys;
    EXPECT_EQ(r.Last().Work(2), c.heading) << c.keys;
  }
}

// ---- the start-up files --------------------------------------------------------

TEST_F(InstallTest, AMissingAutoexecIsMadeOnRequestWithOneLine) {
  // With CONFIG.SYS present, a single question comes up. The first Enter picks install, the second
  // accepts the offer to make AUTOEXEC.BAT, and Esc then leaves the check boxes. The new file
  // stays on the drive although the run ends with 1: quitting later does not undo it.
  machine.WriteFile("C:\\CONFIG.SYS", "FILES=30\r\n");
  InstallResult r = Install("Enter Enter Esc");
  EXPECT_EQ(r.exitCode, 1);
  const Screen& asked = r.Before(2);
  EXPECT_EQ(asked.Work(2), "     CHECKING PRESENCE OF AUTOEXEC.BAT AND CONFIG.SYS");
  EXPECT_EQ(asked.Work(4), " AUTOEXEC.BAT file not found in C:\\ !");
  EXPECT_EQ(asked.Work(5), " This means that it really doesn't exist, or INSTALL is confused.");
  EXPECT_EQ(asked.Work(6), " INSTALL naturally needs an AUTOEXEC.BAT file, so let's make one.");
  EXPECT_EQ(asked.Help(1), "    ↑↓: Change action") << "the bar stays as it was";
  EXPECT_EQ(r.Last().Work(2), "     CHECK THE BOXES YOU FEEL YOU WANT TO:");
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), "@echo off\r\n");
  EXPECT_EQ(File("C:\\CONFIG.SYS"), "FILES=30\r\n");
}

TEST_F(InstallTest, BothMissingAreAskedForInTurn) {
  InstallResult r = Install("Enter Enter Enter Esc");
  EXPECT_EQ(r.exitCode, 1);
  // The second Enter has made AUTOEXEC.BAT, and the screen before the third asks about CONFIG.SYS.
  // That question is placed below the first one, on work rows 9 to 11, with rows 7 and 8 blank,
  // and its wording has "either" because the other file was missing too.
  const Screen& asked = r.Before(3);
  EXPECT_EQ(asked.Work(7), "");
  EXPECT_EQ(asked.Work(8), "");
  EXPECT_EQ(asked.Work(9), " CONFIG.SYS file not found in C:\\ !");
  EXPECT_EQ(asked.Work(10), " This means that it really doesn't exist either, or INSTALL is confused.");
  EXPECT_EQ(asked.Work(11), " To execute AUTOEXEC.BAT it is needed, so let's make one.");
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), "@echo off\r\n");
  EXPECT_EQ(File("C:\\CONFIG.SYS"), "[common]\r\n");
}

TEST_F(InstallTest, AMissingConfigSysAloneSaysSoWithoutEither) {
  // Written with WriteFile because runs set up through Autoexec() go on to the check boxes without
  // a CONFIG.SYS question. Here that file has to be missing, and the question then takes the upper
  // rows, 4 to 6.
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n");
  InstallResult r = Install("Enter Enter Esc");
  EXPECT_EQ(r.exitCode, 1);
  const Screen& asked = r.Before(2);
  EXPECT_EQ(asked.Work(4), " CONFIG.SYS file not found in C:\\ !");
  EXPECT_EQ(asked.Work(5), " This means that it really doesn't exist, or INSTALL is confused.");
  EXPECT_EQ(asked.Work(6), " To execute AUTOEXEC.BAT it is needed, so let's make one.");
  EXPECT_EQ(File("C:\\CONFIG.SYS"), "[common]\r\n");
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), "@ECHO OFF\r\n");
}

TEST_F(InstallTest, QuitOrEscAtAMissingStartupFileMakesNothing) {
  // The offer starts on making the file, so each list has to move it to quitting before Enter, or
  // press Esc. There are two answers and an arrow or Space flips between them: "Down Up Down" is
  // three flips and ends on quit. The runs share one drive, so a file made by one of them would
  // still be there for the next.
  for (const char* keys : {"Enter Q Enter", "Enter Space Enter", "Enter Down Up Down Enter", "Enter Esc",
                           "Enter M Q Enter"}) {
    InstallResult r = Install(keys);
    EXPECT_EQ(r.exitCode, 1) << keys;
    EXPECT_TRUE(DriveC().empty()) << keys;
  }
  // The letter changes the answer on screen at once but does not confirm it. Esc is the next key,
  // so Last() shows the sentence already ending in "let's quit."
  InstallResult r = Install("Enter q Esc");
  EXPECT_EQ(r.Last().Work(6), " INSTALL naturally needs an AUTOEXEC.BAT file, so let's quit.");
}

TEST_F(InstallTest, AReadOnlyStartupFileIsThereAFolderOfThatNameIsNot) {
  Autoexec("@ECHO OFF\r\n");
  // Finding the file is enough to pass the start-up check; being able to write to it is not asked
  // at this point, so the run reaches the check boxes.
  std::filesystem::permissions(machine.Host("C:\\AUTOEXEC.BAT"), std::filesystem::perms::owner_read);
  InstallResult r = Install("Enter Esc");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Last().Work(2), "     CHECK THE BOXES YOU FEEL YOU WANT TO:");

  // Full permissions go back before the removal because some hosts, Windows among them, refuse to
  // delete a read-only file.
  std::filesystem::permissions(machine.Host("C:\\AUTOEXEC.BAT"), std::filesystem::perms::owner_all);
  std::filesystem::remove(machine.Host("C:\\AUTOEXEC.BAT"));
  std::filesystem::create_directory(machine.Host("C:\\AUTOEXEC.BAT"));
  // The first Enter picks install, the second agrees to make the file, and the third answers the
  // error box. Failing to create the file ends with 2, which keeps it apart from the 1 of a user
  // who quits.
  r = Install("Enter Enter Enter");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.Before(2).Work(4), " AUTOEXEC.BAT file not found in C:\\ !");
  // Made under another name, the new file cannot take the folder's.
  EXPECT_EQ(r.Before(3).At(12, 11, 59), " Error closing new AUTOEXEC.BAT: File access denied (3, 5) ");
  // The failed attempt must not leave its working file behind, and the folder that stood in the
  // way must still be there.
  EXPECT_FALSE(Exists("C:\\AUTOEXEC.MK$"));
  EXPECT_TRUE(std::filesystem::is_directory(machine.Host("C:\\AUTOEXEC.BAT")));
}

// ---- the install check boxes -----------------------------------------------------

TEST_F(InstallTest, InstallBoxesScreen) {
  Autoexec(Dos({"@ECHO OFF"}));
  InstallResult r = Install("Enter Esc");
  const Screen& s = r.Last();
  EXPECT_EQ(s.WorkLines(), (std::vector<std::string>{
                               "     CHECK THE BOXES YOU FEEL YOU WANT TO:",
                               "     [ ]  Copy files to a new directory",
                               "     [ ]  Install korvane in AUTOEXEC.BAT",
                               "     [ ]  Install LUMIKET in AUTOEXEC.BAT",
                               "     [■]  Insert calls at the beginning of AUTOEXEC.BAT",
                               "     [ ]  Insert calls somewhere in the middle",
                               "     [ ]  Insert calls at the end",
                           }));
  // Row 7 is the gap between the three check boxes and the three radio entries, which is why the
  // marks are later read from rows 4, 5, 6, 8, 9 and 10.
  EXPECT_EQ(s.Work(7), "");
  EXPECT_EQ(s.Help(1), "    ↑↓: Change box");
  EXPECT_EQ(s.Help(2), " Space: Check/Uncheck/Select box");
  EXPECT_EQ(s.Help(3), " Enter: When ready");
}

struct BoxCase {
  const char* keys;
  std::vector<std::string> marks;  // column 7 of rows 4, 5, 6, 8, 9, 10
};
// The cursor starts on the first box and the six positions form a ring: six Downs come back to the
// first, and one Up reaches the last. Space or x toggles a check box, so pressing it twice changes
// nothing. In the lower group it moves the single mark: on the fourth entry, already marked, it
// has no effect, and on the fifth it clears the fourth.
const BoxCase kBoxCases[] = {
    {"Space", {"X", " ", " ", "■", " ", " "}},
    {"Down X", {" ", "X", " ", "■", " ", " "}},
    {"Tab Tab Space Space", {" ", " ", " ", "■", " ", " "}},
    {"Up Space", {" ", " ", " ", " ", " ", "■"}},
    {"Up Up x", {" ", " ", " ", " ", "■", " "}},
    {"Down Down Down Down Down Down Space Down Space", {"X", "X", " ", "■", " ", " "}},
    {"Down Down Down Space Down Space", {" ", " ", " ", " ", "■", " "}},
    {"Space Down Space Down Space", {"X", "X", "X", "■", " ", " "}},
};

TEST_F(InstallTest, InstallBoxesToggleAndTheRadioGroupSelects) {
  Autoexec(Dos({"@ECHO OFF"}));
  for (const BoxCase& c : kBoxCases) {
    InstallResult r = Install("Enter " + std::string(c.keys) + " Esc");
    EXPECT_EQ(r.exitCode, 1);
    const Screen& s = r.Last();
    std::vector<std::string> marks;
    // Column 7 and work row n of the table are column 8 and screen row n + 5 here, because the
    // frame takes up the first column and the title block the first five rows. Row 4 is thus read
    // at (8, 9).
    for (int row : {4, 5, 6, 8, 9, 10}) marks.push_back(s.At(8, row + 5, 1));
    EXPECT_EQ(marks, c.marks) << c.keys;
  }
}

TEST_F(InstallTest, EnterWithNothingCheckedShowsTheBoxThenTheSameScreen) {
  Autoexec(Dos({"@ECHO OFF"}));
  Files before = DriveC();
  // Key by key: Enter opens the boxes, Down moves to the second, and Enter with nothing checked
  // brings up the message. The first Space merely dismisses it, and the second Space checks the
  // box under the cursor. The radio mark that is set from the start does not count as a choice.
  InstallResult r = Install("Enter Down Enter Space Space Esc");
  EXPECT_EQ(r.exitCode, 1);
  const Screen& box = r.Before(4);
  EXPECT_EQ(box.At(19, 10, 44), std::string(44, ' '));
  EXPECT_EQ(box.At(19, 11, 44), " Nothing chosen! Use the <Esc> key to quit. ");
  EXPECT_EQ(box.At(19, 12, 44), "         (Press any key to return)          ");
  EXPECT_EQ(box.At(19, 13, 44), std::string(44, ' '));
  // Redrawn, and the cursor still on the second box: Space checks it.
  const Screen& again = r.Before(5);
  EXPECT_EQ(again.Work(2), "     CHECK THE BOXES YOU FEEL YOU WANT TO:");
  EXPECT_EQ(again.Work(4), "     [ ]  Copy files to a new directory");
  EXPECT_EQ(again.Work(5), "     [ ]  Install korvane in AUTOEXEC.BAT");
  // Screen row 12 is the blank row between the two groups and also lay under the message box, so
  // leftovers of its text would show here.
  EXPECT_EQ(again.Row(12), "║                                                                              ║");
  EXPECT_EQ(r.Before(6).At(8, 10, 1), "X");
  EXPECT_EQ(DriveC(), before);
}

TEST_F(InstallTest, RemoveBoxesScreenAndItsKeys) {
  Autoexec(Dos({"@ECHO OFF"}));
  // Space checks korvane, Down and Space check LUMIKET, then Up and Space clear korvane again,
  // leaving only LUMIKET checked at the end. U and Enter are the first two keys, so Before(3) is
  // the list while still untouched.
  InstallResult r = Install("U Enter Space Down Space Up Space Tab Esc");
  EXPECT_EQ(r.exitCode, 1);
  const Screen& first = r.Before(3);
  EXPECT_EQ(first.WorkLines(), (std::vector<std::string>{
                                   "     SELECT WHAT TO REMOVE FROM AUTOEXEC.BAT:",
                                   "     [ ]  korvane",
                                   "     [ ]  LUMIKET",
                               }));
  EXPECT_EQ(first.Help(1), "    ↑↓: Change box");
  EXPECT_EQ(first.Help(2), " Space: Check/Uncheck box");
  const Screen& last = r.Last();
  EXPECT_EQ(last.Work(4), "     [ ]  korvane");
  EXPECT_EQ(last.Work(5), "     [X]  LUMIKET");
}

TEST_F(InstallTest, RemoveWithNothingCheckedShowsTheBox) {
  Autoexec(Dos({"@ECHO OFF"}));
  // The second Enter confirms an empty selection and raises the message, seen before the fourth
  // key. The third Enter closes it and returns to the list, which Esc then leaves.
  InstallResult r = Install("U Enter Enter Enter Esc");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Before(4).At(19, 11, 44), " Nothing chosen! Use the <Esc> key to quit. ");
  EXPECT_EQ(r.Last().Work(2), "     SELECT WHAT TO REMOVE FROM AUTOEXEC.BAT:");
}

}  // namespace
}  // namespace install_test

namespace install_test {
namespace {

// Esc wherever INSTALL waits for an answer ends the run with 1, and no file
// on the drive has changed.
struct EscCase {
  const char* where;
  const char* fixture;  // nullptr: no start-up files at all
  const char* keys;     // up to the wait, Esc follows
  int row;              // a screen row that shows where it waited
  const char* shown;    // on that row
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EscCase. Without it, a failing case would be printed as raw bytes instead of its name.
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.where; }

// The keys must stop exactly at the wait, since the test adds the Esc. Cases build on one another:
// ParameterScreen's keys plus "Right Down Right" reach ValueField, and plus one Enter reach
// InstallConfirmation. The rows here are screen rows with the frame included, so a heading on work
// row 2 is listed as 7. A change in the order of INSTALL's screens means going through these key
// lists again.
const EscCase kEscCases[] = {
    {"ActionMenu", "ECHOFIRST.BAT", "", 7, "     NOW WHAT SHOULD WE DO TODAY?"},
    {"StartupFileQuestion", nullptr, "Enter", 11, " INSTALL naturally needs an AUTOEXEC.BAT file, so let's make one."},
    {"InstallBoxes", "ECHOFIRST.BAT", "Enter", 7, "     CHECK THE BOXES YOU FEEL YOU WANT TO:"},
    {"PreviousCallQuestion", "PREVIOUS.BAT", "Enter Down Space Enter", 11, " Do what with the line? Leave it be"},
    {"SuspectedCallQuestion", "SUSPECT.BAT", "Enter Down Space Enter", 11, "Should the line be REM:ed out?     Yes"},
    {"BootOptionsQuestion", "LABELS.BAT", "Enter Down Down Space Enter", 13,
     " Having this in mind I have decided to quit"},
    {"ParameterScreen", "ECHOFIRST.BAT", "Enter Down Space Enter Enter", 7,
     "     CHOOSE THE PARAMETERS TO BE INCLUDED IN AUTOEXEC.BAT:"},
    {"ValueField", "ECHOFIRST.BAT", "Enter Down Space Enter Enter Right Down Right", 23, "   0-9: Alter the value"},
    {"InstallConfirmation", "ECHOFIRST.BAT", "Enter Down Space Enter Enter Enter", 9,
     "  The Final Confirmation. Press <Enter> to install, any other to abort!"},
    {"RemoveBoxes", "INSTALLED.BAT", "U Enter", 7, "     SELECT WHAT TO REMOVE FROM AUTOEXEC.BAT:"},
    {"PossibleCallQuestion", "CORRUPT.BAT", "U Enter Space Enter", 16,
     " This line is the one I want to uninstall."},
    {"UninstallConfirmation", "INSTALLED.BAT", "U Enter Space Enter", 11,
     "  BAT check OK. Press <Enter> to uninstall now, any other to abort!"},
    {"ChangedParameterScreen", "INSTALLED.BAT", "C Enter Enter", 11, "     [X] -config   [ ] -linbuf     ┌────────────┐ [X] -set"},
    {"ChangedValueField", "INSTALLED.BAT", "C Enter Enter Right Down Right", 12,
     "                   [X] -manbuf:[  32],[   4]    │ [ ] -unset"},
    {"ChangeConfirmation", "INSTALLED.BAT", "C Enter Enter Enter", 9,
     "  Go for it! Press <Enter> to update parameters, any other to abort!"},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one InstallTest already has.
class EscAnywhere : public InstallTest, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscAnywhere, EndsWithOneAndLeavesEveryFile) {
  const EscCase& c = GetParam();
  if (c.fixture) Autoexec(Fixture(c.fixture));
  // Taken after the fixture is in place, so the comparison at the end covers what the run did and
  // not the set-up. With a null fixture the drive holds no start-up files, and Esc must not make
  // them.
  Files before = DriveC();
  InstallResult r = Install(std::string(c.keys) + (*c.keys ? " " : "") + "Esc");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // A fatal check, because the next line reads Last(), which needs at least one captured screen.
  ASSERT_FALSE(r.screens.empty());
  // Searches within the row instead of comparing it whole, since Row() includes the frame
  // characters and the texts in the table are fragments. It proves that Esc was pressed at the
  // intended wait; otherwise a run that stopped earlier would pass as well.
  EXPECT_NE(r.Last().Row(c.row).find(c.shown), std::string::npos) << r.Last().Row(c.row);
  EXPECT_EQ(DriveC(), before);
}

// The names come from the where field, which must therefore be unique and made of letters, digits
// and underscores, as GoogleTest requires of test names.
INSTANTIATE_TEST_SUITE_P(Waits, EscAnywhere, ::testing::ValuesIn(kEscCases),
                         [](const auto& info) { return std::string(info.param.where); });

}  // namespace
}  // namespace install_test

namespace install_test {
namespace {

// Below a 386 nothing of INSTALL can run: its banner and the package's
// not-detected line, exit code 4; given a parameter, its message and exit
// code 1, as on a 386 (the parameter check comes first).
TEST_F(InstallTest, BelowA386OnlyTheBannerAndTheNotDetectedLine) {
  for (const char* cpu : {"8086", "286"}) {
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"x"}}) {
      SCOPED_TRACE(std::string(cpu) + (args.empty() ? "" : " x"));
      // A new machine for each combination, so nothing carries over from one run to the next. The
      // --cpu option goes before the program name; what follows "install" is INSTALL's own
      // parameter.
      simpc_test::TempMachine m;
      std::vector<std::string> all = {"--cpu", cpu, "install"};
      all.insert(all.end(), args.begin(), args.end());
      simpc_test::SimpcResult r = m.Run(all);
      EXPECT_EQ(r.out, "");
      if (args.empty()) {
        EXPECT_EQ(r.exitCode, 4);
        // The first number in the brackets depends on the processor: "(1,0)" for the 8086 and
        // "(2,0)" for the 286. The first character of the name is enough to tell the two apart, so
        // adding a processor to the loop means revisiting this test.
        EXPECT_EQ(r.err, std::string("\nkorvane INSTALL program v0.78\n\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (") +
                             (cpu[0] == '8' ? "1" : "2") + ",0)\n");
      } else {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "\nkorvane INSTALL program v0.78\n\nThis program takes no parameters\n"
                         "For help, see the file korvane.txt\n");
      }
    }
  }
}

}  // namespace
}  // namespace install_test
