// What DOS takes from C:\CONFIG.SYS for the simulated start-up: of a DOS 6
// start-up menu (a [menu] block with menuitem= and menudefault= lines) the
// item it starts with when nobody chooses, which becomes CONFIG in the
// environment. Nothing else of CONFIG.SYS is read: its drivers are not
// there, and LASTDRIVE stays DosFs's.
#pragma once

#include <string>

#include "platform/sim/dos_fs.h"

namespace sim {

inline constexpr const char* kConfigSys = "C:\\CONFIG.SYS";

// The menudefault item, if it is one of the menu's items, else the first
// menuitem; "" without a menu (or without CONFIG.SYS).
std::string StartupMenuChoice(DosFs& dos);

}  // namespace sim
