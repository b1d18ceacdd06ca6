// parity_sim CASES: runs each case of PARITY.EXE on the simulated 486 (as
// DOSBox's PC is one) and writes what it gave as a cases file for
// run-dosbox.sh. Error addresses, which differ between the builds, become
// @@@@.
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/sim/machine.h"
#include "tests/dosbox/parity.h"

namespace parity {
namespace {
bool stdoutClosed = false;
}
void CloseStdout() { stdoutClosed = true; }
void ReopenStdout() { stdoutClosed = false; }
}  // namespace parity

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: parity_sim CASES\n";
    return 2;
  }
  std::ofstream cases(argv[1], std::ios::binary);
  cases << "# Written by parity_sim from the runs on the simulated PC.\n";
  for (const char* name : {"SCREEN", "REPORT", "DIV", "TR1", "STDOUT"}) {
    sim::Machine m("i486");
    sim::Program p;
    p.main = parity::Main;
    p.path = "C:\\PARITY.EXE";
    p.commandTail = std::string(" ") + name;
    std::string out;
    parity::stdoutClosed = false;
    sim::RunResult r = m.Run(p, [&out](const char* data, std::size_t n) {
      if (parity::stdoutClosed) return false;
      out.append(data, n);
      return true;
    });
    if (r.stopped) {
      std::cerr << "parity_sim: " << name << ": " << r.stopReason << "\n";
      return 1;
    }
    out = std::regex_replace(out, std::regex("0000:[0-9A-F]{4}"), "0000:@@@@");
    cases << "$ PARITY.EXE " << name << "\n? " << int(r.exitCode) << "\n";
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      cases << "|" << line << "\n";
    }
  }
  return cases.good() ? 0 : 1;
}
