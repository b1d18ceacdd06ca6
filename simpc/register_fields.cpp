/*
 * Keeps one static table of where each named processor register and field lies in a CpuState, with
 * the code that reads, writes, prints and compares them through it. ValueOf and Store turn a
 * register's bytes into one number and back, so they must agree on byte order. FieldOf cuts a
 * field out of that number and FieldText words it; DecodeLine and Changes join these steps into
 * lines of text. Of the functions that read or write a value, only Changes asks Present itself, so
 * for the others the caller decides whether the register applies.
 */
#include "simpc/register_fields.h"

#include <array>

#include "platform/sim/cyrix_regs.h"
#include "platform/sim/text.h"

namespace simpc {

namespace {

using sim::HexDigits;

// ARR size code as palvern names it; ARR7 counts in 256 KB steps.
std::string SizeText(const RegisterField&, uint32_t code, uint8_t arr) {
  // Code 0 must be caught before the shift below, which is by code - 1. Code 15 stands outside the
  // doubling series.
  if (code == 0) return "Disabled";
  if (code == 15) return "4 GB";
  // Each code doubles the size before it: code 6 gives 4 << 5 = 128 KB for ARR0, but 256 << 5 =
  // 8192 KB, shown as 8 MB, for ARR7. The results are powers of two, so the divisions below lose
  // nothing.
  unsigned long long kb = (arr == 7 ? 256ull : 4ull) << (code - 1);
  if (kb >= 1024 * 1024) return std::to_string(kb / (1024 * 1024)) + " GB";
  if (kb >= 1024) return std::to_string(kb / 1024) + " MB";
  return std::to_string(kb) + " KB";
}

// The start address, in 4 KB steps: "A0000h".
std::string StartText(const RegisterField& f, uint32_t blocks, uint8_t) { return HexDigits(blocks << f.scale, 5) + "h"; }

const char* CpuidMeaning(uint32_t v) { return v ? "enabled" : "disabled"; }
const char* MapenMeaning(uint32_t v) { return v == sim::cfg::kMapenOpen ? "open" : "closed"; }
// As palvern's CCR4 screen writes the I/O recovery time.
const char* IortMeaning(uint32_t v) {
  static const char* const kDelay[8] = {"1 clock delay",  "2 clock delay",  "4 clock delay",  "8 clock delay",
                                        "16 clock delay", "32 clock delay", "64 clock delay", "no delay"};
  // The mask keeps the index within the eight entries whatever value comes in.
  return kDelay[v & 7];
}

constexpr RegisterField kDir1[] = {{"STEP", 4, 4}, {"REV", 0, 4}};
constexpr RegisterField kDir3[] = {{"TYPE", 4, 2}, {"FAMILY", 0, 4}};
constexpr RegisterField kCcr0[] = {{"NC1", 1, 1}};
constexpr RegisterField kCcr1[] = {{"SM3", 7, 1}, {"NO_LOCK", 4, 1}, {"MMAC", 3, 1}, {"SMAC", 2, 1}, {"USE_SMI", 1, 1}};
constexpr RegisterField kCcr2[] = {
    {"USE_SUSP", 7, 1}, {"WPR1", 4, 1}, {"SUSP_HLT", 3, 1}, {"LOCK_NW", 2, 1}, {"SADS", 1, 1}};
constexpr RegisterField kCcr3[] = {
    {"MAPEN", 4, 4, 0, nullptr, MapenMeaning}, {"LINBRST", 2, 1}, {"NMI_EN", 1, 1}, {"SMI_LOCK", 0, 1}};
constexpr RegisterField kCcr4[] = {
    {"CPUID", 7, 1, 0, nullptr, CpuidMeaning}, {"DTE_EN", 4, 1}, {"IORT", 0, 3, 0, nullptr, IortMeaning}};
constexpr RegisterField kCcr5[] = {
    {"VIPERM", 6, 1}, {"ARREN", 5, 1}, {"LBR1", 4, 1}, {"SLOP", 1, 1}, {"WT_ALLOC", 0, 1}};
constexpr RegisterField kCcr7[] = {{"MMXPLUS", 0, 1}};
// The three bytes read as one 24-bit number with the start above the size code: 000A06h holds A0h
// in START, shown as A0000h after the shift by 12, and 6 in SIZE, shown as 128 KB.
constexpr RegisterField kArr[] = {{"START", 4, 20, 12, StartText}, {"SIZE", 0, 4, 0, SizeText}};
constexpr RegisterField kRcr[] = {{"NLB", 5, 1}, {"WT", 4, 1}, {"WG", 3, 1}, {"WL", 2, 1}, {"WWO", 1, 1}, {"RCD", 0, 1}};
// Differs from kRcr only in the name of bit 0; Rcr picks it for region 7.
constexpr RegisterField kRcr7[] = {{"NLB", 5, 1}, {"WT", 4, 1}, {"WG", 3, 1}, {"WL", 2, 1}, {"WWO", 1, 1}, {"RCE", 0, 1}};
constexpr RegisterField kDbr0[] = {{"BTBTR_EN", 6, 1}, {"D_FWDBYP", 5, 1}};
constexpr RegisterField kCr0[] = {{"CD", 30, 1}, {"NW", 29, 1}};
constexpr RegisterField kTr2i5[] = {{"RSTK_DIS", 2, 1}, {"FARH_DIS", 1, 1}, {"BTB_DIS", 0, 1}};

using K = RegisterKind;

constexpr Register Cfg(const char* name, uint8_t index, std::span<const RegisterField> fields = {}) {
  return {name, K::kCfg, index, 1, fields};
}
// The regions lie three indexes apart, so ARR7 begins at C4h + 21 = D9h. The number is stored as
// well, because SizeText needs it to choose the step.
constexpr Register Arr(const char* name, uint8_t n) {
  return {name, K::kCfg, static_cast<uint8_t>(0xC4 + 3 * n), 3, kArr, n};
}
constexpr Register Rcr(const char* name, uint8_t n) {
  return {name, K::kCfg, static_cast<uint8_t>(0xDC + n), 1, n == 7 ? std::span<const RegisterField>(kRcr7) : kRcr, n};
}
constexpr Register Tr2(const char* name, uint8_t word, std::span<const RegisterField> fields = {}) {
  return {name, K::kTr2, word, 4, fields};
}

// The order here is the order in which Registers hands the entries out and Changes reports them.
// The entries hold spans over the constant arrays above, which live as long as the program.
const Register kRegisters[] = {
    Cfg("DIR0", sim::cfg::kDir0),
    Cfg("DIR1", sim::cfg::kDir1, kDir1),
    Cfg("DIR2", sim::cfg::kDir2),
    Cfg("DIR3", sim::cfg::kDir3, kDir3),
    Cfg("DIR4", sim::cfg::kDir4),
    Cfg("CCR0", sim::cfg::kCcr0, kCcr0),
    Cfg("CCR1", sim::cfg::kCcr1, kCcr1),
    Cfg("CCR2", sim::cfg::kCcr2, kCcr2),
    Cfg("CCR3", sim::cfg::kCcr3, kCcr3),
    Cfg("CCR4", sim::cfg::kCcr4, kCcr4),
    Cfg("CCR5", sim::cfg::kCcr5, kCcr5),
    Cfg("CCR6", 0xEA),
    Cfg("CCR7", 0xEB, kCcr7),
    Arr("ARR0", 0), Arr("ARR1", 1), Arr("ARR2", 2), Arr("ARR3", 3),
    Arr("ARR4", 4), Arr("ARR5", 5), Arr("ARR6", 6), Arr("ARR7", 7),
    Rcr("RCR0", 0), Rcr("RCR1", 1), Rcr("RCR2", 2), Rcr("RCR3", 3),
    Rcr("RCR4", 4), Rcr("RCR5", 5), Rcr("RCR6", 6), Rcr("RCR7", 7),
    Cfg("DBR0", sim::cfg::kDbr0, kDbr0),
    Cfg("DBR1", 0x31),
    Cfg("DBR2", 0x32),
    Cfg("DBR3", 0x33),
    Cfg("IDX34", 0x34),
    Cfg("IDX38", 0x38),
    Cfg("DOR0", 0x3C),
    Cfg("COUNTDEF", sim::cfg::kCounterDefine),
    {"COUNT", K::kCfg, sim::cfg::kCounterLow, 4, {}, 0, true},
    {"CR0", K::kCr0, 0, 4, kCr0},
    {"TR1", K::kTr1, 0, 4, {}},
    Tr2("TR2i0", 0), Tr2("TR2i1", 1), Tr2("TR2i2", 2), Tr2("TR2i3", 3), Tr2("TR2i4", 4), Tr2("TR2i5", 5, kTr2i5),
};

// Shifting a 32-bit value by 32 is undefined, so the full width is a case of its own. A width of 4
// gives Fh.
uint32_t Mask(uint8_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

std::string Line(const Register& r, const std::string& field, const std::string& before, const std::string& after) {
  return std::string(r.name) + (field.empty() ? "" : "." + field) + " " + before + " -> " + after;
}

}  // namespace

std::span<const Register> Registers() { return kRegisters; }

bool Present(const Register& r, const sim::CpuState& s) {
  const sim::Profile* p = sim::FindProfile(s.profile);
  // CR0 is accepted before the profile is looked at, so it counts as present even when the profile
  // name is unknown. Everything else needs a known Cyrix profile.
  if (r.kind == K::kCr0) return true;
  if (!p || !sim::IsCyrix(p->kind)) return false;
  if (r.kind != K::kCfg) return true;
  // A register of several bytes counts as present only when each of its indexes is implemented.
  for (unsigned i = 0; i < r.bytes; ++i)
    if (!sim::CfgImplemented(p->kind, static_cast<uint8_t>(r.index + i))) return false;
  return true;
}

uint32_t ValueOf(const Register& r, const sim::CpuState& s) {
  switch (r.kind) {
    case K::kCr0: return s.cr0;
    case K::kTr1: return s.tr1;
    case K::kTr2: return s.tr2[r.index];
    case K::kCfg: break;
  }
  // The most significant byte is taken first: the ARR bytes 00 0A 06 give 000A06h. With
  // littleEndian the walk starts at the last index, so 78 56 34 12 gives 12345678h.
  uint32_t v = 0;
  for (unsigned i = 0; i < r.bytes; ++i) {
    unsigned at = r.littleEndian ? r.bytes - 1 - i : i;
    v = v << 8 | s.cfg[r.index + at];
  }
  return v;
}

void Store(const Register& r, sim::CpuState& s, uint32_t value) {
  switch (r.kind) {
    case K::kCr0: s.cr0 = value; return;
    case K::kTr1: s.tr1 = value; return;
    case K::kTr2: s.tr2[r.index] = value; return;
    case K::kCfg: break;
  }
  // Here i counts from the least significant byte, the reverse of ValueOf, so the two choices of
  // `at` are swapped. Bits above the register's width are dropped.
  for (unsigned i = 0; i < r.bytes; ++i) {
    unsigned at = r.littleEndian ? i : r.bytes - 1 - i;
    s.cfg[r.index + at] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// The result is the bare field, without its `scale`: START of 000A06h is A0h here, and becomes
// A0000h only as text.
uint32_t FieldOf(const RegisterField& f, uint32_t value) { return value >> f.low & Mask(f.width); }

// `value` is the field's own number as FieldOf returns it, not the register's; the register is
// passed for its region number.
std::string FieldText(const Register& r, const RegisterField& f, uint32_t value) {
  if (f.text) return f.text(f, value, r.number);
  if (f.width <= 4) return HexDigits(value, 1);
  return HexDigits(value, (f.width + 3) / 4) + "h";
}

std::string RegisterText(const Register& r, uint32_t value) { return HexDigits(value, 2 * r.bytes) + "h"; }

std::string DecodeLine(const Register& r, const sim::CpuState& s) {
  uint32_t value = ValueOf(r, s);
  std::string line = std::string(r.name) + " = " + RegisterText(r, value);
  for (const RegisterField& f : r.fields) {
    uint32_t v = FieldOf(f, value);
    // Comparing addresses finds the first field, which is set off by two spaces instead of one.
    line += std::string(&f == r.fields.data() ? "  " : " ") + f.name + "=" + FieldText(r, f, v);
    if (f.meaning) line += std::string(" (") + f.meaning(v) + ")";
  }
  return line;
}

std::vector<std::string> Changes(const sim::CpuState& before, const sim::CpuState& after) {
  std::vector<std::string> lines;
  for (const Register& r : kRegisters) {
    // Only the processor of `after` decides which registers are compared.
    if (!Present(r, after)) continue;
    uint32_t was = ValueOf(r, before), is = ValueOf(r, after);
    if (was == is) continue;
    if (r.fields.empty()) {
      lines.push_back(Line(r, "", RegisterText(r, was), RegisterText(r, is)));
      continue;
    }
    // From the highest bit down, as palvern lists them; a field where its top bit is.
    for (unsigned bit = 8 * r.bytes; bit-- > 0;) {
      // Every bit looks for the field that covers it, so a changed bit without a name is noticed
      // too.
      const RegisterField* field = nullptr;
      for (const RegisterField& f : r.fields)
        if (bit >= f.low && bit < f.low + f.width) field = &f;
      // A field is compared once, at its top bit, and its lower bits enter neither branch. SIZE
      // going from 6 to 7 thus gives the single line "ARR0.SIZE 128 KB -> 256 KB".
      if (field && bit == field->low + field->width - 1u) {
        uint32_t a = FieldOf(*field, was), b = FieldOf(*field, is);
        if (a != b) lines.push_back(Line(r, field->name, FieldText(r, *field, a), FieldText(r, *field, b)));
      } else if (!field && ((was ^ is) >> bit & 1)) {
        lines.push_back(Line(r, "bit" + std::to_string(bit), std::to_string(was >> bit & 1), std::to_string(is >> bit & 1)));
      }
    }
  }
  return lines;
}

const Register* FindRegister(std::string_view name) {
  for (const Register& r : kRegisters)
    if (sim::SameIgnoringCase(name, r.name)) return &r;
  return nullptr;
}

const RegisterField* FindField(const Register& r, std::string_view name) {
  for (const RegisterField& f : r.fields)
    if (sim::SameIgnoringCase(name, f.name)) return &f;
  return nullptr;
}

}  // namespace simpc
