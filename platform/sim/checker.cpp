#include "platform/sim/checker.h"

#include <cstdio>

#include "platform/sim/cyrix_regs.h"

namespace sim {

namespace {
std::string Hex2(int v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}
std::string Bits4(int v) {
  std::string s;
  for (int b = 3; b >= 0; --b) s += ((v >> b) & 1) ? '1' : '0';
  return s;
}
}  // namespace

void ProtocolChecker::OnPort(uint16_t port, bool out, uint8_t value, bool interrupts,
                             const CyrixRegs* regs) {
  if (port == 0x22 && out) {
    pending_ = value;
    pendingWithIf_ = interrupts;
    return;
  }
  if (port != 0x23) return;
  const char* what = out ? "write" : "read";
  if (pending_ < 0) {
    std::string e = std::string("port 23h ") + what + " without its own index write at 22h";
    if (lastUsed_ >= 0) e += " (last index " + Hex2(lastUsed_) + "h)";
    Record(e);
    return;
  }
  int index = pending_;
  pending_ = -1;
  lastUsed_ = index;
  if (interrupts || pendingWithIf_)
    Record("index " + Hex2(index) + "h: 22h/23h pair made with interrupts enabled");
  if (regs && regs->NeedsMapen(static_cast<uint8_t>(index)) && regs->Mapen() != 1)
    Record("index " + Hex2(index) + "h " + what + " while MAPEN is " + Bits4(regs->Mapen()) +
           " (needs 0001)");
}

}  // namespace sim
