/*
 * Sends plain text and numbers to the report stream; all of it ends in one counted write, skipped
 * for empty text.
 */
#include "hwlib/out.h"

#include "hwlib/conio.h"
#include "runtime/system.h"

namespace hwlib {

void Put(const char* s, unsigned n) {
  if (n) rt::StdWrite(s, static_cast<uint16_t>(n));
}

void Put(const char* s) { Put(s, Length(s)); }

void PutChar(char c) { Put(&c, 1); }

void PutDec(int32_t value) {
  Text<12> t;
  AddDec(t, value);
  Put(t);
}

void PutLn() { Put("\r\n", 2); }

void PutBit(bool on) { PutChar(on ? '1' : '0'); }

}  // namespace hwlib
