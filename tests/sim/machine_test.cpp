// The run of one program on the machine: exit procedures, run-time errors,
// standard output, arguments, BIOS data and devices that are absent.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "platform/sim/machine.h"
#include "tests/support/checked_runs.h"

namespace {

using sim::Machine;

// SecondProc is a plain function and cannot capture, so the procedure it has to put back travels
// through this variable. The program's main must fill it before SecondProc is installed.
rt::ExitProc savedExit = nullptr;

// The length goes out as 16 bits, so a text must stay under 65536 bytes. The closing zero is not
// written.
void Say(const char* s) { rt::StdWrite(s, static_cast<uint16_t>(std::char_traits<char>::length(s))); }

void FirstProc() { Say("first;"); }
// Installed second: runs first, puts back the one it replaced, changes the code.
void SecondProc() {
  Say("second;");
  // Must come before Halt: the exit that Halt starts again then finds FirstProc instead of this
  // procedure.
  rt::SetExitProc(savedExit);
  rt::Halt(7);
}
// Looks at the address before clearing it, so the text tells what the run-time error had left
// there.
void ClearingProc() {
  Say(rt::ErrorAddrSet() ? "error set;" : "no error;");
  rt::ClearErrorAddr();
}

TEST(Run, ReturningFromMainIsExitZero) {
  Machine m;
  std::string out;
  sim::RunResult r = m.Run([] { Say("hello\r\n"); }, &out);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(out, "hello\r\n");
}

TEST(Run, ExitProceduresRunNewestFirstAndMayExitAgain) {
  Machine m;
  std::string out;
  sim::RunResult r = m.Run(
      [] {
        rt::SetExitProc(FirstProc);
        // Read between the two installs, when the current procedure is FirstProc; after the second
        // install it would be SecondProc itself.
        savedExit = rt::GetExitProc();
        rt::SetExitProc(SecondProc);
        rt::Halt(3);
      },
      &out);
  // Halt(3) enters SecondProc, which writes, puts FirstProc back and halts with 7. FirstProc then
  // writes and returns, and the newer code stands.
  EXPECT_EQ(out, "second;first;");
  EXPECT_EQ(r.exitCode, 7);
}

TEST(Run, RunErrorReportsAtTheOperationNumber) {
  Machine m;
  std::string out;
  sim::RunResult r = m.Run(
      [] {
        // The two port reads are operations 1 and 2, which makes the RunError below number 3,
        // printed as the offset 0003.
        platform::InPort(0x61);
        platform::InPort(0x61);
        rt::RunError(200);  // the third operation
      },
      &out);
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_EQ(out, "Runtime error 200 at 0000:0003.\r\n");
}

TEST(Run, ErrorAddressWrapsAt10000h) {
  Machine m;
  std::string out;
  m.Run(
      [] {
        // 10001h spins come first, so RunError is operation 10002h; the address keeps the low 16
        // bits, 0002.
        for (int i = 0; i < 0x10001; ++i) platform::Spin(0);
        rt::RunError(201);
      },
      &out);
  EXPECT_EQ(out, "Runtime error 201 at 0000:0002.\r\n");
}

TEST(Run, ExitProcedureThatReportsClearsTheErrorAddress) {
  Machine m;
  std::string out;
  sim::RunResult r = m.Run(
      [] {
        rt::SetExitProc(ClearingProc);
        rt::RunError(216);
      },
      &out);
  // The exit procedure runs before the report would be written. With the address cleared the
  // "Runtime error" line is left out, but the exit code stays 216.
  EXPECT_EQ(out, "error set;");
  EXPECT_EQ(r.exitCode, 216);
}

TEST(Run, FailingStandardOutputIsRunError101) {
  Machine m;
  sim::Program p;
  p.main = [] {
    Say("lost");
    Say("not reached");
  };
  int writes = 0;
  // Returning false refuses the write. The first Say therefore ends in run-time error 101 and the
  // second is never called; the error line is refused as well, yet still counted.
  sim::RunResult r = m.Run(p, [&writes](const char*, std::size_t) {
    ++writes;
    return false;
  });
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(writes, 2);  // the write, then the run-time error line
}

TEST(Run, ParametersAreTheBlankSeparatedWords) {
  Machine m;
  sim::Program p;
  p.path = "C:\\6X86\\LUMIKET.EXE";
  // Leading, doubled and trailing blanks and a tab: none of them may produce an empty word.
  p.commandTail = "  -S  -force\t-m:32,4 ";
  std::vector<std::string> seen;
  p.main = [&seen] {
    // Runs from 0, the program's path, to one past the last parameter. With three words that is
    // index 4, which has to read as an empty string.
    for (int i = 0; i <= rt::ParamCount() + 1; ++i) seen.push_back(rt::ParamStr(i));
    seen.push_back(rt::ProgramPath());
  };
  m.Run(p, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\6X86\\LUMIKET.EXE", "-S", "-force", "-m:32,4", "",
                                            "C:\\6X86\\LUMIKET.EXE"}));
}

TEST(Run, WaitingForAKeyThatCannotComeStopsTheRun) {
  Machine m;
  std::string out;
  sim::RunResult r = m.Run(
      [] {
        rt::SetExitProc(FirstProc);
        Say("before;");
        rt::ReadKey();
        Say("after;");
      },
      &out);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.stopReason.empty());
  EXPECT_EQ(out, "before;");  // no exit procedure either
}

// The watchdog of the fuzz harness: a run past its operations stops, without
// exit procedures; each run counts from 0, and 0 means no limit.
TEST(Run, OperationLimitStopsTheRun) {
  Machine m;
  m.LimitOperations(1000);
  int reached = 0;
  // Captures by reference, so the loop's progress can still be read after a run that was cut off
  // inside it.
  auto main = [&reached] {
    rt::SetExitProc(FirstProc);
    for (reached = 0; reached < 2000; ++reached) platform::InPort(0x61);
  };
  std::string out;
  sim::RunResult r = m.Run(main, &out);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stopReason, "the program ran past its limit of 1000 operations");
  EXPECT_GT(reached, 0);
  EXPECT_LT(reached, 1000);  // the start-up's own operations count too
  EXPECT_EQ(out, "");
  int first = reached;
  r = m.Run(main, &out);
  EXPECT_TRUE(r.stopped);
  // The same count again shows that the second run did not inherit the operations of the first.
  EXPECT_EQ(reached, first);
  m.LimitOperations(0);
  out.clear();
  r = m.Run(main, &out);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(reached, 2000);
  // Without a limit the loop ends by itself and main returns, so this time the exit procedure
  // runs.
  EXPECT_EQ(out, "first;");
}

// A snapshot notes the beeps since the one before, after the screen: the
// BIOS beep of BEL and a program's own tone alike.
TEST(Snapshots, BeepsSinceTheLastSnapshotAreNotedAfterTheScreen) {
  Machine m;
  m.keyboard().SetScript({0x1C0D, 0x1C0D, 0x1C0D, 0x1C0D});
  std::vector<std::string> shots;
  std::vector<std::string> screens;
  m.OnKeyWait([&](const std::string& s) {
    shots.push_back(s);
    screens.push_back(m.screen().Snapshot());
  });
  m.Run([] {
    rt::ReadKey();
    rt::Write("\a", 1);
    rt::ReadKey();
    for (int i = 0; i < 2; ++i) {
      rt::Sound(50);
      rt::Delay(50);
      rt::NoSound();
    }
    rt::ReadKey();
    rt::ReadKey();
  });
  ASSERT_EQ(shots.size(), 4u);
  const char* notes[] = {"", "(beep)\n", "(2 beeps)\n", ""};
  for (size_t i = 0; i < shots.size(); ++i)
    EXPECT_EQ(shots[i], "---- screen " + std::to_string(i + 1) + ", waiting for key " + std::to_string(i + 1) +
                            " of 4\n" + screens[i] + notes[i])
        << i;
}

// A pause of the script holds the next key back on the PC's clock: a
// program that polls keeps running meanwhile, one that blocks lets the time
// pass at once; a pause at the end comes before the script counts as ended.
TEST(Snapshots, ScriptPausesPassOnThePcsClock) {
  Machine m;
  sim::KeyScript script = sim::ParseKeyScript("wait:2 a wait:3 b wait:5");
  ASSERT_EQ(script.error, "");
  m.keyboard().SetScript(script.keys, script.waits);
  double start = 0, polledFor = 0, blockedFor = 0, endedAfter = 0;
  uint64_t spins = 0;
  char keys[2] = {};
  sim::RunResult r = m.Run([&] {
    start = m.clock().Microseconds();
    while (!rt::KeyPressed()) platform::Spin(1000), ++spins;
    keys[0] = rt::ReadKey();
    polledFor = m.clock().Microseconds() - start;
    keys[1] = rt::ReadKey();
    blockedFor = m.clock().Microseconds() - start - polledFor;
    while (!rt::KeyPressed()) platform::Spin(1000);
  });
  endedAfter = m.clock().Microseconds() - start - polledFor - blockedFor;  // stopped in the loop
  EXPECT_EQ(keys[0], 'a');
  EXPECT_EQ(keys[1], 'b');
  EXPECT_GE(polledFor, 2e6);
  EXPECT_LT(polledFor, 2.01e6);
  EXPECT_GT(spins, 10000u);  // the program ran while it waited
  EXPECT_GE(blockedFor, 3e6 - 1);
  EXPECT_LT(blockedFor, 3.01e6);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stopReason, "the program waits for a key but the key script has ended");
  EXPECT_GE(endedAfter, 5e6);
  EXPECT_LT(endedAfter, 5.1e6);
}

TEST(Bios, ShiftByteIsInTheBiosDataArea) {
  Machine m;
  m.keyboard().SetShiftState(0x02);
  uint8_t shift = 0, far = 0;
  m.Run([&] {
    shift = rt::ShiftState();
    far = platform::FarRead8(0x0040, 0x0017);
  });
  EXPECT_EQ(shift, 0x02);
  EXPECT_EQ(far, 0x02);
  EXPECT_EQ(m.memory().Peek(0x417), 0x02);
}

TEST(Bios, VideoBiosWithoutVbeLeavesAxAndKeepsTheCursorShape) {
  Machine m("i386");  // a plain VGA card
  platform::VbeControllerInfo block{};
  block.signature[0] = 'V', block.signature[1] = 'B', block.signature[2] = 'E', block.signature[3] = '2';
  uint16_t ax = 0, before = 0, after = 0;
  m.Run([&] {
    ax = platform::VbeGetControllerInfo(block);
    before = platform::BiosGetCursor().shape;
    platform::BiosSetCursorShape(0x2000);
    after = platform::BiosGetCursor().shape;
  });
  // 4F00h is the function number the call itself puts in AX; a VBE BIOS would have answered 004Fh.
  EXPECT_EQ(ax, 0x4F00);
  EXPECT_EQ(block.signature[0], 'V');
  EXPECT_EQ(before, 0x0607);
  EXPECT_EQ(after, 0x2000);
}

// A program that asks the video BIOS on every redraw: the record keeps the
// last calls only.
TEST(Bios, VideoBiosKeepsItsLastCalls) {
  Machine m("6x86");
  const size_t n = sim::VideoBios::kCallHistory + 100;
  m.Run([&] {
    platform::VbeModeInfo info{};
    for (size_t i = 0; i < n; ++i) platform::VbeGetModeInfo(static_cast<uint16_t>(i), info);
  });
  ASSERT_EQ(m.video().Calls().size(), sim::VideoBios::kCallHistory);
  EXPECT_EQ(m.video().Calls().front().cx, 100);
  EXPECT_EQ(m.video().Calls().back().cx, n - 1);
  EXPECT_EQ(m.video().Calls().back().ax, 0x4F01);
}

TEST(Bus, PortsNothingDecodesReadFFh) {
  Machine m("6x86");
  // Starts at zero, so an FFh can only come from the port reads.
  uint8_t values[3] = {};
  m.Run([&] {
    values[0] = platform::InPort(0x300);  // no card there
    values[1] = platform::InPort(0x2F8);
    values[2] = platform::InPort(0x22);  // the index port is write-only
  });
  EXPECT_EQ(values[0], 0xFF);
  EXPECT_EQ(values[1], 0xFF);
  EXPECT_EQ(values[2], 0xFF);
}

// The log keeps the last accesses with the positions of the whole run; a
// position no longer kept is refused, not answered with another access.
TEST(Bus, AccessLogKeepsTheLastAccessesAtTheirPositions) {
  sim::AccessLog log(4);
  for (uint32_t v = 0; v < 10; ++v) log.Add({sim::AccessKind::Out, false, false, 0x80, v});
  EXPECT_EQ(log.size(), 10u);
  EXPECT_EQ(log.First(), 6u);
  EXPECT_EQ(log[6].value, 6u);
  EXPECT_EQ(log.back().value, 9u);
  EXPECT_THROW(log[5], std::out_of_range);
  EXPECT_THROW(log[10], std::out_of_range);
  EXPECT_EQ(sim::FormatAccesses(log), (std::vector<std::string>{"out 80 06", "out 80 07", "out 80 08", "out 80 09"}));
  log.SetCapacity(2);
  EXPECT_EQ(log.First(), 8u);
  EXPECT_EQ(log[8].value, 8u);
  log.SetCapacity(3);
  log.Add({sim::AccessKind::In, true, false, 0x61, 0x20});
  EXPECT_EQ(sim::FormatAccesses(log), (std::vector<std::string>{"out 80 08", "out 80 09", "in 61 20 IF"}));
  log.Clear();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(log.begin(), log.end());
}

// A long run keeps a bounded log; the checker watches the bus as the run
// goes, so what it found at the start is still reported at the end.
TEST(Bus, LongRunKeepsABoundedLogAndTheCheckerSeesItAll) {
  sim_test::ProtocolViolationsExpected violations;
  Machine m("6x86");
  const size_t n = 3 * sim::AccessLog::kDefaultCapacity;
  m.Run([&] {
    platform::InPort(0x23);  // a data access without its index
    for (size_t i = 0; i < n; ++i) platform::InPort(0x61);
  });
  EXPECT_EQ(m.bus().Log().size(), n + 1);
  EXPECT_EQ(m.bus().Log().First(), n + 1 - sim::AccessLog::kDefaultCapacity);
  EXPECT_EQ(sim::FormatAccess(m.bus().Log().back()).substr(0, 6), "in 61 ");
  EXPECT_EQ(m.checker().Entries(), (std::vector<std::string>{"port 23h read without its own index write at 22h"}));

  // One entry per access of a program that breaks the protocol for ever: bounded too.
  m.checker().Clear();
  m.Run([&] {
    for (size_t i = 0; i < 2 * sim::ProtocolChecker::kMaxEntries; ++i) platform::InPort(0x23);
  });
  const std::vector<std::string>& e = m.checker().Entries();
  ASSERT_EQ(e.size(), sim::ProtocolChecker::kMaxEntries + 1);
  EXPECT_EQ(e.back(), "more than 1000 entries: the rest are left out");
}

TEST(State, SaveAndLoadRoundTrip) {
  Machine a("6x86mx");
  a.regs()->Set(0xC1, 0x10);
  a.regs()->Set(0x10, 0xF2);  // counting
  a.cpu().SetCr0(0x60000010);
  a.cpu().SetTr1(0x28);
  a.cpu().SetTr2Word(5, 0x1F);
  a.clock().SetMhz(200);
  a.AdvanceClocks(1000);
  sim::CpuState s = a.Save();
  Machine b;
  b.Load(s);
  EXPECT_EQ(b.cpu().profile().name, std::string("6x86mx"));
  EXPECT_EQ(b.Save().cfg, s.cfg);
  EXPECT_EQ(s.cfg[0x18], 0xE8);  // 1000 clocks counted
  EXPECT_EQ(s.cfg[0x00], 0xFF);
  EXPECT_EQ(b.cpu().Cr0(), 0x60000010u);
  EXPECT_EQ(b.cpu().Tr1(), 0x28u);
  EXPECT_EQ(b.cpu().Tr2Word(5), 0x1Fu);
  EXPECT_EQ(b.clock().Mhz(), 200u);
}

}  // namespace
