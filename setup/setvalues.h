// The set values: what W writes to the registers, prepared on the screens,
// saved in korvane.cfg; and the bulk commands D, X, M and W.
#pragma once

#include <cstdint>

#include "hwlib/cfgfile.h"
#include "setup/setup.h"

namespace setup {

// A BitSetValue, one byte per register bit: korvane.cfg's states.
inline constexpr uint8_t kBitClear = hwlib::kCfgClear;
inline constexpr uint8_t kBitSet = hwlib::kCfgSet;
inline constexpr uint8_t kBitNoChange = hwlib::kCfgNoChange;
inline constexpr uint8_t kBitDefault = hwlib::kCfgDefault;  // resolved from DefaultSetValues
inline constexpr char kBitStateChars[] = "01xd";

inline constexpr int16_t kByteNoChange = hwlib::kCfgByteNoChange;     // dor0Value, dbrValue
inline constexpr uint8_t kNibbleNoChange = hwlib::kCfgNibbleNoChange;  // dir3High, dir3Low
inline constexpr uint8_t kIortNoChange = hwlib::kCfgIortNoChange, kIortDefault = hwlib::kCfgIortDefault,
                         kIortLast = kIortDefault;
inline constexpr unsigned kBtbBits = 5;  // TR2i5 bits 4-0

struct SetValues {
  uint8_t ccrBits[6][8];  // CCR0-CCR5, bit 0 first
  uint8_t rcrBits[8][8];  // RCR0-RCR7
  uint8_t dbr0Bits[8];    // index 30h
  uint8_t reg34Bits[8];
  uint8_t reg38Bits[8];
  uint8_t btbBits[8];     // TR2i5 bits 0-4; 5-7 unused
  uint8_t cdValue;        // CR0 bit 30
  uint8_t nwValue;        // CR0 bit 29
  int16_t dbrValue[3];    // DBR1-DBR3 (31h-33h): 0-255, 256 no change
  int16_t dor0Value;      // 3Ch: 0-255, 256 no change
  uint8_t dir3High;       // FCh bits 7-4: 0-15, 16 no change
  uint8_t dir3Low;        // FCh bits 3-0
  uint8_t iortValue;      // CCR4 bits 2-0: 0-7, 8 no change, 9 default
  bool arrInclude[8];     // the region's ARR bytes go into korvane.cfg
};
extern SetValues setValues;
// What D loads and a d resolves to: korvane's recommended settings.
extern const SetValues DefaultSetValues;

// The start values: every bit no change, nothing included.
void InitSetValues();

// The character of a bit state ("01xd"; "?" for a state the file reader
// may have stored beyond those).
char BitStateChar(uint8_t state);
// 0 -> 1 -> 2 -> 3 -> 0.
uint8_t NextBitState(uint8_t state);

// A new IORT set value (0-9); CCR4 bits 2-0 follow it: the value's bits for
// 0-7, all no change for 8, all default for 9.
void SetIortValue(uint8_t value);

// The digit keys: steps the set value of `bit` on the current screen where
// that screen lets the bit through.
void CycleBitSetValue(uint8_t bit);

// The four commands for one screen.
void LoadDefaults(ScreenId screen);
void ClearToNoChange(ScreenId screen);
void ReadCurrentValues(ScreenId screen);
void WriteSetValues(ScreenId screen);

// D, X, M, W: on the Main Screen for all screens, elsewhere for the current
// one; each ends with its message box.
enum class Bulk : uint8_t { Defaults, NoChange, Current, Write };
void BulkCommand(Bulk command);

}  // namespace setup
