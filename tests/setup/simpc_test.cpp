// palvern through simpc: a machine folder, key scripts, screen snapshots,
// the state it leaves.
#include <gtest/gtest.h>

#include <string>

#include "tests/sim/simpc_runner.h"
#include "tests/support/host_files.h"

namespace {

using simpc_test::SimpcTest;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST_F(SimpcTest, PalvernEscLeavesMapenClosed) {
  auto r = machine.Run({"--strict", "--keys", "Esc", "palvern"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(" Relevant System Information (Also called Main Screen) "), std::string::npos);
  EXPECT_EQ(r.err.find("simpc:"), std::string::npos) << r.err;
  EXPECT_EQ(machine.Cfg("C3"), "00");
}

TEST_F(SimpcTest, PalvernParameterAndProcessor) {
  auto r = machine.Run({"palvern", "x"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "\nCyrix/IBM/ST 6x86 (M1) Setup program v0.78\n\n"
                   "This program takes no parameters. See the file PALVERN.TXT for details.\n");
  r = machine.Run({"--cpu", "i386", "palvern"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.err, "\nCyrix/IBM/ST 6x86 (M1) Setup program v0.78\n\n"
                   "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (3,0)\n");
}

// One snapshot per key wait; Down D Enter W Enter on the CD/NW/BTB screen
// writes its defaults, which the state file keeps.
TEST_F(SimpcTest, PalvernScreensAndState) {
  std::filesystem::path screens = machine.Dir().parent_path() / "screens.txt";
  machine.Run({"--set", "cr0=60000010", "lumiket"});  // makes the machine; the CPUID bit on
  auto r = machine.Run({"--screens", screens.string(), "--keys", "Down 'd' Enter W Enter Esc", "palvern"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string text = sim_test::ReadHost(screens);
  EXPECT_EQ(Count(text, "---- screen "), 6u);
  EXPECT_EQ(Count(text, " CD, NW and selectected parts of the BTB Test Registers "), 5u);
  EXPECT_NE(text.find("  korvane Default values set for this screen."), std::string::npos);
  EXPECT_NE(text.find(" Set data for this screen written to registers"), std::string::npos);
  EXPECT_NE(text.find("CR0, bit 30: 1 x"), std::string::npos);
  EXPECT_NE(text.find("CR0, bit 30: 0 0"), std::string::npos);
  EXPECT_NE(sim_test::ReadHost(machine.StateFile()).find("\"cr0\": \"00000010\""), std::string::npos)
      << sim_test::ReadHost(machine.StateFile());
}

// The address region, undocumented register and help screens in the
// snapshots simpc writes; the size dialog's write stays in the state file.
TEST_F(SimpcTest, PalvernRegionAndHelpScreens) {
  std::filesystem::path screens = machine.Dir().parent_path() / "screens.txt";
  auto r = machine.Run({"--strict", "--screens", screens.string(), "--keys",
                        "Down Down Down S PgUp Enter F1 F1 Esc Down Left Esc", "palvern"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string text = sim_test::ReadHost(screens);
  EXPECT_EQ(Count(text, "---- screen "), 12u);
  EXPECT_NE(text.find(" reg i C4h-C6h: Address Region Register 0 (ARR0) "), std::string::npos);
  EXPECT_NE(text.find(" Select new Region Size:"), std::string::npos);
  EXPECT_NE(text.find("Region Size: 256 KB  Address/Size conflict!"), std::string::npos);
  EXPECT_NE(text.find(" Help for the ARRs and RCRs "), std::string::npos);
  EXPECT_NE(text.find(" General Help on palvern, Screen 1/3 "), std::string::npos);
  EXPECT_NE(text.find("indexes 1Bh-18h (Counter count): "), std::string::npos);
  EXPECT_EQ(r.err.find("simpc:"), std::string::npos) << r.err;
  EXPECT_EQ(machine.Cfg("C6"), "07");
}

}  // namespace
