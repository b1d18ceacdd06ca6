// The first megabyte of the machine: conventional memory with the BIOS data
// area, the video memory and the option ROMs. Addresses wrap at 1 MB, as
// they do with the A20 gate closed.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace sim {

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;

  Memory() : bytes_(kSize, 0) {}

  static uint32_t Linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (kSize - 1);
  }
  uint8_t Peek(uint32_t linear) const { return bytes_[linear & (kSize - 1)]; }
  void Poke(uint32_t linear, uint8_t value) { bytes_[linear & (kSize - 1)] = value; }
  uint16_t Peek16(uint32_t linear) const { return static_cast<uint16_t>(Peek(linear) | Peek(linear + 1) << 8); }
  void Poke16(uint32_t linear, uint16_t value) {
    Poke(linear, static_cast<uint8_t>(value));
    Poke(linear + 1, static_cast<uint8_t>(value >> 8));
  }
  // Within one segment: the offset wraps at 64 KB.
  uint8_t FarPeek(uint16_t segment, uint16_t offset) const { return Peek(Linear(segment, offset)); }
  uint16_t FarPeek16(uint16_t segment, uint16_t offset) const {
    return static_cast<uint16_t>(FarPeek(segment, offset) | FarPeek(segment, static_cast<uint16_t>(offset + 1)) << 8);
  }
  void FarPoke(uint16_t segment, uint16_t offset, uint8_t value) { Poke(Linear(segment, offset), value); }
  void FarPoke16(uint16_t segment, uint16_t offset, uint16_t value) {
    FarPoke(segment, offset, static_cast<uint8_t>(value));
    FarPoke(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
  }

  std::span<uint8_t> Bytes() { return bytes_; }
  void Clear() { std::memset(bytes_.data(), 0, bytes_.size()); }

  // The memory cleared and what the POST counted written to the BIOS data
  // area: the equipment word (80x25 colour, no FPU) and 640 KB of
  // conventional memory. The video BIOS sets up its own part.
  void PowerOnSelfTest() {
    Clear();
    FarPoke16(platform::kBiosDataSegment, kBdaEquipment, 0x0021);
    FarPoke16(platform::kBiosDataSegment, kBdaMemoryKb, 640);
  }

 private:
  static constexpr uint16_t kBdaEquipment = 0x0010, kBdaMemoryKb = 0x0013;
  std::vector<uint8_t> bytes_;
};

}  // namespace sim
