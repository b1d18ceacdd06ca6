// The video BIOS with or without the VESA BIOS extension (INT 10h 4F00h and
// 4F01h). The card's data (version, OEM string, memory, frame-buffer address,
// the modes that answer) come from the machine's profile and settings. The
// OEM string and the mode list live in the video BIOS ROM at C000h, where the
// far pointers of the information block point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

struct VbeCard {
  bool present = false;  // false: a plain VGA BIOS, 4F00h/4F01h not supported
  uint8_t major = 2, minor = 0;
  std::string oem;
  std::string vendor, product, revision;  // the VBE 2.0 strings
  uint32_t memoryKb = 0;
  uint32_t lfb = 0;              // PhysBasePtr of every mode (VBE 2.0 and later)
  std::vector<uint16_t> modes;   // the modes 4F01h answers
};

// "2.0" -> 2, 0; digits only, one each.
std::optional<std::pair<uint8_t, uint8_t>> ParseVbeVersion(const std::string& s);
// "100,101,201" (hex, optional h suffix) -> modes; "" -> none.
std::optional<std::vector<uint16_t>> ParseVbeModes(const std::string& s);
std::string FormatVbeModes(const std::vector<uint16_t>& modes);

class VbeBios {
 public:
  static constexpr uint16_t kRomSegment = 0xC000;

  explicit VbeBios(VbeCard card) : card_(std::move(card)) {}
  const VbeCard& card() const { return card_; }

  // Writes the ROM image (signature, strings, mode list) into conventional
  // memory; `memory` is the whole first megabyte.
  void InstallRom(std::span<uint8_t> memory) const;

  // INT 10h with AX, CX and ES:DI at `buffer` (`length` bytes of it exist);
  // returns the AX the BIOS leaves.
  uint16_t Call(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t length) const;

  // ROM offsets of what the information block points at.
  static constexpr uint16_t kOemOffset = 0x0100;
  static constexpr uint16_t kOemMax = 0x1FF;  // longer OEM texts are cut
  static constexpr uint16_t kVendorOffset = 0x0300;
  static constexpr uint16_t kProductOffset = 0x0320;
  static constexpr uint16_t kRevisionOffset = 0x0340;
  static constexpr uint16_t kNameMax = 0x1F;
  static constexpr uint16_t kModeListOffset = 0x0360;
  static constexpr uint16_t kMaxModes = 64;

 private:
  void ControllerInfo(uint8_t* block, uint16_t length) const;
  bool ModeInfo(uint16_t mode, uint8_t* block, uint16_t length) const;

  VbeCard card_;
};

}  // namespace sim
