// simpc's state file (machine.json), then korvane -peek on the machine it
// loads. Input: the file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "optimizer/korvane.h"
#include "simpc/errors.h"
#include "simpc/state_file.h"
#include "tests/fuzz/harness.h"

namespace {
// One file per process, written anew for each input and removed at the end.
const std::filesystem::path& StatePath() {
  static const std::filesystem::path p = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove(StatePath(), ec);
    });
    return std::filesystem::temp_directory_path() / ("fuzz-state-" + std::to_string(getpid()) + ".json");
  }();
  return p;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& path = StatePath();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  fuzz::Outcome loading;
  loading.what = "the state file " + std::string(reinterpret_cast<const char*>(data), size);
  sim::CpuState state;
  try {
    state = simpc::LoadStateFile(path);
  } catch (const simpc::UsageError& e) {
    fuzz::Require(e.message.rfind(path.string() + ": ", 0) == 0, "a rejection that does not name the file", loading);
    return 0;
  }
  std::string saved = simpc::StateToJson(state).dump();
  std::string again = simpc::StateToJson(simpc::StateFromJson(nlohmann::json::parse(saved))).dump();
  fuzz::Require(saved == again, "the loaded state does not survive saving: " + saved, loading);

  sim::Machine m;
  m.Load(state);
  fuzz::Run run;
  run.program = fuzz::PackageProgram(optimizer::Main, "KORVANE.EXE", "-p");
  fuzz::Expect expect;
  expect.exitCodes = {optimizer::kExitOk, optimizer::kExitProblems, optimizer::kExitNotDetected};
  sim::CpuState before = m.Save();
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);
  fuzz::RequireUnchanged(before, m.Save(), o);  // -peek only shows
  return 0;
}
