// The human-readable summary of `simpc state`.
#pragma once

#include <string>

#include "platform/sim/profiles.h"

namespace simpc {

std::string StateSummary(const sim::CpuState& state);

}  // namespace simpc
