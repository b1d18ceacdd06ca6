/*
 * Builds the lines that describe a CPU state: the profile, the registers present in it, then the
 * BIOS memory size and VBE card, reading the state without changing it.
 */
#include "simpc/state_text.h"

#include <cstdio>

#include "platform/sim/cyrix_regs.h"
#include "platform/sim/vbe.h"
#include "simpc/register_fields.h"

namespace simpc {

std::string StateSummary(const sim::CpuState& s) {
  const sim::Profile* p = sim::FindProfile(s.profile);
  // A profile name that is not found leaves p null; it then counts as no Cyrix part, and p->kind
  // is not read.
  const bool cyrix = p && sim::IsCyrix(p->kind);
  // The values the machine holds now; `simpc profiles` describes how each
  // profile powers on.
  std::string out = "Profile  " + s.profile + ", " + std::to_string(s.mhz) + " MHz";
  if (cyrix)
    out += std::string(", CPUID ") + (s.cfg[sim::cfg::kCcr4] & sim::cfg::kCpuidEn ? "on" : "off");
  else
    out += ", not a Cyrix part\nNo configuration registers";
  out += "\n";
  for (const Register& r : Registers())
    if (Present(r, s)) out += DecodeLine(r, s) + "\n";
  const sim::VbeCard& v = s.bios.vbe;
  out += "CMOS     extended memory " + std::to_string(s.bios.extMemKb) + " KB\n";
  if (v.present) {
    // The longest text is 15 characters, 8 hex digits, the h and the closing null: 25 bytes of the
    // 32.
    char lfb[32];
    std::snprintf(lfb, sizeof lfb, ", frame buffer %08Xh", static_cast<unsigned>(v.lfb));
    out += "VBE      " + std::to_string(v.major) + "." + std::to_string(v.minor) + ", " +
           std::to_string(v.memoryKb) + " KB" + (v.major >= 2 ? std::string(lfb) : ", no frame buffer address") +
           ", modes " + (v.modes.empty() ? std::string("none") : sim::FormatVbeModes(v.modes)) + ", OEM \"" +
           v.oem + "\"\n";
  } else {
    out += "VBE      none (a plain VGA BIOS)\n";
  }
  return out;
}

}  // namespace simpc
