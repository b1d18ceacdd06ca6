// korvane through simpc: the default machine, the state it leaves behind
// from run to run, and the protocol checker's verdict.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/optimizer/korvane_test.h"
#include "tests/sim/simpc_runner.h"
#include "tests/support/checked_runs.h"
#include "tests/support/text_str.h"

namespace korvane_test {
namespace {

using simpc_test::SimpcTest;


nlohmann::json State(const simpc_test::TempMachine& m) { return nlohmann::json::parse(m.StateJson()); }

// The default machine (no --machine): the report of a run without options.
TEST_F(SimpcTest, DefaultMachineDefaultRun) {
  simpc_test::SimpcResult r = machine.Simpc({"run", "korvane"});
  EXPECT_EQ(r.out, Lines({"", kBanner, "", kProcessor, "", "Your processor is now optimized!"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "simpc: made the default machine in " + machine.Dir().string() +
                       " (--machine DIR or SIMPC_HOME choose another folder)\n");
}

// The main job: the default 6x86 traced, and the same machine again, where
// the first run's changes are found in place.
TEST_F(SimpcTest, VerboseRunsOnTheSameMachine) {
  const std::vector<std::string> head = {"",
                                         kBanner,
                                         "",
                                         "> Following command line parameters recognized:",
                                         "  -verbose",
                                         "> Program path: C:\\6X86\\KORVANE.EXE",
                                         "",
                                         kProcessor,
                                         "",
                                         "> MAPEN -> 0001",
                                         "> ARREN:   1 -> 0"};
  const std::vector<std::string> tail = {"> ARREN: a 0 -> 1", "> MAPEN -> 0000", "",
                                         "Your processor is now optimized!"};
  auto report = [&](const std::vector<std::string>& trace) {
    std::vector<std::string> l = head;
    l.insert(l.end(), trace.begin(), trace.end());
    l.insert(l.end(), tail.begin(), tail.end());
    return Lines(l);
  };
  // WL, NO_LOCK and D_FWDBYP are what the profile's BIOS left clear.
  simpc_test::SimpcResult first = machine.Run({"korvane", "-v"});
  EXPECT_EQ(first.out, report({"> WL:      0 -> 1", "> ARR0:   000A06", "> RCR0:   09", "> ARR1:   000C07",
                               "> RCR1:   01", "> NO_LOCK: 0 -> 1", "> LOCK_NW: 0 -> 0", "> CD,NW: 0,0 -> 0,0",
                               "> BTB fully enabled, TR2i5 bits 4-0: 00000 -> 00000", "> DTE_EN:  1 -> 1",
                               "> WT_ALLOC:1 -> 1", "> SLOP:    0", "> SADS:    0 -> 0", "> IORT:    0 -> 0",
                               "> SUSP_HLT:1", "> D_FWDBYP:0 -> 1", "> DBR0 b1: 0"}));
  EXPECT_EQ(first.exitCode, 0) << first.err;
  simpc_test::SimpcResult second = machine.Run({"korvane", "-v"});
  EXPECT_EQ(second.out, report({"> WL:      1 -> 1", "> ARR0:   000A06", "> RCR0:   09", "> ARR1:   000C07",
                                "> RCR1:   01", "> NO_LOCK: 1 -> 1", "> LOCK_NW: 0 -> 0", "> CD,NW: 0,0 -> 0,0",
                                "> BTB fully enabled, TR2i5 bits 4-0: 00000 -> 00000", "> DTE_EN:  1 -> 1",
                                "> WT_ALLOC:1 -> 1", "> SLOP:    0", "> SADS:    0 -> 0", "> IORT:    0 -> 0",
                                "> SUSP_HLT:1", "> D_FWDBYP:1 -> 1", "> DBR0 b1: 0"}));
  EXPECT_EQ(second.exitCode, 0);
}

// What `simpc state` shows after a run with options: the recipe's writes,
// CR0 and both TR2 words the BTB step touches.
TEST_F(SimpcTest, StateAfterTheRecipe) {
  simpc_test::SimpcResult r =
      machine.Run({"--set", "cr0=60000010", "--set", "tr2.5=0001001F", "--set", "reg.C2=86", "korvane", "-A", "-S",
                   "-s", "-x", "-F"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  nlohmann::json s = State(machine);
  const std::vector<std::pair<std::string, std::string>> cfg = {
      {"C1", "92"}, {"C2", "8E"}, {"C3", "00"}, {"E3", "0D"}, {"E8", "17"}, {"E9", "21"}, {"30", "22"},
      {"C4", "00"}, {"C5", "0A"}, {"C6", "06"}, {"DC", "09"}, {"C7", "00"}, {"C8", "0C"}, {"C9", "07"},
      {"DD", "01"}};
  for (const auto& [index, value] : cfg) EXPECT_EQ(s["cfg"][index], value) << index;
  EXPECT_EQ(s["cr0"], "00000010") << "NW cleared while LOCK_NW was opened";
  EXPECT_EQ(s["tr2"][5], "00010000");
  EXPECT_EQ(s["tr2"][4], "00000700");
}

// -peek leaves the state as it was (TR1 aside: it selects the TR2 word read).
TEST_F(SimpcTest, PeekLeavesTheStateFile) {
  ASSERT_EQ(machine.Run({"korvane", "-j"}).exitCode, 0);  // makes the machine
  nlohmann::json before = State(machine);
  simpc_test::SimpcResult r = machine.Run({"korvane", "-p", "-A", "-x", "-M", "-k:0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  nlohmann::json after = State(machine);
  before.erase("tr1");
  after.erase("tr1");
  EXPECT_EQ(after, before);
}

// --strict: exit 124 when the checker found something. Clean on every 6x86
// profile, whatever the options; a forced 486 faults in the BTB step.
TEST_F(SimpcTest, StrictOnEveryProfile) {
  for (const char* cpu : {"6x86", "6x86l", "6x86-early", "6x86mx", "mii"}) {
    for (const char* args : {"-v", "-p", "-A -x -s -S -F -M -v", "-j -m:32,4 -k:32", "-n -d"}) {
      std::vector<std::string> a = {"--cpu", cpu, "--strict", "korvane"};
      for (const std::string& w : sim_test::Words(args)) a.push_back(w);
      simpc_test::SimpcResult r = machine.Run(a);
      EXPECT_EQ(r.exitCode, 0) << cpu << " " << args << "\n" << r.err;
    }
  }
  {
    sim_test::ProtocolViolationsExpected expected;  // the faulting TR1 write
    simpc_test::SimpcResult forced = machine.Run({"--cpu", "i486", "--strict", "korvane", "-f"});
    EXPECT_EQ(forced.exitCode, 124);
    EXPECT_NE(forced.err.find("TR1"), std::string::npos) << forced.err;
  }
  simpc_test::SimpcResult justbuf = machine.Run({"--cpu", "i486", "--strict", "korvane", "-f", "-j"});
  EXPECT_EQ(justbuf.exitCode, 0) << justbuf.err;
}

// The usage pages: a key script answers the pause, and the screen snapshot
// taken while the program waits shows the first page and the prompt.
TEST_F(SimpcTest, UsagePauseAnsweredByTheKeyScript) {
  std::string screens = (machine.Dir().parent_path() / "screens.txt").string();
  simpc_test::SimpcResult r = machine.Run({"--keys", "Esc", "--screens", screens, "korvane", "-NOWB"});
  EXPECT_EQ(r.out, FirstPage("-NOWB") + SecondPage());
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::ifstream in(screens, std::ios::binary);
  std::string snapshot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first page (standard output, as CON writes it) above the prompt.
  std::string rows = FirstPage("-NOWB");
  for (size_t at; (at = rows.find("\r\n")) != std::string::npos;) rows.replace(at, 2, "\n");
  rows += "\n" + std::string(kPrompt) + "\n";
  rows += std::string(25 - static_cast<size_t>(std::count(rows.begin(), rows.end(), '\n')), '\n');
  EXPECT_EQ(snapshot, "---- screen 1, waiting for key 1 of 1\n" + rows);
}

TEST_F(SimpcTest, UsagePauseWithoutKeys) {
  simpc_test::SimpcResult r = machine.Run({"korvane", "-V"});
  EXPECT_EQ(r.out, FirstPage("-V"));
  EXPECT_EQ(r.exitCode, 125) << "stopped while waiting for the key";
}

TEST_F(SimpcTest, UsageOnFiftyRowsDoesNotPause) {
  simpc_test::SimpcResult r = machine.Run({"--rows", "50", "korvane", "-V"});
  EXPECT_EQ(r.out, FirstPage("-V") + SecondPage());
  EXPECT_EQ(r.exitCode, 1) << r.err;
}

// -linbuf on a card with 4 MB at E0000000h, ARR0-2 in use and ARR4 free,
// twice: the second run finds ARR4 by its start.
TEST_F(SimpcTest, LinbufOnTheSimulatedCard) {
  const std::vector<std::string> card = {"--set", "vbe=on", "--set", "vbe.lfb=E0000000", "--set", "vbe.memkb=4096",
                                         "--set", "vbe.modes=100,101"};
  std::vector<std::string> first = card;
  for (const char* a : {"--set", "reg.CA=01", "--set", "reg.CB=00", "--set", "reg.CC=01", "korvane", "-j", "-l"})
    first.push_back(a);
  simpc_test::SimpcResult r = machine.Run(first);
  EXPECT_EQ(r.out, Lines({"", kBanner, "", kProcessor, "", "Linear Frame Buffer setup OK"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  simpc_test::SimpcResult again = machine.Run({"korvane", "-j", "-v", "-l"});
  EXPECT_NE(again.out.find("\r\n  ARR/RCR4 set; Address: 3584 MB, Block Size: 4096 KB, WG enabled\r\n"),
            std::string::npos)
      << again.out;
  nlohmann::json s = State(machine);
  const std::vector<std::pair<std::string, std::string>> cfg = {
      {"D0", "E0"}, {"D1", "00"}, {"D2", "0B"}, {"E0", "09"}, {"D5", "00"}, {"E1", "00"}, {"E9", "21"}};
  for (const auto& [index, value] : cfg) EXPECT_EQ(s["cfg"][index], value) << index;
}

TEST_F(SimpcTest, LeftShiftHalts) {
  simpc_test::SimpcResult r = machine.Run({"--set", "shift=02", "korvane", "-v"});
  EXPECT_EQ(r.out, Lines({"", kBanner, ""}));
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace korvane_test
