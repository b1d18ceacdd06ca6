/*
 * Converts between code page 437, Unicode and UTF-8, and keeps an 80-column text screen as
 * character and attribute cells. The window corners and the cursor are absolute 1-based positions,
 * and only GotoXY takes positions relative to the window. Write moves the cursor and scrolls
 * through LineFeed, while clearing and scrolling stay inside the window and fill with the current
 * attribute. RowText and Snapshot read the cells back as UTF-8 over the full screen width,
 * whatever the window is.
 */
#include "platform/sim/screen.h"

namespace sim {

namespace {
// Code 00h shows as a blank cell, so it maps to the space.
constexpr char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
}  // namespace

char32_t Cp437ToUnicode(uint8_t c) { return kCp437[c]; }

// Searches from 1 because code 00h also maps to the space: U+0020 must give 20h, not 00h. A
// character the code page lacks gives nullopt.
std::optional<uint8_t> UnicodeToCp437(char32_t u) {
  for (int c = 1; c < 256; ++c)
    if (kCp437[c] == u) return static_cast<uint8_t>(c);
  return std::nullopt;
}

// Picks the length by the size of u, then stores six bits in each trailing byte. U+2588 (full
// block) takes three: E2h 96h 88h.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | u >> 6);
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | u >> 12);
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | u >> 18);
    out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

TextScreen::TextScreen(int rows) : rows_(rows), cells_(static_cast<size_t>(kCols * rows)), y2_(rows) {}

// An accepted window homes the cursor to its top left corner but leaves the cells as they are.
void TextScreen::Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  // Corners outside the screen or in the wrong order leave the window as it is.
  if (x1 < 1 || x1 > x2 || x2 > kCols || y1 < 1 || y1 > y2 || y2 > rows_) return;
  x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  cx_ = x1_, cy_ = y1_;
}

// Replaces the foreground (bits 3-0) and the blink bit and keeps the background (bits 6-4):
// attribute 17h with colour 8Eh becomes 9Eh. A colour below 80h therefore turns blinking off.
void TextScreen::TextColor(uint8_t colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x8F));  // 80h+: blinking
}

// Only the low three bits of the colour count, so 9 acts as 1: attribute 07h becomes 17h.
// Foreground and blink bit stay.
void TextScreen::TextBackground(uint8_t colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | (colour & 7) << 4);
}

void TextScreen::BlankRow(int y, int fromX) {
  for (int x = fromX; x <= x2_; ++x) cells_[Index(x, y)] = {' ', attr_};
}

void TextScreen::ClrScr() {
  for (int y = y1_; y <= y2_; ++y) BlankRow(y, x1_);
  cx_ = x1_, cy_ = y1_;
}

// When the cursor waits at x2_ + 1 after the bottom-right cell, BlankRow's loop has nothing to do
// and no cell changes.
void TextScreen::ClrEol() { BlankRow(cy_, cx_); }

void TextScreen::ScrollUp(int fromY) {
  // Goes from top to bottom so that each row is read before it is overwritten. With fromY on the
  // last window row nothing is copied and that row is just blanked.
  for (int y = fromY; y < y2_; ++y)
    for (int x = x1_; x <= x2_; ++x) cells_[Index(x, y)] = cells_[Index(x, y + 1)];
  BlankRow(y2_, x1_);
}

void TextScreen::ScrollDown(int fromY) {
  // Goes from bottom to top, the reverse of ScrollUp; the other order would copy row fromY into
  // every row below it.
  for (int y = y2_; y > fromY; --y)
    for (int x = x1_; x <= x2_; ++x) cells_[Index(x, y)] = cells_[Index(x, y - 1)];
  BlankRow(fromY, x1_);
}

void TextScreen::InsLine() { ScrollDown(cy_); }
void TextScreen::DelLine() { ScrollUp(cy_); }

void TextScreen::GotoXY(uint8_t x, uint8_t y) {
  // In a window starting at column 10, row 5, GotoXY(3, 2) goes to column 12, row 6.
  int ax = x1_ + x - 1, ay = y1_ + y - 1;
  if (x < 1 || y < 1 || ax > x2_ || ay > y2_) return;  // outside the window: ignored
  cx_ = ax, cy_ = ay;
}

// Keeps the column, since only code 13 returns to the left edge. On the last window row the text
// scrolls and the cursor stays.
void TextScreen::LineFeed() {
  if (cy_ < y2_)
    ++cy_;
  else
    ScrollUp(y1_);
}

void TextScreen::Write(const char* data, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) {
    uint8_t c = static_cast<uint8_t>(data[i]);
    switch (c) {
      case 13:
        cx_ = x1_;
        break;
      case 10:
        LineFeed();
        break;
      case 8:
        if (cx_ > x1_) --cx_;
        break;
      case 7:
        if (bell_) bell_();
        break;
      default:
        // The wrap put off at the bottom-right cell happens here, when another printable character
        // arrives. A full last line thus stays on screen without scrolling until more text
        // follows.
        if (cx_ > x2_) {  // the cursor waits after the bottom-right cell
          cx_ = x1_;
          LineFeed();
        }
        cells_[Index(cx_, cy_)] = {c, attr_};
        if (cx_ < x2_) {
          ++cx_;
        } else if (cy_ < y2_) {
          cx_ = x1_;
          ++cy_;
        } else {
          cx_ = x2_ + 1;  // the bottom-right cell does not scroll
        }
        break;
    }
  }
}

std::string TextScreen::RowText(int y) const {
  // Blankness is judged after conversion, so 00h and 20h are both trimmed, whatever their
  // attribute. FFh becomes U+00A0 and is kept.
  int last = kCols;
  while (last > 0 && Cp437ToUnicode(cells_[Index(last, y)].ch) == U' ') --last;
  std::string s;
  for (int x = 1; x <= last; ++x) AppendUtf8(s, Cp437ToUnicode(cells_[Index(x, y)].ch));
  return s;
}

std::string TextScreen::Snapshot() const {
  std::string s;
  for (int y = 1; y <= rows_; ++y) {
    s += RowText(y);
    s += '\n';
  }
  return s;
}

}  // namespace sim
