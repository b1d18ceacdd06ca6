// korvane.cfg as the tests see it: the 448 lines built from the documented
// layout (independently of the program's writer), random set values, the
// register steps korvane's execution must make, and a PC with drive C: on a
// temporary folder that runs both palvern and korvane.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optimizer/korvane.h"
#include "platform/sim/machine.h"
#include "setup/setvalues.h"
#include "tests/optimizer/korvane_banner.h"
#include "tests/setup/palvern_test.h"
#include "tests/support/sim_pc.h"
#include "tests/support/host_files.h"

namespace cfg_test {

namespace fs = std::filesystem;
using Ops = std::vector<std::string>;

// The file's values, as its lines hold them.
struct FileValues {
  int cd = 2, nw = 2;
  int btb[5] = {2, 2, 2, 2, 2};
  int ccr[6][8];
  int iort = 8;
  bool include[8] = {};
  int arr[8][3] = {};  // low, middle, high byte
  int rcr[8][8];
  int dbr0[8], r34[8], r38[8];
  int dor0 = 256, dbr[3] = {256, 256, 256};
  int dir3High = 16, dir3Low = 16;
  int dump[256] = {};

  FileValues() {
    for (int i = 0; i < 64; ++i) rcr[i / 8][i % 8] = 2;
    for (int i = 0; i < 48; ++i) ccr[i / 8][i % 8] = 2;
    for (int i = 0; i < 8; ++i) dbr0[i] = r34[i] = r38[i] = 2;
  }
};

// The lines of the file, top to bottom (line n is [n - 1]).
inline std::vector<std::string> CfgLines(const FileValues& v) {
  std::vector<std::string> l;
  auto n = [&](int x) { l.push_back(std::to_string(x)); };
  l.push_back("korvane Config file. Do not edit.");
  l.push_back("970314");
  l.push_back("2");
  l.push_back("CR_TR");
  n(v.cd);
  n(v.nw);
  for (int b : v.btb) n(b);
  l.push_back("CCRs");
  for (const auto& r : v.ccr)
    for (int b : r) n(b);
  n(v.iort);
  l.push_back("ARRs");
  for (int r = 0; r < 8; ++r) {
    l.push_back(v.include[r] ? "Y" : "N");
    for (int b : v.arr[r]) n(b);
    for (int b : v.rcr[r]) n(b);
  }
  l.push_back("UNDs");
  for (int b : v.dbr0) n(b);
  for (int b : v.r34) n(b);
  for (int b : v.r38) n(b);
  n(v.dor0);
  for (int d : v.dbr) n(d);
  n(v.dir3High);
  n(v.dir3Low);
  l.push_back("END.");
  l.push_back("REV2");
  for (int d : v.dump) n(d);
  l.push_back("END2.");
  return l;
}

// The file holds its lines each ended by CR LF.
using sim_test::JoinCrLf;
inline std::string CfgBytes(const FileValues& v) { return JoinCrLf(CfgLines(v)); }

// Where things are in the file (1-based line numbers).
inline constexpr int kCdLine = 5, kNwLine = 6, kBtbLine = 7, kIortLine = 61;
inline constexpr int CcrLine(int reg, int bit) { return 13 + reg * 8 + bit; }
inline constexpr int RegionLine(int region) { return 63 + region * 12; }  // the flag
inline constexpr int RcrLine(int region, int bit) { return RegionLine(region) + 4 + bit; }
inline constexpr int kDbr0Line = 160, kR34Line = 168, kR38Line = 176, kDor0Line = 184, kDbr1Line = 185,
                     kDir3HighLine = 188, kDir3LowLine = 189, kEndLine = 190;

// The values palvern saves for set values: a d as its default entry, an
// IORT default as 7; the ARR bytes and the dump as they were read.
inline FileValues FromSetValues(const setup::SetValues& s) {
  const setup::SetValues& d = setup::DefaultSetValues;
  auto state = [](uint8_t v, uint8_t def) { return v == setup::kBitDefault ? def : v; };
  FileValues f;
  f.cd = state(s.cdValue, d.cdValue);
  f.nw = state(s.nwValue, d.nwValue);
  for (int i = 0; i < 5; ++i) f.btb[i] = state(s.btbBits[i], d.btbBits[i]);
  for (int r = 0; r < 6; ++r)
    for (int b = 0; b < 8; ++b) f.ccr[r][b] = state(s.ccrBits[r][b], d.ccrBits[r][b]);
  f.iort = s.iortValue == setup::kIortDefault ? 7 : s.iortValue;
  for (int r = 0; r < 8; ++r) {
    f.include[r] = s.arrInclude[r];
    for (int b = 0; b < 8; ++b) f.rcr[r][b] = state(s.rcrBits[r][b], d.rcrBits[r][b]);
  }
  for (int b = 0; b < 8; ++b) {
    f.dbr0[b] = state(s.dbr0Bits[b], d.dbr0Bits[b]);
    f.r34[b] = state(s.reg34Bits[b], d.reg34Bits[b]);
    f.r38[b] = state(s.reg38Bits[b], d.reg38Bits[b]);
  }
  f.dor0 = s.dor0Value;
  for (int k = 0; k < 3; ++k) f.dbr[k] = s.dbrValue[k];
  f.dir3High = s.dir3High;
  f.dir3Low = s.dir3Low;
  return f;
}

// Set values in every state the keys can give them (d included).
inline setup::SetValues RandomSetValues(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // No change and the ends of a range come up more often than in a flat draw.
  auto ranged = [&](int max, int noChange) {
    int k = pick(0, 5);
    return k == 0 ? noChange : k == 1 ? 0 : k == 2 ? max : pick(0, max);
  };
  setup::SetValues s{};
  auto st = [&] { return static_cast<uint8_t>(pick(0, 3)); };
  s.cdValue = st();
  s.nwValue = st();
  for (int i = 0; i < 8; ++i) s.btbBits[i] = i < 5 ? st() : setup::kBitNoChange;
  for (auto& r : s.ccrBits)
    for (uint8_t& b : r) b = st();
  for (auto& r : s.rcrBits)
    for (uint8_t& b : r) b = st();
  for (int i = 0; i < 8; ++i) s.dbr0Bits[i] = st(), s.reg34Bits[i] = st(), s.reg38Bits[i] = st();
  s.iortValue = static_cast<uint8_t>(pick(0, 9));
  s.dor0Value = static_cast<int16_t>(ranged(255, 256));
  for (int16_t& d : s.dbrValue) d = static_cast<int16_t>(ranged(255, 256));
  s.dir3High = static_cast<uint8_t>(ranged(15, 16));
  s.dir3Low = static_cast<uint8_t>(ranged(15, 16));
  for (bool& b : s.arrInclude) b = pick(0, 1);
  return s;
}

// A file with something in every place: regions 1 and 6 included (their ARR
// bytes and RCR bits differ from the processor's), the others not.
inline FileValues SampleFile() {
  FileValues f;
  f.cd = 0, f.nw = 1;
  const int btb[5] = {1, 0, 2, 1, 0};
  for (int i = 0; i < 5; ++i) f.btb[i] = btb[i];
  for (int r = 0; r < 6; ++r)
    for (int b = 0; b < 8; ++b) f.ccr[r][b] = (r + b) % 3;
  f.ccr[5][5] = 1;  // ARREN
  f.iort = 5;
  for (int r = 0; r < 8; ++r) {
    f.include[r] = r == 1 || r == 6;
    f.arr[r][0] = 0x16 + r, f.arr[r][1] = 0x20 * r, f.arr[r][2] = r == 6 ? 0xE0 : 0;
    for (int b = 0; b < 8; ++b) f.rcr[r][b] = (r * 3 + b) % 3;
  }
  for (int b = 0; b < 8; ++b) f.dbr0[b] = b % 3, f.r34[b] = (b + 1) % 3, f.r38[b] = (b + 2) % 3;
  f.dor0 = 0x12, f.dbr[0] = 0, f.dbr[1] = 256, f.dbr[2] = 0xFE;
  f.dir3High = 3, f.dir3Low = 16;
  for (int i = 0; i < 256; ++i) f.dump[i] = (i * 7) & 0xFF;
  return f;
}

// The set values after palvern has read the lines before `stop` of f into
// start: values as they are read, regions the file leaves out untouched.
inline setup::SetValues LoadedUpTo(setup::SetValues s, const FileValues& f, int stop) {
  auto at = [&](int line) { return line < stop; };
  auto u8 = [](int v) { return static_cast<uint8_t>(v); };
  if (at(kCdLine)) s.cdValue = u8(f.cd);
  if (at(kNwLine)) s.nwValue = u8(f.nw);
  for (int i = 0; i < 5; ++i)
    if (at(kBtbLine + i)) s.btbBits[i] = u8(f.btb[i]);
  for (int r = 0; r < 6; ++r)
    for (int b = 0; b < 8; ++b)
      if (at(CcrLine(r, b))) s.ccrBits[r][b] = u8(f.ccr[r][b]);
  if (at(kIortLine)) s.iortValue = u8(f.iort);
  for (int r = 0; r < 8; ++r) {
    if (!f.include[r]) continue;
    if (at(RegionLine(r))) s.arrInclude[r] = true;
    for (int b = 0; b < 8; ++b)
      if (at(RcrLine(r, b))) s.rcrBits[r][b] = u8(f.rcr[r][b]);
  }
  for (int b = 0; b < 8; ++b) {
    if (at(kDbr0Line + b)) s.dbr0Bits[b] = u8(f.dbr0[b]);
    if (at(kR34Line + b)) s.reg34Bits[b] = u8(f.r34[b]);
    if (at(kR38Line + b)) s.reg38Bits[b] = u8(f.r38[b]);
  }
  if (at(kDor0Line)) s.dor0Value = static_cast<int16_t>(f.dor0);
  for (int k = 0; k < 3; ++k)
    if (at(kDbr1Line + k)) s.dbrValue[k] = static_cast<int16_t>(f.dbr[k]);
  if (at(kDir3HighLine)) s.dir3High = u8(f.dir3High);
  if (at(kDir3LowLine)) s.dir3Low = u8(f.dir3Low);
  return s;
}

// The set values, field by field, for readable failures.
inline std::string Dump(const setup::SetValues& s) {
  std::string d;
  auto bits = [&](const char* name, const uint8_t* b, int n) {
    d += name;
    d += '=';
    for (int i = 0; i < n; ++i) d += std::to_string(b[i]);
    d += ' ';
  };
  bits("cd", &s.cdValue, 1);
  bits("nw", &s.nwValue, 1);
  bits("btb", s.btbBits, 5);
  for (int r = 0; r < 6; ++r) bits(("ccr" + std::to_string(r)).c_str(), s.ccrBits[r], 8);
  d += "iort=" + std::to_string(s.iortValue) + "\n";
  for (int r = 0; r < 8; ++r) {
    d += s.arrInclude[r] ? "Y" : "N";
    bits(("rcr" + std::to_string(r)).c_str(), s.rcrBits[r], 8);
  }
  d += "\n";
  bits("dbr0", s.dbr0Bits, 8);
  bits("34", s.reg34Bits, 8);
  bits("38", s.reg38Bits, 8);
  d += "dor0=" + std::to_string(s.dor0Value) + " dbr=" + std::to_string(s.dbrValue[0]) + "," +
       std::to_string(s.dbrValue[1]) + "," + std::to_string(s.dbrValue[2]) + " dir3=" + std::to_string(s.dir3High) +
       "," + std::to_string(s.dir3Low);
  return d;
}

// A faulty file: one line of SampleFile() replaced (or the file cut after
// `line` - 1 lines when `cut`), the load error it gives and the first line
// whose value is not stored.
struct LoadErrorCase {
  const char* name;
  int line;
  const char* text;
  bool cut;
  int error;
  const char* message;
};
inline void PrintTo(const LoadErrorCase& c, std::ostream* os) { *os << c.name; }

inline const LoadErrorCase kLoadErrors[] = {
    {"Header", 1, "korvane config file. Do not edit.", false, 1, "Not a valid config file"},
    {"EmptyFile", 1, "", true, 1, "Not a valid config file"},
    {"Stamp", 2, "970315", false, 2, "Incompatible version"},
    {"StampNotANumber", 2, "97O314", false, 2, "Incompatible version"},
    {"CrTr", 4, "CR_TR ", false, 3, "Error inside file (3)"},
    {"Ccrs", 12, "CCRS", false, 4, "Error inside file (4)"},
    {"IortAboveNine", kIortLine, "10", false, 5, "Error inside file (5)"},
    {"IortNotANumber", kIortLine, "7a", false, 5, "Error inside file (5)"},
    {"Arrs", 62, "", false, 6, "Error inside file (6)"},
    {"ArrByteAbove255", RegionLine(6) + 2, "256", false, 7, "Error inside file (7)"},
    {"ArrByteNegative", RegionLine(1) + 1, "-1", false, 7, "Error inside file (7)"},
    {"Unds", 159, "UND", false, 8, "Error inside file (8)"},
    {"Dor0Above256", kDor0Line, "257", false, 9, "Error inside file (9)"},
    {"Dbr1NotANumber", kDbr1Line, "x", false, 10, "Error inside file (10)"},
    {"Dbr2Empty", kDbr1Line + 1, "", false, 11, "Error inside file (11)"},
    {"Dbr3Above256", kDbr1Line + 2, "1000", false, 12, "Error inside file (12)"},
    {"Dir3HighAbove16", kDir3HighLine, "17", false, 13, "Error inside file (13)"},
    {"Dir3LowAbove16", kDir3LowLine, "99", false, 14, "Error inside file (14)"},
    {"End", kEndLine, "END", false, 20, "End expected"},
    {"CutBeforeEnd", kEndLine, "", true, 20, "End expected"},
    {"CutInsideRegion6", RegionLine(6) + 3, "", true, 7, "Error inside file (7)"},
    // A bit-state line must be 0, 1 or 2: the number of its section.
    {"CdState3", kCdLine, "3", false, 3, "Error inside file (3)"},
    {"BtbNotANumber", kBtbLine + 4, "one", false, 3, "Error inside file (3)"},
    {"CcrState255", CcrLine(5, 5), "255", false, 4, "Error inside file (4)"},
    {"CcrState257", CcrLine(1, 4), "257", false, 4, "Error inside file (4)"},
    {"RcrOfIncludedRegion", RcrLine(1, 7), "9", false, 7, "Error inside file (7)"},
    {"Dbr0State", kDbr0Line + 6, "-2", false, 8, "Error inside file (8)"},
    {"Reg38Empty", kR38Line + 7, "", false, 8, "Error inside file (8)"},
};

inline std::string Faulty(const LoadErrorCase& c) {
  std::vector<std::string> l = CfgLines(SampleFile());
  if (c.cut)
    l.resize(static_cast<size_t>(c.line - 1));
  else
    l[static_cast<size_t>(c.line - 1)] = c.text;
  return JoinCrLf(l);
}

// ---- korvane's register steps ----------------------------------------------

// One register operation korvane's -config makes, as the access log shows
// it (palvern_test::Operations).
struct Step {
  enum Kind { Or, AndNot, Store, Tr2Or, Tr2AndNot, Cr0Or, Cr0AndNot, Dir3High, Dir3Low } kind;
  uint8_t index = 0;
  uint32_t value = 0;  // the mask, the byte stored, or the DIR3 half
};

inline uint8_t Pow2(int bit) { return static_cast<uint8_t>(1u << bit); }

// The ARR bytes of the included regions, written while the file is read.
inline std::vector<Step> ArrSteps(const FileValues& f) {
  static const uint8_t kArr[8][3] = {{0xC6, 0xC5, 0xC4}, {0xC9, 0xC8, 0xC7}, {0xCC, 0xCB, 0xCA}, {0xCF, 0xCE, 0xCD},
                                     {0xD2, 0xD1, 0xD0}, {0xD5, 0xD4, 0xD3}, {0xD8, 0xD7, 0xD6}, {0xDB, 0xDA, 0xD9}};
  std::vector<Step> s;
  for (int r = 0; r < 8; ++r)
    if (f.include[r])
      for (int k = 0; k < 3; ++k) s.push_back({Step::Store, kArr[r][k], static_cast<uint32_t>(f.arr[r][k])});
  return s;
}

// The ARR bytes written before line `stop`.
inline std::vector<Step> ArrStepsBefore(const FileValues& f, int stop) {
  std::vector<Step> all = ArrSteps(f), s;
  size_t k = 0;
  for (int r = 0; r < 8; ++r)
    if (f.include[r])
      for (int b = 0; b < 3; ++b, ++k)
        if (RegionLine(r) + 1 + b < stop) s.push_back(all[k]);
  return s;
}

// The execution after a good read, in the documented order.
inline std::vector<Step> ExecSteps(const FileValues& f, bool defbtb, bool nowb) {
  static const uint8_t kCcr[6] = {0xC0, 0xC1, 0xC2, 0xC3, 0xE8, 0xE9};
  std::vector<Step> s;
  auto bits = [&](uint8_t index, const int* states, uint8_t never) {
    for (int b = 0; b < 8; ++b) {
      if (never & Pow2(b)) continue;
      if (states[b] == 0) s.push_back({Step::AndNot, index, Pow2(b)});
      if (states[b] == 1) s.push_back({Step::Or, index, Pow2(b)});
    }
  };
  for (int r = 0; r < 6; ++r) bits(kCcr[r], f.ccr[r], r == 3 ? 0xF0 : r == 5 ? 0x20 : 0);
  if (!defbtb)
    for (int b = 0; b < 5; ++b) {
      if (f.btb[b] == 0) s.push_back({Step::Tr2AndNot, 0, Pow2(b)});
      if (f.btb[b] == 1) s.push_back({Step::Tr2Or, 0, Pow2(b)});
    }
  if (!nowb) {
    for (auto [state, mask] : {std::pair{f.cd, 0x40000000u}, std::pair{f.nw, 0x20000000u}}) {
      if (state == 0) s.push_back({Step::Cr0AndNot, 0, mask});
      if (state == 1) s.push_back({Step::Cr0Or, 0, mask});
    }
  }
  for (int r = 0; r < 8; ++r)
    if (f.include[r]) bits(static_cast<uint8_t>(0xDC + r), f.rcr[r], 0);
  bits(0x30, f.dbr0, 0);
  bits(0x34, f.r34, 0);
  bits(0x38, f.r38, 0);
  if (f.dir3High < 16) s.push_back({Step::Dir3High, 0xFC, static_cast<uint32_t>(f.dir3High)});
  if (f.dir3Low < 16) s.push_back({Step::Dir3Low, 0xFC, static_cast<uint32_t>(f.dir3Low)});
  const int bytes[] = {f.dbr[0], f.dbr[1], f.dbr[2], f.dor0};
  const uint8_t idx[] = {0x31, 0x32, 0x33, 0x3C};
  for (int k = 0; k < 4; ++k)
    if (bytes[k] < 256) s.push_back({Step::Store, idx[k], static_cast<uint32_t>(bytes[k])});
  return s;
}

inline uint32_t HexValue(const std::string& op) { return static_cast<uint32_t>(std::stoul(op.substr(op.find('=') + 1), nullptr, 16)); }
inline bool Is(const std::string& op, const std::string& head) { return op.rfind(head, 0) == 0; }

// Matches the steps against ops from `at` on, one after the other with
// nothing in between; `at` ends after the last one. "" or what differs.
inline std::string Match(const Ops& ops, size_t& at, const std::vector<Step>& steps) {
  using palvern_test::Hex;
  auto want = [&](const std::string& expected) -> std::string {
    if (at >= ops.size()) return "ended before " + expected;
    if (ops[at] != expected) return "op " + std::to_string(at) + " is " + ops[at] + ", expected " + expected;
    ++at;
    return "";
  };
  // A read of `head` and the write of f(what was read).
  auto rmw = [&](const std::string& rd, const std::string& wr, int digits, auto f) -> std::string {
    if (at >= ops.size() || !Is(ops[at], rd)) return "op " + std::to_string(at) + ": expected " + rd + "...";
    uint32_t old = HexValue(ops[at++]);
    return want(wr + Hex(f(old), digits));
  };
  for (const Step& s : steps) {
    std::string idx = Hex(s.index, 2), e;
    switch (s.kind) {
      case Step::Or: e = rmw("rd " + idx + "=", "wr " + idx + "=", 2, [&](uint32_t v) { return v | s.value; }); break;
      case Step::AndNot: e = rmw("rd " + idx + "=", "wr " + idx + "=", 2, [&](uint32_t v) { return v & ~s.value & 0xFF; }); break;
      case Step::Store: e = want("wr " + idx + "=" + Hex(s.value, 2)); break;
      case Step::Cr0Or: e = rmw("rd cr0=", "wr cr0=", 8, [&](uint32_t v) { return v | s.value; }); break;
      case Step::Cr0AndNot: e = rmw("rd cr0=", "wr cr0=", 8, [&](uint32_t v) { return v & ~s.value; }); break;
      case Step::Dir3High: e = rmw("rd FC=", "wr FC=", 2, [&](uint32_t v) { return (v & 0x0F) | s.value << 4; }); break;
      case Step::Dir3Low: e = rmw("rd FC=", "wr FC=", 2, [&](uint32_t v) { return (v & 0xF0) | s.value; }); break;
      case Step::Tr2Or:
      case Step::Tr2AndNot: {
        // BTBTR_EN on, TR1 selects index 5, TR2 changed in its low bits,
        // an I/O delay, BTBTR_EN off.
        e = rmw("rd 30=", "wr 30=", 2, [](uint32_t v) { return v | 0x40; });
        if (e.empty()) e = want("wr tr1=00000028");
        if (e.empty())
          e = rmw("rd tr2=", "wr tr2=", 8,
                  [&](uint32_t v) { return s.kind == Step::Tr2Or ? v | s.value : v & ~s.value; });
        if (e.empty() && (at >= ops.size() || !Is(ops[at++], "out 80="))) e = "no I/O delay after TR2";
        if (e.empty()) e = rmw("rd 30=", "wr 30=", 2, [](uint32_t v) { return v & 0xBF; });
        break;
      }
    }
    if (!e.empty()) return e;
  }
  return "";
}

// ---- a PC with a drive C: ----------------------------------------------------

inline constexpr const char* kKorvane = "C:\\6X86\\KORVANE.EXE";

// What a korvane report starts with: the banner and the processor, each
// between blank lines.
inline std::vector<std::string> ReportHead() { return {"", korvane_test::kBanner, "", korvane_test::kProcessor, ""}; }

struct Korvane : sim_test::ProgramRun {
  Ops ops;
  std::vector<std::pair<size_t, size_t>> marks;  // report and access log lengths as each write began
  // The operations made before `text` was written on the report.
  size_t OpsBefore(const std::string& text) const {
    size_t at = out.find(text);
    if (at == std::string::npos) return ops.size() + 1;
    size_t logged = 0;
    for (auto [length, size] : marks)
      if (length <= at) logged = size;
    return palvern_test::Operations(log, 0, logged).size();
  }
  // The report from the first line that is `first` on.
  std::vector<std::string> From(const std::string& first) const {
    std::vector<std::string> l = lines();
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i] == first) return std::vector<std::string>(l.begin() + static_cast<long>(i), l.end());
    return {};
  }
  // The operations after ARREN was cleared (the first write of E9h).
  size_t AfterArrenCleared() const {
    for (size_t i = 0; i < ops.size(); ++i)
      if (Is(ops[i], "wr E9=")) return i + 1;
    return ops.size();
  }
};

// Files opened (3Ch, 3Dh) and not closed (3Eh) again by the program.
inline int OpenLeft(sim::Machine& m) {
  int n = 0;
  for (const std::string& l : m.dos().Log()) {
    if ((Is(l, "3Ch ") || Is(l, "3Dh ")) && l.find("-> handle") != std::string::npos) ++n;
    if (Is(l, "3Eh ")) --n;
  }
  return n;
}

class Drive {
 public:
  explicit Drive(sim::Machine& m) : m_(m) {
    fs::create_directories(c_.Path() / "6X86");
    EXPECT_TRUE(m_.dos().Mount('C', c_.Path()));
  }
  // Host path of a DOS path on C: ("C:\6X86\KORVANE.CFG"), upper case as DOS names it.
  fs::path Host(const std::string& dos) const { return sim_test::HostPathOnDrive(c_.Path(), dos); }
  void Write(const std::string& dos, const std::string& bytes) const { sim_test::WriteHost(Host(dos), bytes); }
  std::string Read(const std::string& dos) const { return sim_test::ReadHost(Host(dos)); }
  bool Exists(const std::string& dos) const { return fs::exists(Host(dos)); }

  Korvane RunKorvane(const std::string& args, const std::string& path = kKorvane,
                     const std::string& directory = "\\6X86") {
    Korvane k;
    sim_test::RunProgram(m_, {&optimizer::Main, path, args, 'C', directory}, k,
                         [&] { k.marks.emplace_back(k.out.size(), m_.bus().Log().size()); });
    k.ops = palvern_test::Operations(k.log, 0, k.log.size());
    return k;
  }

 private:
  sim::Machine& m_;
  sim_test::TempDir c_;
};

}  // namespace cfg_test
