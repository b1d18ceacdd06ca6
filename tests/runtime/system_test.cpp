// The run-time library's start-up data, read from what DOS leaves in memory:
// the command tail in the PSP and the program's path after the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/machine.h"
#include "runtime/system.h"

namespace {

using sim::Machine;

std::vector<std::string> Params() {
  std::vector<std::string> p;
  for (int i = 0; i <= rt::ParamCount() + 1; ++i) p.push_back(rt::ParamStr(i));
  return p;
}

// The tail bytes as DOS stored them: length byte, the bytes, CR.
struct TailCase {
  const char* name;
  std::string bytes;  // what follows the length byte
  int length;         // the length byte
  std::vector<std::string> params;
};

class Tail : public ::testing::TestWithParam<TailCase> {};

TEST_P(Tail, SplitAtBlanksAndTabs) {
  const TailCase& c = GetParam();
  Machine m;
  std::vector<std::string> seen;
  m.Run([&] {
    uint16_t psp = platform::PspSegment();
    platform::FarWrite8(psp, 0x80, static_cast<uint8_t>(c.length));
    for (size_t i = 0; i < c.bytes.size(); ++i)
      platform::FarWrite8(psp, static_cast<uint16_t>(0x81 + i), static_cast<uint8_t>(c.bytes[i]));
    rt::Start();  // as at the start of a run with this PSP
    seen = Params();
  });
  std::vector<std::string> want = {"C:\\PROGRAM.EXE"};
  want.insert(want.end(), c.params.begin(), c.params.end());
  want.push_back("");
  EXPECT_EQ(seen, want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tail,
    ::testing::Values(TailCase{"Empty", "\r", 0, {}},
                      TailCase{"LeadingBlankAsDosGivesIt", " -s -force\r", 10, {"-s", "-force"}},
                      TailCase{"TabsAndRunsOfBlanks", "\t a \t\tb  \r", 10, {"a", "b"}},
                      TailCase{"CrCountedInTheLength", " x\r", 3, {"x"}},
                      TailCase{"CrEndsTheTail", " x\ry z", 6, {"x"}},
                      TailCase{"LengthBeyondTheTailIsCut", std::string(127, 'a') + "b", 255, {std::string(127, 'a')}}),
    [](const ::testing::TestParamInfo<TailCase>& i) { return std::string(i.param.name); });

// Environment strings, an empty one, the count 1 and the path.
TEST(ProgramPath, AfterTheEnvironmentStrings) {
  Machine m;
  sim::Program p;
  p.path = "C:\\DRIVERS\\6X86\\KORVANE.EXE";
  std::string path, dir;
  std::string noEnvironment = "unset";
  p.main = [&] {
    path = rt::ProgramPath();
    char buf[80];
    dir.assign(buf, rt::ProgramDir(buf, sizeof buf));
    // Without an environment (segment 0) there is no path.
    platform::FarWrite16(platform::PspSegment(), platform::kPspEnvironment, 0);
    rt::Start();
    noEnvironment = rt::ProgramPath();
  };
  m.Run(p, nullptr);
  EXPECT_EQ(path, "C:\\DRIVERS\\6X86\\KORVANE.EXE");
  EXPECT_EQ(dir, "C:\\DRIVERS\\6X86\\");
  EXPECT_EQ(noEnvironment, "");
}

// The run-time error a trap ends the program with.
struct TrapCase {
  const char* name;
  uint8_t vector, code;
  uint8_t error;
};

class Trap : public ::testing::TestWithParam<TrapCase> {};

TEST_P(Trap, EndsWithItsRunTimeError) {
  const TrapCase& c = GetParam();
  EXPECT_EQ(rt::TrapError(c.vector, c.code), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trap,
    ::testing::Values(TrapCase{"DivideError", platform::kIntDivideError, 0, 200},
                      TrapCase{"InvalidOpcode", platform::kIntInvalidOpcode, 0, 216},
                      TrapCase{"WriteProtected", platform::kIntCriticalError, 0, 150},
                      TrapCase{"DriveNotReady", platform::kIntCriticalError, 2, 152},
                      TrapCase{"GeneralFailure", platform::kIntCriticalError, 12, 162},
                      TrapCase{"LaterCodeCountsAsGeneralFailure", platform::kIntCriticalError, 13, 162},
                      TrapCase{"HighestCode", platform::kIntCriticalError, 255, 162}),
    [](const ::testing::TestParamInfo<TrapCase>& i) { return std::string(i.param.name); });

}  // namespace
