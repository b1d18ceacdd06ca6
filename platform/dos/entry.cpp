// Compiled once per executable: PROGRAM_ENTRY is the program's Main, for
// example cpuidtoggle::Main, split by the build into namespace and name.
#include "platform/dos/backend.h"

namespace PROGRAM_ENTRY_NAMESPACE {
void PROGRAM_ENTRY_NAME();
}

void platform::dos::RunProgram() { PROGRAM_ENTRY(); }
