// Text helpers of the host side (simulator and simpc), one copy each.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// a-z as A-Z; every other byte as it is (DOS names, commands, drives).
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string AsciiUpper(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

// Equal when a-z and A-Z are taken as the same letters.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A-Z as a-z, every other byte as it is (simpc's option names and words),
// whatever the host's locale.
inline std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// v in `digits` upper-case hex digits, zeros in front: "1F", "0000001F".
inline std::string HexDigits(uint32_t v, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

// The UTF-8 character of s at i, and i moved past it; nullopt (i as it was)
// on a broken or cut sequence.
inline std::optional<char32_t> NextUtf8(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return std::nullopt;
  char32_t u = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((d & 0xC0) != 0x80) return std::nullopt;
    u = u << 6 | (d & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return u;
}

// Hexadecimal as a user writes it: "1F", "0x1F" or "1Fh", any case, with at
// most maxDigits digits after leading zeros.
inline std::optional<uint32_t> ParseHex(std::string_view s, int maxDigits) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    s.remove_prefix(2);
  else if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H'))
    s.remove_suffix(1);
  while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
  if (s.empty() || static_cast<int>(s.size()) > maxDigits) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return v;
}

}  // namespace sim
