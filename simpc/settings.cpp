/*
 * Turns NAME=VALUE texts into changes of a CpuState or of the values that hold for one run. The
 * table kSettings ties each name to a parser, an applier and, for BIOS settings, a function that
 * writes the value back as text. Find picks the row, then Put runs its parser and its applier,
 * which report failure as a text and success as "". ApplySetting throws that text as a UsageError,
 * while ApplyStored returns it. Register names are looked up in the register table, so one row
 * here serves them all.
 */
#include "simpc/settings.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/sim/cyrix_regs.h"
#include "platform/sim/text.h"
#include "platform/sim/vbe.h"
#include "simpc/errors.h"
#include "simpc/register_fields.h"

namespace simpc {

namespace {

// A parsed value; each parser fills what its kind needs.
struct Value {
  // The members a parser does not fill stay at their defaults, so an applier must read the one its
  // row's parser sets.
  uint64_t number = 0;
  std::string text;
  std::pair<uint8_t, uint8_t> version{};
  std::vector<uint16_t> modes;
};

struct Setting;
// Returns why the text is no value, or "" with the value in `out`.
using Parse = std::string (*)(const Setting&, const std::string& text, Value& out);
// Puts the value in place; `index` is what follows the dot of an indexed
// name (reg.XX, tr2.N). Returns why it cannot, or "".
using Apply = std::string (*)(sim::CpuState&, RunOnly&, const std::string& index, const Value&);
// The value as the state file's "bios" object keeps it.
using Show = std::string (*)(const sim::CpuState&);

struct Setting {
  const char* name;  // as the help lists it
  Parse parse;
  Apply apply;
  const char* help;
  bool indexed = false;    // the name is a prefix up to its dot
  bool named = false;      // a name of the register table, with the name as the index
  Show show = nullptr;     // a BIOS setting, kept in the state file's "bios"
  const char* what = "";   // the value in messages: "the clock"
  const char* unit = "";
  // A row that uses ParseDecimal or ParseRomText must set max, since both take it as the upper
  // limit.
  uint64_t min = 0, max = 0;  // a decimal's range; a text's longest length
};

using sim::AsciiLower;
using sim::HexDigits;

std::optional<uint32_t> Hex(const std::string& s, int maxDigits) { return sim::ParseHex(s, maxDigits); }

std::optional<uint64_t> Decimal(const std::string& s, uint64_t max) {
  // The largest 64-bit number has 20 digits; leading zeros count toward that length.
  if (s.empty() || s.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Tests before multiplying, so v cannot overflow. With max 65535 and v at 6553, a next digit 5
    // passes, as (65535 - 5) / 10 = 6553, while a 6 gives 6552 and is refused.
    if (v > (max - static_cast<uint64_t>(c - '0')) / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// ---- parsers ----

// The text as it is, for an applier that parses it itself.
std::string ParseRaw(const Setting&, const std::string& text, Value& out) {
  out.text = text;
  return "";
}

std::string ParseHexByte(const Setting&, const std::string& text, Value& out) {
  auto v = Hex(text, 2);
  if (!v) return "\"" + text + "\" is not a hex byte";
  out.number = *v;
  return "";
}

std::string ParseHexDword(const Setting&, const std::string& text, Value& out) {
  auto v = Hex(text, 8);
  if (!v) return "\"" + text + "\" is not a hex dword";
  out.number = *v;
  return "";
}

std::string ParseDecimal(const Setting& s, const std::string& text, Value& out) {
  // Decimal enforces the upper end and the lower one is checked here. Either failure gives the
  // same message, such as "the clock is a whole number of MHz from 1 to 10000".
  auto v = Decimal(text, s.max);
  if (v && *v >= s.min) {
    out.number = *v;
    return "";
  }
  std::string why = std::string(s.what) + " is a whole number";
  if (*s.unit) why += std::string(" of ") + s.unit;
  // A maximum of UINT64_MAX is the type's own limit, so the seed's message names no range.
  if (s.max != UINT64_MAX) why += " from " + std::to_string(s.min) + " to " + std::to_string(s.max);
  return why;
}

std::string ParseOnOff(const Setting& s, const std::string& text, Value& out) {
  std::string v = AsciiLower(text);
  if (v != "on" && v != "off") return std::string(s.name) + " is on or off";
  out.number = v == "on";
  return "";
}

std::string ParseVersion(const Setting&, const std::string& text, Value& out) {
  auto v = sim::ParseVbeVersion(text);
  if (!v) return "the version is a digit, a point and a digit, such as 2.0";
  out.version = *v;
  return "";
}

// What the video BIOS ROM holds: printable ASCII up to the ROM's room.
std::string ParseRomText(const Setting& s, const std::string& text, Value& out) {
  if (text.size() > s.max) return std::string(s.what) + " is too long (at most " + std::to_string(s.max) + " characters)";
  // Both ends are included, so a space and a tilde pass, while a tab or any byte of a non-ASCII
  // UTF-8 character is refused.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return std::string(s.what) + " takes printable ASCII characters only";
  out.text = text;
  return "";
}

std::string ParseModes(const Setting&, const std::string& text, Value& out) {
  auto v = sim::ParseVbeModes(text);
  if (!v) {
    // The failed parse gives no reason, so the commas are counted to tell a list that is too long
    // from one that is malformed: 100,101,201 has two commas and so three items.
    std::size_t items = 1;
    for (char c : text) items += c == ',';
    if (items > sim::VbeBios::kMaxModes) return "the ROM's mode list holds at most " + std::to_string(sim::VbeBios::kMaxModes) + " modes";
    return "the modes are hex numbers separated by commas, such as 100,101,201";
  }
  out.modes = *v;
  return "";
}

// ---- what the values change ----

const sim::Profile& ProfileOf(const sim::CpuState& s) {
  // A state whose profile name is unknown is treated as the default profile, so the appliers have
  // a name for their messages and a kind to test.
  const sim::Profile* p = sim::FindProfile(s.profile);
  return p ? *p : sim::DefaultProfile();
}

std::string SetCfg(sim::CpuState& s, uint8_t index, uint64_t value) {
  const sim::Profile& p = ProfileOf(s);
  // Both checks come before the write, so a refused index leaves the state as it was.
  if (!sim::IsCyrix(p.kind)) return std::string("the ") + p.name + " has no configuration registers";
  if (!sim::CfgImplemented(p.kind, index))
    return std::string("the ") + p.name + " has no register at index " + HexDigits(index, 2) + "h";
  s.cfg[index] = static_cast<uint8_t>(value);
  return "";
}


std::string ApplyReg(sim::CpuState& s, RunOnly&, const std::string& index, const Value& v) {
  // The index is what followed "reg.", so reg.c1 arrives here as "c1". The value is already a
  // byte, since the row's parser allows two hex digits at most.
  auto i = Hex(index, 2);
  if (!i) return "\"" + index + "\" is not a hex index 00-FF";
  return SetCfg(s, static_cast<uint8_t>(*i), v.number);
}

// A register or one of its fields by name (`name` is "ccr4.cpuid"): the
// value is parsed here, where its width is known.
std::string ApplyNamed(sim::CpuState& s, RunOnly&, const std::string& name, const Value& v) {
  // Find has already matched this name against the register table, so the register, and the field
  // if there is a dot, are known to exist and the pointers are used unchecked. Without a dot,
  // substr takes the whole name.
  std::string::size_type dot = name.find('.');
  const Register* r = FindRegister(std::string_view(name).substr(0, dot));
  const RegisterField* f = dot == std::string::npos ? nullptr : FindField(*r, name.substr(dot + 1));
  if (!Present(*r, s)) {
    const sim::Profile& p = ProfileOf(s);
    if (r->kind == RegisterKind::kCfg) {
      // Going through SetCfg gives a missing configuration register the same message as reg.XX,
      // with the index in it.
      for (unsigned i = 0; i < r->bytes; ++i)
        if (std::string why = SetCfg(s, static_cast<uint8_t>(r->index + i), 0); !why.empty()) return why;
    }
    return std::string("the ") + p.name + " has no " + r->name;
  }
  const std::string& text = v.text;
  if (!f) {
    // The limit follows the register's width at two digits a byte, so an ARR takes up to six.
    auto value = Hex(text, 2 * r->bytes);
    if (!value) {
      if (r->bytes == 1) return "\"" + text + "\" is not a hex byte";
      if (r->bytes == 4) return "\"" + text + "\" is not a hex dword";
      return "\"" + text + "\" is not a hex value of " + std::to_string(2 * r->bytes) + " digits";
    }
    Store(*r, s, *value);
    return "";
  }
  const uint32_t mask = f->width >= 32 ? 0xFFFFFFFFu : (1u << f->width) - 1;
  auto value = Hex(text, 8);
  // The value is given as it is displayed, with the scale still in it. arr0.start=A0000 is a
  // multiple of 1000h and becomes A0h; A0800 leaves 800h over and is refused, not rounded. The
  // missing value is tested first because the other two tests read it.
  if (!value || *value % (1u << f->scale) != 0 || (*value >> f->scale) > mask) {
    std::string why = "\"" + text + "\" is not a value of " + r->name + "." + f->name + " (0-" +
                      HexDigits(mask << f->scale, 1) + ")";
    // Inserting at size - 1 puts the steps in front of the closing bracket: "(0-FFFFF000 in steps
    // of 1000)".
    if (f->scale) why.insert(why.size() - 1, " in steps of " + HexDigits(1u << f->scale, 1));
    return why;
  }
  // Only the field's own bits change. With ARR0 at 000006h, A0h goes in at bit 4 and gives
  // 000A06h, so arr0.start and arr0.size can be set in either order.
  Store(*r, s, (ValueOf(*r, s) & ~(mask << f->low)) | (*value >> f->scale) << f->low);
  return "";
}

std::string ApplyTr2(sim::CpuState& s, RunOnly&, const std::string& index, const Value& v) {
  // Exactly one digit is accepted, because it becomes an index into tr2 below; "05" is refused.
  if (index.size() != 1 || index[0] < '0' || index[0] > '5') return "the TR2 word is 0 to 5";
  const sim::Profile& p = ProfileOf(s);
  if (!sim::IsCyrix(p.kind)) return std::string("the ") + p.name + " has no TR2";
  s.tr2[index[0] - '0'] = static_cast<uint32_t>(v.number);
  return "";
}

std::string ApplyMhz(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  // The parser has held the number to the row's range, 1 to 10000, so the cast loses nothing. The
  // other number appliers rely on their row's parser in the same way, so widening a range in the
  // table means checking the type here.
  s.mhz = static_cast<unsigned>(v.number);
  return "";
}

std::string ApplyExtMem(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  s.bios.extMemKb = static_cast<uint16_t>(v.number);
  return "";
}

std::string ApplyVbe(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  s.bios.vbe.present = v.number != 0;
  return "";
}

std::string ApplyVbeVersion(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  s.bios.vbe.major = v.version.first;
  s.bios.vbe.minor = v.version.second;
  return "";
}

// The member pointer is a template argument, so one body serves the four text fields of the card
// and each instance still fits the plain function pointer in Setting.
template <std::string sim::VbeCard::*kField>
std::string ApplyVbeText(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  s.bios.vbe.*kField = v.text;
  return "";
}

std::string ApplyVbeMemory(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  // The row's maximum of 4194303 KB is the last whole KB below 4 GB, so the size in bytes would
  // also fit 32 bits.
  s.bios.vbe.memoryKb = static_cast<uint32_t>(v.number);
  return "";
}

std::string ApplyVbeLfb(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  s.bios.vbe.lfb = static_cast<uint32_t>(v.number);
  return "";
}

std::string ApplyVbeModes(sim::CpuState& s, RunOnly&, const std::string&, const Value& v) {
  s.bios.vbe.modes = v.modes;
  return "";
}

std::string ApplyShift(sim::CpuState&, RunOnly& r, const std::string&, const Value& v) {
  // The shift byte and the seed go into RunOnly and leave the CpuState alone. Their rows have no
  // Show, so BiosValues passes over them.
  r.shift = static_cast<uint8_t>(v.number);
  return "";
}

std::string ApplySeed(sim::CpuState&, RunOnly& r, const std::string&, const Value& v) {
  r.seed = v.number;
  return "";
}

// ---- the BIOS settings as stored ----

std::string ShowExtMem(const sim::CpuState& s) { return std::to_string(s.bios.extMemKb); }
std::string ShowVbe(const sim::CpuState& s) { return s.bios.vbe.present ? "on" : "off"; }
std::string ShowVbeVersion(const sim::CpuState& s) {
  return std::to_string(s.bios.vbe.major) + "." + std::to_string(s.bios.vbe.minor);
}
template <std::string sim::VbeCard::*kField>
std::string ShowVbeText(const sim::CpuState& s) { return s.bios.vbe.*kField; }
std::string ShowVbeMemory(const sim::CpuState& s) { return std::to_string(s.bios.vbe.memoryKb); }
// ApplyStored sends stored text through the same row's parser, so a Show must write what that
// parser reads: eight hex digits here, the most ParseHexDword takes.
std::string ShowVbeLfb(const sim::CpuState& s) { return HexDigits(s.bios.vbe.lfb, 8); }
std::string ShowVbeModes(const sim::CpuState& s) { return sim::FormatVbeModes(s.bios.vbe.modes); }

using sim::VbeBios;
using sim::VbeCard;

// Find takes the first row that matches, and the help, the list of names and the stored values
// follow this order. Names without an index are written in lower case, because they are compared
// exactly with a name already lowered.
const Setting kSettings[] = {
    {.name = "REGISTER[.FIELD]", .parse = ParseRaw, .apply = ApplyNamed,
     .help = "a register or one of its fields by the name simpc state shows: dir0=52, ccr1=10, ccr4.cpuid=1, "
             "ccr4.iort=7, arr0.start=A0000, arr0.size=6 (the size code)",
     .named = true},
    {.name = "reg.XX", .parse = ParseHexByte, .apply = ApplyReg,
     .help = "configuration register at index XX (hex)", .indexed = true},
    {.name = "tr2.N", .parse = ParseHexDword, .apply = ApplyTr2, .help = "TR2 word N (0-5)", .indexed = true},
    {.name = "mhz", .parse = ParseDecimal, .apply = ApplyMhz, .help = "core clock in MHz (decimal, 1-10000)",
     .what = "the clock", .unit = "MHz", .min = 1, .max = 10000},
    {.name = "cmos.extmem", .parse = ParseDecimal, .apply = ApplyExtMem,
     .help = "extended memory in KB at CMOS 17h/18h (decimal, 0-65535)", .show = ShowExtMem,
     .what = "the extended memory", .unit = "KB", .min = 0, .max = 65535},
    {.name = "vbe", .parse = ParseOnOff, .apply = ApplyVbe,
     .help = "on or off: a VESA BIOS extension or a plain VGA BIOS", .show = ShowVbe},
    {.name = "vbe.version", .parse = ParseVersion, .apply = ApplyVbeVersion,
     .help = "VBE version, 1.2, 2.0 ... (2.0 and later report the frame buffer)", .show = ShowVbeVersion},
    {.name = "vbe.oem", .parse = ParseRomText, .apply = ApplyVbeText<&VbeCard::oem>, .help = "the OEM string",
     .show = ShowVbeText<&VbeCard::oem>, .what = "the OEM string", .max = VbeBios::kOemMax},
    {.name = "vbe.vendor", .parse = ParseRomText, .apply = ApplyVbeText<&VbeCard::vendor>,
     .help = "the vendor name (VBE 2.0)", .show = ShowVbeText<&VbeCard::vendor>, .what = "the vendor name",
     .max = VbeBios::kNameMax},
    {.name = "vbe.product", .parse = ParseRomText, .apply = ApplyVbeText<&VbeCard::product>,
     .help = "the product name (VBE 2.0)", .show = ShowVbeText<&VbeCard::product>, .what = "the product name",
     .max = VbeBios::kNameMax},
    {.name = "vbe.revision", .parse = ParseRomText, .apply = ApplyVbeText<&VbeCard::revision>,
     .help = "the product revision (VBE 2.0)", .show = ShowVbeText<&VbeCard::revision>,
     .what = "the product revision", .max = VbeBios::kNameMax},
    {.name = "vbe.memkb", .parse = ParseDecimal, .apply = ApplyVbeMemory,
     .help = "video memory in KB (decimal; reported in 64 KB blocks)", .show = ShowVbeMemory,
     .what = "the video memory", .unit = "KB", .min = 0, .max = 4194303},
    {.name = "vbe.lfb", .parse = ParseHexDword, .apply = ApplyVbeLfb,
     .help = "frame-buffer address (PhysBasePtr) of every mode", .show = ShowVbeLfb},
    {.name = "vbe.modes", .parse = ParseModes, .apply = ApplyVbeModes,
     .help = "the modes that answer 4F01h, e.g. 100,101,201 (empty: none)", .show = ShowVbeModes},
    {.name = "shift", .parse = ParseHexByte, .apply = ApplyShift,
     .help = "BIOS shift byte at 0040:0017 for this run (02 = left Shift)"},
    {.name = "seed", .parse = ParseDecimal, .apply = ApplySeed,
     .help = "seed of the simulated interrupt load for this run (decimal)", .what = "the seed",
     .max = UINT64_MAX},
};

// The setting a (lower-case) name refers to, with the index of an indexed one.
const Setting* Find(const std::string& name, std::string& index) {
  for (const Setting& s : kSettings) {
    std::string_view n = s.name;
    if (s.named) {
      // A name matches this row only if the register exists and, after a dot, the field too.
      // "tr2.5" fails, as the table's names are TR2i0 to TR2i5, and goes on to the indexed row
      // tr2.N.
      std::string::size_type dot = name.find('.');
      const Register* r = FindRegister(std::string_view(name).substr(0, dot));
      if (r && (dot == std::string::npos || FindField(*r, name.substr(dot + 1)))) {
        index = name;
        return &s;
      }
      continue;
    }
    if (!s.indexed) {
      if (name == n) return &s;
      continue;
    }
    // The prefix keeps its dot: "reg.XX" gives "reg.". The name must be longer than that, so
    // "reg." without an index matches nothing.
    std::string_view prefix = n.substr(0, n.find('.') + 1);
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      index = name.substr(prefix.size());
      return &s;
    }
  }
  return nullptr;
}

// Parses and applies; returns why not, or "".
std::string Put(const Setting& s, const std::string& index, const std::string& text, sim::CpuState& state,
                RunOnly& runOnly) {
  // Parsing comes first, so a text the parser refuses never reaches the state.
  Value v;
  if (std::string why = s.parse(s, text, v); !why.empty()) return why;
  return s.apply(state, runOnly, index, v);
}

}  // namespace

std::string SettingsHelp() {
  std::string help = "NAME=VALUE; values in hex (optional 0x prefix or h suffix) unless decimal or text:\n";
  for (const Setting& s : kSettings) {
    std::string name = s.name;
    // Help texts start in one column: the 16 characters of "REGISTER[.FIELD]" are followed by
    // three spaces. A name of 19 or more would still get one space, and the subtraction cannot
    // wrap.
    help += "  " + name + std::string(name.size() < 19 ? 19 - name.size() : 1, ' ') + s.help + "\n";
  }
  // Takes off the newline after the last row.
  help.pop_back();
  return help;
}

std::string SettingNames() {
  std::string names;
  for (const Setting& s : kSettings) names += (names.empty() ? "" : " ") + std::string(s.name);
  return names;
}

void ApplySetting(sim::CpuState& state, RunOnly& runOnly, const std::string& nameValue) {
  auto bad = [&nameValue](const std::string& why) { return UsageError{"--set " + nameValue + ": " + why}; };
  // The first equals sign divides the text, so a value may contain more of them: vbe.oem=A=B sets
  // "A=B". A text that starts with one has no name and is refused.
  auto eq = nameValue.find('=');
  if (eq == std::string::npos || eq == 0) throw bad("expected NAME=VALUE");
  // Only the name is lowered; the value keeps its case, which matters for the VBE texts.
  std::string name = AsciiLower(nameValue.substr(0, eq));
  std::string index;
  const Setting* s = Find(name, index);
  if (!s) throw bad("unknown name \"" + name + "\" (known: " + SettingNames() + ")");
  if (std::string why = Put(*s, index, nameValue.substr(eq + 1), state, runOnly); !why.empty()) throw bad(why);
}

std::optional<std::string> ApplyStored(sim::CpuState& state, std::string_view name, const std::string& text) {
  std::string index;
  // The name is used as it comes, without lowering it, so a stored setting name must be in the
  // table's own case.
  const Setting* s = Find(std::string(name), index);
  if (!s) return "no setting \"" + std::string(name) + "\"";
  // The appliers need a RunOnly, but nothing put into this one outlives the call: a stored "shift"
  // or "seed" would be accepted without effect.
  RunOnly ignored;
  std::string why = Put(*s, index, text, state, ignored);
  // The appliers' "" for success becomes nullopt, so a result that holds a value is always a
  // reason for failure.
  if (why.empty()) return std::nullopt;
  return why;
}

std::vector<StoredValue> BiosValues(const sim::CpuState& state) {
  std::vector<StoredValue> values;
  // Values come out in table order. The last member is true for the rows read by ParseDecimal,
  // which among those with a Show are cmos.extmem and vbe.memkb.
  for (const Setting& s : kSettings)
    if (s.show) values.push_back({s.name, s.show(state), s.parse == ParseDecimal});
  return values;
}

}  // namespace simpc
