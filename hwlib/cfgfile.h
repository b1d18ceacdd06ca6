// korvane.cfg: the 448-line layout, its writer and the one reader that both
// palvern (F3) and korvane (-config) use, so that a file is checked the same
// way wherever it is read.
#pragma once

#include <cstdint>
#include <type_traits>

#include "hwlib/text.h"

namespace hwlib {

inline constexpr char kConfigFileName[] = "korvane.cfg";
// The writer's file until it is complete; then it becomes korvane.cfg.
// When something has this name, the first free of korvane.ne1 to .ne9.
inline constexpr char kNewConfigFileName[] = "korvane.new";
// The file saved before, while the new one takes its name (or the first
// free of korvane.ol1 to .ol9).
inline constexpr char kOldConfigFileName[] = "korvane.old";
inline constexpr uint16_t kConfigLines = 448;
inline constexpr uint32_t kConfigStamp = 970314;

// Format errors ("Load Error"); 3-14 are "Error inside file (n)".
inline constexpr uint8_t kCfgNotConfigFile = 1, kCfgBadVersion = 2, kCfgNoCrTr = 3, kCfgNoCcrs = 4,
                         kCfgBadIort = 5, kCfgNoArrs = 6, kCfgBadRegion = 7, kCfgNoUnds = 8,
                         kCfgBadDor0 = 9, kCfgBadDbr1 = 10, kCfgBadDbr2 = 11, kCfgBadDbr3 = 12,
                         kCfgBadDir3High = 13, kCfgBadDir3Low = 14, kCfgEndExpected = 20;

// The bit-state groups, bit 0 first: one state per line, 0 clear, 1 set,
// 2 no change (3, default, exists only in palvern's memory).
enum CfgGroup : uint8_t {
  kCfgCd,
  kCfgNw,
  kCfgBtb,                  // TR2i5 bits 0-4
  kCfgCcr0,                 // CCR0-CCR5
  kCfgRcr0 = kCfgCcr0 + 6,  // RCR0-RCR7, inside the region blocks
  kCfgDbr0 = kCfgRcr0 + 8,
  kCfgReg34,
  kCfgReg38,
  kCfgGroups,
};
// The numbers: IORT, DOR0, DBR1-DBR3, the DIR3 halves.
enum CfgNumber : uint8_t { kCfgIort, kCfgDor0, kCfgDbr1, kCfgDbr2, kCfgDbr3, kCfgDir3High, kCfgDir3Low, kCfgNumbers };

inline constexpr uint8_t kCfgClear = 0;
inline constexpr uint8_t kCfgSet = 1;
inline constexpr uint8_t kCfgNoChange = 2;
inline constexpr uint8_t kCfgDefault = 3;
// The numbers' no change, one past their range: DOR0 and DBR1-DBR3 0-255,
// the DIR3 halves 0-15, IORT 0-7 (and 9, its default, as a bit's 3).
inline constexpr int16_t kCfgByteNoChange = 256;
inline constexpr uint8_t kCfgNibbleNoChange = 16;
inline constexpr uint8_t kCfgIortNoChange = 8;
inline constexpr uint8_t kCfgIortDefault = 9;

// Where the writer takes and the reader stores the values: pointers into a
// program's own record (palvern's SetValues, korvane's ConfigValues).
struct CfgNumberSlot {
  const uint8_t* narrow;  // IORT, DIR3 halves
  const int16_t* wide;    // DOR0, DBR1-DBR3
};
// What the writer reads: it may point into a constant record.
struct ConfigView {
  const uint8_t* bits[kCfgGroups];
  CfgNumberSlot numbers[kCfgNumbers];
  const bool* include;  // ARR0-ARR7: "Y" in the file
};
// The view of a record that is not constant (only FieldsOf makes one): the
// reader stores through it.
struct ConfigFields : ConfigView {};

// The pointers of any record with the set-value field names.
template <typename V>
void FillView(ConfigView& f, const V& v) {
  f.bits[kCfgCd] = &v.cdValue;
  f.bits[kCfgNw] = &v.nwValue;
  f.bits[kCfgBtb] = v.btbBits;
  for (unsigned n = 0; n < 6; ++n) f.bits[kCfgCcr0 + n] = v.ccrBits[n];
  for (unsigned n = 0; n < 8; ++n) f.bits[kCfgRcr0 + n] = v.rcrBits[n];
  f.bits[kCfgDbr0] = v.dbr0Bits;
  f.bits[kCfgReg34] = v.reg34Bits;
  f.bits[kCfgReg38] = v.reg38Bits;
  f.numbers[kCfgIort].narrow = &v.iortValue;
  f.numbers[kCfgDor0].wide = &v.dor0Value;
  for (unsigned k = 0; k < 3; ++k) f.numbers[kCfgDbr1 + k].wide = &v.dbrValue[k];
  f.numbers[kCfgDir3High].narrow = &v.dir3High;
  f.numbers[kCfgDir3Low].narrow = &v.dir3Low;
  f.include = v.arrInclude;
}
// For the writer, of any record.
template <typename V>
ConfigView ViewOf(const V& v) {
  ConfigView f{};
  FillView(f, v);
  return f;
}
// For the reader, of a record it may store into.
template <typename V>
ConfigFields FieldsOf(V& v) {
  static_assert(!std::is_const_v<V>, "the reader stores into the record");
  ConfigFields f{};
  FillView(f, v);
  return f;
}

// Writes `dir` + korvane.cfg: the values, where a bit state is 3 or the
// IORT 9 the entry of `defaults` instead, the ARR bytes and the values of
// indexes 00h-FFh as the processor has them now. A korvane.cfg that is
// read-only or no file (a directory) is not replaced and nothing is touched
// (access denied). The lines go to the new file's free name first, which
// replaces korvane.cfg once it is closed without an error: the old file
// steps aside under the old file's free name, the new one takes its name,
// the old one is removed. On any failure korvane.cfg is the old file (put
// back should the new one not take its place) and the new file is removed.
// Returns the first I/O result that was not 0: of a search, the create, a
// write (seen at the close) or a rename; removing the old file once the new
// one is in place is not part of the save.
uint16_t WriteConfigFile(const char* dir, uint8_t dirLength, const ConfigView& values,
                         const ConfigView& defaults);

// What a region's eight RCR states become when the file leaves the region
// out: palvern keeps its own, korvane makes them no change.
enum class CfgSkipped : uint8_t { Keep, NoChange };

struct CfgReadResult {
  uint8_t formatError;   // 0 or the load error number
  uint16_t ioError;      // 0 or the I/O result of the open, a read or the close
  bool arrWritten;       // an included region's ARR byte went to the processor
  // With no korvane.cfg: the new file a save stopped between its renames
  // left ("korvane.new"), or empty.
  Text<12> leftover;
};

// Reads and checks `dir` + korvane.cfg up to "END.", storing each value as
// it is read and writing each ARR byte of an included region to its register
// at once. A bit-state line must hold 0, 1 or 2 (error: its section's
// number, as an ARR byte has 7), so no file gives a state the writer could
// not have written. A failed read stops there and is an I/O error, not a
// format error.
CfgReadResult ReadConfigFile(const char* dir, uint8_t dirLength, const ConfigFields& into, CfgSkipped skipped);

// "Not a valid config file", "Incompatible version", "Error inside file (n)",
// "End expected".
Text<32> ConfigErrorText(uint8_t error);
}  // namespace hwlib
