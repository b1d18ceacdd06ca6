// Number digits for every text the package writes: upper-case hexadecimal
// and plain decimal, into a caller's buffer.
#pragma once

#include <cstdint>

namespace rt {

inline char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

// `digits` hexadecimal digits of value, most significant first; returns the
// end of what was written.
inline char* FormatHex(char* out, uint32_t value, unsigned digits) {
  for (unsigned i = digits; i > 0; --i) *out++ = HexDigit(value >> (4 * (i - 1)));
  return out;
}

// Decimal without leading zeros, '-' for negatives; returns the end.
inline char* FormatDec(char* out, int32_t value) {
  char buf[10];
  unsigned n = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (value < 0) *out++ = '-';
  while (n) *out++ = buf[--n];
  return out;
}

}  // namespace rt
