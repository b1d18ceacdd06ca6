/*
 * Keeps the latch of port 61h and works out from it and PIT channel 2 what the speaker plays. Port
 * writes and channel 2 changes both lead to Evaluate, which logs a tone only when it differs from
 * the last, stamped with the virtual clock. Played later turns that log of changes into stretches
 * of sound. Reads mix the stored latch bits with timer state taken at that moment.
 */
#include "platform/sim/port61.h"

#include "platform/sim/guesses.h"

namespace sim {

namespace {
constexpr uint8_t kSpeakerBits = platform::kTimer2Gate | platform::kSpeakerData;
constexpr uint8_t kLatchBits = 0x0F;      // what a write sets and a read gives back
constexpr int kRefreshChannel = 1, kSpeakerChannel = 2;
constexpr uint32_t kRefreshCount = 18;    // as the BIOS programs channel 1
constexpr int kSquareWave = 3;
}  // namespace

SystemControlPort::SystemControlPort(Pit& pit, VirtualClock clock)
    : pit_(pit), clock_(std::move(clock)) {
  // Channel 2 can be reprogrammed without any access to port 61h, so the PIT has to report it. The
  // callback holds this, so the object must not move and the PIT must not call it after the object
  // is gone.
  pit_.OnChannel2Change([this] { Evaluate(); });
}

uint8_t SystemControlPort::In(uint16_t port) {
  if (port != kPort) return kOpenBus;
  PitCounter& refresh = pit_.Channel(kRefreshChannel);
  // The fallback also keeps the division below from dividing by 0. With a period of 18 the toggle
  // reads 0 for ticks 0 to 17 and 1 for ticks 18 to 35.
  uint32_t period = refresh.Reload() ? refresh.Reload() : kRefreshCount;
  bool toggle = (pit_.Ticks() / period) & 1;
  bool out2 = pit_.Channel(kSpeakerChannel).Out();
  return static_cast<uint8_t>((latch_ & kLatchBits) | (toggle ? kRefreshToggle : 0) | (out2 ? kTimer2Out : 0));
}

void SystemControlPort::Out(uint16_t port, uint8_t value) {
  if (port != kPort) return;
  // Must come before SetGate2, whose call to Evaluate reads the new latch.
  latch_ = value;
  pit_.SetGate2(value & platform::kTimer2Gate);  // calls Evaluate
}

void SystemControlPort::BiosBeep(const std::function<void()>& sounding) {
  // The mode and count go in before the speaker bits are set, low byte first, so that a silent
  // speaker starts at the bell's pitch.
  pit_.Out(platform::kPitControl, platform::kPitChannel2SquareWave);
  pit_.Out(platform::kPitChannel2, guess::kBellCount & 0xFF);
  pit_.Out(platform::kPitChannel2, guess::kBellCount >> 8);
  uint8_t v = In(kPort);
  Out(kPort, static_cast<uint8_t>(v | kSpeakerBits));
  if (sounding) sounding();
  // Clears both speaker bits even if they were set before the beep.
  Out(kPort, static_cast<uint8_t>(v & ~kSpeakerBits));
}

void SystemControlPort::Evaluate() {
  PitCounter& c = pit_.Channel(kSpeakerChannel);
  double hz = 0;
  // A count of 0 is taken as silence, which also avoids dividing by it. A count of 1193 gives
  // about 1000 Hz.
  if ((latch_ & kSpeakerBits) == kSpeakerBits && c.Mode() == kSquareWave && c.ProgrammedCount() != 0)
    hz = static_cast<double>(platform::kPitHz) / c.ProgrammedCount();
  // Exact comparison works because the same count gives the same quotient; writing a count again
  // logs nothing.
  if (hz == toneHz_) return;
  // Going from one tone straight to another is logged but is not a new start, so sounds_ stays as
  // it is.
  bool starts = toneHz_ == 0;
  toneHz_ = hz;
  if (tones_.size() == kToneHistory) tones_.pop_front();
  tones_.push_back({clock_(), hz});
  if (starts) {
    ++sounds_;
    if (onSound_) onSound_();
  }
}

// An event lasts until the next one, and the last until now: 440 Hz at 100 followed by 0 at 300
// gives one stretch of length 200. A tone already playing when ClearTones ran has no event left
// and does not appear.
std::vector<Tone> SystemControlPort::Played() const {
  std::vector<Tone> r;
  for (size_t i = 0; i < tones_.size(); ++i) {
    if (tones_[i].hz == 0) continue;
    Picos end = i + 1 < tones_.size() ? tones_[i + 1].at : clock_();
    r.push_back({tones_[i].hz, tones_[i].at, end - tones_[i].at});
  }
  return r;
}

}  // namespace sim
