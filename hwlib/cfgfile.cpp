#include "hwlib/cfgfile.h"

#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "platform/platform.h"
#include "runtime/file.h"

namespace hwlib {

namespace {

// What one row of the layout is; the reader stops after "END.".
enum class Line : uint8_t {
  Keyword,   // the text exactly, else the row's error
  Stamp,     // a number equal to kConfigStamp
  Constant,  // written as the text, read and not checked
  Bits,      // the states of a group, one per line
  Number,    // 0..max
  Region,    // flag, three ARR bytes (low first), eight RCR states
  Trailer,   // written only
  Dump,      // written only: indexes 00h-FFh
};

struct [[gnu::packed]] Row {  // packed: rows of constant tables
  Line kind;
  uint8_t which;  // Bits: the group; Number: the number; Region: the region
  uint8_t error;
  uint16_t max;   // Number
  const char* text;
};

constexpr Row Keyword(const char* text, uint8_t error) { return {Line::Keyword, 0, error, 0, text}; }
constexpr Row Bits(uint8_t group, uint8_t error) { return {Line::Bits, group, error, 0, nullptr}; }
constexpr Row Number(uint8_t number, uint16_t max, uint8_t error) { return {Line::Number, number, error, max, nullptr}; }
constexpr Row Region(uint8_t n) { return {Line::Region, n, kCfgBadRegion, 0, nullptr}; }

constexpr uint8_t kBtbStates = 5;
constexpr uint8_t kRegionArrBytes = 3, kRegionLines = 1 + kRegionArrBytes + 8;
constexpr uint16_t kDumpLines = 256;

constexpr uint8_t GroupSize(uint8_t group) {
  return group == kCfgCd || group == kCfgNw ? 1 : group == kCfgBtb ? kBtbStates : 8;
}

// The file, top to bottom. A bit-state line outside 0-2 gives its
// section's error number.
constexpr Row kLayout[] = {
    Keyword("korvane Config file. Do not edit.", kCfgNotConfigFile),
    {Line::Stamp, 0, kCfgBadVersion, 0, nullptr},
    {Line::Constant, 0, 0, 0, "2"},
    Keyword("CR_TR", kCfgNoCrTr),
    Bits(kCfgCd, kCfgNoCrTr),
    Bits(kCfgNw, kCfgNoCrTr),
    Bits(kCfgBtb, kCfgNoCrTr),
    Keyword("CCRs", kCfgNoCcrs),
    Bits(kCfgCcr0 + 0, kCfgNoCcrs),
    Bits(kCfgCcr0 + 1, kCfgNoCcrs),
    Bits(kCfgCcr0 + 2, kCfgNoCcrs),
    Bits(kCfgCcr0 + 3, kCfgNoCcrs),
    Bits(kCfgCcr0 + 4, kCfgNoCcrs),
    Bits(kCfgCcr0 + 5, kCfgNoCcrs),
    Number(kCfgIort, kCfgIortDefault, kCfgBadIort),
    Keyword("ARRs", kCfgNoArrs),
    Region(0), Region(1), Region(2), Region(3), Region(4), Region(5), Region(6), Region(7),
    Keyword("UNDs", kCfgNoUnds),
    Bits(kCfgDbr0, kCfgNoUnds),
    Bits(kCfgReg34, kCfgNoUnds),
    Bits(kCfgReg38, kCfgNoUnds),
    Number(kCfgDor0, kCfgByteNoChange, kCfgBadDor0),
    Number(kCfgDbr1, kCfgByteNoChange, kCfgBadDbr1),
    Number(kCfgDbr2, kCfgByteNoChange, kCfgBadDbr2),
    Number(kCfgDbr3, kCfgByteNoChange, kCfgBadDbr3),
    Number(kCfgDir3High, kCfgNibbleNoChange, kCfgBadDir3High),
    Number(kCfgDir3Low, kCfgNibbleNoChange, kCfgBadDir3Low),
    Keyword("END.", kCfgEndExpected),
    {Line::Trailer, 0, 0, 0, "REV2"},
    {Line::Dump, 0, 0, 0, nullptr},
    {Line::Trailer, 0, 0, 0, "END2."},
};

constexpr uint16_t LinesOf(const Row& r) {
  switch (r.kind) {
    case Line::Bits: return GroupSize(r.which);
    case Line::Region: return kRegionLines;
    case Line::Dump: return kDumpLines;
    default: return 1;
  }
}
constexpr uint16_t CountLines() {
  uint16_t n = 0;
  for (const Row& r : kLayout) n = static_cast<uint16_t>(n + LinesOf(r));
  return n;
}
static_assert(CountLines() == kConfigLines, "korvane.cfg has 448 lines");

uint16_t NumberValue(const CfgNumberSlot& s) { return s.narrow ? *s.narrow : static_cast<uint16_t>(*s.wide); }

// A field of a ConfigFields, which points into a record that is not constant.
template <typename T>
T* Writable(const T* p) {
  return const_cast<T*>(p);
}
void StoreNumber(const CfgNumberSlot& s, uint16_t v) {
  if (s.narrow)
    *Writable(s.narrow) = static_cast<uint8_t>(v);
  else
    *Writable(s.wide) = static_cast<int16_t>(v);
}

// A file's name: the directory as the program gives it, then the file name.
// A name too long for DOS stays too long, and the open says so.
struct FileName {
  char text[256 + sizeof kConfigFileName];
};
static_assert(sizeof kConfigFileName == sizeof kNewConfigFileName && sizeof kConfigFileName == sizeof kOldConfigFileName,
              "the names fit the same buffer");
FileName NameIn(const char* dir, uint8_t dirLength, const char* file) {
  FileName name;
  unsigned n = 0;
  for (; n < dirLength; ++n) name.text[n] = dir[n];
  do name.text[n++] = *file; while (*file++);  // with its NUL
  return name;
}

void AssignName(rt::TextFile& f, const char* dir, uint8_t dirLength) {
  rt::Assign(f, NameIn(dir, dirLength, kConfigFileName).text);
}

// ---- writing ----

// Every kind of entry a name can belong to; a volume label has no place
// in a directory's names.
constexpr uint8_t kAnyEntry = platform::kDosAttrAny & ~platform::kDosAttrVolume;

// The search for one name: 0 with its attributes, a result NotThere takes,
// or the search's own failure.
uint16_t Lookup(const char* name, uint8_t& attr) {
  rt::SearchRec found;
  rt::FindFirst(name, kAnyEntry, found);
  uint16_t io = rt::IOResult();
  attr = io ? 0 : found.attr;
  return io;
}

// Only a file that is not read-only is replaced, though DOS would rename a
// read-only file or a directory: for those access denied, as removing them
// gives. Else 0 (`exists` says whether there is a file to replace), or the
// search's own failure.
uint16_t Replaceable(const char* name, bool& exists) {
  uint8_t attr;
  uint16_t io = Lookup(name, attr);
  exists = io == 0;
  if (rt::NotThere(io)) return 0;
  if (io) return io;
  return (attr & (platform::kDosAttrDirectory | platform::kDosAttrReadOnly)) ? platform::kDosAccessDenied : 0;
}

// The names of a series: `first` ("korvane.new"), then the same with its
// last character 1-9 ("korvane.ne1").
constexpr char kSeriesEnd = '9';
void NextInSeries(FileName& name, unsigned last) {
  char c = name.text[last];
  name.text[last] = c >= '1' && c < kSeriesEnd ? static_cast<char>(c + 1) : '1';
}

// The first name of a series that nothing has, so that no file or directory
// of the user's is ever written over, moved or removed. Access denied when
// all ten are taken.
uint16_t FreeName(const char* dir, uint8_t dirLength, const char* first, FileName& name) {
  name = NameIn(dir, dirLength, first);
  unsigned last = dirLength + Length(first) - 1u;
  for (;;) {
    uint8_t attr;
    uint16_t io = Lookup(name.text, attr);
    if (rt::NotThere(io)) return 0;
    if (io) return io;
    if (name.text[last] == kSeriesEnd) return platform::kDosAccessDenied;
    NextInSeries(name, last);
  }
}

void WriteText(rt::TextFile& f, const char* s) { rt::WriteLn(f, s, Length(s)); }

void WriteNumber(rt::TextFile& f, uint32_t v) {
  Text<12> t;
  AddDec(t, static_cast<int32_t>(v));
  rt::WriteLn(f, t.Data(), static_cast<uint16_t>(t.Length()));
}

void WriteBits(rt::TextFile& f, const uint8_t* states, const uint8_t* defaults, unsigned n) {
  for (unsigned i = 0; i < n; ++i) WriteNumber(f, states[i] == kCfgDefault ? defaults[i] : states[i]);
}

void WriteRow(rt::TextFile& f, const Row& r, const ConfigView& v, const ConfigView& d) {
  switch (r.kind) {
    case Line::Keyword:
    case Line::Constant:
    case Line::Trailer:
      WriteText(f, r.text);
      break;
    case Line::Stamp:
      WriteNumber(f, kConfigStamp);
      break;
    case Line::Bits:
      WriteBits(f, v.bits[r.which], d.bits[r.which], GroupSize(r.which));
      break;
    case Line::Number: {
      uint16_t value = NumberValue(v.numbers[r.which]);
      if (r.which == kCfgIort && value == kCfgIortDefault) value = NumberValue(d.numbers[r.which]);
      WriteNumber(f, value);
      break;
    }
    case Line::Region:
      WriteText(f, v.include[r.which] ? "Y" : "N");
      for (uint8_t index : ArrIndexTable[r.which]) WriteNumber(f, GetCfgReg(index));
      WriteBits(f, v.bits[kCfgRcr0 + r.which], d.bits[kCfgRcr0 + r.which], 8);
      break;
    case Line::Dump:
      for (uint16_t index = 0; index < kDumpLines; ++index) WriteNumber(f, GetCfgReg(static_cast<uint8_t>(index)));
      break;
  }
}

// ---- reading ----

// Longer lines than this are never valid; the buffer keeps one more
// character, so that a line that filled it can be told from one that fits.
constexpr uint8_t kLongestLine = 64;

struct Reader {
  rt::TextFile file;
  char line[kLongestLine + 1];
  uint8_t length;
  CfgReadResult result;

  // False when the read failed: the I/O result is kept and reading stops.
  bool Next() {
    length = rt::ReadLn(file, line, sizeof line);
    result.ioError = rt::IOResult();
    return result.ioError == 0;
  }
  // A line may hold a NUL; s ends at its first.
  bool Is(const char* s) const {
    uint8_t i = 0;
    for (; i < length; ++i)
      if (s[i] == 0 || s[i] != line[i]) return false;
    return s[i] == 0;
  }
  // The line as a decimal number (digits only, leading zeros allowed).
  bool Value(uint32_t& v) const {
    if (length == 0 || length > kLongestLine) return false;
    v = 0;
    for (uint8_t i = 0; i < length; ++i) {
      if (line[i] < '0' || line[i] > '9') return false;
      if (v > 99999999) return false;  // far above any value the file holds
      v = v * 10 + static_cast<uint32_t>(line[i] - '0');
    }
    return true;
  }
  bool ValueUpTo(uint32_t max, uint32_t& v) const { return Value(v) && v <= max; }

  // Each returns false when reading stops here (a format or an I/O error).
  bool Fail(uint8_t error) {
    result.formatError = error;
    return false;
  }
  bool States(uint8_t* into, unsigned n, uint8_t error) {
    for (unsigned i = 0; i < n; ++i) {
      uint32_t v;
      if (!Next()) return false;
      if (!ValueUpTo(kCfgNoChange, v)) return Fail(error);
      into[i] = static_cast<uint8_t>(v);
    }
    return true;
  }
  bool Skip(unsigned n) {
    while (n--)
      if (!Next()) return false;
    return true;
  }
  bool RegionBlock(uint8_t n, const ConfigFields& into, CfgSkipped skipped) {
    if (!Next()) return false;
    if (!Is("Y")) {
      if (skipped == CfgSkipped::NoChange)
        for (unsigned i = 0; i < 8; ++i) Writable(into.bits[kCfgRcr0 + n])[i] = kCfgNoChange;
      return Skip(kRegionLines - 1);
    }
    Writable(into.include)[n] = true;
    for (uint8_t index : ArrIndexTable[n]) {
      uint32_t v;
      if (!Next()) return false;
      if (!ValueUpTo(0xFF, v)) return Fail(kCfgBadRegion);
      SetCfgReg(index, static_cast<uint8_t>(v));
      result.arrWritten = true;
    }
    return States(Writable(into.bits[kCfgRcr0 + n]), 8, kCfgBadRegion);
  }

  bool ReadRow(const Row& r, const ConfigFields& into, CfgSkipped skipped) {
    uint32_t v;
    switch (r.kind) {
      case Line::Keyword:
        if (!Next()) return false;
        return Is(r.text) || Fail(r.error);
      case Line::Stamp:
        if (!Next()) return false;
        return (Value(v) && v == kConfigStamp) || Fail(r.error);
      case Line::Constant:
        return Next();
      case Line::Bits:
        return States(Writable(into.bits[r.which]), GroupSize(r.which), r.error);
      case Line::Number:
        if (!Next()) return false;
        if (!ValueUpTo(r.max, v)) return Fail(r.error);
        StoreNumber(into.numbers[r.which], static_cast<uint16_t>(v));
        return true;
      case Line::Region:
        return RegionBlock(r.which, into, skipped);
      case Line::Trailer:
      case Line::Dump:
        break;
    }
    return true;
  }
};

}  // namespace

// The new file is written beside the old one and takes its name only when
// it is complete: a save that fails (a full or write-protected disk, a
// read-only korvane.cfg) leaves the file korvane reads at boot as it was.
// DOS renames only to a free name, so the old file steps aside first rather
// than being removed: it can come back. Both names are ones the save found
// free, so the only entry of the user's it changes is korvane.cfg.
uint16_t WriteConfigFile(const char* dir, uint8_t dirLength, const ConfigView& values,
                         const ConfigView& defaults) {
  const FileName target = NameIn(dir, dirLength, kConfigFileName);
  bool replacing;
  if (uint16_t r = Replaceable(target.text, replacing)) return r;
  FileName written, kept;
  if (uint16_t r = FreeName(dir, dirLength, kNewConfigFileName, written)) return r;
  rt::TextFile f;
  rt::Assign(f, written.text);
  rt::Rewrite(f);
  if (uint16_t r = rt::IOResult()) return r;
  for (const Row& r : kLayout) WriteRow(f, r, values, defaults);
  rt::Close(f);  // a failed write is still pending here
  uint16_t error = rt::IOResult();
  if (!error && replacing) error = FreeName(dir, dirLength, kOldConfigFileName, kept);
  if (!error && replacing) {
    rt::Rename(target.text, kept.text);
    error = rt::IOResult();
  }
  if (!error) {
    rt::Rename(written.text, target.text);
    error = rt::IOResult();
    if (error && replacing) {
      // The error to report is the first one. Should the old file not come
      // back either, both stay whole under their own names.
      rt::Rename(kept.text, target.text);
      if (rt::IOResult()) return error;
    }
  }
  if (error) {
    rt::Erase(written.text);
    rt::IOResult();
    return error;
  }
  // The save is done; should the old file stay, it stays under its own name.
  if (replacing) {
    rt::Erase(kept.text);
    rt::IOResult();
  }
  return 0;
}

// A file of that name can be opened (a directory cannot). Opening it needs
// nothing the reader does not link already.
bool Opens(const char* name) {
  rt::TextFile f;
  rt::Assign(f, name);
  rt::Reset(f);
  if (rt::IOResult()) return false;
  rt::Close(f);
  rt::IOResult();
  return true;
}

// A save stopped between its two renames leaves no korvane.cfg, the new
// file under its series' name and the old one under its own. The last
// file of the new file's series is the latest such save.
Text<12> LeftoverOfASave(const char* dir, uint8_t dirLength) {
  Text<12> found;
  FileName name = NameIn(dir, dirLength, kNewConfigFileName);
  unsigned last = dirLength + Length(kNewConfigFileName) - 1u;
  for (;;) {
    if (Opens(name.text)) found.Assign(name.text + dirLength);
    if (name.text[last] == kSeriesEnd) return found;
    NextInSeries(name, last);
  }
}

CfgReadResult ReadConfigFile(const char* dir, uint8_t dirLength, const ConfigFields& into, CfgSkipped skipped) {
  Reader rd{};
  AssignName(rd.file, dir, dirLength);
  rt::Reset(rd.file);
  rd.result.ioError = rt::IOResult();
  if (rd.result.ioError == platform::kDosFileNotFound) rd.result.leftover = LeftoverOfASave(dir, dirLength);
  if (rd.result.ioError) return rd.result;
  for (const Row& r : kLayout) {
    if (r.kind == Line::Trailer) break;  // nothing after "END." is read
    if (!rd.ReadRow(r, into, skipped)) break;
  }
  rt::Close(rd.file);
  // The first I/O failure is the one to report; a close after it only adds noise.
  uint16_t closing = rt::IOResult();
  if (!rd.result.ioError) rd.result.ioError = closing;
  return rd.result;
}

Text<32> ConfigErrorText(uint8_t error) {
  Text<32> t;
  if (error == kCfgNotConfigFile)
    t.Add("Not a valid config file");
  else if (error == kCfgBadVersion)
    t.Add("Incompatible version");
  else if (error == kCfgEndExpected)
    t.Add("End expected");
  else
    t.Add("Error inside file (").Add(IntToText(error)).Add(')');
  return t;
}

}  // namespace hwlib
