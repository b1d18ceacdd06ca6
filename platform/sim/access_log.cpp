/*
 * Turns access records into short text lines, one per access in log order, with the flags appended
 * as suffixes.
 */
#include "platform/sim/access_log.h"

#include <cstdio>

namespace sim {

std::string FormatAccess(const Access& a) {
  // Indexed by the numeric value of AccessKind, so the order here must match the enumerators; a
  // new kind needs its name at the same position.
  static const char* const kNames[] = {"in", "out", "rdcr0", "wrcr0", "wrtr1", "rdtr2", "wrtr2", "cpuid"};
  char buf[48];
  if (a.kind == AccessKind::In || a.kind == AccessKind::Out)
    std::snprintf(buf, sizeof buf, "%s %02X %02X", kNames[static_cast<int>(a.kind)], a.port,
                  static_cast<unsigned>(a.value & 0xFF));
  else
    std::snprintf(buf, sizeof buf, "%s %08X", kNames[static_cast<int>(a.kind)], a.value);
  std::string s(buf);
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
