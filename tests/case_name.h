// Readable names for parameterised cases: a case is named after what PrintTo
// shows of it, each run of characters other than letters and digits made
// one '_'. gtest and ctest list the same name.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace case_name {

inline std::string Identifier(const std::string& text) {
  std::string id;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      id += c;
    else if (!id.empty() && id.back() != '_')
      id += '_';
  }
  while (!id.empty() && id.back() == '_') id.pop_back();
  return id.empty() ? "case" : id;
}

// The name generator of INSTANTIATE_TEST_SUITE_P.
struct FromPrintTo {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return Identifier(::testing::PrintToString(info.param));
  }
};

// For tables whose cases may print alike ("-m:32" and "-m:32,"): the
// case's number first.
struct Numbered {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return std::to_string(info.index) + "_" + Identifier(::testing::PrintToString(info.param));
  }
};

}  // namespace case_name
