// --set NAME=VALUE: overrides of the machine's state, applied after loading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/machine.h"

namespace simpc {

// The names and what they set, for the help text.
extern const char* const kSettingsHelp;

// Settings that hold for one run only and are not part of the persisted
// state: the BIOS shift byte (keys are released between runs) and the seed
// of the interrupt load.
struct RunOnly {
  std::optional<uint8_t> shift;
  std::optional<uint64_t> seed;
};

// Applies one NAME=VALUE. Throws UsageError for unknown names and bad values.
void ApplySetting(sim::Machine& machine, const std::string& nameValue, RunOnly& runOnly);

}  // namespace simpc
