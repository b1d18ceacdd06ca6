/*
 * Answers VBE functions 4F00h and 4F01h for a configured card, and converts mode lists to and from
 * text. InstallRom places the card's strings and mode list in the video ROM area, and the
 * controller block that Call fills points at those same offsets, so the ROM must be installed
 * before a program follows the pointers. The card's own list decides which modes exist, while the
 * table here only gives their shapes. Replies are written field by field with a length check, so a
 * short buffer receives a cut-off block.
 */
#include "platform/sim/vbe.h"

#include "platform/sim/text.h"

#include "platform/sim/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {
// ModeInfo stores these values unchanged as the memory model byte, so they must stay the VBE
// codes.
enum Model : uint8_t { kPlanar = 3, kPacked = 4, kDirect = 6 };
struct ModeShape {
  uint16_t mode, x, y;
  uint8_t bpp, model;
};
// The VESA-numbered modes; an OEM mode number answers as 640x480 in 256
// colours (a guess: cards used such numbers for their own 256-colour modes).
constexpr ModeShape kModes[] = {
    {0x100, 640, 400, 8, kPacked},    {0x101, 640, 480, 8, kPacked},
    {0x102, 800, 600, 4, kPlanar},    {0x103, 800, 600, 8, kPacked},
    {0x104, 1024, 768, 4, kPlanar},   {0x105, 1024, 768, 8, kPacked},
    {0x106, 1280, 1024, 4, kPlanar},  {0x107, 1280, 1024, 8, kPacked},
    {0x10D, 320, 200, 15, kDirect},   {0x10E, 320, 200, 16, kDirect},
    {0x10F, 320, 200, 24, kDirect},   {0x110, 640, 480, 15, kDirect},
    {0x111, 640, 480, 16, kDirect},   {0x112, 640, 480, 24, kDirect},
    {0x113, 800, 600, 15, kDirect},   {0x114, 800, 600, 16, kDirect},
    {0x115, 800, 600, 24, kDirect},   {0x116, 1024, 768, 15, kDirect},
    {0x117, 1024, 768, 16, kDirect},  {0x118, 1024, 768, 24, kDirect},
    {0x119, 1280, 1024, 15, kDirect}, {0x11A, 1280, 1024, 16, kDirect},
    {0x11B, 1280, 1024, 24, kDirect},
};
// The mode number 0 is a filler: ModeInfo starts from this shape and searches only kModes.
constexpr ModeShape kOemMode = {0, 640, 480, 8, kPacked};

// Stores the low 16 bits of v, low byte first. Each byte is checked by itself, so a field that
// straddles the end of the buffer is half written.
void Put16(uint8_t* b, uint16_t length, unsigned at, uint32_t v) {
  for (unsigned i = 0; i < 2; ++i)
    if (at + i < length) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Relies on Put16 dropping the upper half of v: E0000000h becomes the bytes 00 00 00 E0.
void Put32(uint8_t* b, uint16_t length, unsigned at, uint32_t v) {
  Put16(b, length, at, v);
  Put16(b, length, at + 2, v >> 16);
}
void Put8(uint8_t* b, uint16_t length, unsigned at, uint8_t v) {
  if (at < length) b[at] = v;
}

// Cuts s to max characters and adds a zero byte, so each slot in the ROM needs room for max + 1
// bytes.
void PutText(std::span<uint8_t> rom, unsigned at, const std::string& s, unsigned max) {
  size_t n = std::min<size_t>(s.size(), max);
  std::memcpy(&rom[at], s.data(), n);
  rom[at + n] = 0;
}

// Two decimal digits, one per nibble: 12 becomes 12h. Valid for 0 to 99.
uint8_t Bcd(uint8_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }
}  // namespace

// Takes exactly one digit, a point and one digit: "1.2" gives 1 and 2, while "1.02" is refused.
std::optional<std::pair<uint8_t, uint8_t>> ParseVbeVersion(const std::string& s) {
  if (s.size() != 3 || s[1] != '.' || !isdigit(static_cast<unsigned char>(s[0])) ||
      !isdigit(static_cast<unsigned char>(s[2])))
    return std::nullopt;
  return std::make_pair(static_cast<uint8_t>(s[0] - '0'), static_cast<uint8_t>(s[2] - '0'));
}

// An empty string is a valid, empty list. An empty item, as in "101,,103" or after a trailing
// comma, fails in ParseHex and refuses the whole string.
std::optional<std::vector<uint16_t>> ParseVbeModes(const std::string& s) {
  std::vector<uint16_t> modes;
  if (s.empty()) return modes;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::optional<uint32_t> v = ParseHex(item, 4);
    if (!v || *v == 0xFFFF) return std::nullopt;  // FFFFh is the list's end mark
    modes.push_back(static_cast<uint16_t>(*v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Too long a list is refused, not shortened; InstallRom would store only the first kMaxModes
  // entries.
  if (modes.size() > VbeBios::kMaxModes) return std::nullopt;
  return modes;
}

// Writes without leading zeros, such as "100,101", a form that ParseVbeModes reads back.
std::string FormatVbeModes(const std::vector<uint16_t>& modes) {
  std::string r;
  for (uint16_t m : modes) {
    if (!r.empty()) r += ',';
    r += HexDigits(m, 1);
  }
  return r;
}

// memory must reach at least 8000h bytes past the start of the ROM segment. The area is cleared
// first, so nothing of an earlier card remains; without VBE only the header and the VGA mark are
// left.
void VbeBios::InstallRom(std::span<uint8_t> memory) const {
  std::span<uint8_t> rom = memory.subspan(kRomSegment * 16u, 0x8000);
  std::fill(rom.begin(), rom.end(), 0);
  // The size byte counts blocks of 512 bytes: 40h times 512 is 8000h, which must match the length
  // of the span above.
  rom[0] = 0x55, rom[1] = 0xAA, rom[2] = 0x40;  // 32 KB option ROM
  std::memcpy(&rom[0x1E], "IBM", 3);          // VGA compatibility mark
  if (!card_.present) return;
  PutText(rom, kOemOffset, card_.oem, kOemMax);
  PutText(rom, kVendorOffset, card_.vendor, kNameMax);
  PutText(rom, kProductOffset, card_.product, kNameMax);
  PutText(rom, kRevisionOffset, card_.revision, kNameMax);
  unsigned at = kModeListOffset;
  for (size_t i = 0; i < card_.modes.size() && i < kMaxModes; ++i, at += 2) {
    rom[at] = static_cast<uint8_t>(card_.modes[i]);
    rom[at + 1] = static_cast<uint8_t>(card_.modes[i] >> 8);
  }
  // The end mark follows the last mode stored, so a full list takes kMaxModes + 1 words.
  rom[at] = rom[at + 1] = 0xFF;
}

// Returns the new AX: AL 4Fh says the function is known, AH 0 that it worked and AH 1 that it
// failed.
uint16_t VbeBios::Call(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t length) const {
  // A VGA BIOS without the extension leaves AX as it was.
  if ((ax >> 8) != 0x4F || !card_.present) return ax;
  switch (ax & 0xFF) {
    case 0x00:
      ControllerInfo(buffer, length);
      return 0x004F;
    case 0x01:
      return ModeInfo(cx, buffer, length) ? 0x004F : 0x014F;
    default:  // setting modes and the rest are not modelled
      return 0x014F;
  }
}

void VbeBios::ControllerInfo(uint8_t* b, uint16_t length) const {
  bool v2 = card_.major >= 2;
  // A VBE 2.0 BIOS fills 512 bytes when the caller asks with "VBE2".
  unsigned size = v2 && length >= 4 && std::memcmp(b, "VBE2", 4) == 0 ? 512 : 256;
  // The "VBE2" request must be read before this, as clearing and the "VESA" signature overwrite
  // it.
  std::memset(b, 0, std::min<unsigned>(size, length));
  const char sig[] = "VESA";
  for (unsigned i = 0; i < 4; ++i) Put8(b, length, i, static_cast<uint8_t>(sig[i]));
  // Minor first, since the version is a little-endian word: 1.2 reads as 0102h.
  Put8(b, length, 4, Bcd(card_.minor));
  Put8(b, length, 5, Bcd(card_.major));
  // Pointers in the block are real-mode far pointers, offset first and then segment, into the ROM
  // that InstallRom fills.
  Put16(b, length, 6, kOemOffset);
  Put16(b, length, 8, kRomSegment);
  Put32(b, length, 0x0A, 0);  // fixed 6-bit DAC
  Put16(b, length, 0x0E, kModeListOffset);
  Put16(b, length, 0x10, kRomSegment);
  // In units of 64 KB: 2048 KB gives 32.
  Put16(b, length, 0x12, std::min<uint32_t>(card_.memoryKb / 64, 0xFFFF));
  // A 2.0 card fills the fields below even without a "VBE2" request, as they lie within the first
  // 256 bytes.
  if (!v2) return;
  Put16(b, length, 0x14, 0x0100);  // OEM software revision
  Put16(b, length, 0x16, kVendorOffset);
  Put16(b, length, 0x18, kRomSegment);
  Put16(b, length, 0x1A, kProductOffset);
  Put16(b, length, 0x1C, kRomSegment);
  Put16(b, length, 0x1E, kRevisionOffset);
  Put16(b, length, 0x20, kRomSegment);
}

bool VbeBios::ModeInfo(uint16_t mode, uint8_t* b, uint16_t length) const {
  mode &= 0x3FFF;  // bits 14 (linear) and 15 (keep memory) are not the number
  // A mode missing from the card's list fails even if kModes has it, and the buffer is left
  // untouched.
  if (std::find(card_.modes.begin(), card_.modes.end(), mode) == card_.modes.end()) return false;
  ModeShape shape = kOemMode;
  for (const ModeShape& m : kModes)
    if (m.mode == mode) shape = m;
  bool v2 = card_.major >= 2;
  // The reserved bytes of the block come back 0 (a guess for older BIOSes,
  // which did not define them).
  std::memset(b, 0, std::min<unsigned>(256, length));

  unsigned planes = shape.model == kPlanar ? 4 : 1;
  // A planar mode holds 8 pixels per byte in each of 4 planes, so 800 pixels take 100 bytes. Other
  // depths round up to whole bytes: 640 pixels at 15 bits take 1280.
  unsigned bytesPerLine = shape.model == kPlanar ? shape.x / 8 : shape.x * ((shape.bpp + 7) / 8);
  uint32_t pageBytes = bytesPerLine * shape.y * planes;
  uint64_t memory = static_cast<uint64_t>(card_.memoryKb) * 1024;
  // A listed mode too big for the card still succeeds, but with attribute bit 0 clear: 1024x768 at
  // 16 bits needs 1572864 bytes, more than a 1024 KB card has.
  bool fits = pageBytes <= memory;
  bool linear = v2 && card_.lfb != 0;
  uint16_t attributes = static_cast<uint16_t>((fits ? 0x01 : 0) | 0x02 | 0x04 | 0x08 | 0x10 | (linear ? 0x80 : 0));
  Put16(b, length, 0x00, attributes);
  Put8(b, length, 0x02, 0x07);  // window A: exists, readable, writable
  Put16(b, length, 0x04, 64);   // granularity KB
  Put16(b, length, 0x06, 64);   // window size KB
  Put16(b, length, 0x08, 0xA000);
  Put16(b, length, 0x10, bytesPerLine);
  Put16(b, length, 0x12, shape.x);
  Put16(b, length, 0x14, shape.y);
  Put8(b, length, 0x16, 8);
  Put8(b, length, 0x17, 16);
  Put8(b, length, 0x18, static_cast<uint8_t>(planes));
  Put8(b, length, 0x19, shape.bpp);
  Put8(b, length, 0x1A, 1);
  Put8(b, length, 0x1B, shape.model);
  // The field holds the number of pages less one, at most 255: 2048 KB holds 6 whole pages of
  // 640x480 at 8 bits, stored as 5. If not even one fits it is 0.
  uint64_t pages = pageBytes ? memory / pageBytes : 0;
  Put8(b, length, 0x1D, static_cast<uint8_t>(pages == 0 ? 0 : std::min<uint64_t>(pages - 1, 255)));
  Put8(b, length, 0x1E, 1);
  if (shape.model == kDirect) {
    // Mask sizes and positions: red, green, blue, reserved.
    static const uint8_t k15[8] = {5, 10, 5, 5, 5, 0, 1, 15};
    static const uint8_t k16[8] = {5, 11, 6, 5, 5, 0, 0, 0};
    static const uint8_t k24[8] = {8, 16, 8, 8, 8, 0, 0, 0};
    const uint8_t* masks = shape.bpp == 15 ? k15 : shape.bpp == 16 ? k16 : k24;
    for (unsigned i = 0; i < 8; ++i) Put8(b, length, 0x1F + i, masks[i]);
  }
  // A 2.0 card without a linear frame buffer writes 0 here, matching the clear attribute bit 7.
  if (v2) Put32(b, length, 0x28, card_.lfb);
  return true;
}

}  // namespace sim
