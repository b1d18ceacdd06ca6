// Inline helpers for real mode: ports, flags and explicit far accesses.
// GCC assumes DS = ES = SS all the time, so every access to another segment
// goes through FS here, and the string helpers that need ES put it back.
#pragma once

#include <cstdint>

namespace platform::dos {

inline void outb(uint8_t v, uint16_t port) { asm volatile("outb %0, %1" : : "a"(v), "dN"(port)); }
inline uint8_t inb(uint16_t port) {
  uint8_t v;
  asm volatile("inb %1, %0" : "=a"(v) : "dN"(port));
  return v;
}
inline void io_delay() { asm volatile("outb %%al, $0x80" : : : "eax"); }

inline uint16_t ds() {
  uint16_t seg;
  asm("movw %%ds, %0" : "=rm"(seg));
  return seg;
}
inline uint32_t readflags() {
  uint32_t f;
  asm volatile("pushfl\n\tpopl %0" : "=r"(f));
  return f;
}
inline void writeflags(uint32_t f) { asm volatile("pushl %0\n\tpopfl" : : "g"(f) : "memory", "cc"); }
inline uint16_t cs() {
  uint16_t seg;
  asm("movw %%cs, %0" : "=rm"(seg));
  return seg;
}

inline uint8_t rdfar8(uint16_t seg, uint16_t off) {
  uint8_t v;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(v)
               : "r"(seg), "r"(static_cast<uint32_t>(off))
               : "memory");
  return v;
}
inline uint16_t rdfar16(uint16_t seg, uint16_t off) {
  uint16_t v;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(v)
               : "r"(seg), "r"(static_cast<uint32_t>(off))
               : "memory");
  return v;
}
inline void wrfar8(uint16_t seg, uint16_t off, uint8_t v) {
  asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%1)"
               :
               : "r"(seg), "r"(static_cast<uint32_t>(off)), "q"(v)
               : "memory");
}
inline void wrfar16(uint16_t seg, uint16_t off, uint16_t v) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)"
               :
               : "r"(seg), "r"(static_cast<uint32_t>(off)), "r"(v)
               : "memory");
}

// count words from seg:src to seg:dst; downwards when dst lies above src, so
// that overlapping ranges copy as through a buffer.
inline void movefar16(uint16_t seg, uint16_t dst, uint16_t src, uint16_t count) {
  if (!count) return;
  bool down = dst > src;
  uint32_t d = down ? dst + 2u * (count - 1u) : dst, s = down ? src + 2u * (count - 1u) : src, c = count;
  asm volatile(
      "testb %b4, %b4\n\tjz 1f\n\tstd\n"
      "1:\tpushw %%ds\n\tpushw %%es\n\t"
      "movw %w3, %%ds\n\tmovw %w3, %%es\n\t"
      "rep movsw\n\t"
      "popw %%es\n\tpopw %%ds\n\t"
      "cld"
      : "+D"(d), "+S"(s), "+c"(c)
      : "r"(seg), "q"(static_cast<uint8_t>(down))
      : "memory", "cc");
}
inline void fillfar16(uint16_t seg, uint16_t dst, uint16_t v, uint16_t count) {
  uint32_t d = dst, c = count;
  asm volatile(
      "pushw %%es\n\tmovw %w3, %%es\n\t"
      "rep stosw\n\t"
      "popw %%es"
      : "+D"(d), "+c"(c)
      : "a"(v), "r"(seg)
      : "memory");
}

}  // namespace platform::dos
