// The system control port 61h and the speaker it drives from PIT channel 2.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/pit.h"
#include "platform/sim/ports.h"

namespace sim {

// A change of what the speaker plays: hz 0 means silence.
struct ToneEvent {
  Picos at;
  double hz;
  bool operator==(const ToneEvent&) const = default;
};
// One stretch of sound.
struct Tone {
  double hz;
  Picos start, length;
};

// Port 61h: bit 0 gate of channel 2, bit 1 speaker data; read back with
// bit 4 the refresh toggle and bit 5 channel 2's OUT. The speaker plays the
// square wave of channel 2 while bits 0 and 1 are set and channel 2 runs in
// mode 3. The recent history of what it played is kept for tests, and the
// number of times it started to sound for the whole run.
class SystemControlPort : public PortDevice {
 public:
  static constexpr uint16_t kPort = platform::kSystemControlPort;
  static constexpr uint8_t kRefreshToggle = 0x10, kTimer2Out = 0x20;
  // The tone changes kept: a run that beeps for hours keeps the last ones.
  static constexpr size_t kToneHistory = 1024;

  SystemControlPort(Pit& pit, VirtualClock clock);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // The BIOS beep: channel 2 at the bell's count on the speaker while
  // `sounding` lets the time pass, then the speaker off. The BIOS does this
  // itself, off the program's bus.
  void BiosBeep(const std::function<void()>& sounding);

  double ToneHz() const { return toneHz_; }  // what plays now, 0 silence
  const std::deque<ToneEvent>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  std::vector<Tone> Played() const;  // the stretches that were not silent, of the history
  uint64_t Sounds() const { return sounds_; }  // silence to a tone, since power-on
  // Told each time the speaker starts to sound.
  void OnSound(std::function<void()> f) { onSound_ = std::move(f); }

 private:
  void Evaluate();

  Pit& pit_;
  VirtualClock clock_;
  uint8_t latch_ = 0x0C;  // parity and channel checks disabled, as after POST
  double toneHz_ = 0;
  std::deque<ToneEvent> tones_;
  uint64_t sounds_ = 0;
  std::function<void()> onSound_;
};

}  // namespace sim
