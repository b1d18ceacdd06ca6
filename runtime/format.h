// Number digits for every text the package writes: upper-case hexadecimal
// and plain decimal, into a caller's buffer.
#pragma once

#include <cstdint>

namespace rt {

inline char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

// `digits` hexadecimal digits of value, most significant first; returns the
// end of what was written.
char* FormatHex(char* out, uint32_t value, unsigned digits);

// Decimal without leading zeros, '-' for negatives; returns the end.
char* FormatDec(char* out, int32_t value);

}  // namespace rt
