// What a program writes on the screen reaches simpc's standard error; the
// report stream stays alone on standard output.
#include <gtest/gtest.h>

#include "tests/sim/simpc_runner.h"

namespace {

using simpc_test::SimpcTest;

TEST_F(SimpcTest, ScreenTextGoesToStandardErrorReportToStandardOutput) {
  auto r = machine.Run({"--set", "shift=02", "korvane", "-v"});
  EXPECT_EQ(r.out, "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78\r\n\r\n");
  EXPECT_EQ(r.err, "<Left Shift> down. Execution halted.\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(SimpcTest, NothingOnStandardErrorWhenTheScreenStaysBlankOrGoesToSnapshots) {
  auto r = machine.Run({"lumiket"});
  EXPECT_EQ(r.err, "");
  r = machine.Run({"--set", "shift=02", "--screens", (machine.Dir().parent_path() / "s.txt").string(),
                   "korvane"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
