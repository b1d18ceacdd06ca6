// The machine's state file (JSON): what the processor and the BIOS settings
// hold between runs. `simpc state --json` prints the same document.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sim/profiles.h"

namespace simpc {

// {"profile", "mhz", "cr0", "tr1", "tr2": [6], "cfg": {"00".."FF"}, "bios":
// {"cmos.extmem", "vbe", "vbe.version", "vbe.oem", ..., "vbe.modes"}}; hex
// values are upper-case strings, the "bios" entries are the --set names.
nlohmann::ordered_json StateToJson(const sim::CpuState& state);
// Accepts only a state --set could have made: a known profile whose part
// has the registers the file holds values for, and each value within what
// --set takes for it. Throws std::runtime_error with the reason.
sim::CpuState StateFromJson(const nlohmann::json& doc);

// The file's text.
std::string StateFileText(const sim::CpuState& state);
// Throws UsageError "<path>: corrupt state file: <reason>".
sim::CpuState ParseStateFile(const std::string& text, const std::filesystem::path& path);

}  // namespace simpc
