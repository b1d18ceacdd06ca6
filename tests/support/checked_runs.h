// Every program run of a simulator test is checked: a run whose protocol
// checker recorded an entry (or, after a normal end, left MAPEN open) fails
// the test it ran in, in process or through simpc. Tests that break the
// protocol on purpose say so for as long as they run.
#pragma once

#include <string>

namespace sim_test {

// While one lives, runs may record entries (the test itself checks them).
class ProtocolViolationsExpected {
 public:
  ProtocolViolationsExpected();
  ~ProtocolViolationsExpected();
  ProtocolViolationsExpected(const ProtocolViolationsExpected&) = delete;
  ProtocolViolationsExpected& operator=(const ProtocolViolationsExpected&) = delete;
};
bool ProtocolViolationsAllowed();

// The "simpc: protocol:" lines of simpc's standard error; the current test
// fails when there are any and none are expected.
void CheckSimpcProtocol(const std::string& simpcStderr, const std::string& what);

}  // namespace sim_test
