// The text console: the colour text screen (80x25 or 80x50) written in video
// memory, one window, one text attribute, the BIOS cursor; key reading with
// the extended-key split; tone and delay. Coordinates are 1-based; window
// corners are absolute screen positions, cursor positions are relative to
// the current window.
#pragma once

#include <cstdint>

namespace rt {

void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
uint8_t WindowLeft();    // absolute column of the window's first column
uint8_t WindowTop();     // absolute row of its first line
uint8_t WindowRight();
uint8_t WindowBottom();
uint8_t ScreenRows();    // 25 or 50

void TextColor(uint8_t colour);       // 0-15; 128 added: blinking
void TextBackground(uint8_t colour);  // 0-7
uint8_t TextAttr();                   // the whole attribute byte
void SetTextAttr(uint8_t attr);

void ClrScr();   // clears the window, cursor to (1,1)
void ClrEol();   // from the cursor to the window's right edge
void InsLine();  // blank line at the cursor row, the rows below move down
void DelLine();  // the cursor row goes, the rows below move up
void GotoXY(uint8_t x, uint8_t y);  // ignored outside the window
uint8_t WhereX();
uint8_t WhereY();

// Writes at the cursor: CR, LF, BS and BEL are controls; the line wraps at
// the window's right edge and the window scrolls at its bottom, except that
// the bottom-right cell of the window is written without scrolling.
void Write(const char* data, uint16_t length);
void WriteChar(char c);

bool KeyPressed();
// Blocking; an extended key returns 0 and its scan code on the next call.
char ReadKey();

// The keyboard shift state the BIOS keeps (0040:0017).
uint8_t ShiftState();
inline constexpr uint8_t kLeftShift = 0x02;

// A tone on the speaker (timer channel 2) until NoSound; 0 is silence.
void Sound(uint16_t hz);
void NoSound();
void Delay(uint16_t ms);

// Sets the console up from the BIOS data area (video segment, columns, rows,
// the whole screen as the window, attribute 07h); the start-up calls it.
void InitConsole();

}  // namespace rt
