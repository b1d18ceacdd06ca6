// The protocol checker: records, as one-line texts, every access that breaks
// the configuration register protocol the package must keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class CyrixRegs;

class ProtocolChecker {
 public:
  // Called before the access reaches the bus; regs is null on parts without
  // configuration registers (the port protocol is still checked there).
  void OnPort(uint16_t port, bool out, uint8_t value, bool interrupts, const CyrixRegs* regs);
  void Record(std::string entry) { entries_.push_back(std::move(entry)); }

  const std::vector<std::string>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }
  // A new program run: no index write counts from before it.
  void ResetLatch() { pending_ = -1; }

 private:
  std::vector<std::string> entries_;
  int pending_ = -1;          // index written to 22h and not used yet
  bool pendingWithIf_ = false;
  int lastUsed_ = -1;         // index of the last pair
};

}  // namespace sim
