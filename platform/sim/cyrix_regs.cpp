/*
 * Simulates a bank of configuration registers reached through an index port and a data port. An
 * index write fills a latch and one data access uses it up; the access goes through only if the
 * part has the register and MAPEN does not block it. Port writes obey the read-only and lock rules
 * in WriteRegister, while Set skips them. The counter registers hold a base value, to which Count
 * adds the core clocks passed since countStart_.
 */
#include "platform/sim/cyrix_regs.h"

#include "platform/sim/guesses.h"

namespace sim {

bool CfgImplemented(CpuKind kind, uint8_t i) {
  if (!IsCyrix(kind)) return false;
  if (i >= 0xC0 && i <= 0xE3) return true;  // CCR0-3, ARR0-7, RCR0-7
  if (i >= 0xE8 && i <= 0xEA) return true;  // CCR4-6
  if (i == 0xEB) return kind == CpuKind::M2;  // CCR7
  if (i >= 0xFB) return true;               // DIR2, DIR3, DIR4, DIR0, DIR1
  if (i == 0x10 || (i >= 0x18 && i <= 0x1B))
    return kind == CpuKind::M1 || guess::kM2HasCounter;
  return (i >= 0x30 && i <= 0x34) || i == 0x38 || i == 0x3C;  // DBR0-3, 34h, 38h, DOR0
}

CyrixRegs::CyrixRegs(CoreClocks clocks, CpuKind kind) : clocks_(std::move(clocks)), kind_(kind) {
  // Set ignores indices the part lacks, so these keep the open-bus value for good.
  for (int i = 0; i < 256; ++i) regs_[i] = Implemented(static_cast<uint8_t>(i)) ? 0 : kOpenBus;
}

bool CyrixRegs::NeedsMapen(uint8_t i) const {
  if (i >= 0xC0 && i <= 0xCF) return false;
  if (i >= 0xFE) return (regs_[cfg::kCcr5] & cfg::kViperm) != 0;
  return true;
}

void CyrixRegs::OnAccess(const Access& a) {
  bool port = a.kind == AccessKind::In || a.kind == AccessKind::Out;
  if (port && a.port != cfg::kIndexPort && a.port != cfg::kDataPort && !guess::kOtherPortsKeepIndex) DropIndex();
}

uint8_t CyrixRegs::In(uint16_t port) {
  if (port != cfg::kDataPort || latch_ < 0) return kOpenBus;  // 22h is write-only
  uint8_t index = static_cast<uint8_t>(latch_);
  // Emptied before the reachability test, so a blocked access uses up the index as well.
  latch_ = -1;
  return Reachable(index) ? ReadRegister(index) : kOpenBus;
}

void CyrixRegs::Out(uint16_t port, uint8_t value) {
  if (port == cfg::kIndexPort) {
    latch_ = value;
    return;
  }
  if (latch_ < 0) return;  // no fresh index: the write goes to the bus
  uint8_t index = static_cast<uint8_t>(latch_);
  latch_ = -1;
  if (Reachable(index)) WriteRegister(index, value);
}

uint8_t CyrixRegs::Get(uint8_t i) const {
  if (i >= cfg::kCounterLow && i <= cfg::kCounterHigh && Implemented(i))
    return static_cast<uint8_t>(Count() >> (8 * (i - cfg::kCounterLow)));
  return regs_[i];
}

uint8_t CyrixRegs::ReadRegister(uint8_t i) { return Get(i); }

void CyrixRegs::Set(uint8_t i, uint8_t value) {
  if (!Implemented(i)) return;
  if (i == cfg::kCounterDefine) {
    // The count is taken under the old counting state and stored again under the new one, so
    // starting or stopping does not make it jump.
    uint32_t count = Count();
    regs_[i] = value;
    counting_ = value == guess::kCountCoreClocks;
    SetCount(count);
  } else if (i >= cfg::kCounterLow && i <= cfg::kCounterHigh) {
    // Index 1Ah gives a shift of 16, so bits 16-23 are replaced and the other three bytes keep the
    // running count.
    int shift = 8 * (i - cfg::kCounterLow);
    SetCount((Count() & ~(0xFFu << shift)) | static_cast<uint32_t>(value) << shift);
  } else {
    regs_[i] = value;
  }
}

void CyrixRegs::WriteRegister(uint8_t i, uint8_t value) {
  uint8_t old = Get(i);
  switch (i) {
    case cfg::kDir0:
    case cfg::kDir1:
    case cfg::kDir4:
      return;  // read-only
    case cfg::kDir2:
      if (guess::kDir2ReadOnly) return;
      break;
    case cfg::kCcr1:
      if (regs_[cfg::kCcr3] & cfg::kSmiLock)
        value = static_cast<uint8_t>((value & ~guess::kCcr1SmmBits) | (old & guess::kCcr1SmmBits));
      break;
    case cfg::kCcr3:
      if (old & cfg::kSmiLock)
        value = static_cast<uint8_t>((value & ~guess::kCcr3SmmBits) | (old & guess::kCcr3SmmBits));
      break;
    default:
      break;
  }
  constexpr uint8_t kMask = guess::kReservedBitsWritable;
  // Bits outside the mask keep their old value.
  Set(i, static_cast<uint8_t>((old & ~kMask) | (value & kMask)));
}

uint32_t CyrixRegs::Count() const {
  uint32_t base = 0;
  for (int b = 3; b >= 0; --b) base = (base << 8) | regs_[cfg::kCounterLow + b];
  // The sum is 32 bits wide and wraps to 0 after FFFFFFFFh.
  if (counting_) base += static_cast<uint32_t>(clocks_() - countStart_);
  return base;
}

void CyrixRegs::SetCount(uint32_t value) {
  for (int b = 0; b < 4; ++b) regs_[cfg::kCounterLow + b] = static_cast<uint8_t>(value >> (8 * b));
  countStart_ = clocks_();
}

}  // namespace sim
