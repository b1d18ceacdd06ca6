// The main of every simulator test binary: GoogleTest, with each program
// run on a simulated machine checked against the register protocol.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "tests/support/checked_runs.h"

namespace sim_test {

namespace {
std::atomic<int> expected = 0;  // simpc runs may come from several threads

// The package programs, by the file name simpc runs them by; a test's own
// main is a piece of a program, which may leave MAPEN open for the next.
bool PackageProgram(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\:") + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* p : {"KORVANE.EXE", "PALVERN.EXE", "LUMIKET.EXE", "INSTALL.EXE"})
    if (name == p) return true;
  return false;
}

// Runs that end with a run-time error (100 and up) or are stopped leave the
// registers as they are; only a normal end must have closed MAPEN.
void CheckRun(sim::Machine& m, const sim::Program& p, const sim::RunResult& r,
              const std::vector<std::string>& entries) {
  if (ProtocolViolationsAllowed()) return;
  std::vector<std::string> all = entries;
  if (PackageProgram(p.path) && !r.stopped && r.exitCode < 100) {
    std::string open = m.checker().EndOfRunEntry();
    if (!open.empty()) all.push_back(open);
  }
  if (all.empty()) return;
  std::ostringstream s;
  s << "the protocol checker recorded, in the run of " << p.path << " \"" << p.commandTail << "\" on the "
    << m.cpu().profile().name << ":";
  for (const std::string& e : all) s << "\n  " << e;
  ADD_FAILURE() << s.str();
}
}  // namespace

ProtocolViolationsExpected::ProtocolViolationsExpected() { ++expected; }
ProtocolViolationsExpected::~ProtocolViolationsExpected() { --expected; }
bool ProtocolViolationsAllowed() { return expected > 0; }

void CheckSimpcProtocol(const std::string& err, const std::string& what) {
  if (ProtocolViolationsAllowed()) return;
  std::istringstream lines(err);
  std::string found;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("simpc: protocol: ", 0) == 0) found += "\n  " + line;
  if (!found.empty()) ADD_FAILURE() << "the protocol checker recorded, in " << what << ":" << found;
}

}  // namespace sim_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  sim::Machine::ObserveRuns(sim_test::CheckRun);
  return RUN_ALL_TESTS();
}
