// view_demo [--rows 50]: simpc's terminal front end on a full-screen program
// of its own, for the terminal tests: a blue screen with a double frame, the
// 16 colours, code page 437 glyphs, and the last key read shown as its bytes
// ("Last key: 00 48" for Up). Keys: Esc ends (exit code 0), E is run-time
// error 201, R writes a line on the report stream, C shows the cursor.
#include <cstdio>
#include <cstring>

#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "platform/sim/machine.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "simpc/tui.h"

namespace {

constexpr uint8_t kBlue = 1, kYellow = 14, kWhite = 15, kLightCyan = 11;
uint8_t rows = 25;

void At(uint8_t x, uint8_t y, uint8_t colour, const char* s) {
  rt::GotoXY(x, y);
  rt::TextColor(colour);
  hwlib::ConPut(s);
}

void ShowKey(const char* bytes) {
  rt::TextBackground(kBlue);
  At(3, 7, kWhite, "Last key:       ");
  rt::GotoXY(13, 7);
  hwlib::ConPut(bytes);
}

void AddHex(char* out, uint8_t v) {
  const char* d = "0123456789ABCDEF";
  out[0] = d[v >> 4], out[1] = d[v & 15], out[2] = 0;
}

void Demo() {
  rows = rt::ScreenRows();
  hwlib::SetCursorShape(0x2000);
  rt::Window(1, 1, 80, rows);
  rt::TextBackground(kBlue);
  rt::ClrScr();
  hwlib::DrawBox(1, 1, 80, rows, kWhite);
  rt::Window(2, 2, 79, static_cast<uint8_t>(rows - 1));
  At(2, 1, kYellow, " simpc terminal view ");
  rt::GotoXY(2, 3);
  for (uint8_t c = 0; c < 16; ++c) {  // the foregrounds as full blocks
    rt::TextColor(c);
    rt::WriteChar('\xDB');
  }
  rt::GotoXY(2, 4);
  for (uint8_t b = 0; b < 8; ++b) {  // the backgrounds as blanks
    rt::TextBackground(b);
    hwlib::ConPut("  ");
  }
  rt::TextBackground(kBlue);
  At(2, 5, kLightCyan, "\xC9\xCD\xBB \xB0\xB1\xB2 \x01\x03 \x82t\x82 \x18\x19\x1B\x1A");
  rt::Window(1, 1, 80, rows);
  At(3, static_cast<uint8_t>(rows - 1), kYellow, "bottom row");
  ShowKey("none");
  for (;;) {
    char c = rt::ReadKey();
    char text[8];
    if (c == 0) {
      std::strcpy(text, "00 ");
      AddHex(text + 3, static_cast<uint8_t>(rt::ReadKey()));
    } else {
      AddHex(text, static_cast<uint8_t>(c));
    }
    if (c == 27) break;
    if (c == 'E' || c == 'e') rt::RunError(201);
    if (c == 'R' || c == 'r') hwlib::PutLn("a line on the report stream");
    if (c == 'C' || c == 'c') hwlib::SetCursorShape(0x0607);
    ShowKey(text);
  }
  rt::Window(1, 1, 80, rows);
  rt::GotoXY(80, rows);
  rt::Halt(0);
}

}  // namespace

int main(int argc, char** argv) {
  sim::Machine m;
  m.video().Reset(argc == 3 && std::strcmp(argv[1], "--rows") == 0 ? std::atoi(argv[2]) : 25);
  simpc::TerminalFrontEnd front(m, {.liveKeys = true, .fullScreenProgram = true, .screenText = true});
  sim::Program p;
  p.main = Demo;
  sim::RunResult r = m.Run(p, front.ReportStream());
  front.End();
  if (r.stopped) {
    std::fprintf(stderr, "view_demo: %s\n", r.stopReason.c_str());
    return 125;
  }
  return r.exitCode;
}
