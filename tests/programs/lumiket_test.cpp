// lumiket end to end through simpc: texts, exit codes, CCR4 afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim/simpc_runner.h"

namespace {

using simpc_test::SimpcTest;
using Args = std::vector<std::string>;

// The program prints this before it does anything else, so each expected text starts with it, even
// when the run is refused or halted.
const std::string kBanner =
    "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor CPUID instruction enabler/disabler/toggler\r\n\r\n";
// What the simulated 6x86 reports while its identification registers keep their defaults. Tests
// that change those registers spell out their own line.
const std::string kLine6x86 = "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7\r\n";
const std::string kUsage =
    "This program sets/unsets/toggles the LUMIKET bit.\r\n"
    "When set the CPUID instruction can be executed.\r\n"
    "Usage: start program without parameters to toggle.\r\n"
    "       parameters: -set  ; Sets the bit\r\n"
    "                   -unset; Unsets the bit\r\n"
    "                   -force; Forces execution even if the program does\r\n"
    "                           not detect a 6x86 CPU\r\n"
    "                   the parameters can be abbreviated as -s -u and -f\r\n";

// The two runs share one simulated PC, and register contents outlive a run, so the second toggle
// starts from what the first one left. Without that carry-over both runs would say enabled.
TEST_F(SimpcTest, LumiketTogglesTheBitRunAfterRun) {
  auto first = machine.Run({"--strict", "lumiket"});
  EXPECT_EQ(first.out, kBanner + kLine6x86 + "CPUID instruction enabled\r\n");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // The LUMIKET bit is bit 7 of CCR4 (index E8h): 17h with 80h added is 97h, and the other bits
  // must come through unchanged.
  EXPECT_EQ(machine.Cfg("E8"), "97");
  EXPECT_EQ(machine.Cfg("C3"), "00");  // MAPEN closed again

  auto second = machine.Run({"--strict", "lumiket"});
  EXPECT_EQ(second.out, kBanner + kLine6x86 + "CPUID instruction disabled\r\n");
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(machine.Cfg("E8"), "17");
  EXPECT_EQ(second.err, "");
}

// Without -s or -u the bit flips; otherwise the last of them wins whatever the bit was, so -s -u
// from 17h ends at 17h and -u -s from 97h at 97h. A repeated -s sets the bit and does not toggle
// it back, and -force changes nothing on a detected 6x86.
TEST_F(SimpcTest, LumiketOptionsDecideTheFinalBit) {
  struct Case {
    const char* ccr4;
    Args options;
    const char* word;
    const char* ccr4After;
  };
  const Case cases[] = {
      {"17", {}, "enabled", "97"},           {"97", {}, "disabled", "17"},
      {"17", {"-set"}, "enabled", "97"},     {"97", {"-s"}, "enabled", "97"},
      {"17", {"-unset"}, "disabled", "17"},  {"97", {"-u"}, "disabled", "17"},
      {"17", {"-s", "-u"}, "disabled", "17"}, {"97", {"-u", "-s"}, "enabled", "97"},
      {"17", {"-s", "-s"}, "enabled", "97"},  {"97", {"-force", "-unset"}, "disabled", "17"},
  };
  for (const Case& c : cases) {
    // CCR4 is set anew for each case, because the value left by the case before is still stored in
    // the machine.
    Args args = {"--strict", "--set", std::string("reg.E8=") + c.ccr4, "lumiket"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = machine.Run(args);
    // The empty check is needed: the toggle cases have no options[0] to read.
    SCOPED_TRACE(std::string(c.ccr4) + " " + (c.options.empty() ? "" : c.options[0]));
    EXPECT_EQ(r.out, kBanner + kLine6x86 + "CPUID instruction " + c.word + "\r\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(machine.Cfg("E8"), c.ccr4After);
  }
}

// The bad parameter stands between two good ones. Had -s been carried out on the way, CCR4 would
// read 97h, so 17h shows that the whole line is checked first. Options are case-sensitive: -S is
// refused although -s is valid.
TEST_F(SimpcTest, LumiketRefusesUnknownParametersBeforeTouchingTheProcessor) {
  for (const char* bad : {"-S", "-Set", "/s", "-x"}) {
    auto r = machine.Run({"--strict", "--set", "reg.E8=17", "lumiket", "-s", bad, "-u"});
    EXPECT_EQ(r.out, kBanner + "Unknown parameter on command line: " + bad + "\r\n\r\n" + kUsage);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(machine.Cfg("E8"), "17");
  }
}

// -S would bring the unknown parameter text and the usage. Only the halt line appears, so the
// shift test comes first.
TEST_F(SimpcTest, LumiketStopsAtLeftShiftBeforeReadingParameters) {
  auto r = machine.Run({"--set", "shift=02", "--set", "reg.E8=17", "lumiket", "-S"});
  EXPECT_EQ(r.out, kBanner + "<Left Shift> down. Execution halted.\r\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(machine.Cfg("E8"), "17");
  // Right Shift (bit 0) alone does not stop it.
  r = machine.Run({"--set", "shift=01", "lumiket"});
  // The shift state is stored like the registers, so this run had to replace 02 with 01 to get
  // past the halt.
  EXPECT_EQ(r.exitCode, 0);
}

// Exit code 4 means that the processor was refused, 1 that the run was forced but the bit did not
// change. The forced text stands where the processor line would be.
TEST_F(SimpcTest, LumiketOnProcessorsThatAreNotA6x86) {
  struct Case {
    const char* cpu;
    Args options;
    std::string out;
    int exitCode;
  };
  const std::string notDetected = "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (";
  const std::string forced =
      "Cyrix/IBM 6x86 processor not detected, forcing execution.\r\n"
      "No reliable CPU info available.\r\n"
      "WARNING! The bit does not seem to change! Task will probably fail!\r\n";
  const Case cases[] = {
      {"i386", {}, kBanner + notDetected + "3,0)\r\n", 4},
      {"i486", {}, kBanner + notDetected + "4,0)\r\n", 4},
      {"i486", {"-f"}, kBanner + forced + "CPUID instruction disabled\r\n", 1},
      // The bus reads FFh: the "toggled" bit reads 0, so -set says enabled.
      {"i386", {"-force", "-set"}, kBanner + forced + "CPUID instruction enabled\r\n", 1},
  };
  for (const Case& c : cases) {
    Args args = {"--cpu", c.cpu, "lumiket"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = machine.Run(args);
    EXPECT_EQ(r.out, c.out) << c.cpu;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.cpu;
  }
}

TEST_F(SimpcTest, LumiketProcessorLinesOfOtherParts) {
  struct Case {
    const char* cpu;
    // Simulator options, placed before the program's name; what follows the name goes to the
    // program.
    Args sets;
    std::string line;
  };
  const Case cases[] = {
      {"6x86mx", {}, "6x86MX, s-part, 2.5x Core/Bus Clock, Step ID #0, Revision #4\r\n"},
      {"mii", {}, "6x86MX, s-part, 2.5x Core/Bus Clock, Step ID #0, Revision #8\r\n"},
      {"6x86l", {}, "6x86L, s-part, 2x Core/Bus Clock, Step ID #2, Revision #2\r\n"},
      {"6x86", {"--set", "dir4=0A"},
       "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7, DIR4: 0Ah\r\n"},
      {"6x86", {"--set", "dir0=26", "--set", "dir1=14"},
       "6x86, p-part, 4x Core/Bus Clock, Step ID #1, Revision #4\r\n"},
  };
  for (const Case& c : cases) {
    // This hides the fixture's machine. With a shared one, dir4=0A would carry over and add the
    // DIR4 text to the last case.
    simpc_test::TempMachine machine;  // --set persists: a fresh machine per part
    Args args = {"--strict", "--cpu", c.cpu};
    args.insert(args.end(), c.sets.begin(), c.sets.end());
    // With -u the last line is the same for each part, whatever its CCR4 held at the start.
    args.insert(args.end(), {"lumiket", "-u"});
    auto r = machine.Run(args);
    EXPECT_EQ(r.out, kBanner + c.line + "CPUID instruction disabled\r\n") << c.cpu;
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

}  // namespace
