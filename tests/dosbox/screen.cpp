// SCREEN.EXE: the text screen as the program before it left it, on standard
// output: every row down to the last one that is not blank, trailing blanks
// stripped, CR LF after each. For programs that report on the console only.
#include <cstdint>

#include "hwlib/out.h"
#include "hwlib/start.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace screendump {

extern const platform::StartTexts kStartTexts;
const platform::StartTexts kStartTexts = {platform::StartOutput::Console, "\r\nDOS test program: screen\r\n", hwlib::kNotDetectedM1};

namespace {
uint16_t VideoSegment() { return platform::FarRead8(0x40, 0x49) == 7 ? 0xB000 : 0xB800; }

uint8_t Columns() {
  uint8_t cols = platform::FarRead8(0x40, 0x4A);
  return cols ? cols : 80;
}

char Cell(uint8_t row, uint8_t col) {
  return static_cast<char>(
      platform::FarRead8(VideoSegment(), static_cast<uint16_t>((row * Columns() + col) * 2)));
}

bool IsBlank(char c) { return c == ' ' || c == 0; }

// Columns up to the last non-blank character of the row (0: blank row).
uint8_t UsedWidth(uint8_t row) {
  uint8_t n = Columns();
  while (n && IsBlank(Cell(row, static_cast<uint8_t>(n - 1)))) --n;
  return n;
}
}  // namespace

void Main() {
  uint8_t rows = rt::ScreenRows();
  while (rows && UsedWidth(static_cast<uint8_t>(rows - 1)) == 0) --rows;
  for (uint8_t row = 0; row < rows; ++row) {
    char line[256];
    uint8_t width = UsedWidth(row);
    for (uint8_t col = 0; col < width; ++col) line[col] = Cell(row, col);
    hwlib::Put(line, width);  // one write per row
    hwlib::PutLn();
  }
}

}  // namespace screendump
