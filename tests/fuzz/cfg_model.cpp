#include "tests/fuzz/cfg_model.h"

#include <cctype>

#include "platform/sim/machine.h"
#include "tests/fuzz/harness.h"

namespace fuzz::cfg {

namespace {

constexpr char kHeader[] = "korvane Config file. Do not edit.";
constexpr uint32_t kStamp = 970314;
constexpr size_t kLongestNumber = 64;  // the readers refuse longer lines as numbers

// ARRn is C4h+3n (address bits 31-24), C5h+3n (23-16), C6h+3n (15-12 and
// the size); the file holds the low byte first.
uint8_t ArrIndex(int region, int k) { return static_cast<uint8_t>(0xC6 + 3 * region - k); }

struct Reader {
  std::vector<std::string> lines;
  size_t at = 0;
  Read r;

  std::string Next() { return at < lines.size() ? lines[at++] : std::string(); }
  // Decimal digits only (leading zeros allowed), at most `max`.
  static bool Number(const std::string& s, uint32_t max, uint32_t& v) {
    if (s.empty() || s.size() > kLongestNumber) return false;
    v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint32_t>(c - '0');
      if (v > max) return false;
    }
    return true;
  }
  bool Fail(int error) {
    r.error = error;
    return false;
  }
  bool Keyword(const char* text, int error) { return Next() == text || Fail(error); }
  bool States(uint8_t* into, int n, int error) {
    for (int i = 0; i < n; ++i) {
      uint32_t v;
      if (!Number(Next(), 2, v)) return Fail(error);
      into[i] = static_cast<uint8_t>(v);
    }
    return true;
  }
  template <typename T>
  bool Value(T& into, uint32_t max, int error) {
    uint32_t v;
    if (!Number(Next(), max, v)) return Fail(error);
    into = static_cast<T>(v);
    return true;
  }
  bool Region(int n, Skipped skipped) {
    Values& v = r.values;
    if (Next() != "Y") {
      if (skipped == Skipped::NoChange)
        for (uint8_t& s : v.rcrBits[n]) s = 2;
      at += 11;
      return true;
    }
    v.arrInclude[n] = true;
    for (int k = 0; k < 3; ++k) {
      uint32_t b;
      if (!Number(Next(), 255, b)) return Fail(7);
      r.arrWrites.emplace_back(ArrIndex(n, k), static_cast<uint8_t>(b));
    }
    return States(v.rcrBits[n], 8, 7);
  }

  bool All(Skipped skipped) {
    Values& v = r.values;
    uint32_t stamp;
    if (!Keyword(kHeader, 1)) return false;
    if (!(Number(Next(), kStamp, stamp) && stamp == kStamp)) return Fail(2);
    Next();  // the file's version, not checked
    if (!Keyword("CR_TR", 3) || !States(&v.cdValue, 1, 3) || !States(&v.nwValue, 1, 3) || !States(v.btbBits, 5, 3))
      return false;
    if (!Keyword("CCRs", 4)) return false;
    for (auto& reg : v.ccrBits)
      if (!States(reg, 8, 4)) return false;
    if (!Value(v.iortValue, 9, 5) || !Keyword("ARRs", 6)) return false;
    for (int n = 0; n < 8; ++n)
      if (!Region(n, skipped)) return false;
    if (!Keyword("UNDs", 8) || !States(v.dbr0Bits, 8, 8) || !States(v.reg34Bits, 8, 8) || !States(v.reg38Bits, 8, 8))
      return false;
    if (!Value(v.dor0Value, 256, 9)) return false;
    for (int k = 0; k < 3; ++k)
      if (!Value(v.dbrValue[k], 256, 10 + k)) return false;
    return Value(v.dir3High, 16, 13) && Value(v.dir3Low, 16, 14) && Keyword("END.", 20);
  }
};

template <typename T>
void Compare(std::string& diff, const char* name, int i, int j, T want, T got) {
  if (!diff.empty() || want == got) return;
  diff = name;
  if (i >= 0) diff += "[" + std::to_string(i) + "]";
  if (j >= 0) diff += "[" + std::to_string(j) + "]";
  diff += " is " + std::to_string(got) + ", not " + std::to_string(want);
}

}  // namespace

Values NoChange() {
  Values v{};
  v.cdValue = v.nwValue = 2;
  for (uint8_t& s : v.btbBits) s = 2;
  for (auto& reg : v.ccrBits)
    for (uint8_t& s : reg) s = 2;
  v.iortValue = 8;
  for (auto& reg : v.rcrBits)
    for (uint8_t& s : reg) s = 2;
  for (int b = 0; b < 8; ++b) v.dbr0Bits[b] = v.reg34Bits[b] = v.reg38Bits[b] = 2;
  v.dor0Value = v.dbrValue[0] = v.dbrValue[1] = v.dbrValue[2] = 256;
  v.dir3High = v.dir3Low = 16;
  return v;
}

std::string Difference(const Values& w, const Values& g) {
  std::string d;
  Compare(d, "cdValue", -1, -1, w.cdValue, g.cdValue);
  Compare(d, "nwValue", -1, -1, w.nwValue, g.nwValue);
  for (int i = 0; i < 5; ++i) Compare(d, "btbBits", i, -1, w.btbBits[i], g.btbBits[i]);
  for (int r = 0; r < 6; ++r)
    for (int b = 0; b < 8; ++b) Compare(d, "ccrBits", r, b, w.ccrBits[r][b], g.ccrBits[r][b]);
  Compare(d, "iortValue", -1, -1, w.iortValue, g.iortValue);
  for (int n = 0; n < 8; ++n) {
    Compare(d, "arrInclude", n, -1, w.arrInclude[n], g.arrInclude[n]);
    for (int b = 0; b < 8; ++b) Compare(d, "rcrBits", n, b, w.rcrBits[n][b], g.rcrBits[n][b]);
  }
  for (int b = 0; b < 8; ++b) {
    Compare(d, "dbr0Bits", b, -1, w.dbr0Bits[b], g.dbr0Bits[b]);
    Compare(d, "reg34Bits", b, -1, w.reg34Bits[b], g.reg34Bits[b]);
    Compare(d, "reg38Bits", b, -1, w.reg38Bits[b], g.reg38Bits[b]);
  }
  Compare(d, "dor0Value", -1, -1, w.dor0Value, g.dor0Value);
  for (int k = 0; k < 3; ++k) Compare(d, "dbrValue", k, -1, w.dbrValue[k], g.dbrValue[k]);
  Compare(d, "dir3High", -1, -1, w.dir3High, g.dir3High);
  Compare(d, "dir3Low", -1, -1, w.dir3Low, g.dir3Low);
  return d;
}

std::string Illegal(const Values& v) {
  std::string d;
  auto state = [&d](const char* name, int i, int j, uint8_t s) {
    if (d.empty() && s > 3) Compare<int>(d, name, i, j, 3, s);
  };
  state("cdValue", -1, -1, v.cdValue);
  state("nwValue", -1, -1, v.nwValue);
  for (int i = 0; i < 5; ++i) state("btbBits", i, -1, v.btbBits[i]);
  for (int r = 0; r < 6; ++r)
    for (int b = 0; b < 8; ++b) state("ccrBits", r, b, v.ccrBits[r][b]);
  for (int n = 0; n < 8; ++n)
    for (int b = 0; b < 8; ++b) state("rcrBits", n, b, v.rcrBits[n][b]);
  for (int b = 0; b < 8; ++b) {
    state("dbr0Bits", b, -1, v.dbr0Bits[b]);
    state("reg34Bits", b, -1, v.reg34Bits[b]);
    state("reg38Bits", b, -1, v.reg38Bits[b]);
  }
  if (d.empty() && v.iortValue > 9) d = "iortValue " + std::to_string(v.iortValue);
  for (int16_t x : {v.dor0Value, v.dbrValue[0], v.dbrValue[1], v.dbrValue[2]})
    if (d.empty() && (x < 0 || x > 256)) d = "a byte value of " + std::to_string(x);
  if (d.empty() && (v.dir3High > 16 || v.dir3Low > 16)) d = "a DIR3 half above 16";
  return d;
}

Read ReadFile(const std::string& bytes, const Values& start, Skipped skipped) {
  Reader rd;
  rd.lines = TextLines(bytes);
  rd.r.values = start;
  rd.All(skipped);
  return rd.r;
}

std::string ErrorText(int error) {
  switch (error) {
    case 1:
      return "Not a valid config file";
    case 2:
      return "Incompatible version";
    case 20:
      return "End expected";
    default:
      return "Error inside file (" + std::to_string(error) + ")";
  }
}

}  // namespace fuzz::cfg

namespace fuzz::cfg {

void FileWindow::Attach(sim::Machine& m) {
  dosCalls_.clear();
  // Only port accesses are told; a processor operation logged between two
  // of them counts with the next.
  m.bus().OnAccess([this, &m](const sim::Access&) { dosCalls_.resize(m.bus().Log().size(), m.dos().Log().size()); });
}

bool FileWindow::Find(sim::Machine& m) {
  const std::vector<std::string>& log = m.dos().Log();
  dosCalls_.resize(m.bus().Log().size(), log.size());
  open_ = close_ = kNone;
  for (size_t i = 0; i < log.size() && close_ == kNone; ++i) {
    std::string upper = log[i];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (open_ == kNone && upper.rfind("3DH ", 0) == 0 && upper.find("KORVANE.CFG ") != std::string::npos) {
      open_ = i;
      if (upper.find("-> ERROR") != std::string::npos) close_ = i;  // nothing to read
    } else if (open_ != kNone && upper.rfind("3EH ", 0) == 0)
      close_ = i;
  }
  return open_ != kNone;
}

namespace {
constexpr const char* kFile = "C:\\6X86\\KORVANE.CFG";
}

FileInput::FileInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  options = in.Byte();
  missing = in.Empty();
  bytes = in.Rest();
}

void FileInput::PutOn(Run& run) const {
  run.mountDrive = true;
  if (!missing) run.drive[kFile] = bytes;
}

void FileInput::RequireKept(const Outcome& o, const std::string& program) const {
  auto cfg = o.drive.find(kFile);
  Require(missing ? cfg == o.drive.end() : cfg != o.drive.end() && cfg->second == bytes,
          program + " changed korvane.cfg", o);
}

}  // namespace fuzz::cfg
