// A program's Text<N> as a test's std::string, bytes as they are.
#pragma once

#include <string>

#include "hwlib/text.h"

namespace sim_test {

template <unsigned N>
std::string Str(const hwlib::Text<N>& t) {
  return std::string(t.Data(), t.Length());
}
// For what only converts to a text (a C string).
inline std::string Str(const hwlib::Text<255>& t) { return std::string(t.Data(), t.Length()); }

}  // namespace sim_test
