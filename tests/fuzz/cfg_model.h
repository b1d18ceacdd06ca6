// korvane.cfg as its readers must take it, written from the file's layout
// for the fuzz targets of korvane -config and palvern F3: which line stops
// the reading with which error, what is stored up to there, and which ARR
// bytes reach the processor on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {
class Machine;
}
namespace fuzz {
struct Run;
struct Outcome;
}

namespace fuzz::cfg {

// The values with the readers' field names, so that one comparison serves
// korvane's ConfigValues and palvern's SetValues.
struct Values {
  uint8_t cdValue, nwValue;
  uint8_t btbBits[8];
  uint8_t ccrBits[6][8];
  uint8_t iortValue;
  bool arrInclude[8];
  uint8_t rcrBits[8][8];
  uint8_t dbr0Bits[8], reg34Bits[8], reg38Bits[8];
  int16_t dor0Value;
  int16_t dbrValue[3];
  uint8_t dir3High, dir3Low;
};

template <typename V>
Values Copy(const V& v) {
  Values c{};
  c.cdValue = v.cdValue;
  c.nwValue = v.nwValue;
  for (int i = 0; i < 5; ++i) c.btbBits[i] = v.btbBits[i];
  for (int r = 0; r < 6; ++r)
    for (int b = 0; b < 8; ++b) c.ccrBits[r][b] = v.ccrBits[r][b];
  c.iortValue = v.iortValue;
  for (int n = 0; n < 8; ++n) {
    c.arrInclude[n] = v.arrInclude[n];
    for (int b = 0; b < 8; ++b) c.rcrBits[n][b] = v.rcrBits[n][b];
  }
  for (int b = 0; b < 8; ++b) {
    c.dbr0Bits[b] = v.dbr0Bits[b];
    c.reg34Bits[b] = v.reg34Bits[b];
    c.reg38Bits[b] = v.reg38Bits[b];
  }
  c.dor0Value = v.dor0Value;
  for (int k = 0; k < 3; ++k) c.dbrValue[k] = v.dbrValue[k];
  c.dir3High = v.dir3High;
  c.dir3Low = v.dir3Low;
  return c;
}

// korvane's start: nothing read is no change.
Values NoChange();

// The first field in which two records differ, by its name; empty when
// they are equal.
std::string Difference(const Values& want, const Values& got);

// Any value outside the states a reader may store: a bit state above 3,
// an IORT above 9, a byte above 256, a DIR3 half above 16.
std::string Illegal(const Values& v);

enum class Skipped { Keep, NoChange };  // the RCR states of a region the file leaves out

struct Read {
  int error = 0;                                       // 0 for a complete file, else its load error number
  std::vector<std::pair<uint8_t, uint8_t>> arrWrites;  // index, byte, in the order written
  Values values;
};
// The file read over `start`. A line past the end reads as empty.
Read ReadFile(const std::string& bytes, const Values& start, Skipped skipped);

// "Not a valid config file", "Incompatible version", "Error inside file (n)",
// "End expected".
std::string ErrorText(int error);

// Where in a run's access log the reading of korvane.cfg is: from its open
// (the first DOS open of a name ending in KORVANE.CFG) to its close, or to
// the open itself where it failed. Attach before the run.
class FileWindow {
 public:
  void Attach(sim::Machine& m);
  // After the run; false when the file was never opened.
  bool Find(sim::Machine& m);
  // Access number `access` of the log came after the open, after the close.
  bool Opened(size_t access) const { return open_ != kNone && dosCalls_.at(access) > open_; }
  bool Closed(size_t access) const { return close_ != kNone && dosCalls_.at(access) > close_; }

 private:
  static constexpr size_t kNone = ~size_t{0};
  std::vector<size_t> dosCalls_;         // per access: the DOS calls logged by then
  size_t open_ = kNone, close_ = kNone;  // their entries in the DOS log
};

// The input of both targets: a byte of options, then the file, which is
// missing when the input ends after that byte.
struct FileInput {
  FileInput(const uint8_t* data, size_t size);
  // C:\6X86\KORVANE.CFG on the run's drive, unless missing.
  void PutOn(Run& run) const;
  // The file after the run is as it was: the same bytes, or still missing.
  void RequireKept(const Outcome& o, const std::string& program) const;

  uint8_t options;
  bool missing;
  std::string bytes;
};

}  // namespace fuzz::cfg
