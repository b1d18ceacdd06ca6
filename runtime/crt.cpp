// The console on the colour text screen, as a real-mode program keeps it:
// characters and attributes written straight into video memory, the cursor
// kept by the BIOS (INT 10h 02h/03h, read and written back by every call, so
// that console output and DOS output on the screen continue from each
// other), the screen's size from the BIOS data area.
#include "runtime/crt.h"

#include "platform/platform.h"

namespace rt {

namespace {
using platform::kBiosDataSegment;

// 0-based absolute screen cells.
struct Cell {
  uint8_t col, row;
};

struct Console {
  uint16_t videoSeg;
  uint8_t cols;
  uint8_t x1, y1, x2, y2;  // the window, 0-based absolute
  uint8_t attr;
  uint8_t pendingScan;  // second half of an extended key
} con;

constexpr uint8_t kDefaultAttr = 0x07;
constexpr uint8_t kBlinkAndColour = 0x8F, kBackground = 0x70;

// The gate of PIT channel 2 and the speaker data bit of port 61h.
constexpr uint8_t kSpeakerBits = platform::kTimer2Gate | platform::kSpeakerData;

uint8_t BiosRows() {
  uint8_t last = platform::FarRead8(kBiosDataSegment, platform::kBdaLastRow);
  return (last >= 24 && last < 60) ? static_cast<uint8_t>(last + 1) : 25;
}

Cell GetCursor() {
  platform::BiosCursor c = platform::BiosGetCursor();
  return {c.col, c.row};
}

void SetCursor(Cell c) { platform::BiosSetCursorPos(c.row, c.col); }

uint16_t Offset(uint8_t col, uint8_t row) { return static_cast<uint16_t>((row * con.cols + col) * 2); }
uint16_t Blank() { return static_cast<uint16_t>(con.attr << 8 | ' '); }
uint16_t WindowWidth() { return static_cast<uint16_t>(con.x2 - con.x1 + 1); }

void BlankRow(uint8_t row, uint8_t from) {
  if (from > con.x2) return;
  platform::FarFill16(con.videoSeg, Offset(from, row), Blank(), static_cast<uint16_t>(con.x2 - from + 1));
}
void CopyRow(uint8_t to, uint8_t from) {
  platform::FarCopy16(con.videoSeg, Offset(con.x1, to), Offset(con.x1, from), WindowWidth());
}

// Window rows top..y2 move up one line; y2 becomes blank.
void ScrollUp(uint8_t top) {
  for (uint8_t row = top; row < con.y2; ++row) CopyRow(row, static_cast<uint8_t>(row + 1));
  BlankRow(con.y2, con.x1);
}

void LineFeed(Cell& c) {
  if (c.row < con.y2)
    ++c.row;
  else
    ScrollUp(con.y1);
}

bool InWindowRow(const Cell& c) { return c.row >= con.y1 && c.row <= con.y2; }
}  // namespace

void InitConsole() {
  con.videoSeg = platform::FarRead8(kBiosDataSegment, platform::kBdaVideoMode) == platform::kMonoVideoMode
                     ? platform::kMonoTextSegment
                     : platform::kColourTextSegment;
  con.cols = platform::FarRead8(kBiosDataSegment, platform::kBdaColumns);
  if (con.cols == 0) con.cols = 80;
  con.x1 = con.y1 = 0;
  con.x2 = static_cast<uint8_t>(con.cols - 1);
  con.y2 = static_cast<uint8_t>(BiosRows() - 1);
  con.attr = kDefaultAttr;
  con.pendingScan = 0;
}

void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  // Corners outside the screen or in the wrong order leave the window as it is.
  if (x1 < 1 || x1 > x2 || x2 > con.cols || y1 < 1 || y1 > y2 || y2 > BiosRows()) return;
  con.x1 = static_cast<uint8_t>(x1 - 1);
  con.y1 = static_cast<uint8_t>(y1 - 1);
  con.x2 = static_cast<uint8_t>(x2 - 1);
  con.y2 = static_cast<uint8_t>(y2 - 1);
  SetCursor({con.x1, con.y1});
}

uint8_t WindowLeft() { return static_cast<uint8_t>(con.x1 + 1); }
uint8_t WindowTop() { return static_cast<uint8_t>(con.y1 + 1); }
uint8_t WindowRight() { return static_cast<uint8_t>(con.x2 + 1); }
uint8_t WindowBottom() { return static_cast<uint8_t>(con.y2 + 1); }
uint8_t ScreenRows() { return BiosRows(); }

void TextColor(uint8_t colour) {
  con.attr = static_cast<uint8_t>((con.attr & kBackground) | (colour & kBlinkAndColour));
}
void TextBackground(uint8_t colour) {
  con.attr = static_cast<uint8_t>((con.attr & kBlinkAndColour) | ((colour & 0x07) << 4));
}
uint8_t TextAttr() { return con.attr; }
void SetTextAttr(uint8_t attr) { con.attr = attr; }

void ClrScr() {
  for (uint8_t row = con.y1; row <= con.y2; ++row) BlankRow(row, con.x1);
  SetCursor({con.x1, con.y1});
}

void ClrEol() {
  Cell c = GetCursor();
  if (InWindowRow(c)) BlankRow(c.row, c.col < con.x1 ? con.x1 : c.col);
}

void InsLine() {
  Cell c = GetCursor();
  if (!InWindowRow(c)) return;
  for (uint8_t row = con.y2; row > c.row; --row) CopyRow(row, static_cast<uint8_t>(row - 1));
  BlankRow(c.row, con.x1);
}

void DelLine() {
  Cell c = GetCursor();
  if (InWindowRow(c)) ScrollUp(c.row);
}

void GotoXY(uint8_t x, uint8_t y) {
  if (x < 1 || y < 1 || x - 1 > con.x2 - con.x1 || y - 1 > con.y2 - con.y1) return;
  SetCursor({static_cast<uint8_t>(con.x1 + x - 1), static_cast<uint8_t>(con.y1 + y - 1)});
}

uint8_t WhereX() { return static_cast<uint8_t>(GetCursor().col - con.x1 + 1); }
uint8_t WhereY() { return static_cast<uint8_t>(GetCursor().row - con.y1 + 1); }

// A character in the last column wraps to the next line at once, except in
// the window's bottom-right cell: there the cursor stays after it, and the
// line feed (with the scroll) waits for the next character.
void Write(const char* data, uint16_t length) {
  Cell c = GetCursor();
  for (uint16_t i = 0; i < length; ++i) {
    char ch = data[i];
    switch (ch) {
      case '\r':
        c.col = con.x1;
        break;
      case '\n':
        LineFeed(c);
        break;
      case '\b':
        if (c.col > con.x1) --c.col;
        break;
      case '\a':
        platform::BiosTeletype('\a');
        break;
      default:
        if (c.col > con.x2) {
          c.col = con.x1;
          LineFeed(c);
        }
        platform::FarWrite16(con.videoSeg, Offset(c.col, c.row),
                             static_cast<uint16_t>(con.attr << 8 | static_cast<uint8_t>(ch)));
        if (c.col < con.x2 || c.row >= con.y2) {
          ++c.col;
        } else {
          c.col = con.x1;
          ++c.row;
        }
    }
  }
  SetCursor(c);
}

void WriteChar(char c) { Write(&c, 1); }

bool KeyPressed() { return con.pendingScan != 0 || platform::BiosKeyWaiting(); }

char ReadKey() {
  if (con.pendingScan) {
    char scan = static_cast<char>(con.pendingScan);
    con.pendingScan = 0;
    return scan;
  }
  uint16_t key = platform::BiosReadKey();
  char ascii = static_cast<char>(key & 0xFF);
  if (ascii == 0) con.pendingScan = static_cast<uint8_t>(key >> 8);
  return ascii;
}

uint8_t ShiftState() { return platform::FarRead8(kBiosDataSegment, platform::kBdaShiftState); }

void Sound(uint16_t hz) {
  if (hz == 0) {
    NoSound();
    return;
  }
  uint32_t divisor = platform::kPitHz / hz;
  if (divisor > 0xFFFF) divisor = 0xFFFF;
  platform::OutPort(platform::kPitControl, platform::kPitChannel2SquareWave);
  platform::OutPort(platform::kPitChannel2, static_cast<uint8_t>(divisor));
  platform::OutPort(platform::kPitChannel2, static_cast<uint8_t>(divisor >> 8));
  platform::OutPort(platform::kSystemControlPort,
                    static_cast<uint8_t>(platform::InPort(platform::kSystemControlPort) | kSpeakerBits));
}

void NoSound() {
  platform::OutPort(platform::kSystemControlPort,
                    static_cast<uint8_t>(platform::InPort(platform::kSystemControlPort) & ~kSpeakerBits));
}

// Where the BIOS lacks INT 15h 86h, count timer ticks (55 ms each) instead.
void Delay(uint16_t ms) {
  if (!ms) return;
  if (platform::BiosWait(static_cast<uint32_t>(ms) * 1000u)) return;
  uint32_t ticks = (static_cast<uint32_t>(ms) * 10u + 548u) / 549u;
  uint16_t last = platform::FarRead16(kBiosDataSegment, platform::kBdaTimerTicks);
  while (ticks) {
    uint16_t now = platform::FarRead16(kBiosDataSegment, platform::kBdaTimerTicks);
    if (now != last) {
      last = now;
      --ticks;
    }
  }
}

}  // namespace rt
