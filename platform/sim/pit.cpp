#include "platform/sim/pit.h"

#include <algorithm>

#include "platform/sim/guesses.h"

namespace sim {

namespace {
constexpr uint64_t kPicosPerSecond = 1000000000000ull;
constexpr uint16_t kChannel0 = Pit::kFirstPort;
constexpr int kReadBack = 3;  // the channel field of a read-back command

uint32_t FromBcd(uint16_t v) {
  return (v >> 12 & 15) * 1000u + (v >> 8 & 15) * 100u + (v >> 4 & 15) * 10u + (v & 15);
}
uint16_t ToBcd(uint32_t v) {
  return static_cast<uint16_t>((v / 1000 % 10) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 |
                               (v % 10));
}
}  // namespace

uint64_t PitTicksAt(Picos t) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(t) * platform::kPitHz / kPicosPerSecond);
}

Picos PitTickTime(uint64_t n) {
  unsigned __int128 p = static_cast<unsigned __int128>(n) * kPicosPerSecond;
  return static_cast<Picos>((p + platform::kPitHz - 1) / platform::kPitHz);
}

// ---- one counter -----------------------------------------------------------

uint32_t PitCounter::CountValue(uint16_t raw) const {
  uint32_t v = bcd_ ? FromBcd(raw) : raw;
  return v == 0 ? Modulus() : v;  // 0 is the largest count
}

uint16_t PitCounter::CountOutput(uint32_t value) const {
  uint32_t v = value % Modulus();
  return bcd_ ? ToBcd(v) : static_cast<uint16_t>(v);
}

void PitCounter::WriteControl(uint8_t control) {
  modeBits_ = control >> 1 & 7;
  mode_ = modeBits_ > 5 ? modeBits_ - 4 : modeBits_;  // 6 and 7 are 2 and 3
  access_ = control >> 4 & 3;
  bcd_ = (control & 1) != 0;
  out_ = mode_ != 0;
  nullCount_ = true;
  haveCount_ = loadPending_ = trigger_ = loaded_ = armed_ = strobe_ = false;
  writeHigh_ = readHigh_ = false;
  countLatched_ = statusLatched_ = latchHigh_ = false;
}

void PitCounter::WriteData(uint8_t value) {
  switch (access_) {
    case 1:
      cr_ = value;
      break;
    case 2:
      cr_ = static_cast<uint16_t>(value << 8);
      break;
    default:
      if (!writeHigh_) {
        cr_ = static_cast<uint16_t>((cr_ & 0xFF00) | value);
        writeHigh_ = true;
        if (mode_ == 0) out_ = false;  // the first byte stops mode 0 counting
        return;
      }
      cr_ = static_cast<uint16_t>((cr_ & 0x00FF) | value << 8);
      writeHigh_ = false;
      break;
  }
  haveCount_ = true;
  nullCount_ = true;
  switch (mode_) {
    case 0:
      out_ = false;
      loadPending_ = true;
      break;
    case 4:
      loadPending_ = true;
      break;
    case 2:
    case 3:
      // While counting, a new count waits for the end of the current period.
      if (!loaded_) loadPending_ = true;
      break;
    default:  // modes 1 and 5 wait for a gate trigger
      break;
  }
}

uint8_t PitCounter::ReadData() {
  if (statusLatched_) {
    statusLatched_ = false;
    return status_;
  }
  uint16_t v;
  bool* high;
  if (countLatched_) {
    v = latch_;
    high = &latchHigh_;
  } else {
    v = CountOutput(ce_);
    high = &readHigh_;
  }
  uint8_t byte;
  bool done = true;
  if (access_ == 1) {
    byte = static_cast<uint8_t>(v);
  } else if (access_ == 2) {
    byte = static_cast<uint8_t>(v >> 8);
  } else if (!*high) {
    byte = static_cast<uint8_t>(v);
    *high = true;
    done = false;
  } else {
    byte = static_cast<uint8_t>(v >> 8);
    *high = false;
  }
  if (countLatched_ && done) countLatched_ = false;
  return byte;
}

void PitCounter::LatchCount() {
  if (countLatched_) return;  // the first latch holds until it is read
  latch_ = CountOutput(ce_);
  countLatched_ = true;
  latchHigh_ = false;
}

void PitCounter::LatchStatus() {
  if (statusLatched_) return;
  status_ = static_cast<uint8_t>((out_ ? 0x80 : 0) | (nullCount_ ? 0x40 : 0) | access_ << 4 |
                                 modeBits_ << 1 | (bcd_ ? 1 : 0));
  statusLatched_ = true;
}

void PitCounter::SetGate(bool level) {
  if (level && !gate_ && haveCount_ && mode_ != 0 && mode_ != 4) trigger_ = true;
  if (!level && (mode_ == 2 || mode_ == 3)) {
    out_ = true;
    strobe_ = false;
  }
  gate_ = level;
}

void PitCounter::LoadCount() {
  period_ = CountValue(cr_);
  ce_ = period_;
  loaded_ = true;
  nullCount_ = false;
  loadPending_ = trigger_ = false;
}

void PitCounter::CountDown(uint64_t ticks) {
  uint32_t m = Modulus();
  uint32_t v = ce_ % m;
  ce_ = static_cast<uint32_t>((v + m - ticks % m) % m);
}

void PitCounter::Tick() {
  const uint32_t m = Modulus();
  switch (mode_) {
    case 0:
    case 4:
      if (strobe_) {
        out_ = true;
        strobe_ = false;
      }
      if (loadPending_) {  // the loading clock does not count
        LoadCount();
        armed_ = true;
        return;
      }
      if (!loaded_ || !gate_ || (mode_ == 0 && writeHigh_)) return;
      break;
    case 1:
    case 5:
      if (strobe_) {
        out_ = true;
        strobe_ = false;
      }
      if (trigger_) {
        LoadCount();
        armed_ = true;
        if (mode_ == 1) out_ = false;
        return;
      }
      if (!loaded_) return;
      break;
    case 2:
      if (loadPending_ || trigger_) {
        LoadCount();
        out_ = true;
        strobe_ = false;
        return;
      }
      if (!loaded_ || !gate_) return;
      if (strobe_) {  // the low clock ends with the reload
        LoadCount();
        out_ = true;
        strobe_ = false;
        return;
      }
      ce_ = (ce_ + m - 1) % m;
      if (ce_ == 1) {
        out_ = false;
        strobe_ = true;
      }
      return;
    case 3:
      // Square wave: the element counts down by two; an odd count takes one
      // extra clock in the high half and one less in the low half.
      if (loadPending_ || trigger_) {
        LoadCount();
        out_ = true;
        nextStep_ = (period_ & 1) ? 1 : 2;
        return;
      }
      if (!loaded_ || !gate_) return;
      if (ce_ <= static_cast<uint32_t>(nextStep_)) {
        out_ = !out_;
        LoadCount();
        nextStep_ = (period_ & 1) ? (out_ ? 1 : 3) : 2;
      } else {
        ce_ -= static_cast<uint32_t>(nextStep_);
        nextStep_ = 2;
      }
      return;
  }
  // Modes 0, 1, 4, 5: one step down, the terminal count once per load.
  ce_ = (ce_ + m - 1) % m;
  if (ce_ == 0 && armed_) {
    armed_ = false;
    if (mode_ == 0 || mode_ == 1) {
      out_ = true;
    } else {
      out_ = false;
      strobe_ = true;
    }
  }
}

void PitCounter::Advance(uint64_t ticks) {
  while (ticks > 0) {
    if (!loadPending_ && !trigger_ && !strobe_) {
      if (!loaded_) return;
      bool gated = mode_ == 0 || mode_ == 2 || mode_ == 3 || mode_ == 4;
      if (gated && !gate_) return;
      if (mode_ == 0 && writeHigh_) return;
      if (mode_ == 2 || mode_ == 3) {
        // Whole periods bring the same state back while the count stays.
        if (CountValue(cr_) == period_ && ticks >= period_) ticks %= period_;
        // Within one, the clocks up to the next change of OUT only count.
        uint64_t quiet = std::min<uint64_t>(ticks, QuietTicks());
        if (quiet > 0) {
          if (mode_ == 2) {
            CountDown(quiet);
          } else {
            ce_ -= static_cast<uint32_t>(nextStep_ + 2 * (quiet - 1));
            nextStep_ = 2;
          }
          ticks -= quiet;
        }
      } else if (!armed_) {
        CountDown(ticks);
        return;
      } else {
        uint32_t toTerminal = ce_ % Modulus() == 0 ? Modulus() : ce_ % Modulus();
        if (ticks < toTerminal) {
          CountDown(ticks);
          return;
        }
        CountDown(toTerminal - 1);
        ticks -= toTerminal - 1;
      }
      if (ticks == 0) return;
    }
    Tick();
    --ticks;
  }
}

// Modes 2 and 3, counting: the clocks before the one that changes OUT (or
// reloads), each of which only counts down: by one in mode 2 until the
// element reaches 1, by the next step and then by two in mode 3 while the
// element stays above the step.
uint64_t PitCounter::QuietTicks() const {
  if (mode_ == 2) {
    const uint32_t m = Modulus();
    uint32_t toOne = (ce_ % m + m - 1) % m;  // clocks until the element reads 1
    return (toOne == 0 ? m : toOne) - 1;
  }
  if (ce_ <= static_cast<uint32_t>(nextStep_)) return 0;
  uint32_t after = ce_ - static_cast<uint32_t>(nextStep_);
  return 1 + (after > 2 ? (after - 1) / 2 : 0);
}

uint32_t PitCounter::ProgrammedCount() const { return haveCount_ ? CountValue(cr_) : 0; }

// ---- ports 40h-43h ---------------------------------------------------------

Pit::Pit(VirtualClock clock) : clock_(std::move(clock)) {
  ticks_ = PitTicksAt(clock_());
  // As the BIOS leaves them: channel 0 the 18.2 Hz tick, channel 1 the
  // 15 us refresh request, channel 2 the beep tone (gate off).
  counters_[0].WriteControl(0x36);
  counters_[0].WriteData(0x00);
  counters_[0].WriteData(0x00);
  counters_[0].SetGate(true);
  counters_[1].WriteControl(0x54);
  counters_[1].WriteData(18);
  counters_[1].SetGate(true);
  counters_[2].WriteControl(platform::kPitChannel2SquareWave);
  counters_[2].WriteData(guess::kBellCount & 0xFF);
  counters_[2].WriteData(guess::kBellCount >> 8);
}

void Pit::Sync() {
  uint64_t t = PitTicksAt(clock_());
  if (t <= ticks_) return;
  for (PitCounter& c : counters_) c.Advance(t - ticks_);
  ticks_ = t;
}

uint8_t Pit::In(uint16_t port) {
  Sync();
  if (port >= kChannel0 && port <= platform::kPitChannel2) return counters_[port - kChannel0].ReadData();
  return kOpenBus;  // the control register cannot be read
}

void Pit::Out(uint16_t port, uint8_t value) {
  Sync();
  if (port >= kChannel0 && port <= platform::kPitChannel2) {
    counters_[port - kChannel0].WriteData(value);
    if (port == platform::kPitChannel2 && onChannel2_) onChannel2_();
    return;
  }
  if (port != platform::kPitControl) return;
  int channel = value >> 6;
  if (channel == kReadBack) {
    ReadBack(value);
    return;
  }
  if ((value & 0x30) == 0)
    counters_[channel].LatchCount();
  else
    counters_[channel].WriteControl(value);
  if (channel == 2 && onChannel2_) onChannel2_();
}

void Pit::ReadBack(uint8_t command) {
  for (int i = 0; i < 3; ++i) {
    if (!(command & (2 << i))) continue;
    // Active low: bit 5 clear latches the count, bit 4 clear the status.
    if (!(command & 0x20)) counters_[i].LatchCount();
    if (!(command & 0x10)) counters_[i].LatchStatus();
  }
}

void Pit::SetGate2(bool level) {
  Sync();
  counters_[2].SetGate(level);
  if (onChannel2_) onChannel2_();
}

}  // namespace sim
