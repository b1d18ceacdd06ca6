// korvane: the boot-time optimizer.
#pragma once

namespace optimizer {

void Main();

}  // namespace optimizer
