// simpc's --set NAME=VALUE, then korvane on the machine the settings made.
// Input: a byte that picks the processor, then one setting a line.
#include <string>

#include "optimizer/korvane.h"
#include "simpc/errors.h"
#include "simpc/settings.h"
#include "simpc/state_file.h"
#include "tests/fuzz/harness.h"

namespace {
constexpr size_t kMaxSettings = 16;
constexpr size_t kLineMax = 256;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const sim::Profile& profile = fuzz::PickProfile(in.Byte());
  sim::CpuState state = profile.powerOn;
  state.profile = profile.name;
  simpc::RunOnly runOnly;
  fuzz::Outcome setting;
  for (size_t n = 0; n < kMaxSettings && !in.Empty(); ++n) {
    std::string line = in.Line(kLineMax);
    setting.what = "--set " + line + " on the " + profile.name;
    try {
      simpc::ApplySetting(state, runOnly, line);
    } catch (const simpc::UsageError& e) {
      fuzz::Require(e.message.rfind("--set ", 0) == 0, "a rejection that does not name the setting: " + e.message,
                    setting);
    }
  }
  // What the settings made persists: the state file gives it back as it was.
  std::string saved = simpc::StateFileText(state);
  try {
    std::string again = simpc::StateFileText(simpc::ParseStateFile(saved, "machine.json"));
    fuzz::Require(saved == again, "the state file does not give back the state: " + saved + "\n  became " + again,
                  setting);
  } catch (const simpc::UsageError& e) {
    fuzz::Fail("the state file refuses what --set made: " + e.message, setting);
  }

  sim::Machine m;
  m.Load(state);
  fuzz::Run run;
  run.program = fuzz::PackageProgram(optimizer::Main, "KORVANE.EXE", "-v");
  if (runOnly.shift) run.shift = *runOnly.shift;
  if (runOnly.seed) m.clock().SetSeed(*runOnly.seed);
  fuzz::Expect expect;
  expect.exitCodes = {optimizer::kExitOk, optimizer::kExitStopped, optimizer::kExitProblems,
                      optimizer::kExitNotDetected};
  fuzz::RunChecked(m, run, expect);
  return 0;
}
