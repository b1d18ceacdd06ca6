// The cases of below386.cases on the simulated PC, through simpc as a user
// runs it: the programs' normal path on an 8086 and a 286.
#include <gtest/gtest.h>

#include "tests/sim/simpc_runner.h"
#include "tests/start/start_cases.h"

namespace {

using start_test::StartCase;

class Below386OnSimulator : public ::testing::TestWithParam<StartCase> {};

TEST_P(Below386OnSimulator, ReportAndExitCode) {
  const StartCase& c = GetParam();
  simpc_test::TempMachine machine;
  std::vector<std::string> args = {"--strict"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  simpc_test::SimpcResult r = machine.Run(args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.err, "");  // nothing on the screen, no protocol entry
}

INSTANTIATE_TEST_SUITE_P(Cases, Below386OnSimulator,
                         ::testing::ValuesIn(start_test::ReadStartCases(START_CASES)),
                         [](const auto& info) { return start_test::CaseName(info.param); });

}  // namespace
