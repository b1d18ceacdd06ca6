/*
 * Keeps time as a clock count and derives picoseconds from it and a base. Work advances the count
 * first; the interrupt load then says how long that work really took, and the excess is added as
 * further clocks.
 */
#include "platform/sim/clock.h"

namespace sim {

Clock::Clock(uint64_t seed, unsigned mhz) : mhz_(mhz), irq_(seed, mhz) {}

Picos Clock::Now() const {
  if (mhz_ == 0) return basePicos_;
  // The product is taken in 128 bits because clocks times 1000000 can outgrow 64.
  return basePicos_ +
         static_cast<Picos>(static_cast<unsigned __int128>(clocks_ - baseClocks_) * 1000000u / mhz_);
}

void Clock::SetMhz(unsigned mhz) {
  // Now() must still see the old rate and base here, so mhz_ changes last.
  basePicos_ = Now();
  baseClocks_ = clocks_;
  mhz_ = mhz;
  irq_.SetMhz(mhz);
}

void Clock::AddPicos(Picos t) {
  // Rounds to the nearest clock: 15000 ps at 100 MHz is 1.5 clocks and adds 2.
  if (t) clocks_ += static_cast<uint64_t>((static_cast<unsigned __int128>(t) * mhz_ + 500000) / 1000000);
}

void Clock::AdvanceClocks(uint64_t n, bool interruptsEnabled) {
  if (n == 0 || mhz_ == 0) {
    clocks_ += n;
    return;
  }
  Picos before = Now();
  clocks_ += n;
  Picos work = Now() - before;
  Picos total = irq_.Run(before, work, interruptsEnabled);
  if (total > work) AddPicos(total - work);
}

void Clock::AdvanceMicroseconds(double us, bool interruptsEnabled) {
  AdvanceClocks(static_cast<uint64_t>(us * mhz_ + 0.5), interruptsEnabled);
}

void Clock::InterruptsEnabled() { AddPicos(irq_.Enable(Now())); }

void Clock::SetSeed(uint64_t seed) {
  // A program starts at some moment after power-on: 10 to 70 s in, to the
  // picosecond, so the timer's phase is the seed's too.
  uint64_t z = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 29)) * 0xBF58476D1CE4E5B9ull;
  z ^= z >> 32;
  basePicos_ += 10000000000000ull + z % 60000000000000ull;
  // Built after the base has moved, so the load starts from the new time.
  irq_ = InterruptLoad(seed, mhz_, {}, Now());
}

}  // namespace sim
