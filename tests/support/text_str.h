// Strings in the tests: a program's Text<N> as std::string (bytes as they
// are), the words of a line, ASCII upper case.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "hwlib/text.h"

namespace sim_test {

template <unsigned N>
std::string Str(const hwlib::Text<N>& t) {
  return std::string(t.Data(), t.Length());
}
// For what only converts to a text (a C string).
inline std::string Str(const hwlib::Text<255>& t) { return std::string(t.Data(), t.Length()); }

// Split at runs of blanks.
inline std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// a-z only, as DOS folds names.
inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace sim_test
