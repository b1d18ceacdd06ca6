// Hexadecimal for the DOS test programs' reports: `digits` upper-case
// digits (at most 8), most significant first, no suffix.
#pragma once

#include <cstdint>

#include "hwlib/out.h"
#include "runtime/format.h"

namespace dostest {

inline void PutHex(uint32_t value, unsigned digits) {
  char t[8];
  hwlib::Put(t, static_cast<unsigned>(rt::FormatHex(t, value, digits) - t));
}

}  // namespace dostest
