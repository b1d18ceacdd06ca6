// PROBES.EXE: the clock, CMOS and video BIOS probes of hwlib as a real PC
// answers them, and the optimizer's run-time error report. PROBES <CASE>;
// every case reports on standard output, except DIV0: its report is the
// optimizer's, on the console, and SCREEN.EXE reads it back.
#include <cstdint>

#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "hwlib/start.h"
#include "hwlib/probe.h"
#include "platform/dos/backend.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/dosbox/cases.h"
#include "tests/dosbox/put_hex.h"

namespace probes {

extern const platform::StartTexts kStartTexts;
const platform::StartTexts kStartTexts = {platform::StartOutput::Report, "\r\nDOS test program: probes\r\n\r\n", hwlib::kNotDetectedM1M2};

namespace {
using hwlib::Put;
using hwlib::PutDec;
using hwlib::PutLn;


uint16_t VideoSegment() { return platform::FarRead8(0x40, 0x49) == 7 ? 0xB000 : 0xB800; }

// Character at 1-based column and row of the 80-column screen.
char ScreenChar(uint8_t row, uint8_t col) {
  return static_cast<char>(
      platform::FarRead8(VideoSegment(), static_cast<uint16_t>(((row - 1) * 80 + col - 1) * 2)));
}

// ---- video BIOS, CMOS, Pow2 -----------------------------------------------

void Vbe() {
  uint8_t major = 0xEE, minor = 0xEE;  // the call must overwrite both
  int32_t kb = hwlib::VbeInfo(major, minor);
  Put("VbeInfo: ");
  PutDec(kb);
  Put(" KB, version ");
  PutDec(major);
  Put(".");
  PutDec(minor);
  PutLn();

  Put("VbeOemString: '");
  Put(hwlib::VbeOemString());
  PutLn("'");

  uint32_t address = 0x12345678;
  int16_t mb = hwlib::VbeLfbAddress(address);
  Put("VbeLfbAddress: ");
  PutDec(mb);
  Put(" MB, address ");
  dostest::PutHex(address, 8);
  PutLn("h");
}

void Cmos() {
  Put("ReadCmosExtMem: ");
  PutDec(hwlib::ReadCmosExtMem());
  PutLn(" KB");
}

void Pow2() {
  const int32_t kArgs[] = {-3, 0, 1, 5, 10, 30};
  Put("Pow2:");
  for (int32_t n : kArgs) {
    Put(" ");
    PutDec(n);
    Put("->");
    PutDec(hwlib::Pow2(n));
  }
  PutLn();
}

// ---- PIT channel 2 --------------------------------------------------------

// "WHAT: LOW-HIGH ticks" while the count is in the range, else the count.
void PutTicks(const char* what, uint16_t ticks, uint16_t low, uint16_t high) {
  Put(what);
  Put(": ");
  if (ticks >= low && ticks <= high) {
    PutDec(low);
    Put("-");
    PutDec(high);
  } else {
    PutDec(ticks);
  }
  PutLn(" ticks");
}

void Clock() {
  uint8_t p = hwlib::ClockStart();
  uint8_t during = platform::InPort(0x61);
  hwlib::ClockStop(p);
  Put("ClockStart: gate bit ");
  PutDec(p & 1);
  Put(", port 61h gate ");
  PutDec(during & 1);
  Put(" while running, ");
  PutDec(platform::InPort(0x61) & 1);
  PutLn(" after ClockStop");

  // Read-back of channel 2's status only (E8h): ClockStop leaves mode 3,
  // low then high byte, binary.
  platform::OutPort(0x43, 0xE8);
  platform::IoDelay();
  Put("channel 2 status after ClockStop: ");
  hwlib::ReportHexByte(platform::InPort(0x42) & 0x3F);
  PutLn("h");

  // The BIOS wait (INT 15h 86h) runs on the emulator's clock, not on its
  // instruction speed: 40 ms are 47727 ticks at 1.193182 MHz, give or take
  // 3 ms of wait granularity.
  p = hwlib::ClockStart();
  rt::Delay(40);
  PutTicks("ClockStop after a 40 ms wait", hwlib::ClockStop(p), 44148, 51307);

  // The busy loop's time is the instruction speed's: any count short of a
  // wrap past zero (55 ms) is plausible.
  p = hwlib::ClockStart();
  hwlib::BusyLoop();
  PutTicks("BusyLoop", hwlib::ClockStop(p), 100, 65534);
}

// ---- MeasureCoreMhz -------------------------------------------------------

// Without a 6x86 the counter registers read what the bus gives; the
// measurement must give up with "?" at the cursor.
void Mhz() {
  Put("counter 18h-1Bh:");
  for (uint8_t r = 0x18; r <= 0x1B; ++r) {
    Put(" ");
    hwlib::ReportHexByte(hwlib::GetCfgReg(r));
  }
  PutLn();

  constexpr uint8_t kX = 30, kY = 12;
  rt::GotoXY(kX, kY);
  rt::ClrEol();
  hwlib::MeasureCoreMhz();
  uint8_t moved = static_cast<uint8_t>(rt::WhereX() - kX);
  Put("MeasureCoreMhz wrote '");
  for (uint8_t x = kX; x < kX + 8; ++x) {
    char c = ScreenChar(kY, x);
    if (c == ' ') break;
    hwlib::PutChar(c);
  }
  Put("', cursor moved ");
  PutDec(moved);
  PutLn();
}

// ---- run-time error -------------------------------------------------------

uint16_t ScreenHex(uint8_t row, uint8_t col, bool& ok) {
  uint16_t v = 0;
  for (uint8_t i = 0; i < 4; ++i) {
    char c = ScreenChar(row, static_cast<uint8_t>(col + i));
    uint8_t digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16;
    if (digit > 15) ok = false;
    v = static_cast<uint16_t>(v << 4 | (digit & 15));
  }
  return v;
}

// Runs after the report (installed before it): the address the report shows
// must be the division that faulted, a DIV or IDIV (F6h/F7h, reg field 6 or
// 7, after any size prefixes). Silent when it is, so that standard output
// stays empty.
void CheckReportedAddress() {
  const char kLabel[] = "Error address in hex: ";
  constexpr uint8_t kRow = 4, kCol = sizeof kLabel;  // the digits follow the label
  bool ok = ScreenChar(kRow, kCol + 4) == ':';
  for (uint8_t i = 0; i + 1 < sizeof kLabel; ++i)
    ok = ok && ScreenChar(kRow, static_cast<uint8_t>(i + 1)) == kLabel[i];
  uint16_t segment = ScreenHex(kRow, kCol, ok), offset = ScreenHex(kRow, kCol + 5, ok);
  if (!ok) {
    PutLn("no error address in row 4 of the screen");
    return;
  }
  segment = static_cast<uint16_t>(segment + platform::LoadSegment());
  uint8_t op = platform::FarRead8(segment, offset);
  for (int i = 0; i < 2 && (op == 0x66 || op == 0x67); ++i)
    op = platform::FarRead8(segment, ++offset);
  uint8_t modrm = platform::FarRead8(segment, static_cast<uint16_t>(offset + 1));
  if ((op == 0xF6 || op == 0xF7) && (modrm >> 3 & 7) >= 6) return;
  Put("no division at the address on the screen: ");
  hwlib::ReportHexByte(op);
  Put(" ");
  hwlib::ReportHexByte(modrm);
  PutLn();
}

// The optimizer's report on a clear screen, for SCREEN.EXE to read back.
void DivideByZero() {
  rt::ClrScr();
  rt::SetExitProc(CheckReportedAddress);
  hwlib::InstallOptimizerErrorExit();
  volatile uint16_t zero = 0;
  volatile uint16_t quotient = static_cast<uint16_t>(1000 / zero);
  (void)quotient;
  PutLn("no fault");
}

const dostest::Case kCases[] = {
    {"VBE", Vbe},     {"CMOS", Cmos}, {"POW2", Pow2},
    {"CLOCK", Clock}, {"MHZ", Mhz},   {"DIV0", DivideByZero},
};
}  // namespace

void Main() { dostest::RunCase(kCases); }

}  // namespace probes
