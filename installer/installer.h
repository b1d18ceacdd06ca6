// INSTALL: copies the package and edits the calls in C:\AUTOEXEC.BAT.
#pragma once

#include "hwlib/start.h"

namespace installer {

void Main();
// Its banner on the screen, and the not-detected line the DOS start-up
// writes below a 386, where nothing of it can run.
extern const platform::StartTexts kStartTexts;

}  // namespace installer
