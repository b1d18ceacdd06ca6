// The platform operations of the host build: each one goes to the device of
// the machine the program runs on, and counts as one operation of the run
// (the simulator's stand-in for the instruction pointer).
#include "platform/platform.h"
#include "platform/sim/machine.h"

namespace platform {

namespace {
// Each call counts one operation, so a function that needs a device several times calls this once
// and keeps the reference. That way a whole copy or a read and write of the flags stays one step
// of the run.
sim::Machine& M() { return sim::Machine::ForOperation(); }
constexpr uint16_t kPostCodePort = 0x80;  // nothing decodes it: a write takes bus time only
}  // namespace

// ---- CPU ----
void OutPort(uint16_t port, uint8_t value) { M().bus().Out(port, value); }
uint8_t InPort(uint16_t port) { return M().bus().In(port); }
void IoDelay() { M().bus().Out(kPostCodePort, 0); }

// Returns the flags as they were before interrupts went off, so pairs can nest: an inner call
// saves the interrupt flag already clear, and its RestoreFlags leaves interrupts off until the
// outer one restores its own value.
Flags SaveFlagsCli() {
  sim::Cpu& cpu = M().cpu();
  Flags saved = cpu.ReadEflags();
  cpu.WriteEflags(saved & ~kInterruptFlag);
  return saved;
}
// Writes back the whole saved word and not just the interrupt flag, so other flag changes made
// since SaveFlagsCli are undone too.
void RestoreFlags(Flags saved) { M().cpu().WriteEflags(saved); }

uint32_t ReadCr0() { return M().cpu().ReadCr0(); }
void WriteCr0(uint32_t value) { M().cpu().WriteCr0(value); }
void WriteTr1(uint32_t value) { M().cpu().WriteTr1(value); }
uint32_t ReadTr2() { return M().cpu().ReadTr2(); }
void WriteTr2(uint32_t value) { M().cpu().WriteTr2(value); }

int CpuGeneration() { return M().cpu().Generation(); }
uint8_t Div5By2Flags() { return M().cpu().Div5By2Flags(); }
uint16_t Div32By16(uint32_t dividend, uint16_t divisor) { return M().cpu().Div32By16(dividend, divisor); }
uint32_t ReadEflags() { return M().cpu().ReadEflags(); }
void WriteEflags(uint32_t value) { M().cpu().WriteEflags(value); }
CpuidRegs Cpuid(uint32_t leaf) { return M().cpu().Cpuid(leaf); }
void Spin(uint16_t n) { M().Spin(n); }

// ---- Memory ----
uint8_t FarRead8(uint16_t segment, uint16_t offset) { return M().memory().FarPeek(segment, offset); }
uint16_t FarRead16(uint16_t segment, uint16_t offset) { return M().memory().FarPeek16(segment, offset); }
void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value) { M().memory().FarPoke(segment, offset, value); }
void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  M().memory().FarPoke16(segment, offset, value);
}
// Copies count words, not bytes, within one segment and picks the direction by the offsets so that
// overlapping ranges survive. With src 0, dst 2 and count 3 it moves the word at 4 to 6, then 2 to
// 4, then 0 to 2; going forward would overwrite the word at 2 before it was read.
void FarCopy16(uint16_t segment, uint16_t dst, uint16_t src, uint16_t count) {
  sim::Memory& mem = M().memory();
  // The sum is worked out in int and cut to 16 bits, so an offset wraps inside the segment: base
  // FFFEh with i = 1 gives 0000h.
  auto word = [&](uint16_t base, uint16_t i) { return static_cast<uint16_t>(base + 2 * i); };
  if (dst <= src) {
    for (uint16_t i = 0; i < count; ++i) mem.FarPoke16(segment, word(dst, i), mem.FarPeek16(segment, word(src, i)));
  } else {
    // i runs one above the word it stands for, because an unsigned i could never fall below 0 to
    // end the loop. A count of 0 copies nothing.
    for (uint16_t i = count; i > 0; --i)
      mem.FarPoke16(segment, word(dst, i - 1), mem.FarPeek16(segment, word(src, i - 1)));
  }
}
// count is in words here too, and the offset wraps at 64 KB as in FarCopy16.
void FarFill16(uint16_t segment, uint16_t dst, uint16_t value, uint16_t count) {
  sim::Memory& mem = M().memory();
  for (uint16_t i = 0; i < count; ++i) mem.FarPoke16(segment, static_cast<uint16_t>(dst + 2 * i), value);
}

// ---- BIOS ----
BiosCursor BiosGetCursor() {
  sim::VideoBios& v = M().video();
  return {v.CursorShape(), v.CursorRow(), v.CursorCol()};
}
void BiosSetCursorPos(uint8_t row, uint8_t col) { M().video().SetCursorPos(row, col); }
void BiosSetCursorShape(uint16_t shape) { M().video().SetCursorShape(shape); }
void BiosTeletype(char c) { M().video().Teletype(static_cast<uint8_t>(c)); }

// The block carries data both ways: a caller asks for the VBE 2.0 data by placing "VBE2" in its
// first four bytes. The result is the AX value, 004Fh on success.
uint16_t VbeGetControllerInfo(VbeControllerInfo& info) {
  return M().video().Call(0x4F00, 0, reinterpret_cast<uint8_t*>(&info), sizeof info);
}
uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info) {
  return M().video().Call(0x4F01, mode, reinterpret_cast<uint8_t*>(&info), sizeof info);
}

uint16_t BiosReadKey() { return M().ReadKey(); }
bool BiosKeyWaiting() { return M().KeyWaiting(); }

// Moves the machine's own clock on instead of waiting on the host. It returns true in every case,
// so a caller's path for a failed wait is not taken in this build.
bool BiosWait(uint32_t microseconds) {
  M().AdvanceMicroseconds(static_cast<double>(microseconds));
  return true;
}

// ---- DOS ----
// DosWrite: platform_dos_sim.cpp, with the other handle services.
void DosExit(uint8_t code) { M().Exit(code); }

// ---- Start-up data ----
uint16_t PspSegment() { return M().process().Psp(); }
// The argument is ignored, since a host pointer has no segment:offset form; the machine supplies
// the address.
FarPtr CodeAddressOf(const void*) { return M().CodeAddress(); }

}  // namespace platform
