// The platform operations of the host build: each one forwards to the
// machine the program runs on, and counts as one operation of the run (the
// simulator's run-time error address).
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/sim/machine.h"

namespace platform {

namespace {
sim::Machine& M() {
  sim::Machine* m = sim::Machine::Current();
  if (!m) {
    std::fputs("platform operation outside a simulated program run\n", stderr);
    std::abort();
  }
  m->CountOperation();
  return *m;
}
}  // namespace

// ---- CPU ----
void OutPort(uint16_t port, uint8_t value) { M().Out(port, value); }
uint8_t InPort(uint16_t port) { return M().In(port); }
void IoDelay() { M().Out(0x80, 0); }

Flags SaveFlagsCli() {
  sim::Cpu& cpu = M().cpu();
  Flags saved = cpu.ReadEflags();
  cpu.WriteEflags(saved & ~sim::kFlagIf);
  return saved;
}
void RestoreFlags(Flags saved) { M().cpu().WriteEflags(saved); }

uint32_t ReadCr0() { return M().cpu().ReadCr0(); }
void WriteCr0(uint32_t value) { M().cpu().WriteCr0(value); }
void WriteTr1(uint32_t value) { M().cpu().WriteTr1(value); }
uint32_t ReadTr2() { return M().cpu().ReadTr2(); }
void WriteTr2(uint32_t value) { M().cpu().WriteTr2(value); }

int CpuGeneration() { return M().cpu().Generation(); }
uint8_t Div5By2Flags() { return M().cpu().Div5By2Flags(); }
uint32_t ReadEflags() { return M().cpu().ReadEflags(); }
void WriteEflags(uint32_t value) { M().cpu().WriteEflags(value); }
CpuidRegs Cpuid(uint32_t leaf) { return M().cpu().Cpuid(leaf); }
void Spin(uint16_t n) { M().Spin(n); }

// ---- BIOS ----
uint8_t BiosShiftState() { return M().ShiftState(); }
uint8_t FarPeek(uint16_t segment, uint16_t offset) { return M().FarPeek(segment, offset); }
uint16_t VideoBiosCall(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t len) {
  return M().VideoBiosCall(ax, cx, buffer, len);
}
uint16_t BiosGetCursorShape() { return M().CursorShape(); }
void BiosSetCursorShape(uint16_t shape) { M().SetCursorShape(shape); }

// ---- DOS ----
const char* ProgramPath() { return M().ProgramPath().c_str(); }
int ArgCount() { return M().ArgCount(); }
const char* Arg(int index) { return M().Arg(index); }
void StdWrite(const char* data, uint16_t length) { M().StdWrite(data, length); }

ExitProc GetExitProc() { return M().GetExitProc(); }
void SetExitProc(ExitProc proc) { M().SetExitProc(proc); }
uint8_t ExitCode() { return M().ExitCode(); }
bool ErrorAddressSet() { return M().ErrorAddressSet(); }
CodeAddress ErrorAddress() { return M().ErrorAddress(); }
void ClearErrorAddress() { M().ClearErrorAddress(); }
void Exit(uint8_t code) { M().Exit(code); }
void RunError(uint8_t code) { M().RunError(code); }

// ---- Console ----
void ConWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) { M().screen().Window(x1, y1, x2, y2); }
uint8_t ConWindowTop() { return M().screen().WindowTop(); }
uint8_t ConWindowBottom() { return M().screen().WindowBottom(); }
uint8_t ConScreenRows() { return M().screen().ScreenRows(); }
void ConTextColor(uint8_t colour) { M().screen().TextColor(colour); }
void ConTextBackground(uint8_t colour) { M().screen().TextBackground(colour); }
void ConClrScr() { M().screen().ClrScr(); }
void ConClrEol() { M().screen().ClrEol(); }
void ConInsLine() { M().screen().InsLine(); }
void ConDelLine() { M().screen().DelLine(); }
void ConGotoXY(uint8_t x, uint8_t y) { M().screen().GotoXY(x, y); }
uint8_t ConWhereX() { return M().screen().WhereX(); }
uint8_t ConWhereY() { return M().screen().WhereY(); }
void ConWrite(const char* data, uint16_t length) { M().screen().Write(data, length); }
bool ConKeyPressed() { return M().ConKeyPressed(); }
char ConReadKey() { return M().ConReadKey(); }
void ConSound(uint16_t hz) { M().Sound(hz); }
void ConNoSound() { M().NoSound(); }
void ConDelay(uint16_t ms) { M().AdvanceMicroseconds(ms * 1000.0); }

}  // namespace platform
