// lumiket: sets, clears or inverts CCR4 bit 7, which enables CPUID.
#pragma once

#include <cstdint>

#include "hwlib/start.h"

namespace cpuidtoggle {

// Exit codes.
inline constexpr uint8_t kExitOk = 0;
inline constexpr uint8_t kExitStopped = 1;  // an unknown parameter, Left Shift, or the bit stuck
inline constexpr uint8_t kExitNotDetected = hwlib::kExitNotDetected;

void Main();
// Read by the DOS start-up as well.
extern const platform::StartTexts kStartTexts;

struct ToggleRun {
  bool optSet, optUnset, optForce;
  uint8_t firstToggle;
  bool bitStuck;
};

struct Option {
  const char* longForm;
  const char* shortForm;
  bool ToggleRun::*flag;
};

// The command line; each parameter is compared exactly with both forms. The
// manual lists the same rows.
extern const Option kOptions[3];

}  // namespace cpuidtoggle
