/*
 * Takes each port access through observers, clock, device and log, and last the after_ callback.
 * Devices and observers are held as plain pointers, so they must outlive their registration.
 */
#include "platform/sim/bus.h"

#include <algorithm>

#include "platform/sim/guesses.h"

namespace sim {

Bus::Bus(Clock& clock) : clock_(clock), ports_(0x10000, nullptr) {}

void Bus::Map(uint16_t first, uint16_t last, PortDevice* device) {
  // The counter is wider than a port: with last at FFFFh a 16-bit one would wrap to 0 and never
  // end the loop.
  for (uint32_t p = first; p <= last; ++p) ports_[p] = device;
}

void Bus::Observe(BusObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void Bus::Forget(BusObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Bus::Before(const Access& a) {
  for (BusObserver* o : observers_) o->OnAccess(a);
}

uint8_t Bus::In(uint16_t port) {
  Access a{AccessKind::In, interrupts_, false, port, 0};
  Before(a);
  clock_.AdvanceMicroseconds(guess::kIoAccessMicroseconds, interrupts_);
  PortDevice* d = ports_[port];
  a.value = d ? d->In(port) : kOpenBus;
  // Logged only once the device has answered, as the value is unknown before; Out logs ahead of
  // its device.
  log_.Add(a);
  if (after_) after_(a);
  return static_cast<uint8_t>(a.value);
}

void Bus::Out(uint16_t port, uint8_t value) {
  Access a{AccessKind::Out, interrupts_, false, port, value};
  Before(a);
  clock_.AdvanceMicroseconds(guess::kIoAccessMicroseconds, interrupts_);
  log_.Add(a);
  if (PortDevice* d = ports_[port]) d->Out(port, value);
  if (after_) after_(a);
}

void Bus::Record(const Access& a) {
  Before(a);
  log_.Add(a);
}

void Bus::SetInterruptFlag(bool enabled) {
  // Observers hear real changes only; ProtocolChecker counts every enable it is told of as a new
  // bracket.
  if (enabled == interrupts_) return;
  interrupts_ = enabled;
  for (BusObserver* o : observers_) o->OnInterruptFlag(enabled);
}

}  // namespace sim
