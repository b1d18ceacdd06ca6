#include "simpc/settings.h"

#include <cctype>
#include <cstdio>

#include "simpc/errors.h"

namespace simpc {

const char* const kSettingsHelp =
    "NAME=VALUE; values in hex (optional 0x prefix or h suffix) except mhz:\n"
    "  dir0, dir1, dir4   identification registers FEh, FFh, FDh\n"
    "  reg.XX             configuration register at index XX (hex)\n"
    "  cr0                CR0\n"
    "  tr2.N              TR2 word N (0-5)\n"
    "  shift              BIOS shift byte at 0040:0017 for this run (02 = left Shift)\n"
    "  mhz                core clock in MHz (decimal)";

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<uint32_t> Hex(std::string s, int maxDigits) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    s = s.substr(2);
  else if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H'))
    s.pop_back();
  while (s.size() > 1 && s[0] == '0') s.erase(0, 1);
  if (s.empty() || static_cast<int>(s.size()) > maxDigits) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return v;
}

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

void ApplySetting(sim::Machine& m, const std::string& nameValue, std::optional<uint8_t>& shift) {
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
    shift = static_cast<uint8_t>(*v);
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
  Bad(nameValue, "unknown name \"" + name + "\" (known: dir0 dir1 dir4 reg.XX cr0 tr2.N shift mhz)");
}

}  // namespace simpc
