// Far memory by segment and offset, through FS (see x86.h).
#include <cstdint>

#include "platform/dos/x86.h"
#include "platform/platform.h"

namespace platform {

uint8_t FarRead8(uint16_t segment, uint16_t offset) { return dos::rdfar8(segment, offset); }
uint16_t FarRead16(uint16_t segment, uint16_t offset) { return dos::rdfar16(segment, offset); }
void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value) { dos::wrfar8(segment, offset, value); }
void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) { dos::wrfar16(segment, offset, value); }
// Offsets are in bytes, count in words. With src 0, dst 2 and count 3 the copy runs downwards from
// 4 to 6, so no word is overwritten before it is read.
void FarCopy16(uint16_t segment, uint16_t dst, uint16_t src, uint16_t count) {
  dos::movefar16(segment, dst, src, count);
}
// Fills 2 * count bytes upwards from dst; a count of 0 writes nothing.
void FarFill16(uint16_t segment, uint16_t dst, uint16_t value, uint16_t count) {
  dos::fillfar16(segment, dst, value, count);
}

}  // namespace platform
