// The drawing routine the screens' layout tables go through, and the boxes.
#include "hwlib/conio.h"
#include "runtime/crt.h"
#include "setup/setup.h"

namespace setup {

namespace {
// Content area and per-screen key help, screen columns and rows.
constexpr uint8_t kContentLeft = 2, kContentTop = 6, kContentRight = 79, kContentBottom = 19;
constexpr uint8_t kHelpLeft = 56, kHelpTop = 22, kHelpRight = 79, kHelpBottom = 24;
constexpr uint8_t kTitleX = 6, kTitleY = 7;
constexpr uint8_t kWideBoxLeft = 14, kWideBoxRight = 68;

// Windows are shared state: after this call, cursor positions and clearing apply to the content
// area.
void ContentWindow() { rt::Window(kContentLeft, kContentTop, kContentRight, kContentBottom); }

// Leaves the background black, so text that follows the title is not drawn on the title's blue.
void TitleAt(uint8_t y, const char* title, uint16_t length) {
  GotoScreen(kTitleX, y);
  rt::TextBackground(kBlue);
  Say(kYellow, title, length);
  rt::TextBackground(kBlack);
}
}  // namespace

void GotoScreen(uint8_t x, uint8_t y) {
  // Turns a screen position into one relative to the window: column 6 in a window that starts at
  // column 2 becomes 5. Positions left of or above the window would wrap round in the uint8_t.
  rt::GotoXY(static_cast<uint8_t>(x - rt::WindowLeft() + 1), static_cast<uint8_t>(y - rt::WindowTop() + 1));
}

void ShowChar(char c) { rt::WriteChar(c); }

void DrawPieces(std::span<const Piece> pieces, const PieceHooks* hooks) {
  for (const Piece& p : pieces) {
    // A skipped piece does not move the cursor either, so the next one without a position follows
    // the last piece drawn. Conditions are asked one by one during the drawing, so an earlier
    // value may change them.
    if (p.when && !(hooks && hooks->holds(p.when))) continue;
    // x = 0 means go on where the last piece ended.
    if (p.x) GotoScreen(p.x, p.y);
    Say(p.colour, p.text);
    // Comes after the text and so takes over the piece's colour.
    if (p.value && hooks) hooks->write(p.value);
  }
}

void DrawLabels(const LabelColumn& labels) {
  rt::TextColor(kYellow);
  uint8_t y = labels.y;
  for (const char* text : labels.texts) {
    GotoScreen(labels.x, y++);
    ConPut(text);
  }
}

void OpenContent(const char* title, uint16_t length) {
  ContentWindow();
  rt::TextBackground(kBlack);
  rt::ClrScr();
  TitleAt(kTitleY, title, length);
}

void SecondTitle(const char* title, uint16_t length) { TitleAt(kTitleY + 1, title, length); }

void DrawKeyHelp(std::span<const KeyHelp> help) {
  rt::Window(kHelpLeft, kHelpTop, kHelpRight, kHelpBottom);
  rt::TextBackground(kBlue);
  rt::ClrScr();
  uint8_t y = 1;
  for (const KeyHelp& h : help) {
    rt::GotoXY(1, y++);
    // The row is already counted, so an entry without keys leaves a blank row.
    if (!h.keys) continue;
    Say(kYellow, h.keys);
    Say(kLightCyan, h.text);
  }
  // Callers get the content window and the black background back.
  ContentWindow();
  rt::TextBackground(kBlack);
}

void ShowMessageBox(const char* message, const char* returnLine, bool wide) {
  rt::Window(wide ? kWideBoxLeft : kBoxLeft, kBoxTop, wide ? kWideBoxRight : kBoxRight, kBoxBottom);
  rt::TextBackground(kBlue);
  rt::ClrScr();
  rt::GotoXY(1, 2);
  Say(kYellow, message);
  rt::GotoXY(1, 3);
  Say(kLightGreen, returnLine);
  // The box stays on the screen and its window stays set; drawing over it is left to the caller.
  hwlib::ReadCommandKey();
}

void ShowErrorBox(const char* text, uint16_t n) {
  uint8_t half = static_cast<uint8_t>(n / 2);
  // The box gets n + 2 columns, one blank on each side. For n = 38, half is 19 and r is 20, giving
  // columns 21 to 60. The largest n that fits is 78, with columns 1 to 80.
  uint8_t r = static_cast<uint8_t>((n + 1) / 2 + 1);  // half the length rounded up, plus 1
  rt::Window(static_cast<uint8_t>(40 - half), kBoxTop, static_cast<uint8_t>(40 + r), kBoxBottom);
  rt::TextBackground(kRed);
  rt::ClrScr();
  rt::GotoXY(1, 2);
  Say(kYellow, " ");
  ConPut(text, n);
  // Centres the 23-character prompt: r = 20 gives column 9 of 40.
  rt::GotoXY(static_cast<uint8_t>(r > 11 ? r - 11 : 1), 3);
  Say(kLightCyan, "(Press a key to return)");
  hwlib::ReadCommandKey();
}

void OpenDialog(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<const Piece> texts) {
  rt::Window(x1, y1, x2, y2);
  rt::TextBackground(kBlue);
  rt::ClrScr();
  DrawPieces(texts);
}

// Takes '0' to '9' and capital 'A' to 'F' only; an 'x' left in a field has to be dealt with
// before.
uint8_t HexDigitValue(char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10); }
uint8_t HexByteValue(const char* d) { return static_cast<uint8_t>(HexDigitValue(d[0]) << 4 | HexDigitValue(d[1])); }

namespace {
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
constexpr char kNoChangeKey = 'X';
}  // namespace

bool EditHexField(const HexField& f, char* text) {
  hwlib::SetCursorShape(state.savedCursorShape);
  char key;
  for (;;) {
    GotoScreen(f.x, f.y);
    // Wipes the whole field first, as it may be wider than the text plus its "h".
    for (uint8_t i = 0; i < f.width; ++i) ShowChar(' ');
    GotoScreen(f.x, f.y);
    Say(kYellow, text, f.length);
    Say(kLightCyan, "h");
    GotoScreen(static_cast<uint8_t>(f.x + f.cursor - 1), f.y);
    key = hwlib::ReadCommandKey();
    if (key == key::kEnter || key == key::kQuit) break;
    if (f.noChange && key == kNoChangeKey) {
      // Bit i of editable stands for character i from the left; fixed characters keep their value.
      for (uint8_t i = 0; i < f.length; ++i)
        if (f.editable >> i & 1) text[i] = 'x';
    }
    if (!IsHexDigit(key)) continue;
    // Each editable character takes the next one's place; the digit lands last.
    char* last = nullptr;
    // Typing pushes digits in from the right: "12" with A becomes "2A", and "xx" with 5 becomes
    // "05", since an x that moves turns into 0. At least one bit of editable within the length
    // must be set, or last stays null.
    for (uint8_t i = 0; i < f.length; ++i) {
      if (!(f.editable >> i & 1)) continue;
      if (last) *last = text[i] == 'x' ? '0' : text[i];
      last = &text[i];
    }
    *last = key;
  }
  hwlib::SetCursorShape(hwlib::kHiddenCursor);
  // The text is changed in place even when the edit is cancelled, so on false the caller must drop
  // it.
  return key == key::kEnter;
}

}  // namespace setup
