// INSTALL: copies the package and edits the calls in C:\AUTOEXEC.BAT.
#pragma once

namespace installer {

void Main();

}  // namespace installer
