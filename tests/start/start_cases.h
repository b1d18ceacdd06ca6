// The cases of below386.cases: simpc arguments, exit code, standard output.
#pragma once

#include <cctype>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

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

inline std::vector<StartCase> ReadStartCases(const std::string& path) {
  std::vector<StartCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("$ ", 0) == 0) {
      cases.emplace_back();
      size_t i = 2;
      while (i < line.size()) {
        size_t end = line.find(' ', i);
        if (end == std::string::npos) end = line.size();
        if (end > i) cases.back().args.push_back(line.substr(i, end - i));
        i = end + 1;
      }
    } else if (line.rfind("? ", 0) == 0 && !cases.empty()) {
      cases.back().exitCode = std::stoi(line.substr(2));
    } else if (line.rfind('|', 0) == 0 && !cases.empty()) {
      cases.back().out += line.substr(1) + "\r\n";
    } else if (!line.empty() && line[0] != '#') {
      throw std::runtime_error(path + ": cannot read the line: " + line);
    }
  }
  if (cases.empty()) throw std::runtime_error(path + ": no cases");
  return cases;
}

}  // namespace start_test
