// For now the console forwards to the backend's; it moves here next.
#include "runtime/crt.h"

#include "platform/platform.h"

namespace rt {

namespace {
uint8_t attr = 0x07;
uint8_t left = 1, right = 80;
}  // namespace

void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (x1 >= 1 && x1 <= x2 && x2 <= 80 && y1 >= 1 && y1 <= y2 && y2 <= platform::ConScreenRows()) {
    left = x1;
    right = x2;
  }
  platform::ConWindow(x1, y1, x2, y2);
}
uint8_t WindowLeft() { return left; }
uint8_t WindowTop() { return platform::ConWindowTop(); }
uint8_t WindowRight() { return right; }
uint8_t WindowBottom() { return platform::ConWindowBottom(); }
uint8_t ScreenRows() { return platform::ConScreenRows(); }

void TextColor(uint8_t colour) {
  attr = static_cast<uint8_t>((attr & 0xF0) | (colour & 0x0F));
  platform::ConTextColor(colour);
}
void TextBackground(uint8_t colour) {
  attr = static_cast<uint8_t>((attr & 0x8F) | ((colour & 7) << 4));
  platform::ConTextBackground(colour);
}
uint8_t TextAttr() { return attr; }
void SetTextAttr(uint8_t a) {
  TextColor(a & 0x0F);
  TextBackground((a >> 4) & 7);
  attr = a;
}

void ClrScr() { platform::ConClrScr(); }
void ClrEol() { platform::ConClrEol(); }
void InsLine() { platform::ConInsLine(); }
void DelLine() { platform::ConDelLine(); }
void GotoXY(uint8_t x, uint8_t y) { platform::ConGotoXY(x, y); }
uint8_t WhereX() { return platform::ConWhereX(); }
uint8_t WhereY() { return platform::ConWhereY(); }

void Write(const char* data, uint16_t length) { platform::ConWrite(data, length); }
void Write(const char* s) {
  uint16_t n = 0;
  while (s[n]) ++n;
  Write(s, n);
}
void WriteChar(char c) { Write(&c, 1); }

bool KeyPressed() { return platform::ConKeyPressed(); }
char ReadKey() { return platform::ConReadKey(); }

void Sound(uint16_t hz) { platform::ConSound(hz); }
void NoSound() { platform::ConNoSound(); }
void Delay(uint16_t ms) { platform::ConDelay(ms); }

}  // namespace rt
