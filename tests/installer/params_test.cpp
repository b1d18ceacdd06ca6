// The parameter screen: its layout and colours, the move table and Tab, the
// boxes, the value fields and their editor, the option texts it ends with;
// in the change-parameters flow, the options read back from the call lines
// and replaced in memory.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "installer/params.h"
#include "installer/state.h"
#include "tests/case_name.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"
#include "tests/support/text_str.h"

namespace install_test {
namespace {

using installer::state;

using sim_test::Str;

// Text attributes as the video memory holds them: the low four bits give the foreground and the
// high bits the background, 0 for black. Tests compare whole bytes, so a changed background fails
// as well as a changed colour.
constexpr uint8_t kBlueOnBlack = 0x01, kLightBlueOnBlack = 0x09, kLightGreenOnBlack = 0x0A,
                  kLightCyanOnBlack = 0x0B, kYellowOnBlack = 0x0E;

// To the parameter screen over a file without questions: install korvane,
// LUMIKET or both. The screen then waits for key ParameterKey().
std::string ToParameters(bool korvane, bool lumiket) {
  // Down moves from box to box, so LUMIKET alone needs two of them to pass korvane's. At least one
  // program must be asked for: with both flags false this still checks LUMIKET's box. The two
  // Enters after the boxes bring up the parameter screen only if INSTALL has nothing to ask about
  // the file.
  std::string boxes = korvane && lumiket ? "Down Space Down Space" : korvane ? "Down Space" : "Down Down Space";
  return "Enter " + boxes + " Enter Enter";
}
// Keys count from 1, so this is the number of keys in ToParameters() plus one. For korvane alone
// they are Enter, Down, Space, Enter, Enter, five in all, and the parameter screen waits for key
// 6. A change to the key string must be matched here, or Before(), At() and Attr() look at the
// wrong moment.
size_t ParameterKey(bool korvane, bool lumiket) { return korvane && lumiket ? 8 : korvane ? 6 : 7; }

// Fixture for the screen as the install flow reaches it. The options and field values are checked
// in the global `state`, which a test reads after the run has returned.
class ParameterScreen : public ::testing::Test {
 protected:
  InstallerPc pc;
  void SetUp() override {
    // Neither a label nor a call of one of the programs is in this file. Either would make INSTALL
    // ask something first and shift every key number that ParameterKey() gives.
    pc.Autoexec("@ECHO OFF\r\nPATH C:\\DOS\r\n");
  }
  // Only the keys from the parameter screen on are passed in; the first of them is key
  // ParameterKey() of the run.
  InstallerPc::Outcome Run(bool korvane, bool lumiket, const std::string& keys) {
    return pc.Run(ToParameters(korvane, lumiket) + " " + keys);
  }
};

// Each item's box interior or last field character in the work area.
const std::pair<int, int> kItemCells[] = {
    {0, 0},   {7, 6},   {7, 8},   {7, 9},   {7, 10},  {7, 11},  {7, 12},  {21, 6},
    {21, 7},  {36, 7},  {43, 7},  {21, 8},  {36, 8},  {21, 9},  {21, 11}, {21, 12},
    {21, 13}, {35, 11}, {35, 12}, {35, 13}, {0, 0},   {52, 6},  {52, 7},  {52, 9},
};
// The same, absolute on the screen.
std::pair<int, int> ItemCell(int item) { return {kItemCells[item].first + 1, kItemCells[item].second + 5}; }

TEST_F(ParameterScreen, Layout) {
  // Esc as the only key leaves the boxes and fields at their defaults, so the last screen shows
  // the untouched layout.
  InstallerPc::Outcome o = Run(true, true, "Esc");
  EXPECT_EQ(o.exitCode, 1);
  const Screen& s = o.Last();
  EXPECT_EQ(s.WorkLines(), (std::vector<std::string>{
                               "     CHOOSE THE PARAMETERS TO BE INCLUDED IN AUTOEXEC.BAT:",
                               "     korvane                                      LUMIKET",
                               "     [ ] -config   [ ] -linbuf     ┌────────────┐ [ ] -set",
                               "                   [ ] -manbuf:[0000],[0000]    │ [ ] -unset",
                               "     [ ] -x        [ ] -killbuf[AUTO]     └────┐│",
                               "     [ ] -FLOP     [ ] -justbuf    │           ││ [ ] -force",
                               "     [ ] -susphlt                  └─────────┐ ││",
                               "     [ ] -SADS     [ ] -nowb     [ ] -verbose│ │└ Start Address",
                               "     [ ] -MMXPlus  [ ] -defbtb   [ ] -peek   │ └─ LFB Size",
                               "                   [ ] -ARR0+1   [ ] -force  └─── Address or ARR#",
                           }));
  // The list above has no empty rows in it, so the gaps are checked apart: the heading is in work
  // row 2, the program names in row 4 and the first boxes in row 6.
  EXPECT_EQ(s.Work(3), "");
  EXPECT_EQ(s.Work(5), "");
  EXPECT_EQ(s.Help(1), "  ←→↑↓: Change box");
  EXPECT_EQ(s.Help(2), " Space: Check/Uncheck box");
  EXPECT_EQ(s.Help(3), " Enter: When ready");
  // Colours are taken at the moment the screen waits for its first key. Coordinates here are
  // absolute, one column and five rows more than in the work area: work row 6 is screen row 11.
  size_t k = ParameterKey(true, true);
  EXPECT_EQ(o.Attr(k, 7, 7), kYellowOnBlack) << "the heading";
  EXPECT_EQ(o.Attr(k, 7, 9), kLightGreenOnBlack) << "korvane";
  EXPECT_EQ(o.Attr(k, 51, 9), kLightGreenOnBlack) << "LUMIKET";
  EXPECT_EQ(o.Attr(k, 7, 11), kLightCyanOnBlack) << "the optimizer rows";
  EXPECT_EQ(o.Attr(k, 52, 11), kLightCyanOnBlack) << "the toggler rows";
  EXPECT_EQ(o.Attr(k, 38, 11), kLightGreenOnBlack) << "a connector";
  EXPECT_EQ(o.Attr(k, 52, 16), kYellowOnBlack) << "a field label";
  EXPECT_EQ(o.Attr(k, 8, 11), kLightGreenOnBlack) << "a box mark";
  EXPECT_EQ(o.Attr(k, 34, 12), kLightBlueOnBlack) << "a field whose box is not checked";
}

// One program installed and the other not. The two colours are those of the rows; the test derives
// the colours of labels, marks and fields from them.
struct DimCase {
  const char* name;
  bool korvane, lumiket;
  uint8_t optimizer, toggler;  // label and rows
  int startItem;
};
// Google Test calls this to show the parameter of a failing case; without it the struct would be
// printed as raw bytes.
void PrintTo(const DimCase& c, std::ostream* os) { *os << c.name; }
const DimCase kDimCases[] = {
    {"OptimizerOnly", true, false, kLightCyanOnBlack, kBlueOnBlack, 1},
    {"TogglerOnly", false, true, kBlueOnBlack, kLightCyanOnBlack, 21},
};

// ParameterScreen is a plain fixture, so the parameter comes in through WithParamInterface rather
// than TestWithParam. The other parameterized classes over this fixture do the same.
class Dimming : public ParameterScreen, public ::testing::WithParamInterface<DimCase> {};

TEST_P(Dimming, AProgramNotBeingInstalledIsDrawnInBlue) {
  const DimCase& c = GetParam();
  InstallerPc::Outcome o = Run(c.korvane, c.lumiket, "Esc");
  size_t k = ParameterKey(c.korvane, c.lumiket);
  // A program's name has the colour of its rows only when dimmed. Otherwise it is light green
  // while the rows are light cyan.
  auto label = [](uint8_t rows) { return rows == kBlueOnBlack ? kBlueOnBlack : kLightGreenOnBlack; };
  EXPECT_EQ(o.Attr(k, 7, 9), label(c.optimizer));
  EXPECT_EQ(o.Attr(k, 51, 9), label(c.toggler));
  // Column 7 holds the opening bracket of the leftmost boxes. Rows 12 and 18 have no box there, so
  // for them this checks that the blank cells take the row's colour too.
  for (int y = 11; y <= 18; ++y) EXPECT_EQ(o.Attr(k, 7, y), c.optimizer) << "row " << y;
  EXPECT_EQ(o.Attr(k, 52, 11), c.toggler);
  EXPECT_EQ(o.Attr(k, 52, 14), c.toggler);
  // Marks: blue for the dimmed program, light green for the other.
  EXPECT_EQ(o.Attr(k, 8, 11), c.optimizer == kBlueOnBlack ? kBlueOnBlack : kLightGreenOnBlack);
  EXPECT_EQ(o.Attr(k, 53, 11), c.toggler == kBlueOnBlack ? kBlueOnBlack : kLightGreenOnBlack);
  // The fields: blue with the optimizer dimmed, else light blue while their box is not checked.
  uint8_t field = c.optimizer == kBlueOnBlack ? kBlueOnBlack : kLightBlueOnBlack;
  EXPECT_EQ(o.Attr(k, 34, 12), field);
  EXPECT_EQ(o.Attr(k, 41, 12), field);
  EXPECT_EQ(o.Attr(k, 34, 13), field);
  // The cursor starts on the first item of a program being installed.
  auto [x, y] = ItemCell(c.startItem);
  // At(k) is the moment before any key reaches the screen, so this is the starting item: 1 for
  // korvane, and 21 when only LUMIKET is installed, although korvane's boxes can still be reached
  // from there.
  EXPECT_EQ(o.At(k).cursorX, x);
  EXPECT_EQ(o.At(k).cursorY, y);
}

INSTANTIATE_TEST_SUITE_P(Programs, Dimming, ::testing::ValuesIn(kDimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Dimming is only a matter of colour: boxes of the program not being installed still toggle, and
// their options are composed. The texts follow the order of the items, not of the keys: -linbuf is
// checked before -config, yet the result is "-c -l ".
TEST_F(ParameterScreen, ADimmedItemCanStillBeChangedAndIsComposed) {
  InstallerPc::Outcome o = Run(false, true, "Space Left Space Left Space Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  // 21 -set, then Left to 7 -linbuf, then Left to 1 -config.
  EXPECT_EQ(Str(state.programs[installer::kToggler].options), "-s ");
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), "-c -l ");
  // Key 7 is the first Space and key 8 the Left that goes to -linbuf, so key 9 finds the cursor on
  // that box, not yet checked.
  EXPECT_EQ(o.Attr(ParameterKey(false, true) + 2, 22, 11), kBlueOnBlack) << "the -linbuf mark, dimmed";
}

// The keys start from item 1, since both programs are being installed, and `item` is an index into
// kItemCells. Items 1 to 19 belong to korvane and 21 to 23 to LUMIKET; 20 is a gap that the cursor
// never rests on in these cases.
struct MoveCase {
  const char* keys;
  int item;
};
// The case has no name of its own, so its keys stand for it in messages and, through FromPrintTo,
// in the test's name. Two cases with the same keys would clash.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.keys; }
// The arrows do not simply follow the geometry. Up from item 1 wraps to 23, Up from 21 goes to 18,
// and Up from the manbuf start field (9) goes to the killbuf field (12). Tab takes the items in
// numeric order, fields included, stepping from 19 to 21 and from 23 back to 1.
const MoveCase kMoveCases[] = {
    {"Down", 2},
    {"Up", 23},
    {"Left", 21},
    {"Right", 7},
    {"Right Down", 8},
    {"Right Down Down", 11},
    {"Right Down Right", 9},
    {"Right Down Right Right", 10},
    {"Right Down Right Right Right", 22},
    {"Right Down Right Right Up", 10},
    {"Right Down Right Up", 12},
    {"Right Down Down Right Left", 11},
    {"Right Down Down Right Right", 2},
    {"Up Up Up", 21},
    {"Up Up Up Up", 18},
    {"Up Up Up Up Down Down", 21},
    {"Up Up Up Up Down Right", 15},
    {"Down Down Down Left Left", 4},
    {"Up Up Up Up Down Left Left", 19},
    {"Tab Tab Tab Tab Tab Tab Tab", 8},
    {"Tab Tab Tab Tab Tab Tab Tab Tab", 9},
    {"Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab", 12},
    {"Up Up Up Up Down Tab", 21},
    {"Up Tab", 1},
    {"Right Down Right Tab", 10},
};

class Moves : public ParameterScreen, public ::testing::WithParamInterface<MoveCase> {};

// Esc changes nothing about the cursor, so the last recorded moment shows where the moves left it.
TEST_P(Moves, TheCursorGoesToTheItemOfTheTable) {
  const MoveCase& c = GetParam();
  InstallerPc::Outcome o = Run(true, true, std::string(c.keys) + " Esc");
  EXPECT_EQ(o.exitCode, 1);
  auto [x, y] = ItemCell(c.item);
  EXPECT_EQ(o.moments.back().cursorX, x) << "item " << c.item;
  EXPECT_EQ(o.moments.back().cursorY, y) << "item " << c.item;
  EXPECT_EQ(o.moments.back().cursorShape, 0x0607) << "the cursor is shown";
}

INSTANTIATE_TEST_SUITE_P(Keys, Moves, ::testing::ValuesIn(kMoveCases), case_name::FromPrintTo{});

TEST_F(ParameterScreen, ValueFieldsShowTheirHelpBarAndColours) {
  // To the killbuf field, then back to its box.
  InstallerPc::Outcome o = Run(true, false, "Right Down Down Right Left Space Esc");
  size_t k = ParameterKey(true, false);
  const Screen& field = o.Before(k + 4);
  EXPECT_EQ(field.Help(1), "  ←→↑↓: Change box");
  EXPECT_EQ(field.Help(2), "   0-9: Alter the value   A: AUTO");
  EXPECT_EQ(field.Help(3), " Enter: When ready");
  EXPECT_EQ(o.Attr(k + 4, 34, 13), kYellowOnBlack) << "the field being edited";
  // A separate run stops in the manbuf start field, item 9, by way of 7 and 8. Its help lacks the
  // AUTO hint because only the killbuf field takes that value.
  InstallerPc::Outcome start = Run(true, false, "Right Down Right Esc");
  EXPECT_EQ(start.Before(k + 3).Help(2), "   0-9: Alter the value") << "no AUTO on the start field";
  // Back on the box: its help bar; with the box checked the field is light green.
  EXPECT_EQ(o.Before(k + 5).Help(2), " Space: Check/Uncheck box");
  // The colour of a field follows its own box: checking -killbuf turns row 13 light green and
  // leaves the manbuf fields in row 12 light blue.
  EXPECT_EQ(o.Attr(k + 6, 34, 13), kLightGreenOnBlack);
  EXPECT_EQ(o.Attr(k + 6, 34, 12), kLightBlueOnBlack) << "the manbuf fields stay";
}

// The three texts are what the fields hold at the end. Each case gives all of them, so a key that
// reached the wrong field would show.
struct FieldCase {
  const char* name;
  const char* keys;  // from item 1
  const char* start;
  const char* size;
  const char* killbuf;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
// A digit enters at the right and pushes the leftmost one out: 1 to 6 typed in turn leave 3456.
// AUTO counts as zeros for the first digit, so 1 2 8 gives 0128. Del restores the field's default,
// AUTO or 0000. Space is ignored inside a field: 9, Space, 8 gives 0098.
const FieldCase kFieldCases[] = {
    {"DigitsShiftInFromTheRight", "Right Down Right 3 2", "0032", "0000", "AUTO"},
    {"MoreThanFourDigits", "Right Down Right 1 2 3 4 5 6", "3456", "0000", "AUTO"},
    {"SizeField", "Right Down Right Right 4", "0000", "0004", "AUTO"},
    {"KillbufFromAuto", "Right Down Down Right 1 2 8", "0000", "0000", "0128"},
    {"DelGivesAutoOnKillbuf", "Right Down Down Right 1 2 8 Del", "0000", "0000", "AUTO"},
    {"AGivesAutoOnKillbuf", "Right Down Down Right 7 a", "0000", "0000", "AUTO"},
    {"ALeavesTheStartField", "Right Down Right 5 A", "0005", "0000", "AUTO"},
    {"DelGivesZerosOnTheStartField", "Right Down Right 5 Del", "0000", "0000", "AUTO"},
    {"OtherKeysEndTheEditingAndKeepTheValue", "Right Down Right 9 Space 8", "0098", "0000", "AUTO"},
    {"LeavingAndComingBack", "Right Down Right 1 Right 2 Left 3", "0013", "0002", "AUTO"},
};

class Fields : public ParameterScreen, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(Fields, TheEditorsRules) {
  const FieldCase& c = GetParam();
  // Enter ends the parameter screen, which composes the options, and Esc then declines the final
  // confirmation. Hence exit code 1 with the values still to be read from `state`.
  InstallerPc::Outcome o = Run(true, false, std::string(c.keys) + " Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(Str(state.manbufStart), c.start);
  EXPECT_EQ(Str(state.manbufSize), c.size);
  EXPECT_EQ(Str(state.killbufValue), c.killbuf);
  // Unchecked boxes: the fields are not in the options.
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, Fields, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParameterScreen, TheFieldShowsWhatIsTyped) {
  InstallerPc::Outcome o = Run(true, false, "Right Down Down Right 1 2 Esc");
  // Four moves lead to the killbuf field, so this is the key that types the 1. Each Before() shows
  // the effect of the key ahead of it: AUTO, then 0001, then 0012.
  size_t k = ParameterKey(true, false) + 4;
  EXPECT_EQ(o.Before(k).Work(8), "     [ ] -x        [ ] -killbuf[AUTO]     └────┐│");
  EXPECT_EQ(o.Before(k + 1).Work(8), "     [ ] -x        [ ] -killbuf[0001]     └────┐│");
  EXPECT_EQ(o.Before(k + 2).Work(8), "     [ ] -x        [ ] -killbuf[0012]     └────┐│");
  EXPECT_EQ(o.exitCode, 1) << "Esc in a field";
}

TEST_F(ParameterScreen, SpaceAndXToggleBoxesButNotFields) {
  // X toggles a box just as Space does, giving "-x" here. The box toggled twice by Space ends
  // unchecked and adds nothing to the text.
  InstallerPc::Outcome o = Run(true, true, "Space Down X Down Space Space Right Down Right Space X Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), "-c -x ");
  EXPECT_EQ(Str(state.programs[installer::kToggler].options), "");
  EXPECT_EQ(Str(state.manbufStart), "0000");
}

TEST_F(ParameterScreen, EveryBoxCheckedComposesTheFullTexts) {
  std::string keys;
  // There are 22 items, 19 of korvane and 3 of LUMIKET, so the Tabs go once round and end on item
  // 1. Space also falls on the three value fields, which keep their defaults; that is why
  // 0000,0000 and AUTO appear in the text.
  for (int i = 0; i < 22; ++i) keys += "Space Tab ";
  InstallerPc::Outcome o = Run(true, true, keys + "Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), "-c -x -F -s -S -M -l -m:0000,0000 -k:AUTO -j -n -d -A -v -p -f ");
  // Every option ends with a blank, the last one included. Seven short ones make 21 characters,
  // the manbuf option 13, the killbuf option 8 and the last seven 21 more.
  EXPECT_EQ(state.programs[installer::kOptimizer].options.Length(), 63u);
  EXPECT_EQ(Str(state.programs[installer::kToggler].options), "-s -u -f ");
  // The 44 keys of the loop come first, so this is the screen just before Enter, with every box
  // checked.
  const Screen& checked = o.Before(ParameterKey(true, true) + 44);
  EXPECT_EQ(checked.Work(6), "     [X] -config   [X] -linbuf     ┌────────────┐ [X] -set");
  EXPECT_EQ(checked.Work(13), "                   [X] -ARR0+1   [X] -force  └─── Address or ARR#");
  // Then the final confirmation, answered with Esc.
  EXPECT_EQ(o.Last().Work(2), "    COMMENCING FINAL INSTALLATION PROCEDURES:");
  EXPECT_EQ(o.Last().Sub(1), "  The Final Confirmation. Press <Enter> to install, any other to abort!");
}

TEST_F(ParameterScreen, TheExampleOfConfigManbufAndVerbose) {
  InstallerPc::Outcome o =
      Run(true, false, "Space Right Down Space Right 3 2 Right 4 Left Left Down Down Down Right Space Enter Esc");
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), "-c -m:0032,0004 -v ");
}

TEST_F(ParameterScreen, EscOnTheScreenOrInAFieldEndsWithOneAndWritesNothing) {
  // The whole drive is compared, not just AUTOEXEC.BAT, so a backup or temporary file left behind
  // would fail too. One snapshot serves all the runs because none of them may change anything.
  Files before = pc.DriveC();
  for (const char* keys : {"Esc", "Space Esc", "Right Down Right 1 Esc", "Right Down Down Right Esc"}) {
    InstallerPc::Outcome o = Run(true, true, keys);
    EXPECT_EQ(o.exitCode, 1) << keys;
    EXPECT_FALSE(o.stopped) << keys;
    EXPECT_EQ(pc.DriveC(), before) << keys;
  }
}

// ---- change the parameters ---------------------------------------------------------


class ChangeParameters : public ::testing::Test {
 protected:
  InstallerPc pc;
  // Every test here writes its own file, as the screen starts from the call lines found in it.
  void Autoexec(const std::string& bytes) { pc.WriteFile("C:\\AUTOEXEC.BAT", bytes); }
};

TEST_F(ChangeParameters, TheInstalledOptionsAreOnTheScreen) {
  Autoexec(Fixture("INSTALLED.BAT"));
  Files before = pc.DriveC();
  // C and Enter choose the change in the action menu. Key 3 is then the one that leaves the
  // parameter check and key 4 the first on the parameter screen, with no box or analysis screens
  // between.
  InstallerPc::Outcome o = pc.Run("C Enter Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  const Screen& checked = o.Before(3);
  EXPECT_EQ(checked.Work(2), "     CHECKING CURRENT AUTOEXEC.BAT FILE:");
  EXPECT_EQ(checked.SubLines(),
            std::vector<std::string>{"  Parameter check complete. Press any key to continue."});
  const Screen& s = o.Before(4);
  EXPECT_EQ(s.Work(6), "     [X] -config   [ ] -linbuf     ┌────────────┐ [X] -set");
  // Values shorter than four characters stand at the right of the field after blanks, not zeros;
  // what is written back depends on this difference.
  EXPECT_EQ(s.Work(7), "                   [X] -manbuf:[  32],[   4]    │ [ ] -unset");
  EXPECT_EQ(s.Work(8), "     [ ] -x        [X] -killbuf[AUTO]     └────┐│");
  EXPECT_EQ(s.Work(11), "     [ ] -SADS     [ ] -nowb     [X] -verbose│ │└ Start Address");
  EXPECT_EQ(pc.DriveC(), before);
}

// Each case declines the confirmation, so the new text must be in the stored lines while the drive
// stays as it was. Lines count from 1. "NothingLeft" keeps the blank after the program name
// because the line had options, while a line that had none and gets none stays without it.
TEST_F(ChangeParameters, NewOptionsReplaceTheOldInMemoryUntilTheConfirmation) {
  struct Case {
    const char* name;
    std::string file;
    const char* keys;  // on the parameter screen
    int line;
    const char* after;
  } cases[] = {
      {"Unchecked", Fixture("INSTALLED.BAT"), "Space", 3, "C:\\6X86\\korvane.exe -m:32,4 -k:AUTO -v "},
      {"TogglerToo", Fixture("INSTALLED.BAT"), "Up Up Up Space Down X", 5, "C:\\6X86\\LUMIKET.exe -u "},
      {"NothingLeft", Dos({kKorvaneMarker, "C:\\6X86\\korvane.exe -v"}), "Right Down Down Down Down Right Space", 2, "C:\\6X86\\korvane.exe "},
      {"ALineWithoutOptions", Dos({kKorvaneMarker, "C:\\6X86\\korvane.exe"}), "Space", 2,
       "C:\\6X86\\korvane.exe -c "},
      {"ALineWithoutOptionsStaysWithout", Dos({kKorvaneMarker, "C:\\6X86\\korvane.exe"}), "", 2,
       "C:\\6X86\\korvane.exe"},
      {"ShortFieldsAreWrittenAsRead", Dos({kKorvaneMarker, "C:\\6X86\\korvane.exe -m:32,4 -k:2"}), "", 2,
       "C:\\6X86\\korvane.exe -m:32,4 -k:2 "},
      {"ATypedDigitFillsAShortField", Dos({kKorvaneMarker, "C:\\6X86\\korvane.exe -m:32,4"}), "Right Down Right 5", 2,
       "C:\\6X86\\korvane.exe -m:0325,4 "},
      // Read back from after the leading blanks, replaced from there too.
      {"ABlankAndMinusBeforeTheProgramStay", Dos({kKorvaneMarker, "  -x C:\\6X86\\korvane.exe -c"}), "", 2,
       "  -x C:\\6X86\\korvane.exe -c "},
  };
  for (const auto& c : cases) {
    Autoexec(c.file);
    Files before = pc.DriveC();
    // Cases with no keys on the parameter screen must not leave two blanks in a row in the key
    // string. The closing Enter accepts the options and Esc declines the update.
    std::string keys = std::string("C Enter Enter ") + c.keys + (*c.keys ? " " : "") + "Enter Esc";
    InstallerPc::Outcome o = pc.Run(keys);
    EXPECT_EQ(o.exitCode, 1) << c.name;
    // "ATypedDigitFillsAShortField" shows the editor at work on a field read back: the 32 with a 5
    // typed after it becomes 0325, the leading blank turned to zero, while the size field, not
    // edited, is still written as 4.
    EXPECT_EQ(LineText(c.line), c.after) << c.name;
    const Screen& confirm = o.Last();
    EXPECT_EQ(confirm.Work(2), "    UPDATING PARAMETERS IN AUTOEXEC.BAT:") << c.name;
    EXPECT_EQ(confirm.Sub(1), "  Go for it! Press <Enter> to update parameters, any other to abort!") << c.name;
    EXPECT_EQ(pc.DriveC(), before) << c.name;
  }
}

// Case matters when the options are read: -MMXPlus is unknown but -MMXPLUS is taken and written
// back as -M, and LUMIKET knows -s but not -S. The two blanks in a row yield an empty token, which
// is reported like the others.
TEST_F(ChangeParameters, UnknownTokensAreReportedAndDropped) {
  Autoexec(Dos({kKorvaneMarker, "C:\\6X86\\korvane.exe -c -MMXPlus  -q:1 -MMXPLUS extra", kLumiketMarker,
                "C:\\6X86\\LUMIKET.exe -s -S"}));
  InstallerPc::Outcome o = pc.Run("C Enter Enter Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.Before(3).SubLines(), (std::vector<std::string>{
                                        "Unknown korvane parameter: -MMXPlus, will be ignored.",
                                        "Unknown korvane parameter: , will be ignored.",
                                        "Unknown korvane parameter: -q:1, will be ignored.",
                                        "Unknown LUMIKET parameter: -S, will be ignored.",
                                        "  Parameter check complete. Press any key to continue.",
                                    }));
  EXPECT_EQ(o.Attr(3, 4, 9), 0x0C) << "light red";
  // The message starts in column 4 and "Unknown korvane parameter: " is 27 characters long, so the
  // token begins in column 31.
  EXPECT_EQ(o.Attr(3, 31, 9), kYellowOnBlack) << "the token";
  // The word without a minus that ends the line is not an option: it stays.
  EXPECT_EQ(LineText(2), "C:\\6X86\\korvane.exe -c -M extra");
  EXPECT_EQ(LineText(4), "C:\\6X86\\LUMIKET.exe -s ");
}

TEST_F(ChangeParameters, AProgramWithoutACallLineIsDimmed) {
  Autoexec(Dos({"@ECHO OFF", kLumiketMarker, "C:\\6X86\\LUMIKET.exe -u"}));
  // The cursor starts on -set, item 21, because korvane has no call line. Space there adds -s to
  // the -u that was read, and the two are written in the order of the items.
  InstallerPc::Outcome o = pc.Run("C Enter Enter Space Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_TRUE(state.programs[installer::kOptimizer].disabled);
  EXPECT_FALSE(state.programs[installer::kToggler].disabled);
  EXPECT_EQ(o.Attr(4, 7, 11), kBlueOnBlack);
  auto [x, y] = ItemCell(21);
  EXPECT_EQ(o.At(4).cursorX, x);
  EXPECT_EQ(o.At(4).cursorY, y);
  EXPECT_EQ(LineText(3), "C:\\6X86\\LUMIKET.exe -s -u ");
}

TEST_F(ChangeParameters, EnterAtTheConfirmationWritesTheOptionsAsTheScreenComposesThem) {
  Autoexec(Fixture("INSTALLED.BAT"));
  // The third Enter leaves the parameter screen untouched, the fourth confirms, and the last
  // answers the screen after the update. Even with no box changed the call lines are composed
  // anew.
  InstallerPc::Outcome o = pc.Run("C Enter Enter Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  // -k reads back as -k:AUTO; every option ends with its blank.
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"),
            Dos({"@ECHO OFF", kKorvaneMarker, "C:\\6X86\\korvane.exe -c -m:32,4 -k:AUTO -v ", kLumiketMarker,
                 "C:\\6X86\\LUMIKET.exe -s ", "PATH C:\\DOS"}));
  // The backup must be the file byte for byte as it was before the update, not the text composed
  // from it.
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), Fixture("INSTALLED.BAT"));
}

}  // namespace
}  // namespace install_test
