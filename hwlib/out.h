// Plain output on the report stream (standard output, redirectable).
#pragma once

#include <cstdint>

#include "hwlib/text.h"

namespace hwlib {

void Put(const char* s);
void Put(const char* s, unsigned n);
template <unsigned N>
void Put(const Text<N>& t) {
  Put(t.Data(), t.Length());
}
void PutChar(char c);
void PutDec(int32_t value);  // decimal, no leading zeros, '-' for negatives
void PutLn();               // CR LF
inline void PutLn(const char* s) {
  Put(s);
  PutLn();
}
template <unsigned N>
void PutLn(const Text<N>& t) {
  Put(t);
  PutLn();
}

// Decimal digits of value (any sign) appended to t.
template <unsigned N>
void AddDec(Text<N>& t, int32_t value) {
  char buf[12];
  int n = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (value < 0) t.Add('-');
  while (n) t.Add(buf[--n]);
}

}  // namespace hwlib
