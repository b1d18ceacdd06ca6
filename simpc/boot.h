// simpc boot: the PC starts anew (a power-on reset) and DOS runs
// C:\AUTOEXEC.BAT line by line, as its command interpreter does for the
// lines that matter to the package: the calls of korvane and lumiket, ECHO,
// REM, labels, GOTO and PATH. Every other command is named on standard
// error and not run.
#pragma once

#include <string>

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

// The lines a boot runs at most: enough for any start-up file read once,
// with its menus, and the end of a GOTO loop.
inline constexpr int kBootLineLimit = 1000;

// The boot of the locked machine from `powerOn`; the machine's state is
// saved once, when the boot ends (however it ends). The transcript, what
// DOS and the programs write on standard output, is simpc's standard output.
BootEnd Boot(LockedMachine& folder, const sim::CpuState& powerOn);

// The exit codes and rules, for simpc boot --help.
std::string BootHelp();

}  // namespace simpc
