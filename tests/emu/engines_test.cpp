// Both engines held equal: each scenario runs on the host build of the
// logic and as the DOS executables themselves on the emulated core, and
// what they leave must be the same.
#include <gtest/gtest.h>

#include "tests/emu/engines.h"

namespace {

using emu_test::Engine;
using emu_test::Scenario;

// INSTALL on a new PC: the package to C:\DRIVERS\6X86, korvane -c and
// lumiket -s called from C:\AUTOEXEC.BAT (the README's key script).
const char* const kInstallKeys =
    "Enter Enter Enter Space Down Space Down Space Enter F6 Enter Enter Enter Enter Enter Space Left Space Enter "
    "Enter Enter";

const Scenario kScenarios[] = {
    {"KorvaneVerbose", "6x86", {{"KORVANE.EXE", " -v", ""}}},
    {"LumiketEnablesThenDisables", "6x86", {{"LUMIKET.EXE", "", ""}, {"LUMIKET.EXE", "", ""}}},
    {"PalvernDefaultsWriteEscape", "6x86", {{"PALVERN.EXE", "", "D W Enter Esc"}}},
};

}  // namespace
namespace emu_test {
inline void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
}  // namespace emu_test
namespace {

class Engines : public ::testing::TestWithParam<Scenario> {};

TEST_P(Engines, GiveTheSame) {
  emu_test::ScenarioResult host = emu_test::RunScenario(GetParam(), Engine::kHost);
  emu_test::ScenarioResult emulated = emu_test::RunScenario(GetParam(), Engine::kEmulated);
  EXPECT_EQ(emu_test::FirstDifference(host, emulated), "") << GetParam().name;
  for (const auto& step : emulated.steps) EXPECT_GT(step.instructions, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Engines, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
