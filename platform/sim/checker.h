// The protocol checker, an observer on the bus: records, as one-line texts,
// every access that breaks the configuration register protocol the package
// must keep. Each index write at 22h is followed by exactly one data access
// at 23h, with no other port access between them and interrupts masked from
// the index write to the data access; a register read in one bracket of
// masked interrupts is not written back in another; MAPEN is closed again at
// the end of a normal run of a program that opened it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/bus.h"

namespace sim {

class CyrixRegs;

class ProtocolChecker : public BusObserver {
 public:
  // The configuration registers whose MAPEN gates the accesses; null on
  // parts without them (the port protocol is still checked there).
  void SetRegs(const CyrixRegs* regs) { regs_ = regs; }

  void OnAccess(const Access& a) override;
  void OnInterruptFlag(bool enabled) override;
  // A program that breaks the protocol in a loop would fill the memory:
  // after kMaxEntries one more entry says that the rest are left out.
  static constexpr size_t kMaxEntries = 1000;
  void Record(std::string entry);

  // At the end of a run that ended normally (not stopped, no run-time
  // error): MAPEN must be closed if the run wrote CCR3.
  void CheckEndOfRun();
  // The entry CheckEndOfRun would record now, or "".
  std::string EndOfRunEntry() const;

  const std::vector<std::string>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }
  // A new program run: nothing counts from before it.
  void StartRun();

 private:

  const CyrixRegs* regs_ = nullptr;
  std::vector<std::string> entries_;
  int pending_ = -1;  // index written to 22h and not used yet
  bool pendingWithIf_ = false;
  bool ifBetween_ = false;   // interrupts were enabled after the index write
  bool otherPort_ = false;   // another port was accessed after it
  int lastUsed_ = -1;        // index of the last pair
  // Brackets: the count of times interrupts were enabled; two accesses in
  // the same bracket have the same count.
  uint32_t bracket_ = 0;
  struct LastData {
    int index = -1;
    bool read = false;
    uint32_t bracket = 0;
    uint8_t value = 0;
  } last_;
  bool ccr3Written_ = false;
};

}  // namespace sim
