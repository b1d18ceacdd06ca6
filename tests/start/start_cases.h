// The cases of below386.cases: simpc arguments, exit code, standard output.
#pragma once

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/dos_cases.h"

namespace start_test {

struct StartCase {
  std::vector<std::string> args;  // after "simpc run --machine DIR"
  int exitCode = -1;
  std::string out;  // CR LF line ends
};

inline void PrintTo(const StartCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}

// A readable test name: the arguments' letters and digits, runs of anything
// else as one '_' ("--cpu 286 lumiket -f" gives cpu_286_lumiket_f).
inline std::string CaseName(const StartCase& c) {
  std::string name;
  for (const std::string& a : c.args)
    for (char ch : " " + a) {
      if (std::isalnum(static_cast<unsigned char>(ch)))
        name += ch;
      else if (!name.empty() && name.back() != '_')
        name += '_';
    }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// The simpc arguments stand after "$ ".
inline std::vector<StartCase> ReadStartCases(const std::string& path) {
  std::vector<StartCase> cases;
  for (const sim_test::DosCaseRun& run : sim_test::ReadDosCases(path).runs) {
    StartCase c;
    for (size_t i = 0; i < run.command.size();) {
      size_t end = run.command.find(' ', i);
      if (end == std::string::npos) end = run.command.size();
      if (end > i) c.args.push_back(run.command.substr(i, end - i));
      i = end + 1;
    }
    c.exitCode = run.code;
    c.out = run.out;
    cases.push_back(c);
  }
  return cases;
}

}  // namespace start_test
