// The check every test binary runs after each program run: a run that
// breaks the protocol fails the test it ran in, unless the test expects it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "hwlib/cfgreg.h"
#include "platform/platform.h"
#include "platform/sim/machine.h"
#include "tests/support/checked_runs.h"

namespace {

// GoogleTest's failure traps take no local variables: the runs are functions.
void IndexWithInterruptsEnabled() {
  sim::Machine m("6x86");
  m.Run([] {
    platform::OutPort(0x22, 0xC1);
    platform::InPort(0x23);
  });
}

sim::RunResult RunNamed(const char* path) {
  sim::Machine m("6x86");
  sim::Program p;
  p.main = [] { hwlib::MapenOn(); };
  p.path = path;
  return m.Run(p, nullptr);
}
void KorvaneLeavesMapenOpen() { RunNamed("C:\\6X86\\KORVANE.EXE"); }
void LowerCaseLumiketLeavesMapenOpen() { RunNamed("C:\\DRIVERS\\lumiket.exe"); }

void SimpcListsAnEntry() {
  sim_test::CheckSimpcProtocol("screen\nsimpc: protocol: index C1h: 22h/23h pair made with interrupts enabled\n",
                               "simpc run lumiket");
}

TEST(CheckedRuns, AViolationFailsTheTestWithTheRunAndItsEntries) {
  EXPECT_NONFATAL_FAILURE(IndexWithInterruptsEnabled(),
                          "the protocol checker recorded, in the run of C:\\PROGRAM.EXE \"\" on the 6x86:\n"
                          "  index C1h: 22h/23h pair made with interrupts enabled");
}

TEST(CheckedRuns, APackageProgramEndingNormallyMustHaveClosedMapen) {
  EXPECT_NONFATAL_FAILURE(KorvaneLeavesMapenOpen(), "MAPEN left open (0001) at the end of the run");
  EXPECT_NONFATAL_FAILURE(LowerCaseLumiketLeavesMapenOpen(), "MAPEN left open (0001) at the end of the run");
}

TEST(CheckedRuns, SimpcEntriesFailTheTest) {
  EXPECT_NONFATAL_FAILURE(SimpcListsAnEntry(),
                          "in simpc run lumiket:\n  simpc: protocol: index C1h: 22h/23h pair made with interrupts");
}

// These pass only if no failure is added.
TEST(CheckedRuns, APieceOfAProgramMayLeaveMapenOpenForTheNext) {
  sim::RunResult r = RunNamed("C:\\PROGRAM.EXE");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(CheckedRuns, ExpectedViolationsPassAndTheGuardEndsWithItsScope) {
  {
    sim_test::ProtocolViolationsExpected expected;
    IndexWithInterruptsEnabled();
    KorvaneLeavesMapenOpen();
    SimpcListsAnEntry();
  }
  EXPECT_FALSE(sim_test::ProtocolViolationsAllowed());
  EXPECT_NONFATAL_FAILURE(IndexWithInterruptsEnabled(), "22h/23h pair made with interrupts enabled");
}

}  // namespace
