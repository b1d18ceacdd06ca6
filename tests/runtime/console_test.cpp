// The run-time library's console on the simulated PC: what it leaves in the
// video memory at B800h and in the BIOS data area, read back as the card and
// the BIOS see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/machine.h"
#include "runtime/crt.h"
#include "tests/support/sim_pc.h"

namespace {

using sim::Machine;
using sim::TextScreen;

void Put(const std::string& s) { rt::Write(s.data(), static_cast<uint16_t>(s.size())); }

using sim_test::Rows;

TEST(Console, WindowRelativeCursorAndOutput) {
  Machine m;
  uint8_t x = 0, y = 0, xAfter = 0, top = 0, bottom = 0, topAfter = 0;
  m.Run([&] {
    rt::Window(11, 6, 20, 8);
    rt::GotoXY(3, 2);
    Put("ab");
    x = rt::WhereX();
    y = rt::WhereY();
    rt::GotoXY(11, 1);  // outside the window: ignored
    rt::GotoXY(1, 4);
    xAfter = rt::WhereX();
    top = rt::WindowTop();
    bottom = rt::WindowBottom();
    rt::Window(30, 1, 20, 5);  // corners in the wrong order: ignored
    topAfter = rt::WindowTop();
  });
  EXPECT_EQ(m.screen().RowText(7), std::string(12, ' ') + "ab");
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(xAfter, 5);
  EXPECT_EQ(top, 6);
  EXPECT_EQ(bottom, 8);
  EXPECT_EQ(topAfter, 6);
  // The BIOS holds the cursor: row 7, column 15 (0-based 6, 14).
  EXPECT_EQ(m.memory().FarPeek(0x40, 0x50), 14);
  EXPECT_EQ(m.memory().FarPeek(0x40, 0x51), 6);
}

TEST(Console, LinesWrapAndTheWindowScrollsAtALineFeedPastItsEnd) {
  Machine m;
  std::vector<std::string> before;
  m.Run([&] {
    for (uint8_t y = 1; y <= 25; ++y) {
      rt::GotoXY(1, y);
      Put(std::string(80, '.'));
    }
    rt::Window(3, 2, 6, 4);
    rt::ClrScr();
    Put("123456\r\nab\r\ncd\r\nef");
    before = Rows(m, 1, 5);
    Put("\r\n");
  });
  // "1234" filled the first line and wrapped; two line feeds scrolled.
  const std::string dots(74, '.');
  EXPECT_EQ(before, (std::vector<std::string>{std::string(80, '.'), "..ab  " + dots, "..cd  " + dots,
                                              "..ef  " + dots, std::string(80, '.')}));
  EXPECT_EQ(m.screen().RowText(2), "..cd  " + dots);
  EXPECT_EQ(m.screen().RowText(4), "..    " + dots);
}

TEST(Console, BottomRightCellIsWrittenWithoutScrolling) {
  Machine m;
  std::vector<std::string> atCorner;
  uint8_t x = 0, y = 0, xAfterCr = 0;
  std::vector<std::string> window;
  m.Run([&] {
    rt::GotoXY(79, 25);
    Put("AB");
    atCorner = Rows(m, 24, 25);
    x = rt::WhereX();  // the cursor waits after the cell
    y = rt::WhereY();
    Put("C");  // the next character scrolls first
    // Within a window, the same at its corner.
    rt::Window(5, 5, 8, 6);
    rt::ClrScr();
    rt::GotoXY(4, 2);
    Put("Z");
    window = Rows(m, 5, 6);
    Put("\r");
    xAfterCr = rt::WhereX();
  });
  EXPECT_EQ(atCorner, (std::vector<std::string>{"", std::string(78, ' ') + "AB"}));
  EXPECT_EQ(x, 81);
  EXPECT_EQ(y, 25);
  EXPECT_EQ(m.screen().RowText(24), std::string(78, ' ') + "AB");
  EXPECT_EQ(m.screen().RowText(25), "C");
  EXPECT_EQ(window, (std::vector<std::string>{"", "       Z"}));
  EXPECT_EQ(xAfterCr, 1);
}

TEST(Console, ControlsBackspaceCarriageReturnBell) {
  Machine m;
  uint8_t x = 0;
  std::string afterControls;
  m.Run([&] {
    Put("abc\b\bX\a\rY\b\b");
    afterControls = m.screen().RowText(1);
    x = rt::WhereX();  // BS stops at the window's left edge
    Put("\x01\x1B");   // other control codes are glyphs
  });
  EXPECT_EQ(afterControls, "YXc");
  EXPECT_EQ(x, 1);
  EXPECT_EQ(m.screen().RowText(1), "\u263A\u2190c");
  ASSERT_EQ(m.speaker().Played().size(), 1u);  // BEL: the BIOS beep
  EXPECT_NEAR(m.speaker().Played()[0].hz, 1193182.0 / 0x533, 1e-9);
}

TEST(Console, InsertAndDeleteLinesStayInTheWindow) {
  Machine m;
  std::vector<std::string> inserted;
  m.Run([&] {
    for (uint8_t y = 1; y <= 6; ++y) {
      rt::GotoXY(1, y);
      Put(std::string(10, static_cast<char>('0' + y)));
    }
    rt::Window(3, 2, 6, 5);
    rt::GotoXY(2, 2);  // absolute row 3
    rt::InsLine();
    inserted = Rows(m, 1, 6);
    rt::DelLine();
    rt::DelLine();
  });
  EXPECT_EQ(inserted, (std::vector<std::string>{"1111111111", "2222222222", "33    3333", "4433334444",
                                                "5544445555", "6666666666"}));
  EXPECT_EQ(Rows(m, 1, 6), (std::vector<std::string>{"1111111111", "2222222222", "3344443333", "44    4444",
                                                     "55    5555", "6666666666"}));
}

TEST(Console, ColoursClearingAndAttributes) {
  Machine m;
  uint8_t attrs[3] = {};
  m.Run([&] {
    rt::TextColor(14);
    rt::TextBackground(4);
    attrs[0] = rt::TextAttr();
    rt::TextColor(0x8B);  // blinking light cyan keeps the background
    attrs[1] = rt::TextAttr();
    rt::TextBackground(9);  // 0-7 only
    attrs[2] = rt::TextAttr();
    rt::Window(2, 2, 4, 3);
    rt::ClrScr();
    rt::TextColor(10);
    rt::TextBackground(0);
    Put("xyz");
    rt::GotoXY(2, 1);
    rt::ClrEol();
  });
  EXPECT_EQ(attrs[0], 0x4E);
  EXPECT_EQ(attrs[1], 0xCB);
  EXPECT_EQ(attrs[2], 0x9B);
  EXPECT_EQ(m.screen().At(2, 2), (TextScreen::Cell{'x', 0x0A}));
  EXPECT_EQ(m.screen().At(3, 2), (TextScreen::Cell{' ', 0x0A}));
  EXPECT_EQ(m.screen().At(4, 3), (TextScreen::Cell{' ', 0x9B}));
  EXPECT_EQ(m.screen().At(5, 2), (TextScreen::Cell{' ', 0x07}));  // outside the window
}

TEST(Console, FiftyRowsFromTheBiosDataArea) {
  Machine m;
  m.video().Reset(50);
  uint8_t rows = 0, bottom = 0;
  m.Run([&] {
    rows = rt::ScreenRows();
    bottom = rt::WindowBottom();
    rt::GotoXY(1, 50);
    Put("\xC9\xCD\xBB\xB0\xDB\x84\xE1\xFE\xFF");
  });
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(bottom, 50);
  EXPECT_EQ(m.screen().Snapshot(), std::string(49, '\n') + "\u2554\u2550\u2557\u2591\u2588\u00E4\u00DF\u25A0\u00A0\n");
}

// The cursor lives in the BIOS: output through DOS (handle 2, the console)
// and through the console go on from each other.
TEST(Console, DosOutputAndConsoleOutputShareTheCursor) {
  Machine m;
  m.Run([] {
    rt::GotoXY(1, 20);
    uint16_t written = 0;
    platform::DosWrite(platform::kStdError, "DOS", 3, written);
    Put("con");
    platform::DosWrite(platform::kStdError, "dos", 3, written);
  });
  EXPECT_EQ(m.screen().RowText(20), "DOScondos");
  EXPECT_EQ(m.screen().CursorX(), 10);
}

// INT 16h gives whole key words; the console splits an extended key into 0
// and its scan code, and a key test sees the waiting scan code.
TEST(Keys, ExtendedKeyReadsZeroThenScanCode) {
  Machine m;
  m.keyboard().Store(0x4800);
  m.keyboard().Store(0x1E61);
  std::vector<int> got;
  bool waitingScan = false, waitingAfter = true;
  m.Run([&] {
    got.push_back(rt::ReadKey());
    waitingScan = rt::KeyPressed();
    got.push_back(rt::ReadKey());
    got.push_back(rt::ReadKey());
    waitingAfter = rt::KeyPressed();
  });
  EXPECT_EQ(got, (std::vector<int>{0, 0x48, 'a'}));
  EXPECT_TRUE(waitingScan);
  EXPECT_FALSE(waitingAfter);
  EXPECT_TRUE(m.keyboard().QueueEmpty());
}

// The scan code alone, with the BIOS queue already empty, is a key waiting.
TEST(Keys, TheScanCodeOfTheOnlyKeyIsStillWaiting) {
  Machine m;
  m.keyboard().Store(0x3B00);  // F1
  int first = -1, second = -1;
  bool waitingBefore = false, waitingScan = false, waitingAfter = true;
  m.Run([&] {
    waitingBefore = rt::KeyPressed();
    first = rt::ReadKey();
    waitingScan = rt::KeyPressed();
    second = rt::ReadKey();
    waitingAfter = rt::KeyPressed();
  });
  EXPECT_TRUE(waitingBefore);
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(waitingScan);
  EXPECT_EQ(second, 0x3B);
  EXPECT_FALSE(waitingAfter);
}

TEST(Keys, ShiftStateFromTheBiosDataArea) {
  for (uint8_t shift : {0x00, 0x02, 0x03, 0x01}) {
    Machine m;
    m.keyboard().SetShiftState(shift);
    uint8_t seen = 0xFF;
    m.Run([&] { seen = rt::ShiftState(); });
    EXPECT_EQ(seen, shift);
    EXPECT_EQ((seen & rt::kLeftShift) != 0, (shift & 0x02) != 0);
  }
}

}  // namespace
