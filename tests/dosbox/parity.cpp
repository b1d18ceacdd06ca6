// The cases of PARITY.EXE. SCREEN and REPORT leave the screen on standard
// output, read back from video memory: each row as its text (other bytes as
// \xHH) and its attributes as runs ("1E*80").
#include "tests/dosbox/parity.h"

#include <cstdint>

#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "hwlib/start.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/dosbox/cases.h"
#include "tests/dosbox/put_hex.h"

namespace parity {

// Below a 386 the DOS start-up writes these and ends.
extern const platform::StartTexts kStartTexts;
const platform::StartTexts kStartTexts = {platform::StartOutput::Report, "\r\nDOS test program: parity\r\n\r\n",
                                       hwlib::kNotDetectedM1M2};

namespace {
using hwlib::Put;
using hwlib::PutLn;

uint8_t CellByte(uint8_t row, uint8_t col, uint8_t part) {
  return platform::FarRead8(platform::kColourTextSegment, static_cast<uint16_t>((row * 80 + col) * 2 + part));
}

void DumpScreen() {
  for (uint8_t row = 0; row < rt::ScreenRows(); ++row) {
    hwlib::PutDec(row + 1);
    Put(" ");
    for (uint8_t col = 0; col < 80; ++col) {
      uint8_t c = CellByte(row, col, 0);
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        hwlib::PutChar(static_cast<char>(c));
      } else {
        Put("\\x");
        dostest::PutHex(c, 2);
      }
    }
    for (uint8_t col = 0; col < 80;) {
      uint8_t a = CellByte(row, col, 1);
      uint8_t n = 0;
      while (col < 80 && CellByte(row, col, 1) == a) ++col, ++n;
      Put(" ");
      dostest::PutHex(a, 2);
      Put("*");
      hwlib::PutDec(n);
    }
    PutLn();
  }
}

void Text(const char* s) { hwlib::ConPut(s); }

// Windows, colours, blinking, the double frame, a line wrapped into the
// bottom-right cell of a window and one more character that scrolls it, an
// inserted and a deleted line, clearing to the end of a line, BS and CR.
void Screen() {
  rt::TextColor(14);
  rt::TextBackground(1);
  rt::ClrScr();
  Text(" parity screen");
  hwlib::DrawBox(1, 3, 40, 8, 11);
  rt::GotoXY(3, 4);
  rt::TextColor(0x80 + 12);  // blinking light red
  Text("blink");

  rt::TextColor(15);
  rt::TextBackground(4);
  rt::Window(21, 11, 30, 13);
  rt::ClrScr();
  Text("abcdefghijKLMNOPQRSTuvwxyz0123");  // ends in the bottom-right cell
  Text("!");                               // scrolls the window
  rt::GotoXY(4, 1);
  Text("xy\b\bZ\r>\n+");

  rt::TextBackground(2);
  rt::TextColor(0);
  rt::Window(50, 2, 79, 9);
  rt::ClrScr();
  for (char c = '1'; c <= '8'; ++c) {
    char line[3] = {c, c, 0};
    rt::GotoXY(1, static_cast<uint8_t>(c - '0'));
    Text(line);
    Text(" line");
  }
  rt::GotoXY(1, 3);
  rt::InsLine();
  Text("inserted");
  rt::GotoXY(1, 6);
  rt::DelLine();
  rt::GotoXY(5, 1);
  rt::ClrEol();

  // The whole screen again, its bottom-right cell written without a scroll.
  rt::Window(1, 1, 80, 25);
  rt::TextBackground(7);
  rt::TextColor(1);
  rt::GotoXY(71, 25);
  Text("0123456789");
  DumpScreen();
}

// The processor's divide error, raised the same way in both builds.
void DivideByZero() {
  volatile uint16_t zero = 0;
  platform::Div32By16(1000, zero);
}

// The optimizer's run-time error report, then the screen.
void Report() {
  rt::ClrScr();
  rt::SetExitProc(DumpScreen);
  hwlib::InstallOptimizerErrorExit();
  DivideByZero();
  PutLn("no fault");
}

void Divide() {
  DivideByZero();
  PutLn("no fault");
}

// MOV TR1 on a processor without it (DOSBox's 486, the simulated one).
void TestRegister() {
  platform::WriteTr1(0x28);
  PutLn("no fault");
}

void Stdout() {
  rt::SetExitProc(ReopenStdout);
  CloseStdout();
  PutLn("lost");
}

const dostest::Case kCases[] = {
    {"SCREEN", Screen}, {"REPORT", Report}, {"DIV", Divide}, {"TR1", TestRegister}, {"STDOUT", Stdout},
};
}  // namespace

void Main() { dostest::RunCase(kCases); }

}  // namespace parity
