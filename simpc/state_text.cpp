/*
 * Builds the summary of a machine state line by line in one string. StateSummary looks the profile
 * up by name, and the kind it finds decides whether the configuration and test registers are
 * printed; CR0, CMOS memory and the VBE card are reported for every profile.
 */
#include "simpc/state_text.h"

#include <cstdio>

#include "platform/sim/cyrix_regs.h"

namespace simpc {

namespace {
// Takes at most three values, so longer lines are joined from several calls; snprintf cuts a
// result at 95 characters.
std::string Fmt(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

// ARR size code as the package names it.
std::string SizeText(int arr, unsigned code) {
  if (code == 0) return "Disabled";
  if (code == 15) return "4 GB";
  // Each code doubles the size, from 4 KB at code 1, or 256 KB for ARR7: code 5 gives 4 << 4 = 64
  // KB, but 4 MB for ARR7.
  unsigned long long kb = (arr == 7 ? 256ull : 4ull) << (code - 1);
  if (kb >= 1024 * 1024) return std::to_string(kb / (1024 * 1024)) + " GB";
  if (kb >= 1024) return std::to_string(kb / 1024) + " MB";
  return std::to_string(kb) + " KB";
}
}  // namespace

std::string StateSummary(const sim::CpuState& s) {
  const sim::Profile* p = sim::FindProfile(s.profile);
  const auto& r = s.cfg;
  // An unknown profile leaves p null and is reported as not a Cyrix part, so p is read only where
  // cyrix is true.
  const bool cyrix = p && sim::IsCyrix(p->kind);
  // The values the machine holds now; `simpc profiles` describes how each
  // profile powers on.
  std::string out = "Profile  " + s.profile + ", " + std::to_string(s.mhz) + " MHz";
  if (cyrix)
    out += std::string(", CPUID ") + (r[sim::cfg::kCcr4] & sim::cfg::kCpuidEn ? "on" : "off");
  else
    out += ", not a Cyrix part";
  out += "\n";
  if (cyrix) {
    out += Fmt("DIR0 %02Xh  DIR1 %02Xh", r[0xFE], r[0xFF]) + Fmt("  DIR2 %02Xh  DIR3 %02Xh  DIR4 %02Xh\n", r[0xFB], r[0xFC], r[0xFD]);
    out += Fmt("CCR0 %02Xh  CCR1 %02Xh  CCR2 %02Xh", r[0xC0], r[0xC1], r[0xC2]) +
           Fmt("  CCR3 %02Xh  CCR4 %02Xh  CCR5 %02Xh", r[0xC3], r[0xE8], r[0xE9]) + Fmt("  CCR6 %02Xh", r[0xEA]);
    if (p->kind == sim::CpuKind::M2) out += Fmt("  CCR7 %02Xh", r[0xEB]);
    out += Fmt("   (MAPEN %X)\n", r[0xC3] >> 4);
    static const uint8_t kArr[8] = {0xC4, 0xC7, 0xCA, 0xCD, 0xD0, 0xD3, 0xD6, 0xD9};
    for (int a = 0; a < 8; ++a) {
      uint8_t i = kArr[a];
      // Three registers describe one region, highest address byte first; the low four bits of the
      // third are the size code. 00h, 0Ah, 07h mean start 000A0000h and 256 KB.
      unsigned start = static_cast<unsigned>(r[i]) << 24 | static_cast<unsigned>(r[i + 1]) << 16 |
                       static_cast<unsigned>(r[i + 2] & 0xF0) << 8;
      std::string size = SizeText(a, r[i + 2] & 0x0F);
      // The subtraction is unsigned, so a size text must not exceed 10 characters; the longest is
      // "Disabled" with 8.
      out += Fmt("ARR%u %08Xh ", static_cast<unsigned>(a), start) + size + std::string(10 - size.size(), ' ') +
             Fmt("RCR%u %02Xh\n", static_cast<unsigned>(a), r[0xDC + a]);
    }
    out += Fmt("DBR0 %02Xh  DBR1 %02Xh  DBR2 %02Xh", r[0x30], r[0x31], r[0x32]) +
           Fmt("  DBR3 %02Xh  34h %02Xh  38h %02Xh", r[0x33], r[0x34], r[0x38]) + Fmt("  DOR0 %02Xh\n", r[0x3C]);
    // Lowest byte first, unlike the ARR addresses: 78h, 56h, 34h, 12h read as 12345678h.
    unsigned count = r[0x18] | r[0x19] << 8 | r[0x1A] << 16 | static_cast<unsigned>(r[0x1B]) << 24;
    out += Fmt("Counter  define %02Xh, value %08Xh\n", r[0x10], count);
  } else {
    out += "No configuration registers\n";
  }
  out += Fmt("CR0  %08Xh (CD %u, NW %u)\n", s.cr0, s.cr0 >> 30 & 1, s.cr0 >> 29 & 1);
  if (cyrix) {
    out += Fmt("TR1  %08Xh\nTR2 ", s.tr1);
    for (unsigned w = 0; w < 6; ++w) out += Fmt(" %u: %08Xh", w, s.tr2[w]);
    out += "\n";
  }
  const sim::VbeCard& v = s.bios.vbe;
  out += "CMOS     extended memory " + std::to_string(s.bios.extMemKb) + " KB\n";
  if (v.present) {
    out += "VBE      " + std::to_string(v.major) + "." + std::to_string(v.minor) + ", " +
           std::to_string(v.memoryKb) + " KB" +
           (v.major >= 2 ? Fmt(", frame buffer %08Xh", v.lfb) : std::string(", no frame buffer address")) +
           ", modes " + (v.modes.empty() ? std::string("none") : sim::FormatVbeModes(v.modes)) + ", OEM \"" +
           v.oem + "\"\n";
  } else {
    out += "VBE      none (a plain VGA BIOS)\n";
  }
  return out;
}

}  // namespace simpc
