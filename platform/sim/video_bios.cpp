#include "platform/sim/video_bios.h"

#include "platform/platform.h"

namespace sim {

namespace {
constexpr uint16_t kBda = platform::kBiosDataSegment;
constexpr uint16_t kMode = platform::kBdaVideoMode, kColumns = platform::kBdaColumns,
                   kCursorPos = platform::kBdaCursorPos, kCursorShape = platform::kBdaCursorShape,
                   kLastRow = platform::kBdaLastRow;
// Only the BIOS's own: the page size and the CRTC's port.
constexpr uint16_t kPageSize = 0x4C, kCrtc = 0x63;
constexpr uint16_t kTextSegment = platform::kColourTextSegment;
// A space (20h) in the low byte and attribute 07h in the high byte.
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint16_t kDefaultShape = 0x0607;
}  // namespace

void VideoBios::Reset(int rows) {
  memory_.FarPoke(kBda, kMode, 0x03);
  memory_.FarPoke16(kBda, kColumns, 80);
  // A page is the screen rounded up to a 4 KB multiple: 25 rows take 4000 bytes, 50 take 8000.
  memory_.FarPoke16(kBda, kPageSize, static_cast<uint16_t>(rows == 50 ? 0x2000 : 0x1000));
  memory_.FarPoke16(kBda, kCrtc, 0x03D4);
  memory_.FarPoke(kBda, kLastRow, static_cast<uint8_t>(rows - 1));
  // The mode set clears the card's 32 KB of text memory.
  std::span<uint8_t> text = memory_.Bytes().subspan(Memory::Linear(kTextSegment, 0), 0x8000);
  for (size_t i = 0; i < text.size(); i += 2) text[i] = kBlankCell & 0xFF, text[i + 1] = kBlankCell >> 8;
  SetCursorPos(0, 0);
  SetCursorShape(kDefaultShape);
}

void VideoBios::SetCard(const VbeCard& card) {
  // The new card must be in place first, as the ROM is written from it.
  vbe_ = VbeBios(card);
  vbe_.InstallRom(memory_.Bytes());
}

// The data area holds the number of the last row, 24 for 25 rows.
int VideoBios::Rows() const { return memory_.FarPeek(kBda, kLastRow) + 1; }
int VideoBios::Cols() const { return memory_.FarPeek(kBda, kColumns); }

void VideoBios::SetCursorShape(uint16_t shape) { memory_.FarPoke16(kBda, kCursorShape, shape); }
uint16_t VideoBios::CursorShape() const { return memory_.FarPeek16(kBda, kCursorShape); }

void VideoBios::SetCursorPos(uint8_t row, uint8_t col) {
  memory_.FarPoke(kBda, kCursorPos, col);
  memory_.FarPoke(kBda, kCursorPos + 1, row);
}
uint8_t VideoBios::CursorRow() const { return memory_.FarPeek(kBda, kCursorPos + 1); }
uint8_t VideoBios::CursorCol() const { return memory_.FarPeek(kBda, kCursorPos); }

// Writes only the character byte, so a cell keeps its attribute. Unlike TextScreen::Write, a
// character in the bottom-right cell scrolls at once.
void VideoBios::Teletype(uint8_t c) {
  int row = CursorRow(), col = CursorCol(), cols = Cols(), rows = Rows();
  auto cell = [&](int r, int k) { return static_cast<uint16_t>((r * cols + k) * 2); };
  switch (c) {
    case 7:
      if (bell_) bell_();
      return;
    case 8:
      if (col > 0) --col;
      break;
    case 13:
      col = 0;
      break;
    case 10:
      ++row;
      break;
    default:
      memory_.FarPoke(kTextSegment, cell(row, col), c);
      if (++col >= cols) col = 0, ++row;
      break;
  }
  if (row >= rows) {
    // The new bottom row takes the attribute found on the old one in the cursor's column, read
    // before that row is blanked.
    uint8_t attr = memory_.FarPeek(kTextSegment, static_cast<uint16_t>(cell(rows - 1, col) + 1));
    for (int r = 0; r + 1 < rows; ++r)
      for (int k = 0; k < cols; ++k)
        memory_.FarPoke16(kTextSegment, cell(r, k), memory_.FarPeek16(kTextSegment, cell(r + 1, k)));
    for (int k = 0; k < cols; ++k)
      memory_.FarPoke16(kTextSegment, cell(rows - 1, k), static_cast<uint16_t>(attr << 8 | ' '));
    row = rows - 1;
  }
  SetCursorPos(static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

uint16_t VideoBios::Call(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t length) {
  uint16_t result = vbe_.Call(ax, cx, buffer, length);
  if (calls_.size() == kCallHistory) calls_.pop_front();
  calls_.push_back({ax, cx, result});
  return result;
}

}  // namespace sim
