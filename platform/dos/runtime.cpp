// What GCC calls on its own: the block memory routines (struct copies, array
// clears) and the 64-bit division helpers. There is no libgcc in the link.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memset(void* dst, int value, size_t n) {
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  if (dst <= src || static_cast<const char*>(src) + n <= dst) return memcpy(dst, src, n);
  void* d = static_cast<char*>(dst) + n - 1;
  const void* s = static_cast<const char*>(src) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  for (; n; --n, ++p, ++q)
    if (*p != *q) return *p - *q;
  return 0;
}

// Shift-and-subtract; only clock arithmetic needs 64 bits, and rarely.
uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* rem) {
  uint64_t q = 0, r = 0;
  if (d == 0) {
    volatile unsigned zero = 0;
    q = 1u / zero;  // the processor's divide error, as a 32-bit division would give
  }
  for (int bit = 63; bit >= 0; --bit) {
    r = (r << 1) | ((n >> bit) & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t{1} << bit;
    }
  }
  if (rem) *rem = r;
  return q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* rem) {
  bool negN = n < 0, negD = d < 0;
  uint64_t r;
  uint64_t q = __udivmoddi4(negN ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n),
                            negD ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d), &r);
  if (rem) *rem = negN ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
  return (negN != negD) ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

int64_t __divdi3(int64_t n, int64_t d) { return __divmoddi4(n, d, nullptr); }

int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  __divmoddi4(n, d, &r);
  return r;
}

}  // extern "C"
