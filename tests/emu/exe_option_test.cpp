// simpc run --exe: the file DOS would load runs itself, with every other
// option as without it; a file DOS cannot load is refused before the run.
#include <gtest/gtest.h>

#include "tests/sim/simpc_runner.h"

namespace {

using simpc_test::SimpcTest;

std::string Dist(const std::string& file) { return sim_test::ReadHost(std::string(DIST_DIR) + "/" + file); }

TEST_F(SimpcTest, ExeRunsTheFileItselfAsTheHostEngineRunsItsLogic) {
  machine.WriteFile("C:\\REAL\\KORVANE.EXE", Dist("KORVANE.EXE"));
  simpc_test::TempMachine other;
  other.WriteFile("C:\\REAL\\KORVANE.EXE", Dist("KORVANE.EXE"));
  simpc_test::SimpcResult host = machine.Run({"C:\\REAL\\KORVANE.EXE", "-v"});
  simpc_test::SimpcResult emulated = other.Run({"--exe", "C:\\REAL\\KORVANE.EXE", "-v"});
  EXPECT_EQ(host.exitCode, 0);
  EXPECT_NE(host.out.find("Your processor is now optimized!\r\n"), std::string::npos);
  EXPECT_EQ(emulated.out, host.out);
  EXPECT_EQ(emulated.exitCode, host.exitCode);
  EXPECT_EQ(emulated.err, host.err);
  EXPECT_EQ(other.StateJson(), machine.StateJson());
}

TEST_F(SimpcTest, ExeRefusesAFileThatIsNoMzExecutable) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  std::string truncated = Dist("LUMIKET.EXE").substr(0, 600);
  const Case cases[] = {
      {"text", "@echo off\r\n", "not an MZ executable"},
      {"the package's placeholder", "MZ placeholder KORVANE.EXE", "not an MZ executable"},
      {"a cut-off executable", truncated, "the MZ header does not match the file"},
  };
  for (const Case& c : cases) {
    machine.WriteFile("C:\\BAD.EXE", c.bytes);
    simpc_test::SimpcResult r = machine.Run({"--exe", "C:\\BAD.EXE"});
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_EQ(r.err, std::string("simpc: C:\\BAD.EXE: DOS cannot load it (") + c.why + ")\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

}  // namespace
