// The CMOS RAM and real-time clock (MC146818-style) at ports 70h/71h. Bit 7
// of an index write masks NMI and is not part of the index. The extended
// memory size (KB) sits at 17h/18h as the BIOS setup holds it, and again at
// 30h/31h as the POST counted it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "platform/sim/pit.h"

namespace sim {

class Cmos : public PortDevice {
 public:
  static constexpr uint16_t kFirstPort = platform::kCmosIndex, kLastPort = platform::kCmosData;

  explicit Cmos(VirtualClock clock);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  void SetExtendedMemoryKb(uint16_t kb);
  uint16_t ExtendedMemoryKb() const { return static_cast<uint16_t>(ram_[0x17] | ram_[0x18] << 8); }
  bool NmiMasked() const { return nmiMasked_; }
  uint8_t Index() const { return index_; }
  // Raw RAM without the clock's registers brought up to date.
  uint8_t Peek(uint8_t index) const { return ram_[index & 0x7F]; }

 private:
  void UpdateClock();
  void UpdateChecksum();
  uint8_t Encode(unsigned v) const;  // BCD unless register B says binary

  VirtualClock clock_;
  std::array<uint8_t, 128> ram_{};
  uint8_t index_ = 0;
  bool nmiMasked_ = false;
  int64_t secondsOffset_ = 0;  // clock set by a program, relative to power-on
};

}  // namespace sim
