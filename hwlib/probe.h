// Core clock measurement (PIT channel 2 and the 6x86 performance counter),
// CMOS memory size and the VESA BIOS probes.
#pragma once

#include <cstdint>

#include "hwlib/text.h"

namespace hwlib {

uint8_t ClockStart();               // returns the port 61h byte, gate bit set
uint16_t ClockStop(uint8_t port61);  // elapsed PIT ticks
void BusyLoop();                    // the 5000-step wait between the two
void MeasureCoreMhz();              // writes "133" or "?" on the console
uint16_t ReadCmosExtMem();          // KB

int32_t VbeInfo(uint8_t& major, uint8_t& minor);  // KB, -1 on failure
int16_t VbeLfbAddress(uint32_t& address);         // MB, -1 on failure
Text<255> VbeOemString();
int32_t Pow2(int32_t n);

}  // namespace hwlib
