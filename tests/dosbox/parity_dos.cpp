// PARITY.EXE's standard output, closed and opened again through DOS.
#include <cstdint>

#include "platform/dos/backend.h"
#include "tests/dosbox/parity.h"

namespace parity {

namespace {
uint16_t saved;
}

void CloseStdout() {
  platform::dos::BiosRegs r;
  platform::dos::InitRegs(r);
  r.ah = 0x45;  // duplicate handle 1, to put it back later
  r.bx = 1;
  platform::dos::intcall(0x21, r, &r);
  saved = r.ax;
  platform::dos::InitRegs(r);
  r.ah = 0x3E;
  r.bx = 1;
  platform::dos::intcall(0x21, r, nullptr);
}

void ReopenStdout() {
  platform::dos::BiosRegs r;
  platform::dos::InitRegs(r);
  r.ah = 0x46;  // force handle 1 to be the saved one
  r.bx = saved;
  r.cx = 1;
  platform::dos::intcall(0x21, r, nullptr);
}

}  // namespace parity
