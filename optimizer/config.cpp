// Execution of korvane.cfg.
//
// NOT BUILT YET: reading and executing the file belongs to the
// configuration-file work. Until it lands, -config reports that the file was
// not processed (exit code 3) instead of claiming a configured processor.
#include <cstdint>

#include "hwlib/out.h"
#include "optimizer/optimizer.h"

namespace optimizer {

void ProcessConfig() {
  if (run.verbose) hwlib::PutLn("> Processing korvane.cfg");
  run.configFailed = true;
  if (run.verbose) hwlib::PutLn("> Processing of korvane.cfg terminated!");
  run.problemsFound = true;
}

uint8_t ConfigArrenState() { return 2; }  // nothing read: no change

}  // namespace optimizer
