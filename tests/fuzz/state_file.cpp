// simpc's state file (machine.json), then korvane -peek on the machine it
// loads. Input: the file's text.
#include <string>

#include "optimizer/korvane.h"
#include "simpc/errors.h"
#include "simpc/state_file.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::Outcome loading;
  loading.what = "the state file " + text;
  sim::CpuState state;
  try {
    state = simpc::ParseStateFile(text, "machine.json");
  } catch (const simpc::UsageError& e) {
    // A refused text is a normal result as long as the message starts with the file's name and
    // this wording. Only UsageError is caught, so another exception leaves the target.
    fuzz::Require(e.message.rfind("machine.json: corrupt state file: ", 0) == 0,
                  "a rejection that does not name the file: " + e.message, loading);
    return 0;
  }
  std::string saved = simpc::StateFileText(state);
  try {
    // The second saving is compared with the first, not with the input, because a text that is
    // accepted may be laid out differently from what StateFileText writes.
    fuzz::Require(simpc::StateFileText(simpc::ParseStateFile(saved, "machine.json")) == saved,
                  "the loaded state does not survive saving: " + saved, loading);
  } catch (const simpc::UsageError& e) {
    fuzz::Fail("a loaded state, saved, is refused: " + e.message, loading);
  }

  sim::Machine m;
  m.Load(state);
  fuzz::Run run;
  run.program = fuzz::PackageProgram(optimizer::Main, "KORVANE.EXE", "-p");
  fuzz::Expect expect;
  expect.exitCodes = {optimizer::kExitOk, optimizer::kExitProblems, optimizer::kExitNotDetected};
  // Taken after Load, so that whatever loading itself does to the machine is in both snapshots and
  // only the program's own changes can differ.
  sim::CpuState before = m.Save();
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);
  fuzz::RequireUnchanged(before, m.Save(), o);  // -peek only shows
  return 0;
}
