/*
 * Stretches a program's run time by the interrupt handlers that fall into it, on a clock in
 * picoseconds. Run takes the timer, other and SMI events in time order and moves the end of the
 * run out by each handler it executes. Requests that come while interrupts are masked stay in
 * pending_ until Enable serves them, called directly or by the next Run with interrupts enabled.
 * Timer phase, gaps and handler lengths share one generator state, so an added or reordered draw
 * changes all later ones.
 */
#include "platform/sim/jitter.h"

#include <algorithm>

namespace sim {

InterruptLoad::InterruptLoad(uint64_t seed, double mhz, InterruptCosts costs, Picos start)
    : state_(seed), mhz_(mhz), costs_(costs) {
  timerPhase_ = Random() % kTimerTickPitClocks;
  uint64_t ticks = PitTicksAt(start);
  // This may give a tick at or before the start, so the loop below steps on until the next tick
  // lies after it.
  timerIndex_ = ticks > timerPhase_ ? (ticks - timerPhase_) / kTimerTickPitClocks : 0;
  while (TimerTime(timerIndex_) <= start) ++timerIndex_;
  // The first other interrupt comes anywhere within one gap from the start.
  uint64_t mean = static_cast<uint64_t>(costs_.otherMeanMs) * 1000000000ull;
  nextOther_ = start + Random() % (mean * 9 / 5 + 1);
}

Picos InterruptLoad::TimerTime(uint64_t index) const {
  return PitTickTime(timerPhase_ + index * kTimerTickPitClocks);
}

// splitmix64: the same numbers on every host.
uint64_t InterruptLoad::Random() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Picos InterruptLoad::Clocks(uint64_t clocks) const {
  return static_cast<Picos>(static_cast<double>(clocks) * 1e6 / mhz_ + 0.5);
}

Picos InterruptLoad::NextOtherGap() {
  // Uniform between 0.2 and 1.8 times the mean gap.
  uint64_t mean = static_cast<uint64_t>(costs_.otherMeanMs) * 1000000000ull;
  // With a mean of 120 ms this gives 24 ms plus 0 to 192 ms.
  return mean / 5 + Random() % (mean * 8 / 5 + 1);
}

Picos InterruptLoad::Handler(Source s, Picos at) {
  uint64_t clocks;
  if (s == kTimer)
    clocks = costs_.timerClocks + Random() % (costs_.timerSpread + 1ull);
  else
    clocks = costs_.otherClocks + Random() % (costs_.otherSpread + 1ull);
  Picos length = Clocks(clocks);
  Note({s, at, length});
  return length;
}

void InterruptLoad::ScheduleSmi(Picos at, uint32_t clocks) {
  auto pos = std::upper_bound(smis_.begin(), smis_.end(), std::make_pair(at, clocks));
  smis_.insert(pos, {at, clocks});
}

Picos InterruptLoad::Enable(Picos now) {
  Picos total = 0;
  for (Source s : {kTimer, kOther}) {
    if (!pending_[s]) continue;
    pending_[s] = false;
    total += Handler(s, now + total);
  }
  return total;
}

Picos InterruptLoad::Run(Picos now, Picos work, bool interruptsEnabled) {
  Picos end = now + work;
  if (interruptsEnabled) end += Enable(now);
  for (;;) {
    Picos timer = TimerTime(timerIndex_);
    Picos smi = smis_.empty() ? ~Picos{0} : smis_.front().first;
    Picos next = std::min({timer, nextOther_, smi});
    // `end` grows inside the loop, so interrupts due during handler time count too: with 100 of
    // work, a handler of 10 at 40 moves the end to 110, and one due at 105 still runs. One due
    // exactly at `end` is left for the next call.
    if (next >= end) break;
    if (next == smi) {
      Picos length = Clocks(smis_.front().second);
      smis_.erase(smis_.begin());
      Note({kSmi, next, length});
      end += length;
      continue;
    }
    Source s = next == timer ? kTimer : kOther;
    if (s == kTimer)
      ++timerIndex_;
    else
      nextOther_ += NextOtherGap();
    if (interruptsEnabled)
      end += Handler(s, next);
    else
      pending_[s] = true;  // a second request while one waits is lost
  }
  return end - now;
}

void InterruptLoad::Note(const Serviced& s) {
  if (log_.size() == kLogCapacity) log_.pop_front();
  log_.push_back(s);
}

}  // namespace sim
