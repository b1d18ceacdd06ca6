// Length-prefixed text of at most N characters. Assignment and appending keep
// only the first N characters, as every text of the package does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hwlib {

// What every Text<N> does, once for all N rather than once per N: `t` is a
// text as its bytes (the length, then the characters), `cap` its N.
namespace text_core {
[[gnu::noinline]] inline void Add(uint8_t* t, unsigned cap, char c) {
  if (*t < cap) t[1 + (*t)++] = static_cast<uint8_t>(c);
}
[[gnu::noinline]] inline void Add(uint8_t* t, unsigned cap, const char* s) {
  while (*s) Add(t, cap, *s++);
}
[[gnu::noinline]] inline void Add(uint8_t* t, unsigned cap, const char* s, unsigned n) {
  for (unsigned i = 0; i < n; ++i) Add(t, cap, s[i]);
}
}  // namespace text_core

template <unsigned N>
struct Text {
  static_assert(N >= 1 && N <= 255, "texts hold 1 to 255 characters");
  uint8_t len = 0;
  char chars[N];

  Text() = default;
  Text(const char* s) { Assign(s); }  // NOLINT: texts are built from literals

  static constexpr unsigned Capacity() { return N; }
  unsigned Length() const { return len; }
  const char* Data() const { return chars; }
  char operator[](unsigned i) const { return chars[i]; }
  char& operator[](unsigned i) { return chars[i]; }

  Text& Clear() {
    len = 0;
    return *this;
  }
  Text& Assign(const char* s) { return Clear().Add(s); }
  template <unsigned M>
  Text& Assign(const Text<M>& t) {
    return Clear().Add(t);
  }
  Text& Add(char c) {
    text_core::Add(Bytes(), N, c);
    return *this;
  }
  Text& Add(const char* s) {
    text_core::Add(Bytes(), N, s);
    return *this;
  }
  Text& Add(const char* s, unsigned n) {
    text_core::Add(Bytes(), N, s, n);
    return *this;
  }
  template <unsigned M>
  Text& Add(const Text<M>& t) {
    return Add(t.chars, t.len);
  }
  // Characters from `from` (0-based) up to but not including `to`.
  template <unsigned M>
  Text& AddRange(const Text<M>& t, unsigned from, unsigned to) {
    if (to > t.len) to = t.len;
    return from < to ? Add(t.chars + from, to - from) : *this;
  }

  // A text may hold a NUL; s ends at its first.
  bool Equals(const char* s) const {
    unsigned i = 0;
    for (; i < len; ++i)
      if (s[i] == 0 || s[i] != chars[i]) return false;
    return s[i] == 0;
  }
  template <unsigned M>
  bool Equals(const Text<M>& t) const {
    if (t.len != len) return false;
    for (unsigned i = 0; i < len; ++i)
      if (t.chars[i] != chars[i]) return false;
    return true;
  }
  // Index of the first c, or -1.
  int Find(char c) const {
    for (unsigned i = 0; i < len; ++i)
      if (chars[i] == c) return static_cast<int>(i);
    return -1;
  }

 private:
  uint8_t* Bytes() {
    static_assert(offsetof(Text, chars) == 1, "the characters follow the length byte");
    return reinterpret_cast<uint8_t*>(this);
  }
};

// Equal texts, character for character.
inline bool TextEquals(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// a-z as A-Z, every other character as it is.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal when a-z and A-Z are taken as the same letters.
inline bool SameIgnoringCase(const char* a, const char* b) {
  while (*a && UpCase(*a) == UpCase(*b)) ++a, ++b;
  return UpCase(*a) == UpCase(*b);
}

}  // namespace hwlib
