// Named machines: the processor part, its identification values, clock and
// the register state a BIOS has left when DOS starts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/sim/vbe.h"

namespace sim {

enum class CpuKind : uint8_t {
  M1,        // 6x86, 6x86L
  M2,        // 6x86MX
  Intel486,  // a 486 that is not a Cyrix
  Intel386,
  Intel286,
  Intel8086,
};

inline bool IsCyrix(CpuKind k) { return k == CpuKind::M1 || k == CpuKind::M2; }

// What the BIOS knows of the machine around the processor: the memory size
// its setup holds in the CMOS and the video card.
struct BiosSettings {
  uint16_t extMemKb = 0;  // CMOS 17h/18h
  VbeCard vbe;
};

// What the processor holds; this is also what persists between runs.
struct CpuState {
  std::string profile;
  unsigned mhz = 0;
  std::array<uint8_t, 256> cfg{};  // FFh where no register is implemented
  uint32_t cr0 = 0;
  uint32_t tr1 = 0;
  std::array<uint32_t, 6> tr2{};
  BiosSettings bios;  // persists like the registers
};

struct Profile {
  const char* name;
  const char* description;
  CpuKind kind;
  uint8_t cpuClass;       // 1 8086, 2 286 (FLAGS bits 15-12), 3 386, 4 486 or later (EFLAGS.AC)
  uint8_t divFlags;       // low flags byte after DIV 5 by 2
  uint32_t cpuidEax;      // leaf 1
  uint32_t cpuidEdx;
  CpuState powerOn;       // after the BIOS has run
};

std::span<const Profile> Profiles();
// nullptr when there is no profile of that name (any case).
const Profile* FindProfile(std::string_view name);
const Profile& DefaultProfile();

}  // namespace sim
