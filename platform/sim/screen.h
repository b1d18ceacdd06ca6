// The colour text screen as the video card shows it: the character and
// attribute cells in video memory at B800h, 80 columns by the rows the BIOS
// data area gives (25 or 50), read from the machine's memory for snapshots,
// the end-of-run screen and the terminal view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/sim/memory.h"

namespace sim {

// Code page 437 as the screen shows it (the control codes as their glyphs).
char32_t Cp437ToUnicode(uint8_t c);
std::optional<uint8_t> UnicodeToCp437(char32_t u);
void AppendUtf8(std::string& out, char32_t u);

class TextScreen {
 public:
  static constexpr int kCols = 80;
  static constexpr uint16_t kSegment = platform::kColourTextSegment;
  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
  };

  explicit TextScreen(const Memory& memory) : memory_(memory) {}

  int ScreenRows() const;  // from the BIOS data area: 25 or 50
  // Absolute 1-based positions.
  Cell At(int x, int y) const;
  // The BIOS cursor of page 0, 1-based.
  int CursorX() const;
  int CursorY() const;
  // One screen row as UTF-8, trailing blanks removed.
  std::string RowText(int y) const;
  // Every row, each ended by "\n".
  std::string Snapshot() const;

 private:
  const Memory& memory_;
};

}  // namespace sim
