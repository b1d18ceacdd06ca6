/*
 * Keeps a text screen in memory as a grid of character and attribute cells, with a window in
 * 1-based screen coordinates and a cursor counted from 1 inside it. The editing calls turn the
 * cursor into a screen position as window origin plus cursor minus 1, and change cells inside the
 * window only. Write moves the cursor and goes through NewLine to ScrollUp once the bottom row is
 * full.
 */
#include "platform/sim/console.h"

namespace sim {

PlainConsole::PlainConsole() { cells_.fill(Cell{}); }

void PlainConsole::Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > kCols || y2 > kRows) return;
  x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  cx_ = cy_ = 1;
}

void PlainConsole::TextColor(uint8_t colour) {
  // Bits 4-6 stay with the background: attribute 17h and colour 8Eh give 9Eh.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x8F));
}

void PlainConsole::TextBackground(uint8_t colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour << 4) & 0x70));
}

void PlainConsole::BlankRow(int y, int fromX) {
  for (int x = fromX; x <= x2_; ++x) CellAt(x, y) = Cell{' ', attr_};
}

void PlainConsole::ClrScr() {
  for (int y = y1_; y <= y2_; ++y) BlankRow(y, x1_);
  cx_ = cy_ = 1;
}

void PlainConsole::ClrEol() { BlankRow(y1_ + cy_ - 1, x1_ + cx_ - 1); }

void PlainConsole::InsLine() {
  // Works from the bottom up, so that a row is copied down before the row above overwrites it.
  for (int y = y2_; y > y1_ + cy_ - 1; --y)
    for (int x = x1_; x <= x2_; ++x) CellAt(x, y) = CellAt(x, y - 1);
  BlankRow(y1_ + cy_ - 1, x1_);
}

void PlainConsole::ScrollUp(int fromY) {
  for (int y = fromY; y < y2_; ++y)
    for (int x = x1_; x <= x2_; ++x) CellAt(x, y) = CellAt(x, y + 1);
  BlankRow(y2_, x1_);
}

void PlainConsole::DelLine() { ScrollUp(y1_ + cy_ - 1); }

void PlainConsole::GotoXY(uint8_t x, uint8_t y) {
  if (x < 1 || y < 1 || x > x2_ - x1_ + 1 || y > y2_ - y1_ + 1) return;
  cx_ = x, cy_ = y;
}

void PlainConsole::NewLine() {
  if (y1_ + cy_ - 1 < y2_)
    ++cy_;
  else
    ScrollUp(y1_);
}

void PlainConsole::Write(const char* data, uint16_t length) {
  const int width = x2_ - x1_ + 1, height = y2_ - y1_ + 1;
  for (uint16_t i = 0; i < length; ++i) {
    char c = data[i];
    switch (c) {
      case '\r': cx_ = 1; continue;
      case '\n': NewLine(); continue;
      case '\b': if (cx_ > 1) --cx_; continue;
      case '\a': continue;
      default: break;
    }
    CellAt(x1_ + cx_ - 1, y1_ + cy_ - 1) = Cell{c, attr_};
    if (cx_ == width && cy_ == height) continue;  // bottom-right: no scrolling
    if (++cx_ > width) {
      cx_ = 1;
      NewLine();
    }
  }
}

std::string PlainConsole::RowText(int y) const {
  std::string s;
  for (int x = 1; x <= kCols; ++x) s += At(x, y).ch;
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace sim
