/*
 * Stops the run on a key read; Stop never returns, so no key value is needed.
 */
#include "platform/sim/key_input.h"

#include "platform/sim/machine.h"

namespace sim {

uint16_t NoKeyInput::ReadKey() {
  machine_.Stop("the program waits for a key, and this machine has no key input");
}

}  // namespace sim
