// simpc's messages where a user went wrong: an option of simpc's after
// PROGRAM, a mistyped program name, a reader that went away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim/simpc_runner.h"

namespace {

using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
using simpc_test::Spawn;

// simpc's standard output is a pipe whose reader has gone, as with | head -1.
const Spawn kReaderGone{.prefix = {"perl", "-e",
                                   "pipe(my $r, my $w) or die; close $r; open(STDOUT, '>&', $w) or die; exec @ARGV"}};

TEST_F(SimpcTest, AReaderThatWentAwayEndsTheOutputQuietly) {
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"state", "--json"}, {"state"}, {"profiles"}, {"--help"}}) {
    SimpcResult r = machine.Simpc(args, kReaderGone);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
  // Any other write error is still named.
  SimpcResult full = machine.Simpc({"state"}, {.stdoutFile = "/dev/full"});
  EXPECT_EQ(full.err, "simpc: cannot write the output: No space left on device\n");
}

// The options after PROGRAM reach it as given; a hint on standard error
// says that one of them is simpc's.
TEST_F(SimpcTest, SimpcsOwnOptionAfterTheProgramGetsAHint) {
  SimpcResult r = machine.Run({"lumiket", "-s", "--machine", "X"});
  EXPECT_NE(r.out.find("Unknown parameter on command line: --machine\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "simpc: --machine comes after lumiket, so it goes to the program; simpc's own options go before "
                   "PROGRAM\n");
  EXPECT_EQ(machine.Run({"lumiket", "--set=ccr1=10"}).err,
            "simpc: --set=ccr1=10 comes after lumiket, so it goes to the program; simpc's own options go before "
            "PROGRAM\n");
  // The program's own options and words that only look alike get none.
  EXPECT_EQ(machine.Run({"lumiket", "-s", "-machine", "--mach"}).err, "");
}

TEST_F(SimpcTest, RunHelpSaysWhereTheProgramStarts) {
  std::string help = machine.Simpc({"run", "--help"}).out;
  EXPECT_NE(help.find("A program given by its short\nname starts in C:\\6X86, where it is; one given by a DOS path "
                      "starts in C:\\;\n--cwd gives another current directory.\n"),
            std::string::npos)
      << help;
}

}  // namespace
