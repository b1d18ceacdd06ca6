// palvern: the full-screen register setup utility.
#pragma once

#include "hwlib/start.h"

namespace setup {

void Main();
// Its banner and not-detected line, on the screen; read by the DOS start-up
// as well.
extern const platform::StartTexts kStartTexts;

// Exit codes (after a run-time error: the error number).
inline constexpr unsigned char kExitOk = 0;          // Esc
inline constexpr unsigned char kExitNotDetected = hwlib::kExitNotDetected;

}  // namespace setup
