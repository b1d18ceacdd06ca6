// A record with the set-value field names for the korvane.cfg reader alone
// (hwlib::FieldsOf), every field first "not read".
#pragma once

#include <cstdint>
#include <cstring>

namespace cfg_test {

inline constexpr uint8_t kUnread = 0xAA;

struct Record {
  uint8_t cdValue, nwValue, btbBits[8], ccrBits[6][8], iortValue;
  bool arrInclude[8];
  uint8_t rcrBits[8][8], dbr0Bits[8], reg34Bits[8], reg38Bits[8];
  int16_t dor0Value, dbrValue[3];
  uint8_t dir3High, dir3Low;
};

inline Record Unread() {
  Record r;
  std::memset(&r, kUnread, sizeof r);
  for (bool& b : r.arrInclude) b = false;
  r.dor0Value = r.dbrValue[0] = r.dbrValue[1] = r.dbrValue[2] = -kUnread;
  return r;
}

// A bit state the writer could write (0, 1, 2), or not read.
inline bool State(uint8_t v) { return v <= 2 || v == kUnread; }

}  // namespace cfg_test
