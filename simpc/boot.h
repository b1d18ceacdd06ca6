// simpc boot: the PC starts anew (a power-on reset) and the simulated
// command interpreter runs C:\AUTOEXEC.BAT (platform/sim/command_interpreter.h),
// with CONFIG from C:\CONFIG.SYS's start-up menu; the calls of korvane and
// lumiket run as simpc run runs them.
#pragma once

#include <string>

#include "platform/sim/command_interpreter.h"
#include "platform/sim/profiles.h"
#include "simpc/errors.h"
#include "simpc/machine_lock.h"

namespace simpc {

// simpc boot's exit codes besides kUsageExit.
enum class BootEnd : int {
  kRanToEnd = 0,
  kNoAutoexec = 3,     // DOS starts without it, at its prompt
  kBatchEnded = 4,     // DOS ended the batch early: a GOTO found no label
  kLineLimit = 5,      // stopped after kBootLineLimit lines: the batch loops
  kProgramStopped = kStoppedExit,  // a program waited for a key that cannot come
};

// The lines a boot runs at most.
inline constexpr int kBootLineLimit = sim::CommandInterpreter::kLineLimit;

// The boot of the locked machine from `powerOn`; the machine's state is
// saved once, when the boot ends (however it ends). The transcript, what
// DOS and the programs write on standard output, is simpc's standard output.
// With `exe` the calls run the files they name on the emulated core.
BootEnd Boot(LockedMachine& folder, const sim::CpuState& powerOn, bool exe = false);

// The exit codes and rules, for simpc boot --help.
std::string BootHelp();

}  // namespace simpc
