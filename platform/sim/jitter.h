// Interrupt load on the simulated processor. While a program runs with
// interrupts enabled, the BIOS timer tick (IRQ0) and other interrupts
// (keyboard, disk, mouse) take their handlers' time out of it; with
// interrupts masked they wait at the interrupt controller, one request per
// source, and run as soon as interrupts are enabled again. System management
// interrupts ignore the interrupt flag; they come only from a script (tests).
// Everything is drawn from a seeded generator, so a run can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sim/pit.h"

namespace sim {

// How long the handlers take. These numbers are a guess: a BIOS INT 08h with a
// resident program hooked to INT 1Ch, and a keyboard or disk handler, on a
// processor that spends most of it waiting for ISA bus cycles.
struct InterruptCosts {
  uint32_t timerClocks = 2500;   // IRQ0 handler, core clocks ...
  uint32_t timerSpread = 1500;   // ... plus 0 to this many
  uint32_t otherMeanMs = 120;    // mean gap between other interrupts
  uint32_t otherClocks = 1500;
  uint32_t otherSpread = 3000;
};

// IRQ0 comes every 65536 PIT clocks (channel 0 as the BIOS programs it);
// where in that period a program starts is up to the seed.
inline constexpr uint32_t kTimerTickPitClocks = 65536;

class InterruptLoad {
 public:
  enum Source : uint8_t { kTimer, kOther, kSmi };
  struct Serviced {
    Source source;
    Picos at, length;
  };

  // Interrupts come from `start` on.
  InterruptLoad(uint64_t seed, double mhz, InterruptCosts costs = {}, Picos start = 0);
  void SetMhz(double mhz) { mhz_ = mhz; }

  // The processor does `work` of its own from `now` on; returns how long that
  // takes with the interrupt handlers that run meanwhile.
  Picos Run(Picos now, Picos work, bool interruptsEnabled);
  // Interrupts were enabled at `now`: the waiting requests are served;
  // returns the time their handlers take.
  Picos Enable(Picos now);

  // A system management interrupt at `at` whose handler takes `clocks`.
  void ScheduleSmi(Picos at, uint32_t clocks);

  // The handlers that ran, the last kLogCapacity of them.
  static constexpr size_t kLogCapacity = 4096;
  const std::deque<Serviced>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

 private:
  uint64_t Random();
  Picos Clocks(uint64_t clocks) const;
  Picos Handler(Source s, Picos at);
  Picos NextOtherGap();
  void Note(const Serviced& s);

  uint64_t state_;
  double mhz_;
  InterruptCosts costs_;
  Picos TimerTime(uint64_t index) const;
  uint64_t timerPhase_;  // PIT clock of the first IRQ0
  uint64_t timerIndex_;  // number of the next IRQ0
  Picos nextOther_;
  bool pending_[2] = {false, false};
  std::vector<std::pair<Picos, uint32_t>> smis_;  // sorted by time
  std::deque<Serviced> log_;
};

}  // namespace sim
