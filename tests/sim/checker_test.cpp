// The 6x86 on a bus of its own, and the protocol checker: each violation is
// made on purpose and must be seen, the same accesses made properly must not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hwlib/cfgreg.h"
#include "platform/platform.h"
#include "platform/sim/bus.h"
#include "platform/sim/checker.h"
#include "platform/sim/clock.h"
#include "platform/sim/cyrix_regs.h"
#include "platform/sim/machine.h"
#include "tests/support/checked_runs.h"

namespace {

using Entries = std::vector<std::string>;

// No machine: a clock, a bus, the configuration registers and the checker.
TEST(CyrixOnABus, LatchRuleAndCounterWithoutAMachine) {
  sim::Clock clock(1, 100);
  sim::Bus bus(clock);
  sim::CyrixRegs regs([&clock] { return clock.Clocks(); }, sim::CpuKind::M1);
  sim::ProtocolChecker checker;
  bus.Map(0x22, 0x23, &regs);
  bus.Observe(&regs);
  bus.Observe(&checker);
  checker.SetRegs(&regs);
  bus.SetInterruptFlag(false);
  regs.Set(0xC2, 0x88);

  bus.Out(0x22, 0xC2);
  uint8_t first = bus.In(0x23);
  uint8_t second = bus.In(0x23);  // no fresh index: nothing answers
  bus.Out(0x22, 0xC3);
  bus.Out(0x23, 0x10);  // MAPEN 0001
  bus.Out(0x22, 0x10);
  bus.Out(0x23, 0xF2);  // the counter counts core clocks from here
  clock.AdvanceClocks(1000, false);
  bus.Out(0x22, 0x18);
  uint8_t low = bus.In(0x23);

  EXPECT_EQ(first, 0x88);
  EXPECT_EQ(second, 0xFF);
  EXPECT_EQ(regs.Mapen(), 1);
  // 1000 clocks and the 1 us bus access that read the count, at 100 MHz.
  EXPECT_EQ(low, (1000 + 100 + 100) & 0xFF);
  EXPECT_EQ(checker.Entries(), (Entries{"port 23h read without its own index write at 22h (last index C2h)"}));
  EXPECT_EQ(sim::FormatAccesses(bus.Log()).front(), "out 22 C2");
}

// The package's own routines on a 6x86 whose CCR4 holds 17h and DBR0 0.
struct Violation {
  const char* name;
  std::function<void()> body;
  Entries entries;
};

void Masked(const std::function<void()>& f) {
  platform::Flags flags = platform::SaveFlagsCli();
  f();
  platform::RestoreFlags(flags);
}

const Violation kViolations[] = {
    {"InterruptsEnabledAndDisabledBetweenTheTwoAccesses",
     [] {
       platform::Flags f = platform::SaveFlagsCli();
       platform::OutPort(0x22, 0xC3);
       platform::RestoreFlags(f);
       f = platform::SaveFlagsCli();
       platform::InPort(0x23);
       platform::RestoreFlags(f);
     },
     {"index C3h: interrupts enabled and disabled again between 22h and 23h"}},
    {"IndexWrittenWithInterruptsEnabled",
     [] {
       platform::OutPort(0x22, 0xC3);
       Masked([] { platform::InPort(0x23); });
     },
     {"index C3h: index written to 22h with interrupts enabled"}},
    {"DataAccessWithInterruptsEnabled",
     [] {
       platform::Flags f = platform::SaveFlagsCli();
       platform::OutPort(0x22, 0xC2);
       platform::RestoreFlags(f);
       platform::InPort(0x23);
     },
     {"index C2h: data access at 23h with interrupts enabled"}},
    {"AnotherPortBetweenIndexAndData",
     [] {
       Masked([] {
         platform::OutPort(0x22, 0xC3);
         platform::InPort(0x61);
         platform::IoDelay();
         platform::InPort(0x23);
       });
     },
     {"index C3h: port 61h accessed between 22h and 23h"}},
    {"ReadModifyWriteSplitOverTwoBrackets",
     [] {
       hwlib::MapenOn();
       uint8_t v = hwlib::GetCfgReg(hwlib::kCcr4);
       hwlib::SetCfgReg(hwlib::kCcr4, v | hwlib::kCpuidEnable);
       hwlib::MapenOff();
     },
     {"index E8h: read-modify-write split over two brackets (read 17h, written 97h)"}},
    {"MapenLeftOpen", [] { hwlib::MapenOn(); }, {"MAPEN left open (0001) at the end of the run"}},
    // The same accesses as the package makes them.
    {"OneBracketAroundTheReadModifyWrite",
     [] {
       hwlib::MapenOn();
       uint8_t v = hwlib::GetCfgReg(hwlib::kCcr4);  // shown, then changed in a bracket of its own
       if (v) hwlib::OrCfgReg(hwlib::kCcr4, hwlib::kCpuidEnable);
       hwlib::SetCfgReg(hwlib::kCcr4, 0x17);  // a value of its own, not the read one changed
       hwlib::MapenOff();
     },
     {}},
    {"IoDelayOutsideThePair",
     [] {
       Masked([] {
         hwlib::ReadCfgUnbracketed(hwlib::kCcr2);
         platform::IoDelay();
         hwlib::ReadCfgUnbracketed(hwlib::kCcr3);
       });
     },
     {}},
};

class Checker : public ::testing::TestWithParam<Violation> {
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
};

TEST_P(Checker, SeesTheViolation) {
  sim::Machine m("6x86");
  ASSERT_EQ(m.regs()->Get(0xE8), 0x17);
  sim::RunResult r = m.Run(GetParam().body);
  ASSERT_FALSE(r.stopped);
  m.checker().CheckEndOfRun();
  EXPECT_EQ(m.checker().Entries(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, Checker, ::testing::ValuesIn(kViolations),
                         [](const ::testing::TestParamInfo<Violation>& i) { return std::string(i.param.name); });

// MAPEN open from an earlier run is not this run's doing.
TEST(Checker, MapenOpenFromBeforeTheRunIsNotEntered) {
  sim::Machine m("6x86");
  m.regs()->Set(0xC3, 0x10);
  m.Run([] { hwlib::GetCfgReg(hwlib::kCcr2); });
  m.checker().CheckEndOfRun();
  EXPECT_TRUE(m.checker().Entries().empty());
}

}  // namespace
