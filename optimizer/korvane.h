// korvane: the boot-time optimizer.
#pragma once

#include <cstdint>

#include "hwlib/start.h"

namespace optimizer {

// Exit codes a batch file can test.
inline constexpr uint8_t kExitOk = 0;
inline constexpr uint8_t kExitStopped = 1;   // a bad parameter, or Left Shift held
inline constexpr uint8_t kExitProblems = 2;  // some step did not work out
inline constexpr uint8_t kExitConfigFailed = 3;
inline constexpr uint8_t kExitNotDetected = hwlib::kExitNotDetected;

void Main();
// Read by the DOS start-up as well.
extern const platform::StartTexts kStartTexts;

}  // namespace optimizer
