// --set NAME=VALUE: overrides of the machine's state, applied after loading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/machine.h"

namespace simpc {

// The names and what they set, for the help text.
extern const char* const kSettingsHelp;

// Applies one NAME=VALUE. The BIOS shift byte is not part of the persisted
// state (keys are released between runs): it goes to *shift. Throws
// UsageError for unknown names and bad values.
void ApplySetting(sim::Machine& machine, const std::string& nameValue, std::optional<uint8_t>& shift);

}  // namespace simpc
