// Text helpers of the host side (simulator and simpc), one copy each.
#pragma once

#include <cstdint>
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
