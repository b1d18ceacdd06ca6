// The text console (CRT-style windowed output) and a plain 80x25 cell buffer
// that stands in until a full screen model takes its place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sim {

class Console {
 public:
  virtual ~Console() = default;
  // Coordinates are 1-based; window corners absolute, the cursor relative.
  virtual void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) = 0;
  virtual uint8_t WindowTop() const = 0;
  virtual uint8_t WindowBottom() const = 0;
  virtual uint8_t ScreenRows() const = 0;
  virtual void TextColor(uint8_t colour) = 0;
  virtual void TextBackground(uint8_t colour) = 0;
  virtual void ClrScr() = 0;
  virtual void ClrEol() = 0;
  virtual void InsLine() = 0;
  virtual void DelLine() = 0;
  virtual void GotoXY(uint8_t x, uint8_t y) = 0;
  virtual uint8_t WhereX() const = 0;
  virtual uint8_t WhereY() const = 0;
  virtual void Write(const char* data, uint16_t length) = 0;
  virtual void Sound(uint16_t hz) = 0;
  virtual void NoSound() = 0;
};

// 80x25 character/attribute cells; no colour terminal, no scrolling history.
class PlainConsole : public Console {
 public:
  static constexpr int kCols = 80, kRows = 25;
  struct Cell {
    char ch = ' ';
    uint8_t attr = 0x07;
  };

  PlainConsole();
  void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) override;
  uint8_t WindowTop() const override { return static_cast<uint8_t>(y1_); }
  uint8_t WindowBottom() const override { return static_cast<uint8_t>(y2_); }
  uint8_t ScreenRows() const override { return kRows; }
  void TextColor(uint8_t colour) override;
  void TextBackground(uint8_t colour) override;
  void ClrScr() override;
  void ClrEol() override;
  void InsLine() override;
  void DelLine() override;
  void GotoXY(uint8_t x, uint8_t y) override;
  uint8_t WhereX() const override { return static_cast<uint8_t>(cx_); }
  uint8_t WhereY() const override { return static_cast<uint8_t>(cy_); }
  void Write(const char* data, uint16_t length) override;
  void Sound(uint16_t hz) override { tone_ = hz; }
  void NoSound() override { tone_ = 0; }

  // Absolute 1-based screen positions.
  const Cell& At(int x, int y) const { return cells_[(y - 1) * kCols + (x - 1)]; }
  std::string RowText(int y) const;  // trailing blanks removed
  uint16_t Tone() const { return tone_; }

 private:
  Cell& CellAt(int x, int y) { return cells_[(y - 1) * kCols + (x - 1)]; }
  void BlankRow(int y, int fromX);
  void ScrollUp(int fromY);
  void NewLine();

  std::array<Cell, kCols * kRows> cells_;
  int x1_ = 1, y1_ = 1, x2_ = kCols, y2_ = kRows;  // window, absolute
  int cx_ = 1, cy_ = 1;                           // cursor, relative
  uint8_t attr_ = 0x07;
  uint16_t tone_ = 0;
};

}  // namespace sim
