// The cases files of tests/dosbox/run-dosbox.sh (its header says the
// format), read by the tests that run the same cases on the simulator or in
// an x86 emulator, so that one file holds what DOS, DOSBox and the
// simulator must agree on.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim_test {

struct DosCaseRun {
  std::string command;  // as typed at C:\>
  int code = -1;
  std::string out;  // CR LF line ends
};
struct DosCaseFile {
  std::string path, bytes;
  bool absent = false;
};
struct DosCases {
  std::vector<DosCaseRun> runs;
  std::vector<DosCaseFile> files;
};

// A line of a kind the format does not know, or one out of its place, throws.
inline DosCases ReadDosCases(const std::string& path) {
  DosCases c;
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::string line;
  auto fail = [&] { throw std::runtime_error(path + ": cannot read the line: " + line); };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("$ ", 0) == 0) {
      c.runs.push_back({line.substr(2), -1, ""});
    } else if (line.rfind("=- ", 0) == 0) {
      c.files.push_back({line.substr(3), "", true});
    } else if (line.rfind("= ", 0) == 0) {
      c.files.push_back({line.substr(2), "", false});
    } else if (line.rfind("? ", 0) == 0 || line[0] == '|') {
      if (c.runs.empty()) fail();
      if (line[0] == '|')
        c.runs.back().out += line.substr(1) + "\r\n";
      else
        c.runs.back().code = std::stoi(line.substr(2));
    } else if (line[0] == ':' || line[0] == '~') {
      if (c.files.empty() || c.files.back().absent) fail();
      c.files.back().bytes += line.substr(1) + (line[0] == ':' ? "\r\n" : "");
    } else {
      fail();
    }
  }
  if (c.runs.empty()) throw std::runtime_error(path + ": no cases");
  return c;
}

}  // namespace sim_test
