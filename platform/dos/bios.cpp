// BIOS services, one wrapper each: video (cursor, teletype, VBE), keyboard,
// the wait.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {
using dos::Near;
using dos::Regs;

// Wraps single BIOS interrupts as plain functions. Each one fills a fresh register record, issues
// the interrupt and, where there is a result, reads it back from the same record. Nothing is kept
// between calls, and the cursor calls work on page 0.
dos::BiosRegs Call(uint8_t n, uint8_t ah) {
  dos::BiosRegs r = Regs(ah);
  dos::intcall(n, r, &r);
  return r;
}
}  // namespace

BiosCursor BiosGetCursor() {
  dos::BiosRegs r = Regs(0x03);
  r.bh = 0;
  dos::intcall(0x10, r, &r);
  return {r.cx, r.dh, r.dl};
}

void BiosSetCursorPos(uint8_t row, uint8_t col) {
  dos::BiosRegs r = Regs(0x02);
  r.bh = 0;
  r.dh = row;
  r.dl = col;
  dos::intcall(0x10, r, nullptr);
}

void BiosSetCursorShape(uint16_t shape) {
  dos::BiosRegs r = Regs(0x01);
  r.cx = shape;
  dos::intcall(0x10, r, nullptr);
}

void BiosTeletype(char c) {
  dos::BiosRegs r = Regs(0x0E);
  r.al = static_cast<uint8_t>(c);
  r.bx = 0;
  dos::intcall(0x10, r, nullptr);
}

// ES:DI = DS:block; ES is DS already.
uint16_t VbeGetControllerInfo(VbeControllerInfo& info) {
  dos::BiosRegs r = Regs(0x4F);
  r.al = 0x00;
  r.di = Near(&info);
  dos::intcall(0x10, r, &r);
  return r.ax;
}

uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info) {
  dos::BiosRegs r = Regs(0x4F);
  r.al = 0x01;
  r.cx = mode;
  r.di = Near(&info);
  dos::intcall(0x10, r, &r);
  return r.ax;
}

// AL holds the character and AH the scan code; the call waits until a key is there.
uint16_t BiosReadKey() { return Call(0x16, 0x00).ax; }

// The zero flag is set when no key waits. The key stays in the buffer for BiosReadKey.
bool BiosKeyWaiting() { return !(Call(0x16, 0x01).eflags & dos::kZeroFlag); }

bool BiosWait(uint32_t microseconds) {
  dos::BiosRegs r = Regs(0x86);
  // The count is split over CX:DX: 100000 is 186A0h, so CX is 1 and DX 86A0h.
  r.cx = static_cast<uint16_t>(microseconds >> 16);
  r.dx = static_cast<uint16_t>(microseconds);
  dos::intcall(0x15, r, &r);
  return !(r.eflags & dos::kCarryFlag);
}

}  // namespace platform
