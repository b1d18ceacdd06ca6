// simpc's key script (--keys), then palvern driven by the keys it gives.
// Input: the script; its length picks the 6x86 or the 6x86L.
#include <string>

#include "platform/sim/keyboard.h"
#include "setup/palvern.h"
#include "tests/fuzz/harness.h"

namespace {
// Enough for every screen and dialog; a longer script adds little.
constexpr size_t kMaxKeys = 48;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sim::KeyScript script = sim::ParseKeyScript(text);
  sim::Machine m(size % 2 ? "6x86l" : "6x86");
  fuzz::Outcome parsed;
  parsed.what = "the key script \"" + text + "\"";
  fuzz::Require(script.error.empty() || script.keys.empty(), "a failed script with keys", parsed);
  fuzz::Require(script.keys.size() <= text.size(), "more keys than characters", parsed);
  if (!script.error.empty()) return 0;

  fuzz::Run run;
  run.program = fuzz::PackageProgram(setup::Main, "PALVERN.EXE", "");
  run.keys.assign(script.keys.begin(), script.keys.begin() + std::min(script.keys.size(), kMaxKeys));
  fuzz::Expect expect;
  expect.exitCodes = {setup::kExitOk};
  expect.keysMayRunOut = true;
  fuzz::RunChecked(m, run, expect);
  return 0;
}
