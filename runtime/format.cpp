// One copy of the digit loops, out of line: each caller is a call.
#include "runtime/format.h"

namespace rt {

char* FormatHex(char* out, uint32_t value, unsigned digits) {
  for (unsigned i = digits; i > 0; --i) *out++ = HexDigit(value >> (4 * (i - 1)));
  return out;
}

char* FormatDec(char* out, int32_t value) {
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
