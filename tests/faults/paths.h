// The paths the fault walk runs: INSTALL's three actions, palvern's F2 and
// F3, korvane -config.
#pragma once

#include <vector>

#include "tests/faults/walk.h"

namespace fault_walk {

const std::vector<Path>& InstallerPaths();
const std::vector<Path>& ConfigPaths();

}  // namespace fault_walk
