// --set NAME=VALUE: the values a user can override. One table holds each
// name with its value parser, what it changes and its help line; the help
// text, the "known:" list, the parser and the state file's BIOS entries all
// come from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/profiles.h"

namespace simpc {

// Settings that hold for one run only and are not part of the persisted
// state: the BIOS shift byte (keys are released between runs) and the seed
// of the interrupt load.
struct RunOnly {
  std::optional<uint8_t> shift;
  std::optional<uint64_t> seed;
};

// The help text of --set, one line per name.
std::string SettingsHelp();
// The names as the help lists them: "dir0 dir1 ... seed".
std::string SettingNames();

// Applies one NAME=VALUE to the state (its profile says which registers
// exist) or to the run. Throws UsageError "--set NAME=VALUE: <why>".
void ApplySetting(sim::CpuState& state, RunOnly& runOnly, const std::string& nameValue);

// The state file holds what --set can set and nothing else: a stored value
// goes through the same parser and the same checks. Returns why `text` is
// not a value of NAME, or nothing when it was applied.
std::optional<std::string> ApplyStored(sim::CpuState& state, std::string_view name, const std::string& text);

// The BIOS settings as the state file keeps them, in table order: each
// name with its value, a number where the setting takes a decimal one.
struct StoredValue {
  const char* name;
  std::string text;
  bool number;
};
std::vector<StoredValue> BiosValues(const sim::CpuState& state);

}  // namespace simpc
