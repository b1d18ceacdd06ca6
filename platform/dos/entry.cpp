// Compiled once per executable: PROGRAM_ENTRY is the program's Main, for
// example cpuidtoggle::Main, split by the build into namespace and name.
// The program's start-up texts are kStartTexts in the same namespace.
#include "platform/dos/backend.h"
#include "platform/platform.h"

namespace PROGRAM_ENTRY_NAMESPACE {
void PROGRAM_ENTRY_NAME();
extern const platform::StartTexts kStartTexts;
}  // namespace PROGRAM_ENTRY_NAMESPACE

void platform::dos::RunProgram() { PROGRAM_ENTRY(); }

// Read by the start-up in 8086 code, before the processor class is known.
extern "C" {
extern const platform::StartTexts* const dos_start_texts;
}
const platform::StartTexts* const dos_start_texts = &PROGRAM_ENTRY_NAMESPACE::kStartTexts;
