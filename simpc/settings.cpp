#include "simpc/settings.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/sim/text.h"
#include "simpc/errors.h"

namespace simpc {

const char* const kSettingsHelp =
    "NAME=VALUE; values in hex (optional 0x prefix or h suffix) except mhz:\n"
    "  dir0, dir1, dir4   identification registers FEh, FFh, FDh\n"
    "  reg.XX             configuration register at index XX (hex)\n"
    "  cr0                CR0\n"
    "  tr2.N              TR2 word N (0-5)\n"
    "  shift              BIOS shift byte at 0040:0017 for this run (02 = left Shift)\n"
    "  mhz                core clock in MHz (decimal)\n"
    "  cmos.extmem        extended memory in KB at CMOS 17h/18h (decimal, 0-65535)\n"
    "  vbe                on or off: a VESA BIOS extension or a plain VGA BIOS\n"
    "  vbe.version        VBE version, 1.2, 2.0 ... (2.0 and later report the frame buffer)\n"
    "  vbe.oem            the OEM string\n"
    "  vbe.memkb          video memory in KB (decimal; reported in 64 KB blocks)\n"
    "  vbe.lfb            frame-buffer address (PhysBasePtr) of every mode\n"
    "  vbe.modes          the modes that answer 4F01h, e.g. 100,101,201 (empty: none)\n"
    "  seed               seed of the simulated interrupt load for this run (decimal)";

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<uint32_t> Hex(const std::string& s, int maxDigits) { return sim::ParseHex(s, maxDigits); }

[[noreturn]] void Bad(const std::string& nameValue, const std::string& why) {
  throw UsageError{"--set " + nameValue + ": " + why};
}

void SetCfg(sim::Machine& m, const std::string& nameValue, uint8_t index, const std::string& value) {
  sim::CyrixRegs* regs = m.regs();
  if (!regs) Bad(nameValue, std::string("the ") + m.profile().name + " has no configuration registers");
  char idx[8];
  std::snprintf(idx, sizeof idx, "%02Xh", index);
  if (!regs->Implemented(index)) Bad(nameValue, std::string("the ") + m.profile().name + " has no register at index " + idx);
  auto v = Hex(value, 2);
  if (!v) Bad(nameValue, "\"" + value + "\" is not a hex byte");
  regs->Set(index, static_cast<uint8_t>(*v));
}
}  // namespace

namespace {
std::optional<uint64_t> Decimal(const std::string& s, uint64_t max) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (v > (max - static_cast<uint64_t>(c - '0')) / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// The BIOS settings: cmos.extmem and the vbe names. False if the name is none of them.
bool ApplyBiosSetting(sim::Machine& m, const std::string& nameValue, const std::string& name,
                      const std::string& value) {
  sim::BiosSettings b = m.Bios();
  sim::VbeCard& card = b.vbe;
  if (name == "cmos.extmem") {
    auto v = Decimal(value, 65535);
    if (!v) Bad(nameValue, "the extended memory is a whole number of KB from 0 to 65535");
    b.extMemKb = static_cast<uint16_t>(*v);
  } else if (name == "vbe") {
    std::string v = Lower(value);
    if (v != "on" && v != "off") Bad(nameValue, "vbe is on or off");
    card.present = v == "on";
  } else if (name == "vbe.version") {
    auto v = sim::ParseVbeVersion(value);
    if (!v) Bad(nameValue, "the version is a digit, a point and a digit, such as 2.0");
    card.major = v->first, card.minor = v->second;
  } else if (name == "vbe.oem") {
    if (value.size() > sim::VbeBios::kOemMax) Bad(nameValue, "the OEM string is too long");
    for (char c : value)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
        Bad(nameValue, "the OEM string takes printable ASCII characters only");
    card.oem = value;
  } else if (name == "vbe.memkb") {
    auto v = Decimal(value, 4194303);
    if (!v) Bad(nameValue, "the video memory is a whole number of KB from 0 to 4194303");
    card.memoryKb = static_cast<uint32_t>(*v);
  } else if (name == "vbe.lfb") {
    auto v = Hex(value, 8);
    if (!v) Bad(nameValue, "\"" + value + "\" is not a hex dword");
    card.lfb = *v;
  } else if (name == "vbe.modes") {
    auto v = sim::ParseVbeModes(value);
    if (!v) Bad(nameValue, "the modes are hex numbers separated by commas, such as 100,101,201");
    card.modes = *v;
  } else {
    return false;
  }
  m.SetBios(b);
  return true;
}
}  // namespace

void ApplySetting(sim::Machine& m, const std::string& nameValue, RunOnly& runOnly) {
  auto eq = nameValue.find('=');
  if (eq == std::string::npos || eq == 0) Bad(nameValue, "expected NAME=VALUE");
  std::string name = Lower(nameValue.substr(0, eq));
  std::string value = nameValue.substr(eq + 1);

  if (name == "dir0") return SetCfg(m, nameValue, 0xFE, value);
  if (name == "dir1") return SetCfg(m, nameValue, 0xFF, value);
  if (name == "dir4") return SetCfg(m, nameValue, 0xFD, value);
  if (name.rfind("reg.", 0) == 0) {
    auto index = Hex(name.substr(4), 2);
    if (!index || name.size() == 4) Bad(nameValue, "\"" + name.substr(4) + "\" is not a hex index 00-FF");
    return SetCfg(m, nameValue, static_cast<uint8_t>(*index), value);
  }
  if (name == "cr0") {
    auto v = Hex(value, 8);
    if (!v) Bad(nameValue, "\"" + value + "\" is not a hex dword");
    m.cpu().SetCr0(*v);
    return;
  }
  if (name.rfind("tr2.", 0) == 0) {
    std::string n = name.substr(4);
    if (n.size() != 1 || n[0] < '0' || n[0] > '5') Bad(nameValue, "the TR2 word is 0 to 5");
    if (!m.regs()) Bad(nameValue, std::string("the ") + m.profile().name + " has no TR2");
    auto v = Hex(value, 8);
    if (!v) Bad(nameValue, "\"" + value + "\" is not a hex dword");
    m.cpu().SetTr2Word(n[0] - '0', *v);
    return;
  }
  if (name == "shift") {
    auto v = Hex(value, 2);
    if (!v) Bad(nameValue, "\"" + value + "\" is not a hex byte");
    runOnly.shift = static_cast<uint8_t>(*v);
    return;
  }
  if (name == "mhz") {
    unsigned mhz = 0;
    bool digits = !value.empty() && value.size() <= 5;
    for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) mhz = static_cast<unsigned>(std::stoul(value));
    if (!digits || mhz < 1 || mhz > 10000) Bad(nameValue, "the clock is a whole number of MHz from 1 to 10000");
    m.SetMhz(mhz);
    return;
  }
  if (name == "seed") {
    auto v = Decimal(value, UINT64_MAX);
    if (!v) Bad(nameValue, "the seed is a whole number");
    runOnly.seed = *v;
    return;
  }
  if (ApplyBiosSetting(m, nameValue, name, value)) return;
  Bad(nameValue, "unknown name \"" + name +
                     "\" (known: dir0 dir1 dir4 reg.XX cr0 tr2.N shift mhz cmos.extmem vbe vbe.version vbe.oem "
                     "vbe.memkb vbe.lfb vbe.modes seed)");
}

}  // namespace simpc
