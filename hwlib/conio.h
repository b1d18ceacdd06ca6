// Console helpers: text length, plain and coloured output, hex and decimal
// formatting, the command keys and their reader, the double frame, the
// cursor shape, error texts and the run-time error report.
#pragma once

#include <cstdint>

#include "hwlib/text.h"
#include "runtime/format.h"

namespace hwlib {

// The characters of s before its NUL.
constexpr uint16_t Length(const char* s) {
  uint16_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Plain console output at the cursor.
void ConPut(const char* s);
void ConPut(const char* s, unsigned n);
template <unsigned N>
void ConPut(const Text<N>& t) {
  ConPut(t.Data(), t.Length());
}
void ConPutLn(const char* s = "");

// Output at the cursor in a text colour, which stays set.
void Say(uint8_t colour, const char* s);
void Say(uint8_t colour, const char* s, unsigned n);
template <unsigned N>
void Say(uint8_t colour, const Text<N>& t) {
  Say(colour, t.Data(), t.Length());
}

void WriteHexByte(uint8_t value);    // console: "ABh"
void WriteHexDword(uint32_t value);  // console: "1234 5678h"
void ReportHexByte(uint8_t value);   // report stream: "AB" (the optimizer's trace)
template <unsigned N>
void AddHexByte(Text<N>& t, uint8_t value) {  // two digits, no suffix
  t.Add(rt::HexDigit(value >> 4)).Add(rt::HexDigit(value));
}
template <unsigned N>
void AddHexWord(Text<N>& t, uint16_t value) {  // four digits, no suffix
  AddHexByte(t, static_cast<uint8_t>(value >> 8));
  AddHexByte(t, static_cast<uint8_t>(value));
}

Text<8> IntToText(int32_t value);  // 0-9999, else "-1"
char UpCaseCp437(char c);  // also the code-page-437 a-ring, a-umlaut, o-umlaut
template <unsigned N>
Text<N> UpperCaseText(const Text<N>& t) {
  Text<N> r;
  for (unsigned i = 0; i < t.Length(); ++i) r.Add(UpCaseCp437(t[i]));
  return r;
}

// The command characters ReadCommandKey gives for keys that are not
// printable; a typed letter comes upper-cased, so a lower-case letter (or
// "^") stands only for one of these.
namespace key {
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;  // Esc of KeySet::Editing
inline constexpr char kSpace = ' ';
inline constexpr char kQuit = 'q';  // Esc of KeySet::Commands
inline constexpr char kUp = 'a';
inline constexpr char kDown = 'z';
inline constexpr char kLeft = 'n';
inline constexpr char kRight = 'm';
inline constexpr char kF1 = 'h';
inline constexpr char kF2 = 'x';
inline constexpr char kF3 = 'l';
inline constexpr char kF5 = 'b';
inline constexpr char kF6 = 'c';
inline constexpr char kHome = '^';
inline constexpr char kEnd = 'e';
inline constexpr char kPgUp = 'u';
inline constexpr char kPgDn = 'd';
inline constexpr char kDel = 'f';
}  // namespace key

// Which keys the reader names. An extended key it does not name comes as
// the character of its scan code (End "O", Del "S", F7 "A" for Commands).
enum class KeySet : uint8_t {
  Commands,  // palvern and the error report: Esc as kQuit
  Editing,   // INSTALL: Esc as kEsc, and F5, F6, End and Del named too
};
// Waits for one key; an extended key's scan code is read with it.
char ReadCommandKey(KeySet keys);
char ReadCommandKey();  // KeySet::Commands
void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour);
// The 80x25 frame of palvern and INSTALL: the double box of rows 1-20 with
// its rule under the heading (row 5) and the "AVAILABLE KEYS" border of rows
// 21-25. The window is the whole screen; the cells inside are left as they are.
void DrawScreenFrame();
uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);
inline constexpr uint16_t kHiddenCursor = 0x2000;  // the shape of no cursor

const char* DosErrorText(int32_t number);
// DosErrorText(n) + " (" + n + ")".
Text<48> DosErrorWithNumber(uint16_t error);

// Run-time error reports, installed in front of the exit procedure already
// installed. The window variant (palvern, INSTALL) leaves through quit(code).
using QuitRoutine = void (*)(uint8_t code);
void InstallWindowErrorExit(QuitRoutine quit);
// The optimizer's variant: plain lines on the console; registers untouched.
void InstallOptimizerErrorExit();

}  // namespace hwlib
