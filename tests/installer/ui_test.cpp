// The installer's shared routines run alone on a simulated PC: the key
// reader, the help bars, and the install analysis over lines in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "installer/autoexec.h"
#include "installer/state.h"
#include "installer/ui.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "tests/case_name.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"

namespace install_test {
namespace {

using installer::state;

// One key for the script and the character ReadInstallKey must give for it. Typed letters come
// back in upper case, so a lower-case result such as 'a' for Up cannot be confused with a typed
// letter.
struct KeyCase {
  const char* key;
  char returned;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase. A
// failure then names the key instead of dumping the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

// F4, F7, Ins and F10 have no letter of their own here: the reader gives their scan code itself,
// 3Eh for F4.
const KeyCase kKeyCases[] = {
    {"Up", 'a'},     {"Down", 'z'},  {"Left", 'n'},  {"Right", 'm'},     {"F1", 'h'},     {"F2", 'x'},
    {"F3", 'l'},     {"F5", 'b'},    {"F6", 'c'},    {"Home", '^'},      {"End", 'e'},    {"PgUp", 'u'},
    {"PgDn", 'd'},   {"Del", 'f'},   {"Esc", 27},    {"Enter", 13},      {"Tab", 9},      {"Backspace", 8},
    {"Space", ' '},  {"a", 'A'},     {"z", 'Z'},     {"Q", 'Q'},         {"7", '7'},      {"\\", '\\'},
    {"~", '~'},      {"F4", 0x3E},   {"F7", 0x41},   {"Ins", 0x52},      {"F10", 0x44},
};

class InstallKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(InstallKeys, OneKeyOneCharacter) {
  const KeyCase& c = GetParam();
  sim::Machine m("6x86");
  sim::KeyScript script = sim::ParseKeyScript(c.key);
  ASSERT_TRUE(script.error.empty()) << script.error;
  m.keyboard().SetScript(script.keys);
  char got = 0;
  // Starts as true so that a run which ends before the key is read fails the check below instead
  // of passing by default.
  bool left = true;
  m.Run([&] {
    got = installer::ReadInstallKey();
    left = m.keyboard().KeyWaiting();
  });
  EXPECT_EQ(got, c.returned);
  EXPECT_FALSE(left) << "an extended key's scan code is read too";
}

// gtest allows only letters, digits and underscores in these names, so keys such as "~" and "\"
// could not serve as names.
INSTANTIATE_TEST_SUITE_P(Keys, InstallKeys, ::testing::ValuesIn(kKeyCases), case_name::Numbered{});

struct HelpCase {
  installer::Help help;
  std::vector<std::string> rows;
};

TEST(HelpBar, EveryBarAndTheWindowItLeaves) {
  const HelpCase cases[] = {
      {installer::Help::None, {"", "", ""}},
      {installer::Help::Action, {"    ↑↓: Change action", "", " Enter: When ready"}},
      {installer::Help::InstallBoxes,
       {"    ↑↓: Change box", " Space: Check/Uncheck/Select box", " Enter: When ready"}},
      {installer::Help::RemoveBoxes, {"    ↑↓: Change box", " Space: Check/Uncheck box", " Enter: When ready"}},
      {installer::Help::Parameters, {"  ←→↑↓: Change box", " Space: Check/Uncheck box", " Enter: When ready"}},
      {installer::Help::ValueField, {"  ←→↑↓: Change box", "   0-9: Alter the value", " Enter: When ready"}},
      {installer::Help::KillbufField,
       {"  ←→↑↓: Change box", "   0-9: Alter the value   A: AUTO", " Enter: When ready"}},
      {installer::Help::PathEditor, {"    F5: Current directory", "    F6: Default directory", " Enter: When ready"}},
  };
  // A new machine for each bar, so nothing drawn for the case before can fill a row that should be
  // blank.
  for (const HelpCase& c : cases) {
    sim::Machine m("6x86");
    std::string snapshot;
    // Each wait for a key overwrites the snapshot; the one kept is the screen at WaitForKey, after
    // the "d" is written.
    m.OnKeyWait([&](const std::string& s) { snapshot = s; });
    m.keyboard().SetScript({sim::KeyWord(0x1C, 13)});
    int x = 0, y = 0;
    m.Run([&] {
      installer::DrawScreen();
      installer::HelpBar(installer::Help::Action);  // something to clear
      installer::SubWindow();
      // The text leaves the cursor in the middle of a row: "abc" fills columns 3 to 5 of row 9, so
      // column 6 is where HelpBar must put it back.
      installer::Say(installer::colour::kWhite, "abc");
      installer::HelpBar(c.help);
      // Read before the "d" is written, which would move the cursor on.
      x = m.screen().CursorX();
      y = m.screen().CursorY();
      installer::Say(installer::colour::kWhite, "d");
      installer::WaitForKey();
    });
    std::vector<Screen> screens = ParseScreens(snapshot);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ((std::vector<std::string>{screens[0].Help(1), screens[0].Help(2), screens[0].Help(3)}), c.rows);
    EXPECT_EQ(screens[0].Sub(1), "abcd") << "the window and cursor are back";
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(m.screen().At(6, 9).attr, 0x0F) << "and the colours";
    EXPECT_EQ(m.screen().At(30, 22).attr >> 4, 1) << "the bar is blue";
    // Columns 1 and 80 belong to the frame; a bar drawn one cell too wide would wipe out the '#'
    // there.
    EXPECT_EQ(m.screen().At(1, 22).ch, '#');
    EXPECT_EQ(m.screen().At(80, 23).ch, '#');
  }
}

// The analysis over lines put in memory, without the file.
struct CheckRun {
  // The first row of the sub window at each wait for a key, in order, with a row equal to the one
  // before it left out.
  std::vector<std::string> questions;
  // The number of the line to be overwritten, counted from 1.
  int overwrite = 0;
};
// Runs InstallCheck alone on the given lines, with the optimizer as the one program marked for
// installation. The keys must answer all that the check asks.
CheckRun CheckLines(const char* installPath, const std::vector<std::string>& lines, const char* keys) {
  sim::Machine m("6x86");
  m.keyboard().SetScript(sim::ParseKeyScript(keys).keys);
  std::vector<std::string> snapshots;
  m.OnKeyWait([&](const std::string& s) { snapshots.push_back(s); });
  m.Run([&] {
    // The state is global and outlives the machine, so answers from an earlier call would
    // otherwise still be there.
    state = installer::InstallerState{};
    state.savedCursorShape = 0x0607;
    state.programs[installer::kOptimizer].install = true;
    state.installPath.Assign(installPath);
    // The line numbers in the questions count from 1, so lines added by an earlier call must be
    // gone first.
    installer::ClearLines();
    // The length is passed as one byte: a test line must not be longer than 255 characters, or its
    // length wraps.
    for (const std::string& l : lines) installer::AddLine(l.data(), static_cast<uint8_t>(l.size()));
    installer::DrawScreen();
    installer::InstallCheck();
  });
  CheckRun r;
  for (const std::string& s : snapshots) {
    std::string first = ParseScreens(s).at(0).Sub(1);
    // One question can wait for several keys, as "W Enter" does, and gives a snapshot each time.
    // Two questions in a row with the same text would also count as one.
    if (r.questions.empty() || r.questions.back() != first) r.questions.push_back(first);
  }
  r.overwrite = state.programs[installer::kOptimizer].overwriteLine;
  return r;
}

// A call to the same path in any case is reported as a previous call, and W chooses its line, here
// 2 after @ECHO OFF. A korvane call in another directory is only suspected.
TEST(InstallPath, ThePathIsComparedWithoutCaseAsDosNamesAre) {
  // The default install directory is typed "DRIVERS\6x86\".
  for (const char* path : {"C:\\DRIVERS\\6x86\\", "C:\\DRIVERS\\6X86\\", "c:\\drivers\\6x86\\"}) {
    CheckRun r = CheckLines(path, {"@ECHO OFF", "C:\\DRIVERS\\6X86\\KORVANE.EXE -c"}, "W Enter");
    EXPECT_EQ(r.questions, std::vector<std::string>{"Found previous korvane call to same path on line: 2"}) << path;
    EXPECT_EQ(r.overwrite, 2) << path;
  }
  CheckRun other = CheckLines("C:\\DRIVERS\\6X86\\", {"C:\\OLD\\KORVANE.EXE -c"}, "N Enter");
  EXPECT_EQ(other.questions, std::vector<std::string>{"Suspected korvane call on line: 1"});
}

// Leading spaces go, but a leading tab and the spaces inside the line stay. Accented letters of
// code page 437 are raised too, 84h to 8Eh, and a line of spaces becomes empty.
TEST(InstallPath, NormalizeLine) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  @echo off", "@ECHO OFF"},
      {"\t@echo off", "\t@ECHO OFF"},
      {"c:\\k\x84rvane\x86\x94.exe", "C:\\K\x8ERVANE\x8F\x99.EXE"},
      {"   ", ""},
      {"rem  x", "REM  X"},
  };
  for (const Case& c : cases) {
    installer::Line l;
    l.Add(c.in.c_str());
    installer::Line n = installer::NormalizeLine(l);
    EXPECT_EQ(std::string(n.Data(), n.Length()), c.out) << c.in;
  }
}

}  // namespace
}  // namespace install_test

namespace install_test {
namespace {

// The colours of the frame, the title, the key area, a help bar, the radio
// mark and an error box, as they stand in video memory.
TEST(Colours, FrameTitleKeysRadioAndErrorBox) {
  InstallerPc pc;
  pc.Autoexec("@ECHO OFF\r\n");
  // Snapshot n is the screen before key n. The second Enter comes with nothing checked and raises
  // the error box of snapshot 3; the first Space closes it, and the second checks a box, which
  // turns the radio mark green in snapshot 6.
  InstallerPc::Outcome o = pc.Run("Enter Enter Space Down Space Esc");
  ASSERT_EQ(o.exitCode, 1);
  // mask F0h: a blank cell, whose background alone shows.
  struct Cell {
    size_t snapshot;
    int x, y;
    // The high four bits are the background, the low four the text colour. Only the cell read is
    // masked, so attr must have no bits outside mask: 0x40 with 0xF0, not 0x4E.
    uint8_t attr, mask;
    const char* what;
  } cells[] = {
      {1, 1, 1, 0x1F, 0xFF, "frame corner, white on blue"},
      {1, 40, 5, 0x1F, 0xFF, "separator"},
      {1, 80, 20, 0x1F, 0xFF, "frame corner"},
      {1, 12, 2, 0x1B, 0xFF, "title, light cyan"},
      {1, 13, 3, 0x1E, 0xFF, "second title line, yellow"},
      {1, 1, 21, 0x1A, 0xFF, "key area, light green"},
      {1, 28, 21, 0x1B, 0xFF, "===, light cyan"},
      {1, 31, 21, 0x1B, 0xFF, "the left pointer"},
      {1, 33, 21, 0x1A, 0xFF, "AVAILABLE KEYS"},
      {1, 48, 21, 0x1B, 0xFF, "the right pointer"},
      {1, 80, 25, 0x1A, 0xFF, "the last cell"},
      {1, 5, 22, 0x1E, 0xFF, "help key label, yellow"},
      {1, 12, 22, 0x1B, 0xFF, "help text, light cyan"},
      {1, 30, 23, 0x10, 0xF0, "help bar, blue"},
      {1, 40, 12, 0x00, 0xF0, "work area, black"},
      {1, 7, 7, 0x0E, 0xFF, "heading, yellow"},
      {1, 28, 9, 0x0A, 0xFF, "the menu word, light green"},
      {1, 37, 9, 0x0B, 0xFF, "after the word, light cyan"},
      {1, 31, 10, 0x0E, 0xFF, "the line drawing, yellow"},
      {1, 11, 13, 0x0C, 0xFF, "the hint, light red"},
      {3, 22, 11, 0x4E, 0xFF, "the error box's message, yellow on red"},
      {3, 30, 12, 0x4B, 0xFF, "its prompt, light cyan on red"},
      {3, 19, 10, 0x40, 0xF0, "the box, red"},
      {5, 8, 13, 0x09, 0xFF, "the radio mark without an install box, light blue"},
      {6, 8, 13, 0x0A, 0xFF, "with one, light green"},
      {6, 8, 10, 0x0A, 0xFF, "the check mark, light green"},
      {6, 11, 10, 0x0B, 0xFF, "the box text, light cyan"},
  };
  for (const Cell& c : cells) EXPECT_EQ(o.Attr(c.snapshot, c.x, c.y) & c.mask, c.attr) << c.what;
  // The message has 42 characters; with a blank on each side it fills the 44 columns from 19 to
  // 62.
  EXPECT_EQ(o.Before(3).At(19, 11, 44), " Nothing chosen! Use the <Esc> key to quit. ");
}

}  // namespace
}  // namespace install_test

namespace install_test {
namespace {

// The error box around messages of every width: centred on column 40 while
// the screen holds it, a message of more than 78 characters cut to 78.
TEST(ErrorBox, AsWideAsTheMessageUpToTheWholeScreen) {
  struct Case {
    unsigned length;
    // The box is the message plus two columns: 76 characters take 78 columns, 2 to 79. With 77 the
    // odd column goes to the right, and from 78 on the box fills the row.
    int left, right;  // the box's columns
  } cases[] = {{42, 19, 62}, {76, 2, 79}, {77, 2, 80}, {78, 1, 80}, {79, 1, 80}, {120, 1, 80}};
  for (const Case& c : cases) {
    std::string message;
    // The running alphabet shows a shifted or wrongly cut message, which one repeated letter would
    // hide.
    for (unsigned i = 0; i < c.length; ++i) message += static_cast<char>('A' + i % 26);
    sim::Machine m("6x86");
    m.Run([&] {
      installer::DrawScreen();
      installer::DrawErrorBox(message.data(), static_cast<unsigned>(message.size()), installer::BoxPrompt::Exit,
                              installer::BoxRows::Upper);
    });
    // The box covers rows 10 to 13. Background 4 is red, so the cells just outside its edges must
    // differ, where the screen has such cells.
    for (int y = 10; y <= 13; ++y) {
      EXPECT_EQ(m.screen().At(c.left, y).attr >> 4, 4) << c.length << " row " << y;
      EXPECT_EQ(m.screen().At(c.right, y).attr >> 4, 4) << c.length << " row " << y;
      if (c.left > 1) {
        EXPECT_NE(m.screen().At(c.left - 1, y).attr >> 4, 4) << c.length << " row " << y;
      }
      if (c.right < 80) {
        EXPECT_NE(m.screen().At(c.right + 1, y).attr >> 4, 4) << c.length << " row " << y;
      }
    }
    EXPECT_NE(m.screen().At(c.left, 14).attr >> 4, 4) << c.length;
    std::string shown;
    for (int x = c.left; x <= c.right; ++x) shown += static_cast<char>(m.screen().At(x, 11).ch);
    std::string kept = message.substr(0, std::min<size_t>(c.length, 78));
    EXPECT_EQ(shown, (" " + kept + " ").substr(0, static_cast<size_t>(c.right - c.left + 1))) << c.length;
    std::string prompt;
    // The prompt's 23 characters are centred on the kept message, half of it rounded up: for 42
    // characters 19 + 21 - 11 = 29, for 77 characters 2 + 39 - 11 = 30.
    int at = c.left + static_cast<int>((kept.size() + 1) / 2) - 10 - 1;
    for (int x = at; x < at + 23; ++x) prompt += static_cast<char>(m.screen().At(x, 12).ch);
    EXPECT_EQ(prompt, "(Press any key to exit)") << c.length;
  }
}

}  // namespace
}  // namespace install_test
