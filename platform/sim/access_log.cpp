#include "platform/sim/access_log.h"

#include "platform/sim/text.h"

namespace sim {

std::string FormatAccess(const Access& a) {
  static const char* const kNames[] = {"in", "out", "rdcr0", "wrcr0", "wrtr1", "rdtr2", "wrtr2", "cpuid"};
  std::string s = std::string(kNames[static_cast<int>(a.kind)]) + " ";
  if (a.kind == AccessKind::In || a.kind == AccessKind::Out)
    s += HexDigits(a.port, 2) + " " + HexDigits(a.value & 0xFF, 2);
  else
    s += HexDigits(a.value, 8);
  if (a.interrupts) s += " IF";
  if (a.faulted) s += " fault";
  return s;
}

std::vector<std::string> FormatAccesses(const std::vector<Access>& log) {
  std::vector<std::string> out;
  out.reserve(log.size());
  for (const Access& a : log) out.push_back(FormatAccess(a));
  return out;
}

}  // namespace sim
