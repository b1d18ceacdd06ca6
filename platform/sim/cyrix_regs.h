// The 6x86 configuration registers behind ports 22h (index) and 23h (data),
// with the performance counter at 10h/18h-1Bh.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/sim/bus.h"
#include "platform/sim/ports.h"
#include "platform/sim/profiles.h"

namespace sim {

namespace cfg {
inline constexpr uint16_t kIndexPort = 0x22, kDataPort = 0x23;
inline constexpr uint8_t kCcr0 = 0xC0, kCcr1 = 0xC1, kCcr2 = 0xC2, kCcr3 = 0xC3;
inline constexpr uint8_t kCcr4 = 0xE8, kCcr5 = 0xE9;
inline constexpr uint8_t kDir2 = 0xFB, kDir3 = 0xFC, kDir4 = 0xFD, kDir0 = 0xFE, kDir1 = 0xFF;
inline constexpr uint8_t kCounterDefine = 0x10, kCounterLow = 0x18, kCounterHigh = 0x1B;
inline constexpr uint8_t kDbr0 = 0x30;
inline constexpr uint8_t kLockNw = 0x04;    // CCR2 bit 2
inline constexpr uint8_t kSmiLock = 0x01;   // CCR3 bit 0
inline constexpr uint8_t kMapenShift = 4;   // CCR3 bits 7-4
inline constexpr uint8_t kMapenOpen = 0x1;  // the value that opens the gated registers
inline constexpr uint8_t kCpuidEn = 0x80;   // CCR4 bit 7
inline constexpr uint8_t kViperm = 0x40;    // CCR5 bit 6
inline constexpr uint8_t kBtbtrEn = 0x40;   // DBR0 bit 6
}  // namespace cfg

// Whether the part has a register at this index at all.
bool CfgImplemented(CpuKind kind, uint8_t index);

// The core clock count the performance counter counts.
using CoreClocks = std::function<uint64_t()>;

// The device keeps its own latch rule: it watches the bus for the accesses
// to other ports that may come between an index write and its data access.
class CyrixRegs : public PortDevice, public BusObserver {
 public:
  CyrixRegs(CoreClocks clocks, CpuKind kind);

  // The bus side: index latch at 22h, one data access at 23h.
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void OnAccess(const Access& a) override;

  uint8_t Mapen() const { return regs_[cfg::kCcr3] >> cfg::kMapenShift; }
  bool Implemented(uint8_t index) const { return CfgImplemented(kind_, index); }
  // Reachable only while MAPEN is 0001 (given VIPERM as it is now).
  bool NeedsMapen(uint8_t index) const;
  bool Reachable(uint8_t index) const {
    return Implemented(index) && (!NeedsMapen(index) || Mapen() == cfg::kMapenOpen);
  }

  // What the processor holds, whatever MAPEN is (FFh where nothing is).
  uint8_t Get(uint8_t index) const;
  // Puts a value in place without any write rule (power-on, saved state, overrides).
  void Set(uint8_t index, uint8_t value);

  // The index the next 23h access goes to, -1 if none is latched.
  int LatchedIndex() const { return latch_; }
  void DropIndex() { latch_ = -1; }

 private:
  uint8_t ReadRegister(uint8_t index);
  void WriteRegister(uint8_t index, uint8_t value);
  uint32_t Count() const;
  void SetCount(uint32_t value);

  CoreClocks clocks_;
  CpuKind kind_;
  std::array<uint8_t, 256> regs_{};
  int latch_ = -1;
  // Counter: regs_ 18h-1Bh hold the count at countStart_ while counting.
  bool counting_ = false;
  uint64_t countStart_ = 0;
};

}  // namespace sim
