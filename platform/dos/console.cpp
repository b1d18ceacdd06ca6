// Text console: a window, an attribute and direct writes to video memory.
// The cursor lives in the BIOS (page 0): every call reads it and writes it
// back, so console output and DOS output on the screen continue from each
// other.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/dos/x86.h"
#include "platform/platform.h"

namespace platform {

namespace {
// 0-based absolute screen cells.
struct Cell {
  uint8_t col, row;
};

struct Console {
  uint16_t videoSeg;
  uint8_t cols;
  uint8_t x1, y1, x2, y2;  // the window
  uint8_t attr;
  uint8_t pendingScan;  // second half of an extended key
} con;

uint8_t BiosRows() {
  uint8_t last = dos::rdfar8(0x0040, 0x0084);
  return (last >= 24 && last < 60) ? static_cast<uint8_t>(last + 1) : 25;
}

Cell GetCursor() {
  dos::BiosRegs r = dos::ReadCursor();
  return {r.dl, r.dh};
}

void SetCursor(Cell c) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x02;
  r.bh = 0;
  r.dl = c.col;
  r.dh = c.row;
  dos::intcall(0x10, r, nullptr);
}

uint16_t Offset(uint8_t col, uint8_t row) { return static_cast<uint16_t>((row * con.cols + col) * 2); }
uint16_t Blank() { return static_cast<uint16_t>(con.attr << 8 | ' '); }
uint16_t WindowWidth() { return static_cast<uint16_t>(con.x2 - con.x1 + 1); }

void BlankRow(uint8_t row, uint8_t from) {
  if (from > con.x2) return;
  dos::fillfar16(con.videoSeg, Offset(from, row), Blank(), static_cast<uint16_t>(con.x2 - from + 1));
}
void CopyRow(uint8_t to, uint8_t from) {
  dos::movefar16(con.videoSeg, Offset(con.x1, to), Offset(con.x1, from), WindowWidth());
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

void Beep() {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ax = 0x0E07;  // teletype BEL: sounds, does not move the cursor
  r.bx = 0;
  dos::intcall(0x10, r, nullptr);
}
}  // namespace

namespace dos {
void ConsoleInit() {
  con.videoSeg = rdfar8(0x0040, 0x0049) == 7 ? 0xB000 : 0xB800;
  con.cols = rdfar8(0x0040, 0x004A);
  if (con.cols == 0) con.cols = 80;
  con.x1 = con.y1 = 0;
  con.x2 = static_cast<uint8_t>(con.cols - 1);
  con.y2 = static_cast<uint8_t>(BiosRows() - 1);
  con.attr = 0x07;
}
}  // namespace dos

void ConWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (x1 < 1 || x1 > x2 || x2 > con.cols || y1 < 1 || y1 > y2 || y2 > BiosRows()) return;
  con.x1 = static_cast<uint8_t>(x1 - 1);
  con.y1 = static_cast<uint8_t>(y1 - 1);
  con.x2 = static_cast<uint8_t>(x2 - 1);
  con.y2 = static_cast<uint8_t>(y2 - 1);
  SetCursor({con.x1, con.y1});
}

uint8_t ConWindowTop() { return static_cast<uint8_t>(con.y1 + 1); }
uint8_t ConWindowBottom() { return static_cast<uint8_t>(con.y2 + 1); }
uint8_t ConScreenRows() { return BiosRows(); }

// Bit 7 (blink) comes with the text colour, as 128 + colour.
void ConTextColor(uint8_t colour) { con.attr = static_cast<uint8_t>((con.attr & 0x70) | (colour & 0x8F)); }
void ConTextBackground(uint8_t colour) {
  con.attr = static_cast<uint8_t>((con.attr & 0x8F) | ((colour & 0x07) << 4));
}

void ConClrScr() {
  for (uint8_t row = con.y1; row <= con.y2; ++row) BlankRow(row, con.x1);
  SetCursor({con.x1, con.y1});
}

void ConClrEol() {
  Cell c = GetCursor();
  if (InWindowRow(c)) BlankRow(c.row, c.col < con.x1 ? con.x1 : c.col);
}

void ConInsLine() {
  Cell c = GetCursor();
  if (!InWindowRow(c)) return;
  for (uint8_t row = con.y2; row > c.row; --row) CopyRow(row, static_cast<uint8_t>(row - 1));
  BlankRow(c.row, con.x1);
}

void ConDelLine() {
  Cell c = GetCursor();
  if (InWindowRow(c)) ScrollUp(c.row);
}

void ConGotoXY(uint8_t x, uint8_t y) {
  if (x < 1 || y < 1 || x - 1 > con.x2 - con.x1 || y - 1 > con.y2 - con.y1) return;
  SetCursor({static_cast<uint8_t>(con.x1 + x - 1), static_cast<uint8_t>(con.y1 + y - 1)});
}

uint8_t ConWhereX() { return static_cast<uint8_t>(GetCursor().col - con.x1 + 1); }
uint8_t ConWhereY() { return static_cast<uint8_t>(GetCursor().row - con.y1 + 1); }

// A character in the last column wraps to the next line at once, except in
// the window's bottom-right cell: there the cursor stays after it, and the
// line feed (with the scroll) waits for the next character.
void ConWrite(const char* data, uint16_t length) {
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
        Beep();
        break;
      default:
        if (c.col > con.x2) {
          c.col = con.x1;
          LineFeed(c);
        }
        dos::wrfar16(con.videoSeg, Offset(c.col, c.row),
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

bool ConKeyPressed() {
  if (con.pendingScan) return true;
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x01;
  dos::intcall(0x16, r, &r);
  return !(r.eflags & dos::kZeroFlag);
}

char ConReadKey() {
  if (con.pendingScan) {
    char scan = static_cast<char>(con.pendingScan);
    con.pendingScan = 0;
    return scan;
  }
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x00;
  dos::intcall(0x16, r, &r);
  if (r.al == 0) con.pendingScan = r.ah;
  return static_cast<char>(r.al);
}

// PIT channel 2 in square-wave mode drives the speaker while port 61h bits 0
// and 1 are set.
void ConSound(uint16_t hz) {
  if (hz == 0) {
    ConNoSound();
    return;
  }
  uint32_t divisor = 1193182u / hz;
  if (divisor > 0xFFFF) divisor = 0xFFFF;
  dos::outb(0xB6, 0x43);
  dos::outb(static_cast<uint8_t>(divisor), 0x42);
  dos::outb(static_cast<uint8_t>(divisor >> 8), 0x42);
  dos::outb(static_cast<uint8_t>(dos::inb(0x61) | 0x03), 0x61);
}

void ConNoSound() { dos::outb(static_cast<uint8_t>(dos::inb(0x61) & 0xFC), 0x61); }

// INT 15h 86h waits CX:DX microseconds; where the BIOS lacks it, count timer
// ticks (55 ms each) at 0040:006C instead.
void ConDelay(uint16_t ms) {
  if (!ms) return;
  uint32_t us = static_cast<uint32_t>(ms) * 1000u;
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x86;
  r.cx = static_cast<uint16_t>(us >> 16);
  r.dx = static_cast<uint16_t>(us);
  dos::intcall(0x15, r, &r);
  if (!(r.eflags & dos::kCarryFlag)) return;
  uint32_t ticks = (static_cast<uint32_t>(ms) * 10u + 548u) / 549u;
  uint16_t last = dos::rdfar16(0x0040, 0x006C);
  while (ticks) {
    uint16_t now = dos::rdfar16(0x0040, 0x006C);
    if (now != last) {
      last = now;
      --ticks;
    }
  }
}

}  // namespace platform
