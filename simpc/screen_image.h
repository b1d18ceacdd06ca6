// One picture of the PC's text screen: the cells as the video memory holds
// them (character, attribute), the number of rows and the hardware cursor.
// The terminal view and the PNG pictures draw from this alone, so they do
// not care where the cells come from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {
class Machine;
}

namespace simpc {

struct ScreenCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenImage {
  static constexpr int kCols = 80;
  // INT 10h 01h: a start scan line with bit 5 set hides the cursor.
  static constexpr uint8_t kCursorHidden = 0x20;

  int rows = 25;
  std::vector<ScreenCell> cells = std::vector<ScreenCell>(kCols * 25);  // row by row
  int cursorX = 1, cursorY = 1;  // 1-based; off the screen means no cursor
  uint16_t cursorShape = 0x0607;  // start scan line high, end low

  explicit ScreenImage(int rowCount = 25) : rows(rowCount), cells(static_cast<size_t>(kCols * rowCount)) {}
  ScreenCell& At(int x, int y) { return cells[static_cast<size_t>((y - 1) * kCols + (x - 1))]; }
  const ScreenCell& At(int x, int y) const { return cells[static_cast<size_t>((y - 1) * kCols + (x - 1))]; }
  bool CursorShown() const {
    return (cursorShape >> 8 & kCursorHidden) == 0 && cursorX >= 1 && cursorX <= kCols && cursorY >= 1 &&
           cursorY <= rows;
  }
  bool operator==(const ScreenImage&) const = default;
};

// The screen of the machine as it is now.
ScreenImage CaptureScreen(sim::Machine& m);

// The rows down to the last one that is not blank, as UTF-8, each with its
// trailing blanks removed and "\n" after it.
std::string ScreenText(const ScreenImage& screen);

}  // namespace simpc
