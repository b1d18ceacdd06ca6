// BIOS services, one wrapper each: video (cursor, teletype, VBE), keyboard,
// the wait.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {
using dos::Call;
using dos::call;
using dos::Int;
using dos::Near;
}  // namespace

// Wraps one BIOS interrupt per function: Call prepares the shared register frame, the wrapper adds
// its arguments, Int runs the handler, and results are read from that same frame before another
// Call overwrites it.
BiosCursor BiosGetCursor() {
  Call(0x03);
  call.bh = 0;
  Int(0x10);
  return {call.cx, call.dh, call.dl};
}

void BiosSetCursorPos(uint8_t row, uint8_t col) {
  Call(0x02);
  call.bh = 0;
  call.dh = row;
  call.dl = col;
  Int(0x10);
}

void BiosSetCursorShape(uint16_t shape) {
  Call(0x01);
  call.cx = shape;
  Int(0x10);
}

void BiosTeletype(char c) {
  Call(0x0E);
  call.al = static_cast<uint8_t>(c);
  call.bx = 0;
  Int(0x10);
}

// ES:DI = DS:block; ES is DS already.
uint16_t VbeGetControllerInfo(VbeControllerInfo& info) {
  Call(0x4F);
  call.al = 0x00;
  call.di = Near(&info);
  Int(0x10);
  return call.ax;
}

uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info) {
  Call(0x4F);
  call.al = 0x01;
  call.cx = mode;
  call.di = Near(&info);
  Int(0x10);
  return call.ax;
}

uint16_t BiosReadKey() {
  Call(0x00);
  Int(0x16);
  return call.ax;
}

// The BIOS sets the zero flag when no key waits; a waiting key stays queued for BiosReadKey.
bool BiosKeyWaiting() {
  Call(0x01);
  Int(0x16);
  return !(call.eflags & dos::kZeroFlag);
}

bool BiosWait(uint32_t microseconds) {
  Call(0x86);
  // The count is split over CX:DX: 1000000 is 000F4240h, so CX is 000Fh and DX 4240h.
  call.cx = static_cast<uint16_t>(microseconds >> 16);
  call.dx = static_cast<uint16_t>(microseconds);
  Int(0x15);
  return !(call.eflags & dos::kCarryFlag);
}

}  // namespace platform
