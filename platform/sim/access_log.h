// Every port access and every CR0, TR and CPUID operation of the simulated
// processor, in order, so that tests can assert the order of accesses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class AccessKind : uint8_t { In, Out, ReadCr0, WriteCr0, WriteTr1, ReadTr2, WriteTr2, Cpuid };

struct Access {
  AccessKind kind;
  bool interrupts;  // IF at the time of the access
  bool faulted;     // the instruction raised invalid opcode
  uint16_t port;    // In/Out only
  uint32_t value;   // byte read or written, CR0/TR value, CPUID leaf
};

// "out 22 C3", "in 23 45", "wrcr0 40000010", "rdtr2 00000000", "cpuid 00000001";
// " IF" is added when interrupts were enabled, " fault" when it faulted.
std::string FormatAccess(const Access& a);
std::vector<std::string> FormatAccesses(const std::vector<Access>& log);

}  // namespace sim
