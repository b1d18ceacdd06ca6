// PARITY.EXE: one program for both builds. Each case draws on the screen or
// ends in a run-time error; the host harness runs it on the simulated PC and
// writes what it gave as the expected output of the DOSBox run.
#pragma once

namespace parity {

void Main();

// Standard output closed and opened again, as each build can: the DOS build
// through the DOS handle services, the host harness by failing its writes.
void CloseStdout();
void ReopenStdout();

}  // namespace parity
