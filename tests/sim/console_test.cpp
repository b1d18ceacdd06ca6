// The console helpers of hwlib and the run-time library's console on the
// simulated PC: screen, key script, tone, cursor shape, and the divide-error
// report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwlib/conio.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "platform/sim/machine.h"
#include "tests/support/sim_pc.h"

namespace sim {
namespace {

using rt::Write;

void Put(const char* s) { hwlib::ConPut(s); }

using sim_test::Rows;

// The window is ten columns wide and three rows high, so the fourth line of text scrolls it once
// and "one" is lost. The cursor is counted inside the window: after the four letters of "four" it
// stands at 5,3, while the window's top and bottom are screen rows. Rows 2 and 6 must stay empty,
// which shows that the scroll keeps to the window.
TEST(Console, WindowRelativeOutputAndScrollingThroughThePlatform) {
  Machine m;
  uint8_t x = 0, y = 0, top = 0, bottom = 0;
  m.Run([&] {
    rt::Window(31, 3, 40, 5);
    rt::TextBackground(1);
    rt::ClrScr();
    Put("one\r\ntwo\r\nthree\r\nfour");
    x = rt::WhereX();
    y = rt::WhereY();
    top = rt::WindowTop();
    bottom = rt::WindowBottom();
  });
  EXPECT_EQ(Rows(m, 2, 6), (std::vector<std::string>{"", std::string(30, ' ') + "two", std::string(30, ' ') + "three",
                                                      std::string(30, ' ') + "four", ""}));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 5);
  // "four" ends at column 34, so no letter was ever written to this cell. 17h is background 1 in
  // the high digit and the text colour 7 in the low one.
  EXPECT_EQ(m.screen().At(40, 5).attr, 0x17);  // the scrolled-in line has the window's colour
}

// Row 1 is the witness here: if the character at 80,25 scrolled the screen, "top" would move out
// of it.
TEST(Console, FullScreenBottomRightCellDoesNotScroll) {
  Machine m;
  m.Run([] {
    rt::GotoXY(1, 1);
    Put("top");
    rt::GotoXY(80, 25);
    Put("X");
  });
  EXPECT_EQ(m.screen().RowText(1), "top");
  EXPECT_EQ(m.screen().RowText(25), std::string(79, ' ') + "X");
}

// The arguments are left, top, right, bottom and colour. Columns 3 and 4 leave no room for a
// horizontal line, so the first box is corner pairs with a pair of sides between them. The second
// spans columns 10 to 14, which gives 14 - 10 - 1 = 3 horizontal characters, and its two rows
// leave no room for sides.
TEST(Console, DrawBoxCornersOnlyWhenTheColumnsTouch) {
  Machine m;
  m.Run([] {
    hwlib::DrawBox(3, 2, 4, 4, 14);
    hwlib::DrawBox(10, 2, 14, 3, 11);
  });
  EXPECT_EQ(Rows(m, 2, 4), (std::vector<std::string>{"  \u2554\u2557     \u2554\u2550\u2550\u2550\u2557",
                                                      "  \u2551\u2551     \u255A\u2550\u2550\u2550\u255D",
                                                      "  \u255A\u255D"}));
  EXPECT_EQ(m.screen().At(3, 2).attr, 0x0E);
  EXPECT_EQ(m.screen().At(14, 3).attr, 0x0B);
}

TEST(Console, RowsOfTheScreen) {
  for (int rows : {25, 50}) {
    Machine m;
    m.video().Reset(rows);
    uint8_t seen = 0, bottom = 0;
    m.Run([&] {
      seen = rt::ScreenRows();
      bottom = rt::WindowBottom();
    });
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(bottom, rows);
    // The BIOS data area holds the number of the last row counted from 0: 24 for 25 rows, 49 for
    // 50.
    EXPECT_EQ(m.memory().FarPeek(0x40, 0x84), rows - 1);
  }
}

// Each of the 18 keys must give exactly one character. A typed "a" comes back as a capital, which
// keeps it apart from Up, whose answer is a small "a". Answers can still coincide: F7 gives "A"
// like the letter key, and Home gives the same "^" as the character itself.
TEST(Keys, ReadCommandKeyMapsTheScript) {
  Machine m;
  KeyScript script = ParseKeyScript("Up \"a\" Esc End F1 F2 F3 F7 Del Home PgUp PgDn Down Left Right Enter 7 ^");
  ASSERT_EQ(script.error, "");
  m.keyboard().SetScript(script.keys);
  std::string got;
  m.Run([&] {
    for (size_t i = 0; i < script.keys.size(); ++i) got += hwlib::ReadCommandKey();
  });
  EXPECT_EQ(got, "aAqOhxlAS^udznm\r7^");
}

// One table for both programs: palvern's commands leave F5, F6, End and Del
// as their scan codes and Esc as its command; INSTALL's editing set names them.
TEST(Keys, TheTwoKeySetsDifferOnlyInEscAndTheEditingKeys) {
  const std::string keys = "Esc F5 F6 End Del F4 Up PgDn \"d\" Enter";
  // The escape for Esc stands in a literal of its own in the second row, because the letters b, c,
  // e and f after it are hexadecimal digits and would otherwise be read as part of the escape.
  struct Case {
    hwlib::KeySet set;
    std::string expected;
  } cases[] = {
      {hwlib::KeySet::Commands, std::string("q?@OS>ad") + "D\r"},
      {hwlib::KeySet::Editing, std::string("\x1b" "bcef>ad") + "D\r"},
  };
  for (const Case& c : cases) {
    Machine m;
    KeyScript script = ParseKeyScript(keys);
    ASSERT_EQ(script.error, "");
    m.keyboard().SetScript(script.keys);
    std::string got;
    // Starts as true, so a run that ends before the last key also fails the check below.
    bool left = true;
    m.Run([&] {
      for (size_t i = 0; i < script.keys.size(); ++i) got += hwlib::ReadCommandKey(c.set);
      left = m.keyboard().KeyWaiting();
    });
    EXPECT_EQ(got, c.expected) << static_cast<int>(c.set);
    EXPECT_FALSE(left) << "each extended key's scan code is read with it";
  }
}

// The one scripted key, Enter, satisfies the first ReadKey, so that run ends at the second one
// with two snapshots. Without a script the first ReadKey already ends the run. The output must
// stay empty in both cases, since the write comes after the last wait.
TEST(Keys, WaitingAfterTheScriptStopsTheRunWithASnapshot) {
  struct Case {
    bool scripted;
    const char* reason;
    const char* lastHeading;
  } cases[] = {
      {true, "the program waits for a key but the key script has ended",
       "---- screen 2, waiting for a key after the end of the script"},
      {false, "the program waits for a key but standard input is no terminal", "---- screen 1, waiting for a key"},
  };
  for (const Case& c : cases) {
    Machine m;
    if (c.scripted) m.keyboard().SetScript({0x1C0D});
    std::vector<std::string> snapshots;
    m.OnKeyWait([&](const std::string& s) { snapshots.push_back(s); });
    std::string out;
    RunResult r = m.Run(
        [] {
          hwlib::DrawBox(1, 1, 3, 3, 7);
          rt::ReadKey();
          rt::GotoXY(1, 5);
          Put("second");
          rt::ReadKey();
          rt::StdWrite("not reached", 11);
        },
        &out);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.stopReason, c.reason);
    EXPECT_EQ(out, "");
    ASSERT_EQ(snapshots.size(), c.scripted ? 2u : 1u);
    // A snapshot is always 25 lines here: the three box rows and 22 empty ones, or later the box,
    // an empty row 4, "second" and 20 empty rows.
    std::string box = "\u2554\u2550\u2557\n\u2551 \u2551\n\u255A\u2550\u255D\n";
    if (c.scripted) {
      EXPECT_EQ(snapshots[0], "---- screen 1, waiting for key 1 of 1\n" + box + std::string(22, '\n'));
    }
    std::string tail = c.scripted ? box + "\nsecond\n" + std::string(20, '\n') : box + std::string(22, '\n');
    EXPECT_EQ(snapshots.back(), std::string(c.lastHeading) + "\n" + tail);
  }
}

TEST(Keys, PollingProgramGetsTheScriptedKeyAndIsStoppedWhenNoneCanCome) {
  Machine m;
  m.keyboard().SetScript({0x1E61});
  int polls = 0;
  char key = 0;
  RunResult r = m.Run([&] {
    while (!rt::KeyPressed()) ++polls;
    key = rt::ReadKey();
    while (!rt::KeyPressed()) ++polls;
  });
  EXPECT_EQ(key, 'a');
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stopReason, "the program waits for a key but the key script has ended");
  // The first look at the keyboard finds nothing and is counted once, the second finds the key. Of
  // the later looks the last one ends the run inside KeyPressed, so its increment is never
  // reached; that is the - 1.
  EXPECT_EQ(polls, 1 + static_cast<int>(Keyboard::kPollsBeforeGivingUp) - 1);
}

TEST(Sound, ToneAndBellAreRecorded) {
  Machine m;
  m.Run([] {
    rt::Sound(440);
    rt::Delay(100);
    rt::NoSound();
    rt::Write("\a", 1);
  });
  std::vector<Tone> played = m.speaker().Played();
  ASSERT_EQ(played.size(), 2u);
  // The timer takes a whole-number divisor: 1193182 / 440 is cut to 2711, so the tone is about
  // 440.13 Hz and not 440. The expected value repeats that integer division.
  EXPECT_NEAR(played[0].hz, 1193182.0 / (1193182 / 440), 1e-9);
  EXPECT_GE(played[0].length, 100000000000ull);  // 100 ms, plus interrupt handlers meanwhile
  EXPECT_LT(played[0].length, 100500000000ull);
  EXPECT_NEAR(played[1].hz, 1193182.0 / 0x533, 1e-9);
  EXPECT_EQ(m.speaker().ToneHz(), 0);
}

// The two bytes of the shape are kept low byte first, so 2000h must appear as 00h at 40:60 and 20h
// at 40:61.
TEST(Cursor, ShapeThroughInt10hKeptInTheBiosDataArea) {
  Machine m;
  uint16_t before = 0, after = 0;
  m.Run([&] {
    before = hwlib::GetCursorShape();
    hwlib::SetCursorShape(0x2000);
    after = hwlib::GetCursorShape();
  });
  EXPECT_EQ(before, 0x0607);
  EXPECT_EQ(after, 0x2000);
  EXPECT_EQ(m.memory().FarPeek(0x40, 0x60), 0x00);
  EXPECT_EQ(m.memory().FarPeek(0x40, 0x61), 0x20);
}

// A program's main, as simpc would run it: the optimizer's report of a
// run-time error, then a division by zero.
volatile uint16_t zero = 0;
void DivideByZeroMain() {
  hwlib::InstallOptimizerErrorExit();
  platform::Div32By16(7, zero);
  Put("not reached");
}

TEST(DivideError, BecomesRunTimeError200WithTheOptimizersReport) {
  Machine m;
  std::string out;
  RunResult r = m.Run(DivideByZeroMain, &out);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_EQ(out, "");  // the report cleared the error address: no line of the run-time library
  // The exit chain is the run-time library's: the division is the first
  // platform operation of the main block.
  EXPECT_EQ(Rows(m, 1, 6), (std::vector<std::string>{"", "UNRECOVERABLE EXECUTION STATE!",
                                                      "Runtime error: Division by zero (200)",
                                                      "Error address in hex: 0000:0001", "Program halted", ""}));
}

TEST(DivideError, WithoutAReportTheRunTimeLibraryWritesTheLine) {
  Machine m;
  std::string out;
  RunResult r = m.Run([] { platform::Div32By16(7, zero); }, &out);
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_EQ(out, "Runtime error 200 at 0000:0001.\r\n");
  // The next run on the machine starts clean and faults the same way.
  out.clear();
  // The address is 0000:0001 again, so the numbering of platform operations has to restart with
  // each run.
  r = m.Run([] { platform::Div32By16(7, zero); }, &out);
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_EQ(out, "Runtime error 200 at 0000:0001.\r\n");
}

}  // namespace
}  // namespace sim
