// Plain output on the report stream (standard output, redirectable).
#pragma once

#include <cstdint>

#include "hwlib/text.h"
#include "runtime/format.h"

namespace hwlib {

void Put(const char* s);
void Put(const char* s, unsigned n);
template <unsigned N>
void Put(const Text<N>& t) {
  Put(t.Data(), t.Length());
}
void PutChar(char c);
void PutDec(int32_t value);  // decimal, no leading zeros, '-' for negatives
void PutBit(bool on);        // "1" or "0", as the optimizer's trace shows a bit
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
  t.Add(buf, static_cast<unsigned>(rt::FormatDec(buf, value) - buf));
}

}  // namespace hwlib
