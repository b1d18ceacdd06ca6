// The machine's virtual time: core clocks at a clock rate, picoseconds since
// power-on, and the interrupt load that takes time out of a program while
// interrupts are enabled.
#pragma once

#include <cstdint>

#include "platform/sim/jitter.h"
#include "platform/sim/pit.h"

namespace sim {

class Clock {
 public:
  Clock(uint64_t seed, unsigned mhz);

  uint64_t Clocks() const { return clocks_; }
  Picos Now() const;
  double Microseconds() const { return static_cast<double>(Now()) / 1e6; }
  unsigned Mhz() const { return mhz_; }
  // A new rate starts a new base, so time never jumps.
  void SetMhz(unsigned mhz);

  // The processor works for n clocks; while interrupts are enabled the
  // interrupt handlers that come meanwhile make it take longer.
  void AdvanceClocks(uint64_t n, bool interruptsEnabled);
  void AdvanceMicroseconds(double us, bool interruptsEnabled);
  // IF went from 0 to 1: the interrupt requests that waited are served.
  void InterruptsEnabled();

  InterruptLoad& interrupts() { return irq_; }
  // The interrupt load's generator, and the moment after power-on at which
  // the program starts (so also the timer's phase).
  void SetSeed(uint64_t seed);

 private:
  void AddPicos(Picos t);

  unsigned mhz_;
  uint64_t clocks_ = 0;
  // Now() = basePicos_ + (clocks_ - baseClocks_) at mhz_.
  uint64_t baseClocks_ = 0;
  Picos basePicos_ = 0;
  InterruptLoad irq_;
};

}  // namespace sim
