// FAULTS.EXE: exercises the DOS backend where only a real DOS can: the fault
// vectors, run-time errors, exit procedures, the command line and the console
// on real video memory. FAULTS <CASE>; every case reports on standard output.
#include <cstdint>

#include "hwlib/out.h"
#include "hwlib/start.h"
#include "platform/dos/backend.h"
#include "platform/dos/x86.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/dosbox/cases.h"
#include "tests/dosbox/put_hex.h"

extern "C" void dos_trap_divide();
extern "C" void dos_trap_opcode();

namespace dostest {

extern const platform::StartTexts kStartTexts;
const platform::StartTexts kStartTexts = {platform::StartOutput::Report, "\r\nDOS test program: faults\r\n\r\n", hwlib::kNotDetectedM1M2};

namespace {
using hwlib::Put;
using hwlib::PutLn;

uint16_t Offset(void (*f)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(f)); }

// ---- faults and run-time errors -------------------------------------------

// Where a fault was reported: the two opcode bytes there name the instruction.
void ShowFaultSite() {
  Put("exit code ");
  hwlib::PutDec(rt::ExitCode());
  if (!rt::ErrorAddrSet()) {
    PutLn(", no error address");
    return;
  }
  rt::CodeAddress a = rt::ErrorAddr();
  Put(", bytes at the error address:");
  for (uint16_t i = 0; i < 2; ++i) {
    Put(" ");
    PutHex(platform::FarRead8(static_cast<uint16_t>(platform::LoadSegment() + a.segment),
                             static_cast<uint16_t>(a.offset + i)),
           2);
  }
  PutLn();
}

uint16_t returnAddress;  // set by the calling sequence itself
void CheckReturnAddress() {
  rt::CodeAddress a = rt::ErrorAddr();
  if (a.segment == 0 && a.offset == returnAddress) {
    PutLn("error address is the return address");
  } else {
    Put("error address ");
    PutHex(a.segment, 4);
    Put(":");
    PutHex(a.offset, 4);
    Put(", return address 0000:");
    PutHex(returnAddress, 4);
    PutLn();
  }
}

void Divide() {
  rt::SetExitProc(ShowFaultSite);
  asm volatile("xorb %%cl, %%cl\n\tmovw $5, %%ax\n\tdivb %%cl" : : : "eax", "ecx");
  PutLn("no fault");
}

void WriteTr1() {
  rt::SetExitProc(ShowFaultSite);
  platform::WriteTr1(0);
  PutLn("no fault");
}

void ReadTr2() {
  rt::SetExitProc(ShowFaultSite);
  uint32_t v = platform::ReadTr2();
  Put("TR2 ");
  PutHex(v, 8);
  PutLn();
}

void Cpuid() {
  rt::SetExitProc(ShowFaultSite);
  platform::CpuidRegs r = platform::Cpuid(1);
  Put("CPUID 1: EAX ");
  PutHex(r.eax, 8);
  PutLn();
}

// The calls are made in assembly to know their return address; arguments go
// in EAX and EDX, as the build passes them (-mregparm=3).
void RunError() {
  rt::SetExitProc(CheckReturnAddress);
  asm volatile("movw $1f, %0\n\tmovl $7, %%eax\n\tcalll _ZN2rt8RunErrorEh\n1:"
               : "=m"(returnAddress)
               :
               : "eax", "ecx", "edx", "memory");
}

// StdWrite on a closed handle 1 fails: run-time error 101 at StdWrite's
// return address. The exit procedure puts handle 1 back for the report.
uint16_t savedStdout;
void RestoreStdout() {
  platform::dos::BiosRegs r;
  platform::dos::InitRegs(r);
  r.ah = 0x46;
  r.bx = savedStdout;
  r.cx = 1;
  platform::dos::intcall(0x21, r, nullptr);
  CheckReturnAddress();
}

void StdoutFailure() {
  platform::dos::BiosRegs r;
  platform::dos::InitRegs(r);
  r.ah = 0x45;
  r.bx = 1;
  platform::dos::intcall(0x21, r, &r);
  savedStdout = r.ax;
  platform::dos::InitRegs(r);
  r.ah = 0x3E;
  r.bx = 1;
  platform::dos::intcall(0x21, r, nullptr);
  rt::SetExitProc(RestoreStdout);
  static const char text[] = "lost";
  asm volatile("movw $1f, %0\n\tcalll _ZN2rt8StdWriteEPKct\n1:"
               : "=m"(returnAddress)
               : "a"(text), "d"(4)
               : "ecx", "memory");
}

// Two exit procedures: the second puts the first back, the first ends with
// another code.
rt::ExitProc firstProc;
void First() {
  Put("first, code ");
  hwlib::PutDec(rt::ExitCode());
  PutLn();
  rt::Halt(9);
}
void Second() {
  Put("second, code ");
  hwlib::PutDec(rt::ExitCode());
  PutLn();
  rt::SetExitProc(firstProc);
}
void Chain() {
  rt::SetExitProc(First);
  firstProc = rt::GetExitProc();
  rt::SetExitProc(Second);
  rt::Halt(5);
}

// A fault inside an exit procedure is reported like any other.
void FaultInExit() {
  asm volatile("xorb %%cl, %%cl\n\tmovw $5, %%ax\n\tdivb %%cl" : : : "eax", "ecx");
}
void ChainFault() {
  rt::SetExitProc(FaultInExit);
  rt::Halt(3);
}

// The handlers found at start must be DOS's or the BIOS's: a run that did not
// put them back would leave ours, at the very same address, for this one.
void Vectors() {
  struct Hook {
    uint8_t number;
    void (*handler)();
  };
  const Hook hooks[] = {{0x00, dos_trap_divide}, {0x06, dos_trap_opcode}};
  for (const Hook& h : hooks) {
    uint16_t off = platform::dos::rdfar16(0, static_cast<uint16_t>(h.number * 4));
    uint16_t seg = platform::dos::rdfar16(0, static_cast<uint16_t>(h.number * 4 + 2));
    platform::FarPtr saved = platform::dos::SavedVector(h.number);
    bool ours = seg == platform::dos::cs() && off == Offset(h.handler);
    bool savedOurs = saved.segment == platform::dos::cs() && saved.offset == Offset(h.handler);
    Put("INT ");
    PutHex(h.number, 2);
    Put(ours ? "h hooked" : "h not hooked");
    PutLn(savedOurs ? ", found ours at start" : ", found another handler at start");
  }
}

void Arguments() {
  Put("path ");
  PutLn(rt::ProgramPath());
  for (int i = 0; i <= rt::ParamCount() + 1; ++i) {
    Put("[");
    Put(rt::ParamStr(i));
    Put("]");
  }
  PutLn();
}

// ---- console ------------------------------------------------------------

uint16_t VideoSegment() { return platform::FarRead8(0x40, 0x49) == 7 ? 0xB000 : 0xB800; }

// Screen row y (1-based), columns x1-x2, as text, then the attribute of x1.
void ShowRow(uint8_t y, uint8_t x1, uint8_t x2) {
  Put("row ");
  hwlib::PutDec(y);
  Put(" '");
  for (uint8_t x = x1; x <= x2; ++x)
    hwlib::PutChar(static_cast<char>(platform::FarRead8(VideoSegment(), static_cast<uint16_t>(((y - 1) * 80 + x - 1) * 2))));
  Put("' ");
  PutHex(platform::FarRead8(VideoSegment(), static_cast<uint16_t>(((y - 1) * 80 + x1 - 1) * 2 + 1)), 2);
  PutLn();
}

void ShowCursor(const char* what) {
  Put(what);
  Put(": ");
  hwlib::PutDec(rt::WhereX());
  Put(",");
  hwlib::PutDec(rt::WhereY());
  PutLn();
}

void Con(const char* s) {
  uint16_t n = 0;
  while (s[n]) ++n;
  rt::Write(s, n);
}

void DosConsole(const char* s) {  // handle 2 stays on the screen under "> FILE"
  uint16_t n = 0;
  while (s[n]) ++n;
  platform::dos::BiosRegs r;
  platform::dos::InitRegs(r);
  r.ah = 0x40;
  r.bx = 2;
  r.cx = n;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(s));
  platform::dos::intcall(0x21, r, nullptr);
}

void Screen() {
  Put("rows ");
  hwlib::PutDec(rt::ScreenRows());
  PutLn();
  rt::TextColor(14);
  rt::TextBackground(1);
  rt::ClrScr();
  ShowCursor("after ClrScr");
  rt::GotoXY(10, 5);
  Con("Hello");
  ShowRow(5, 9, 15);
  ShowCursor("after Hello");

  // A 10x3 window filled to its last cell does not scroll; the next
  // character does.
  rt::TextColor(15);
  rt::TextBackground(4);
  rt::Window(21, 11, 30, 13);
  Put("window rows ");
  hwlib::PutDec(rt::WindowTop());
  Put("-");
  hwlib::PutDec(rt::WindowBottom());
  PutLn();
  rt::ClrScr();
  Con("abcdefghijKLMNOPQRSTuvwxyz0123");
  for (uint8_t y = 11; y <= 13; ++y) ShowRow(y, 20, 31);
  ShowCursor("after the last cell");
  Con("!");
  for (uint8_t y = 11; y <= 13; ++y) ShowRow(y, 20, 31);
  ShowCursor("after one more");

  // Controls: BS moves left, CR to column 1, LF down one line (no CR).
  rt::GotoXY(4, 1);
  Con("xy\b\bZ\r>\n+");
  ShowRow(11, 21, 30);
  ShowRow(12, 21, 30);
  ShowCursor("after the controls");
  rt::GotoXY(11, 1);  // outside: ignored
  ShowCursor("after GotoXY(11,1)");

  rt::GotoXY(1, 2);
  rt::InsLine();
  for (uint8_t y = 11; y <= 13; ++y) ShowRow(y, 21, 30);
  rt::DelLine();
  for (uint8_t y = 11; y <= 13; ++y) ShowRow(y, 21, 30);
  rt::GotoXY(4, 1);
  rt::ClrEol();
  ShowRow(11, 20, 31);

  // DOS output and console output continue from each other.
  rt::Window(1, 1, 80, 25);
  rt::GotoXY(1, 20);
  DosConsole("DOS");
  Con("con");
  DosConsole("dos");
  ShowRow(20, 1, 10);
  ShowCursor("after DOS, console, DOS");
}

void StoreKey(uint16_t key) {
  platform::dos::BiosRegs r;
  platform::dos::InitRegs(r);
  r.ah = 0x05;
  r.cx = key;
  platform::dos::intcall(0x16, r, nullptr);
}

void Keys() {
  Put(rt::KeyPressed() ? "key waiting" : "no key");
  PutLn();
  StoreKey(0x1E61);  // "a"
  StoreKey(0x3B00);  // F1
  Put(rt::KeyPressed() ? "key waiting" : "no key");
  PutLn();
  for (int i = 0; i < 3; ++i) {
    Put(" ");
    PutHex(static_cast<uint8_t>(rt::ReadKey()), 2);
  }
  PutLn();
  Put(rt::KeyPressed() ? "key waiting" : "no key");
  PutLn();

  uint16_t shape = platform::BiosGetCursor().shape;
  platform::BiosSetCursorShape(0x2000);
  Put("cursor shape ");
  PutHex(platform::BiosGetCursor().shape, 4);
  platform::BiosSetCursorShape(shape);
  PutLn();

  rt::Sound(440);
  Put("speaker ");
  PutHex(platform::InPort(0x61) & 3, 1);
  rt::NoSound();
  Put(" then ");
  PutHex(platform::InPort(0x61) & 3, 1);
  PutLn();

  // 550 ms are ten timer ticks.
  uint16_t start = platform::dos::rdfar16(0x40, 0x6C);
  rt::Delay(550);
  uint16_t ticks = static_cast<uint16_t>(platform::dos::rdfar16(0x40, 0x6C) - start);
  PutLn(ticks >= 8 && ticks <= 14 ? "delay 550 ms: 8-14 ticks" : "delay 550 ms: wrong");
}

// Ctrl-Break: DOS calls INT 23h, whose handler must let the interrupted call
// go on, so that no run stops half-way through a register change. DOSBox's
// DOS ignores Ctrl-C, so the test raises INT 23h itself, as DOS would.
void ShowExit() {
  Put("exit procedure ran, code ");
  hwlib::PutDec(rt::ExitCode());
  PutLn(rt::ErrorAddrSet() ? ", error address set" : ", no error address");
}
void Break() {
  rt::SetExitProc(ShowExit);
  asm volatile("int $0x23" : : : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory");
  PutLn("no break");
}

// INT 24h as DOS calls it: AH the allowed answers, DI's low byte the error
// code. Where "fail" is allowed the handler answers it (AL 3) and returns.
void CriticalFail() {
  static const uint16_t kAh[] = {0x3800, 0x0800, 0x0E00};
  rt::SetExitProc(ShowExit);
  for (uint16_t ah : kAh) {
    uint32_t ax = ah;
    asm volatile("int $0x24" : "+a"(ax) : "D"(2) : "memory");
    Put("AH ");
    PutHex(ah >> 8, 2);
    Put(": answer ");
    hwlib::PutDec(ax & 0xFF);
    PutLn();
  }
}

// Where it is not, the program ends through its exit procedures with
// run-time error 150 + the code (the hex parameter), at the return address
// of the INT 21h whose frame DOS leaves below its own.
uint8_t HexArg(const char* s) {
  uint8_t v = 0;
  for (; *s; ++s) v = static_cast<uint8_t>(v * 16 + (*s <= '9' ? *s - '0' : (*s & ~0x20) - 'A' + 10));
  return v;
}
void CriticalExit() {
  rt::SetExitProc(CheckReturnAddress);
  uint16_t code = HexArg(rt::ParamStr(2));
  asm volatile(
      "pushfw\n\tpushw %%cs\n\tpushw $1f\n\t"                      // the INT 21h's FLAGS, CS, IP
      "pushw %%es\n\tpushw %%ds\n\tpushw %%bp\n\tpushw %%di\n\t"     // the caller's registers
      "pushw %%si\n\tpushw %%dx\n\tpushw %%cx\n\tpushw %%bx\n\tpushw %%ax\n\t"
      "movw $1f, %0\n\t"
      "movw $0x3000, %%ax\n\t"  // retry and ignore allowed, fail not
      "int $0x24\n"
      "1:"
      : "=m"(returnAddress)
      : "D"(code)
      : "eax", "memory");
  PutLn("handler returned");
}

// The processor probes as DOSBox answers them.
void Cpu() {
  Put("generation ");
  hwlib::PutDec(platform::CpuGeneration());
  Put(", flags after DIV 5/2: ");
  PutHex(platform::Div5By2Flags(), 2);
  PutLn();
  uint32_t eflags = platform::ReadEflags();
  platform::WriteEflags(eflags ^ 0x40000);
  uint32_t toggled = platform::ReadEflags();
  platform::WriteEflags(eflags);
  bool back = ((platform::ReadEflags() ^ eflags) & 0x40000) == 0;
  PutLn(((toggled ^ eflags) & 0x40000) && back ? "AC toggles and comes back" : "AC stuck");
  uint32_t cr0 = platform::ReadCr0();
  platform::WriteCr0(cr0);
  PutLn(platform::ReadCr0() == cr0 ? "CR0 written back unchanged" : "CR0 changed");
  platform::Flags f = platform::SaveFlagsCli();
  bool cleared = !(platform::ReadEflags() & 0x200);
  platform::RestoreFlags(f);
  back = (platform::ReadEflags() & 0x200) == (f & 0x200);
  PutLn(cleared && back ? "CLI inside the bracket, IF back after it" : "interrupt flag wrong");
  platform::OutPort(0x22, 0xC3);
  Put("port 23h after index C3h: ");
  PutHex(platform::InPort(0x23), 2);
  PutLn();
}

// VBE 4F00h into our buffer (ES:DI = DS:buffer), the OEM string through its
// far pointer.
void Vbe() {
  static platform::VbeControllerInfo info;
  const char ask[4] = {'V', 'B', 'E', '2'};
  for (int i = 0; i < 4; ++i) info.signature[i] = ask[i];
  uint16_t ax = platform::VbeGetControllerInfo(info);
  Put("AX ");
  PutHex(ax, 4);
  Put(", ");
  Put(info.signature, 4);
  Put(" ");
  PutHex(info.version, 4);
  Put(", OEM '");
  for (uint16_t i = 0; i < 80; ++i) {
    char c = static_cast<char>(platform::FarRead8(info.oemString.segment, static_cast<uint16_t>(info.oemString.offset + i)));
    if (!c) break;
    hwlib::PutChar(c);
  }
  PutLn("'");
}

// Left Shift as the BIOS keyboard handler records it (0040:0017 bit 1), held
// or released for the program that runs next.
void SetLeftShift(bool down) {
  uint16_t w = platform::dos::rdfar16(0x40, 0x17);
  platform::dos::wrfar16(0x40, 0x17, static_cast<uint16_t>(down ? (w | 2) : (w & ~2)));
  PutLn(rt::ShiftState() & 2 ? "left shift down" : "left shift up");
}
// A key left in the BIOS buffer for the program that runs next, and the test
// whether one is still there.
void PutKey() { StoreKey(0x3920); }  // Space
void KeyQuery() { PutLn(rt::KeyPressed() ? "key waiting" : "no key"); }

void LeftShiftDown() { SetLeftShift(true); }
void LeftShiftUp() { SetLeftShift(false); }

const dostest::Case kCases[] = {
    {"DIV", Divide},   {"TR1", WriteTr1},          {"TR2", ReadTr2},
    {"CPUID", Cpuid},  {"RUNERR", RunError},       {"STDOUT", StdoutFailure},
    {"CHAIN", Chain},  {"CHAINFAULT", ChainFault}, {"BREAK", Break},
    {"VEC", Vectors},  {"ARGS", Arguments},        {"SCREEN", Screen},
    {"KEYS", Keys},    {"CPU", Cpu},               {"VBE", Vbe},
    {"LSHIFT", LeftShiftDown}, {"NOSHIFT", LeftShiftUp},
    {"PUTKEY", PutKey},        {"KEYQ", KeyQuery},
    {"CRITFAIL", CriticalFail},  {"CRITEXIT", CriticalExit},
};
}  // namespace

void Main() { dostest::RunCase(kCases); }

}  // namespace dostest
