// DOS process services: write to a handle, terminate, the start-up data.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/dos/x86.h"
#include "platform/platform.h"

namespace platform {

namespace {
#ifdef DOS_STACK_REPORT
// On handle 2, so that it stays out of redirected output.
void ReportStack() {
  char text[] = "stack used: 00000 bytes\r\n";
  uint16_t v = dos::StackUsed();
  for (int i = 16; i >= 12; --i, v = static_cast<uint16_t>(v / 10)) text[i] = static_cast<char>('0' + v % 10);
  uint16_t written;
  DosWrite(kStdError, text, sizeof text - 1, written);
}
#endif
}  // namespace

uint16_t DosWrite(uint16_t handle, const void* data, uint16_t length, uint16_t& written) {
  dos::Call(0x40);
  dos::call.bx = handle;
  dos::call.cx = length;
  dos::call.dx = dos::Near(data);
  uint16_t error = dos::Int21();
  written = error ? 0 : dos::call.ax;
  return error;
}

// The fault vectors point into this program: they go back before DOS frees it.
void DosExit(uint8_t code) {
#ifdef DOS_STACK_REPORT
  ReportStack();
#endif
  dos::RestoreVectors();
  dos::Call(0x4C);
  dos::call.al = code;
  dos::Int21();
  for (;;) {
  }
}

uint16_t PspSegment() { return dos::pspSegment; }

FarPtr CodeAddressOf(const void* code) {
  return {dos::Near(code), dos::cs()};
}

}  // namespace platform
