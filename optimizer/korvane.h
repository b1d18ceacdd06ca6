// korvane: the boot-time optimizer.
#pragma once

#include "hwlib/start.h"

namespace optimizer {

void Main();
// Read by the DOS start-up as well.
extern const hwlib::StartTexts kStartTexts;

}  // namespace optimizer
