// KEYS.EXE: keys as a DOS program gets them from the BIOS, for the tests of
// the keystroke harness. KEYS <CASE> N reads N keys with INT 16h 00h and
// writes each one's AX (scan code, character) as four hex digits and a line
// end on standard output. Before each key the screen's first row says
// "waiting for key I of N"; after the last, "read N keys".
//   READ    takes keys typed ahead
//   FRESH   empties the keyboard buffer before each prompt, as a program
//           does before a question a key typed early must not answer: only
//           a key typed after the prompt is shown counts
#include <cstdint>

#include "hwlib/out.h"
#include "hwlib/start.h"
#include "hwlib/text.h"
#include "platform/dos/backend.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/dosbox/cases.h"
#include "tests/dosbox/put_hex.h"

namespace keytest {

extern const platform::StartTexts kStartTexts;
const platform::StartTexts kStartTexts = {platform::StartOutput::Report, "\r\nDOS test program: keys\r\n\r\n",
                                       hwlib::kNotDetectedM1M2};

namespace {
constexpr uint8_t kReadKey = 0x00;    // INT 16h: wait for a key, AX = scan code, character
constexpr uint8_t kKeyStatus = 0x01;  // INT 16h: ZF clear while a key is waiting
constexpr int kMostKeys = 100;

// N from ParamStr(2): 1 to kMostKeys, else 0.
int KeyCount() {
  const char* s = rt::ParamStr(2);
  int n = 0;
  for (; *s >= '0' && *s <= '9' && n <= kMostKeys; ++s) n = n * 10 + (*s - '0');
  return *s == 0 && n >= 1 && n <= kMostKeys ? n : 0;
}

// AX after INT 16h with AH = function; zero gets the zero flag.
uint16_t Int16(uint8_t function, bool& zero) {
  platform::dos::BiosRegs r;
  platform::dos::InitRegs(r);
  r.ah = function;
  platform::dos::intcall(0x16, r, &r);
  zero = (r.eflags & platform::dos::kZeroFlag) != 0;
  return r.ax;
}

bool KeyWaiting() {
  bool zero = false;
  Int16(kKeyStatus, zero);
  return !zero;
}

uint16_t ReadKey() {
  bool zero = false;
  return Int16(kReadKey, zero);
}

void DropWaitingKeys() {
  while (KeyWaiting()) ReadKey();
}

void ShowOnFirstRow(const hwlib::Text<40>& t) {
  rt::GotoXY(1, 1);
  rt::Write(t.Data(), t.Length());
  rt::ClrEol();
}

void ReadKeys(bool fresh) {
  int n = KeyCount();
  if (n == 0) {
    hwlib::PutLn("usage: KEYS READ|FRESH N, N from 1 to 100");
    rt::Halt(2);
  }
  rt::ClrScr();
  for (int i = 1; i <= n; ++i) {
    if (fresh) DropWaitingKeys();
    hwlib::Text<40> prompt("waiting for key ");
    hwlib::AddDec(prompt, i);
    prompt.Add(" of ");
    hwlib::AddDec(prompt, n);
    ShowOnFirstRow(prompt);
    dostest::PutHex(ReadKey(), 4);
    hwlib::PutLn();
  }
  hwlib::Text<40> done("read ");
  hwlib::AddDec(done, n);
  done.Add(" keys");
  ShowOnFirstRow(done);
}

void Read() { ReadKeys(false); }
void Fresh() { ReadKeys(true); }

const dostest::Case kCases[] = {{"READ", Read}, {"FRESH", Fresh}};
}  // namespace

void Main() { dostest::RunCase(kCases); }

}  // namespace keytest
