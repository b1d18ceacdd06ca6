// The machine's state file (JSON): what the processor holds between runs.
// `simpc state --json` prints the same document.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/sim/profiles.h"

namespace simpc {

// {"profile", "mhz", "cr0", "tr1", "tr2": [6], "cfg": {"00".."FF"}, "bios":
// {"cmos.extmem", "vbe", "vbe.version", "vbe.oem", ..., "vbe.modes"}}; hex
// values are upper-case strings.
nlohmann::ordered_json StateToJson(const sim::CpuState& state);
// Throws std::runtime_error with the reason when the document is not a state.
sim::CpuState StateFromJson(const nlohmann::json& doc);

// Throws UsageError "<path>: corrupt state file: <reason>".
sim::CpuState LoadStateFile(const std::filesystem::path& path);
void SaveStateFile(const std::filesystem::path& path, const sim::CpuState& state);

}  // namespace simpc
