#include "platform/sim/profiles.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/sim/cyrix_regs.h"
#include "platform/sim/guesses.h"
#include "platform/sim/text.h"

namespace sim {

namespace {

using Bytes = std::initializer_list<std::pair<uint8_t, uint8_t>>;

// Reset values are not documented; these states are what a BIOS plausibly
// leaves. The address regions follow a real 6x86MX dump: ARR0 A0000h 128 KB
// (video memory, not cached, write gathering), ARR1 C0000h 256 KB (ROMs, not
// cached), ARR3 A8000h 32 KB (SMM space, CCR1 SM3 set), ARR7 0 32 MB (main
// memory, cached with write gathering).
const Bytes kRegions = {
    {0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x06}, {0xDC, 0x09},  // ARR0, RCR0
    {0xC7, 0x00}, {0xC8, 0x0C}, {0xC9, 0x07}, {0xDD, 0x01},  // ARR1, RCR1
    {0xCD, 0x00}, {0xCE, 0x0A}, {0xCF, 0x84},                // ARR3 (SMM)
    {0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x08}, {0xE3, 0x09},  // ARR7, RCR7
};
// The 6x86MX dump also has ARR6 at E0000000h 4 MB (a frame buffer).
const Bytes kMxFrameBuffer = {{0xD6, 0xE0}, {0xD7, 0x00}, {0xD8, 0x0B}, {0xE2, 0x09}};

// CCR0 NC1; CCR1 SM3, USE_SMI (and NO_LOCK on the MX dump); CCR2 USE_SUSP,
// SUSP_HLT; CCR4 IORT 7, DTE_EN where the part has it, CPUID on the MX only;
// CCR5 ARREN, WT_ALLOC.
const Bytes kM1Ccrs = {{0xC0, 0x02}, {0xC1, 0x82}, {0xC2, 0x88}, {0xE8, 0x17}, {0xE9, 0x21}};
const Bytes kEarlyM1Ccrs = {{0xC0, 0x02}, {0xC1, 0x82}, {0xC2, 0x88}, {0xE8, 0x07}, {0xE9, 0x21}};
const Bytes kM2Ccrs = {{0xC0, 0x02}, {0xC1, 0x92}, {0xC2, 0x88}, {0xE8, 0x87}, {0xE9, 0x21}};

// TR2 words: index 4 with one of the bits 10-8 the optimizer sets, index 5
// with the BTB, far hits and return stack on (bits 4-0 clear). Early parts
// cannot take far hits, so their BIOS left FARH_DIS (bit 1) set.
constexpr std::array<uint32_t, 6> kTr2 = {0, 0, 0, 0, 0x00000100, 0x00010000};
constexpr std::array<uint32_t, 6> kEarlyTr2 = {0, 0, 0, 0, 0x00000100, 0x00010002};

// DOS runs with CR0 = 00000010h (real mode, ET). Early 6x86 revisions were
// commonly left write-through by their BIOS (NW set).
constexpr uint32_t kDosCr0 = 0x00000010, kWriteThroughCr0 = 0x20000010;

// The machines around the processors: memory (extended KB in the CMOS) and a
// video card of their time. The card names are made up.
VbeCard Vbe2Card(uint32_t kb, std::vector<uint16_t> modes) {
  VbeCard c;
  c.present = true;
  c.major = 2, c.minor = 0;
  c.oem = kb >= 4096 ? "Vantrel VX-4 PCI VBE 2.0" : "Vantrel VX-2 PCI VBE 2.0";
  c.vendor = "Vantrel";
  c.product = kb >= 4096 ? "VX-4" : "VX-2";
  c.revision = "Rev. B";
  c.memoryKb = kb;
  c.lfb = 0xE0000000;  // the frame buffer high in the PCI space, as the 6x86MX dump has it
  c.modes = std::move(modes);
  return c;
}
// A VESA 1.2 card: banked modes only, no linear frame buffer.
VbeCard Vbe12Card() {
  VbeCard c;
  c.present = true;
  c.major = 1, c.minor = 2;
  c.oem = "Orbis SVGA-1 VESA BIOS";
  c.memoryKb = 1024;
  c.modes = {0x100, 0x101, 0x102, 0x103};
  return c;
}
BiosSettings Bios(uint16_t extMemKb, VbeCard card) { return {extMemKb, std::move(card)}; }

CpuState State(const char* name, CpuKind kind, unsigned mhz, uint8_t dir0, uint8_t dir1,
               std::initializer_list<Bytes> parts, uint32_t cr0, const std::array<uint32_t, 6>& tr2,
               BiosSettings bios) {
  CpuState s;
  s.bios = std::move(bios);
  s.profile = name;
  s.mhz = mhz;
  for (int i = 0; i < 256; ++i) s.cfg[i] = CfgImplemented(kind, static_cast<uint8_t>(i)) ? 0x00 : 0xFF;
  if (IsCyrix(kind)) {
    for (const Bytes& part : parts)
      for (auto [index, value] : part) s.cfg[index] = value;
    s.cfg[cfg::kDir0] = dir0;
    s.cfg[cfg::kDir1] = dir1;
  }
  s.cr0 = cr0;
  s.tr2 = tr2;
  return s;
}

constexpr uint32_t kEdxFpu = 1u << 0, kEdxCx8 = 1u << 8;
constexpr uint32_t kEdxMx = kEdxFpu | 1u << 2 | 1u << 4 | 1u << 5 | kEdxCx8 | 1u << 13 | 1u << 15 |
                            1u << 23;  // FPU DE TSC MSR CX8 PGE CMOV MMX

std::vector<Profile> MakeProfiles() {
  const std::array<uint32_t, 6> none{};
  const std::vector<uint16_t> modes2Mb = {0x100, 0x101, 0x103, 0x105, 0x110, 0x111, 0x113, 0x114};
  const std::vector<uint16_t> modes4Mb = {0x100, 0x101, 0x103, 0x105, 0x107, 0x110, 0x111,
                                          0x112, 0x113, 0x114, 0x115, 0x116, 0x117};
  // Extended memory: the RAM above the first megabyte.
  const uint16_t k16Mb = 15 * 1024, k32Mb = 31 * 1024, k64Mb = 63 * 1024, k4Mb = 3 * 1024, k1Mb = 1024;
  return {
      {"6x86", "Cyrix 6x86 (M1) P166+, DIR0 31h DIR1 17h (rev 2.7), 133 MHz, CPUID off", CpuKind::M1, 4,
       0x02, 0x0520, kEdxFpu,
       State("6x86", CpuKind::M1, 133, 0x31, 0x17, {kM1Ccrs, kRegions}, kDosCr0, kTr2,
             Bios(k32Mb, Vbe2Card(2048, modes2Mb)))},
      {"6x86l", "Cyrix 6x86L (M1) P200+, DIR0 31h DIR1 22h, 150 MHz, CPUID off", CpuKind::M1, 4, 0x02,
       0x0520, kEdxFpu | kEdxCx8,
       State("6x86l", CpuKind::M1, 150, 0x31, 0x22, {kM1Ccrs, kRegions}, kDosCr0, kTr2,
             Bios(k32Mb, Vbe2Card(2048, modes2Mb)))},
      {"6x86-early",
       "early Cyrix 6x86 (M1) P120+, DIR0 31h DIR1 10h, 100 MHz, CPUID off, L1 write-through", CpuKind::M1,
       4, 0x02, 0x0520, kEdxFpu,
       State("6x86-early", CpuKind::M1, 100, 0x31, 0x10, {kEarlyM1Ccrs, kRegions}, kWriteThroughCr0,
             kEarlyTr2, Bios(k16Mb, Vbe12Card()))},
      {"6x86mx", "Cyrix 6x86MX (M2) PR200, DIR0 52h DIR1 04h (rev 1.4), 2.5x, 166 MHz, CPUID on", CpuKind::M2,
       4, 0x02, 0x0600, kEdxMx,
       State("6x86mx", CpuKind::M2, 166, 0x52, 0x04, {kM2Ccrs, kRegions, kMxFrameBuffer}, kDosCr0, kTr2,
             Bios(k64Mb, Vbe2Card(4096, modes4Mb)))},
      {"mii", "Cyrix MII (M2) PR233, DIR0 52h DIR1 08h, 2.5x, 188 MHz, CPUID on", CpuKind::M2, 4, 0x02,
       guess::kMiiCpuidEax, kEdxMx,
       State("mii", CpuKind::M2, 188, 0x52, 0x08, {kM2Ccrs, kRegions, kMxFrameBuffer}, kDosCr0, kTr2,
             Bios(k64Mb, Vbe2Card(4096, modes4Mb)))},
      {"i486", "486DX2 that is not a Cyrix, 66 MHz: DIV changes the flags, no CPUID, no TR1/TR2",
       CpuKind::Intel486, 4, guess::kIntelDivFlags, 0, 0,
       State("i486", CpuKind::Intel486, 66, 0, 0, {}, kDosCr0, none, Bios(k16Mb, Vbe12Card()))},
      {"i386", "386DX, 40 MHz: processor class 3 (no AC flag), no CPUID, no TR1/TR2", CpuKind::Intel386, 3,
       guess::kIntelDivFlags, 0, 0, State("i386", CpuKind::Intel386, 40, 0, 0, {}, kDosCr0, none, Bios(k4Mb, VbeCard{}))},
      {"286", "80286, 12 MHz: processor class 2 (FLAGS bits 15-12 cannot be set), no 386 instructions",
       CpuKind::Intel286, 2, guess::kIntelDivFlags, 0, 0,
       State("286", CpuKind::Intel286, 12, 0, 0, {}, 0, none, Bios(k1Mb, VbeCard{}))},
      {"8086", "8086, 8 MHz: processor class 1 (FLAGS bits 15-12 always set), no 386 instructions",
       CpuKind::Intel8086, 1, guess::kIntelDivFlags, 0, 0,
       State("8086", CpuKind::Intel8086, 8, 0, 0, {}, 0, none, Bios(0, VbeCard{}))},
  };
}

const std::vector<Profile>& Table() {
  static const std::vector<Profile> table = MakeProfiles();
  return table;
}


}  // namespace

std::span<const Profile> Profiles() { return Table(); }

const Profile* FindProfile(std::string_view name) {
  for (const Profile& p : Table())
    if (SameIgnoringCase(p.name, name)) return &p;
  return nullptr;
}

const Profile& DefaultProfile() { return Table().front(); }

}  // namespace sim
