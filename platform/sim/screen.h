// The colour text screen, 80 columns by 25 or 50 rows of character and
// attribute cells, with the console operations of the platform: a window
// by absolute corners, output and cursor positions relative to it, colours,
// clearing, line insertion and deletion, scrolling at a line feed past the
// window's last line.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Code page 437 as the screen shows it (the control codes as their glyphs).
char32_t Cp437ToUnicode(uint8_t c);
std::optional<uint8_t> UnicodeToCp437(char32_t u);
void AppendUtf8(std::string& out, char32_t u);

class TextScreen {
 public:
  static constexpr int kCols = 80;
  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
  };

  explicit TextScreen(int rows = 25);

  // The platform's console operations (1-based coordinates).
  void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
  uint8_t WindowTop() const { return static_cast<uint8_t>(y1_); }
  uint8_t WindowBottom() const { return static_cast<uint8_t>(y2_); }
  uint8_t ScreenRows() const { return static_cast<uint8_t>(rows_); }
  void TextColor(uint8_t colour);
  void TextBackground(uint8_t colour);
  void ClrScr();
  void ClrEol();
  void InsLine();
  void DelLine();
  void GotoXY(uint8_t x, uint8_t y);
  uint8_t WhereX() const { return static_cast<uint8_t>(cx_ - x1_ + 1); }
  uint8_t WhereY() const { return static_cast<uint8_t>(cy_ - y1_ + 1); }
  // CR, LF, BS and BEL are controls; every other code is a glyph. BEL calls
  // the bell (the machine sounds the BIOS beep).
  void Write(const char* data, uint16_t length);
  void OnBell(std::function<void()> bell) { bell_ = std::move(bell); }

  uint8_t Attribute() const { return attr_; }
  // Absolute 1-based positions.
  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }
  int CursorX() const { return cx_; }  // may be one past the window's right edge
  int CursorY() const { return cy_; }
  // One screen row as UTF-8, trailing blanks removed.
  std::string RowText(int y) const;
  // Every row, each ended by "\n".
  std::string Snapshot() const;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>((y - 1) * kCols + (x - 1)); }
  void BlankRow(int y, int fromX);
  void ScrollUp(int fromY);   // rows fromY+1..bottom move up one
  void ScrollDown(int fromY);  // rows fromY..bottom-1 move down one
  void LineFeed();

  int rows_;
  std::vector<Cell> cells_;
  int x1_ = 1, y1_ = 1, x2_ = kCols, y2_;  // window, absolute
  int cx_ = 1, cy_ = 1;                    // cursor, absolute
  uint8_t attr_ = 0x07;
  std::function<void()> bell_;
};

}  // namespace sim
