// The I/O bus: the port map from ports to devices, the log of the accesses
// in order (ports, and the processor's CR0, TR and CPUID operations; the
// recent ones of a long run), and
// observers that see each access before it reaches its device. The bus
// carries the processor's interrupt flag with each access.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sim/access_log.h"
#include "platform/sim/clock.h"
#include "platform/sim/ports.h"

namespace sim {

class BusObserver {
 public:
  virtual ~BusObserver() = default;
  // Before the access reaches the device (for In, a.value is not known yet).
  virtual void OnAccess(const Access& a) = 0;
  // The processor's interrupt flag changed.
  virtual void OnInterruptFlag(bool /*enabled*/) {}
};

class Bus {
 public:
  explicit Bus(Clock& clock);

  void Map(uint16_t first, uint16_t last, PortDevice* device);  // nullptr unmaps
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // Processor operations that are no port access go into the log too.
  void Record(const Access& a);

  void Observe(BusObserver* observer);
  void Forget(BusObserver* observer);
  // After every access (tests: to act at a given moment).
  void OnAccess(std::function<void(const Access&)> f) { after_ = std::move(f); }

  bool InterruptsEnabled() const { return interrupts_; }
  void SetInterruptFlag(bool enabled);

  const AccessLog& Log() const { return log_; }
  void ClearLog() { log_.Clear(); }
  // How many of the last accesses the log keeps (AccessLog::kDefaultCapacity).
  void KeepInLog(size_t accesses) { log_.SetCapacity(accesses); }

 private:
  void Before(const Access& a);

  Clock& clock_;
  std::vector<PortDevice*> ports_;
  std::vector<BusObserver*> observers_;
  AccessLog log_;
  std::function<void(const Access&)> after_;
  bool interrupts_ = true;
};

}  // namespace sim
