// BIOS services: the data area, far reads, the video BIOS and the cursor shape.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/dos/x86.h"
#include "platform/platform.h"

namespace platform {

uint8_t BiosShiftState() { return dos::rdfar8(0x0040, 0x0017); }

uint8_t FarPeek(uint16_t segment, uint16_t offset) { return dos::rdfar8(segment, offset); }

// ES:DI = DS:buffer; ES is DS already. `len` only matters to the simulator.
uint16_t VideoBiosCall(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t /*len*/) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ax = ax;
  r.cx = cx;
  r.di = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer));
  dos::intcall(0x10, r, &r);
  return r.ax;
}

uint16_t BiosGetCursorShape() { return dos::ReadCursor().cx; }

void BiosSetCursorShape(uint16_t shape) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x01;
  r.cx = shape;
  dos::intcall(0x10, r, nullptr);
}

}  // namespace platform
