// lumiket: sets, clears or inverts CCR4 bit 7, which enables CPUID.
#pragma once

#include "hwlib/start.h"

namespace cpuidtoggle {

void Main();
// Read by the DOS start-up as well.
extern const hwlib::StartTexts kStartTexts;

}  // namespace cpuidtoggle
