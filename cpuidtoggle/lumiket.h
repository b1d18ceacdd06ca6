// lumiket: sets, clears or inverts CCR4 bit 7, which enables CPUID.
#pragma once

namespace cpuidtoggle {

void Main();

}  // namespace cpuidtoggle
