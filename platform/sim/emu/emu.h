// The emulated engine: a DOS executable's own bytes run on an x86 core in
// real mode (unicorn) over the simulated PC's devices. The core is only the
// instruction set: ports go to the machine's bus, CR0, TR1/TR2, CPUID and the
// FLAGS class rules to its processor model, and the BIOS and DOS services are
// reached through the interrupt vector table in the machine's memory, whose
// entries lead to register-level fronts over the same video BIOS, keyboard
// and DOS the host engine calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace sim::emu {

// Each instruction counts this many core clocks: about what a 6x86 averages
// on this kind of code, and the same on every profile, so that time is the
// instructions executed at the profile's clock.
inline constexpr uint64_t kClocksPerInstruction = 1;

// Why DOS could not load `file` as an MZ executable at the program's load
// segment in conventional memory; empty when it can.
std::string CheckExecutable(const std::vector<uint8_t>& file, uint16_t loadSegment);

// What an emulated run leaves besides what the devices saw.
struct Report {
  uint64_t instructions = 0;
  // Services the package does not use, as DOS or the BIOS answered them
  // ("INT 21h AH=2Ah: not offered, carry set, AX 1").
  std::vector<std::string> log;
};

// The main of a sim::Program (run by Machine::Run with program.emulated set)
// that loads `file` as DOS does and runs it to its end on `m`; `report`
// (may be null) receives the count and the log.
std::function<void()> ExecutableMain(Machine& m, std::vector<uint8_t> file, Report* report);

}  // namespace sim::emu
