// The 8254 programmable interval timer (ports 40h-43h). The counters run on
// virtual time: every access first catches the counters up with "now" from
// the machine's clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include "platform/platform.h"
#include "platform/sim/ports.h"

namespace sim {

// Virtual time in picoseconds since power-on.
using Picos = uint64_t;
using VirtualClock = std::function<Picos()>;

// Whole PIT input clocks (rising edges) from power-on up to t.
uint64_t PitTicksAt(Picos t);
// Time of PIT edge number n.
Picos PitTickTime(uint64_t n);

// One 8254 counter, driven tick by tick (with shortcuts for long stretches).
class PitCounter {
 public:
  void WriteControl(uint8_t control);  // mode/access bits of a control word
  void WriteData(uint8_t value);
  uint8_t ReadData();
  void LatchCount();   // counter latch command, or read-back with bit 5 clear
  void LatchStatus();  // read-back with bit 4 clear
  void SetGate(bool level);
  void Tick();  // one input clock edge
  void Advance(uint64_t ticks);

  bool Out() const { return out_; }
  bool Gate() const { return gate_; }
  int Mode() const { return mode_; }
  bool Bcd() const { return bcd_; }
  // The count that is counted down (1..65536, or 1..10000 in BCD); 0 before
  // any count was written.
  uint32_t Reload() const { return period_; }
  bool Counting() const { return loaded_; }
  // The count last written (as a count, 0 read as the largest), 0 if none.
  uint32_t ProgrammedCount() const;

 private:
  uint32_t Modulus() const { return bcd_ ? 10000u : 65536u; }
  uint32_t CountValue(uint16_t raw) const;  // written count -> 1..Modulus
  uint16_t CountOutput(uint32_t value) const;  // element value -> as read
  void LoadCount();
  void CountDown(uint64_t ticks);  // modes 0, 1, 4, 5 after the terminal count; mode 2 between reloads
  uint64_t QuietTicks() const;     // modes 2 and 3: clocks that only count before OUT changes

  int mode_ = 0;
  int modeBits_ = 0;  // as written (6 and 7 act as 2 and 3)
  int access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool bcd_ = false;
  bool out_ = false;
  bool gate_ = false;
  bool nullCount_ = true;

  uint16_t cr_ = 0;          // count register as written
  bool writeHigh_ = false;   // next write is the high byte
  bool readHigh_ = false;    // next live read is the high byte
  bool haveCount_ = false;    // a whole count was written since the control word
  bool loadPending_ = false;  // a new count waits for the next clock
  bool trigger_ = false;      // gate rising edge waits for the next clock
  bool loaded_ = false;       // the counting element holds a count
  bool armed_ = false;        // modes 0/1/4/5: terminal count not yet reached
  bool strobe_ = false;       // modes 2/4/5: OUT is low for this one clock
  uint32_t ce_ = 0;           // counting element (binary value, 0..Modulus-1)
  uint32_t period_ = 0;       // the count in use
  int nextStep_ = 2;          // mode 3: decrement of the next clock

  bool countLatched_ = false;
  uint16_t latch_ = 0;
  bool latchHigh_ = false;  // next latched byte is the high one
  bool statusLatched_ = false;
  uint8_t status_ = 0;
};

// Ports 40h-43h. Channel 0 feeds IRQ0 and channel 1 the refresh request, as
// the BIOS programs them; channel 2's gate comes from port 61h.
class Pit : public PortDevice {
 public:
  static constexpr uint16_t kFirstPort = platform::kPitChannel2 - 2, kLastPort = platform::kPitControl;

  explicit Pit(VirtualClock clock);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  void SetGate2(bool level);
  PitCounter& Channel(int n) {
    Sync();
    return counters_[n];
  }
  uint64_t Ticks() {
    Sync();
    return ticks_;
  }
  // Called after every change of channel 2's programming.
  void OnChannel2Change(std::function<void()> f) { onChannel2_ = std::move(f); }

 private:
  void Sync();
  void ReadBack(uint8_t command);

  VirtualClock clock_;
  uint64_t ticks_ = 0;  // edges already applied to the counters
  std::array<PitCounter, 3> counters_;
  std::function<void()> onChannel2_;
};

}  // namespace sim
