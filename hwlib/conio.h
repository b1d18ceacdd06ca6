// Console helpers: hex and decimal formatting, the command-key reader, the
// double frame, the cursor shape, error texts and the run-time error report.
#pragma once

#include <cstdint>

#include "hwlib/text.h"
#include "runtime/format.h"

namespace hwlib {

// Plain console output at the cursor.
void ConPut(const char* s);
void ConPut(const char* s, unsigned n);
template <unsigned N>
void ConPut(const Text<N>& t) {
  ConPut(t.Data(), t.Length());
}
void ConPutLn(const char* s = "");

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

char ReadCommandKey();
void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour);
// The 80x25 frame of palvern and INSTALL: the double box of rows 1-20 with
// its rule under the heading (row 5) and the "AVAILABLE KEYS" border of rows
// 21-25. The window is the whole screen; the cells inside are left as they are.
void DrawScreenFrame();
uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);  // 2000h hides the cursor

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
