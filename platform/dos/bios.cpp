// BIOS services, one wrapper each: video (cursor, teletype, VBE), keyboard,
// the wait.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {
uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

dos::BiosRegs Call(uint8_t n, uint16_t ax) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ax = ax;
  dos::intcall(n, r, &r);
  return r;
}
}  // namespace

BiosCursor BiosGetCursor() {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x03;
  r.bh = 0;
  dos::intcall(0x10, r, &r);
  return {r.cx, r.dh, r.dl};
}

void BiosSetCursorPos(uint8_t row, uint8_t col) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x02;
  r.bh = 0;
  r.dh = row;
  r.dl = col;
  dos::intcall(0x10, r, nullptr);
}

void BiosSetCursorShape(uint16_t shape) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x01;
  r.cx = shape;
  dos::intcall(0x10, r, nullptr);
}

void BiosTeletype(char c) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x0E;
  r.al = static_cast<uint8_t>(c);
  r.bx = 0;
  dos::intcall(0x10, r, nullptr);
}

// ES:DI = DS:block; ES is DS already.
uint16_t VbeGetControllerInfo(VbeControllerInfo& info) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ax = 0x4F00;
  r.di = Offset(&info);
  dos::intcall(0x10, r, &r);
  return r.ax;
}

uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ax = 0x4F01;
  r.cx = mode;
  r.di = Offset(&info);
  dos::intcall(0x10, r, &r);
  return r.ax;
}

uint16_t BiosReadKey() { return Call(0x16, 0x0000).ax; }

bool BiosKeyWaiting() { return !(Call(0x16, 0x0100).eflags & dos::kZeroFlag); }

bool BiosWait(uint32_t microseconds) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x86;
  r.cx = static_cast<uint16_t>(microseconds >> 16);
  r.dx = static_cast<uint16_t>(microseconds);
  dos::intcall(0x15, r, &r);
  return !(r.eflags & dos::kCarryFlag);
}

}  // namespace platform
