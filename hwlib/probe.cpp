/*
 * Measures the core clock by running the processor's own counter and PIT channel 2 over the same
 * busy loop, and asks CMOS and the VESA BIOS for memory sizes, the frame buffer address and the
 * OEM text. ClockStart, BusyLoop and ClockStop go in that order, and ClockStop needs the byte
 * ClockStart returned. MeasureCoreMhz zeroes the counter before each round and puts its registers
 * back at the end. The VESA functions share two static blocks, so a later call overwrites what an
 * earlier one left there.
 */
#include "hwlib/probe.h"

#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "platform/platform.h"

namespace hwlib {

using platform::InPort;
using platform::IoDelay;
using platform::OutPort;
using platform::kPitChannel2;
using platform::kPitControl;
using platform::kSystemControlPort;
using platform::kTimer2Gate;

namespace {
constexpr uint8_t kCounterRegs[4] = {0x18, 0x19, 0x1A, 0x1B};
constexpr double kPitMhz = platform::kPitHz / 1e6;
constexpr int kRuns = 17;

platform::VbeControllerInfo vbeInfo;
platform::VbeModeInfo vbeMode;

// The 4F00h call with the block prepared; true when the BIOS answered.
bool CallVbeInfo() {
  // Cleared first because VbeInfo reads both fields whether or not the call succeeds.
  vbeInfo.version = 0;
  vbeInfo.totalMemory = 0;
  const char ask[4] = {'V', 'B', 'E', '2'};
  for (int i = 0; i < 4; ++i) vbeInfo.signature[i] = ask[i];
  return platform::VbeGetControllerInfo(vbeInfo) == platform::kVbeOk;
}

bool CallVbeMode(uint16_t mode) { return platform::VbeGetModeInfo(mode, vbeMode) == platform::kVbeOk; }

// Bits 31-16 of the frame buffer address: 0 where the BIOS gave none.
uint16_t LfbHigh() { return static_cast<uint16_t>(vbeMode.physBasePtr >> 16); }

// Stops the counter before its bytes are cleared, so none of them moves in between.
void ZeroCounter() {
  SetCfgReg(kCounterDefine, 0x00);
  for (uint8_t r : kCounterRegs) SetCfgReg(r, 0x00);
}

// The define register comes last, so counting can resume only once all four bytes are back.
void RestoreCounter(const uint8_t saved[4], uint8_t savedDefine) {
  for (int i = 0; i < 4; ++i) SetCfgReg(kCounterRegs[i], saved[i]);
  SetCfgReg(kCounterDefine, savedDefine);
}
}  // namespace

// Channel 2 is loaded with FFFFh while its gate is closed; opening the gate starts the countdown,
// and the core counter starts right after it. The 16-bit count covers about 55 ms, so the timed
// work has to be shorter.
uint8_t ClockStart() {
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t v = static_cast<uint8_t>(InPort(kSystemControlPort) & ~kTimer2Gate);
  IoDelay();
  OutPort(kSystemControlPort, v);
  OutPort(kPitControl, platform::kPitChannel2Mode0);
  IoDelay();
  OutPort(kPitChannel2, 0xFF);
  IoDelay();
  OutPort(kPitChannel2, 0xFF);
  OutPort(kSystemControlPort, v | kTimer2Gate);
  WriteCfgUnbracketed(kCounterDefine, kCountCoreClocks);
  platform::RestoreFlags(f);
  return v | kTimer2Gate;
}

uint16_t ClockStop(uint8_t port61) {
  platform::Flags f = platform::SaveFlagsCli();
  // Timer first, then core counter, as in ClockStart, so the short lag between them falls at both
  // ends of the interval.
  OutPort(kSystemControlPort, static_cast<uint8_t>(port61 & ~kTimer2Gate));
  WriteCfgUnbracketed(kCounterDefine, 0x00);
  OutPort(kPitControl, platform::kPitReadBackChannel2);
  IoDelay();
  // The read-back command queues the status ahead of the count; without this read it would be
  // taken for the low byte.
  InPort(kPitChannel2);  // status byte
  IoDelay();
  uint16_t count = InPort(kPitChannel2);
  IoDelay();
  count |= static_cast<uint16_t>(InPort(kPitChannel2) << 8);
  IoDelay();
  // The timer counts down: FC17h left means 03E8h, or 1000 ticks, elapsed.
  uint16_t elapsed = static_cast<uint16_t>(0xFFFF - count);
  OutPort(kPitControl, platform::kPitChannel2SquareWave);
  IoDelay();
  OutPort(kPitChannel2, 0x00);
  IoDelay();
  OutPort(kPitChannel2, 0x00);
  platform::RestoreFlags(f);
  return elapsed;
}

void BusyLoop() { platform::Spin(5000); }

void MeasureCoreMhz() {
  uint8_t savedDefine = GetCfgReg(kCounterDefine);
  SetCfgReg(kCounterDefine, 0x00);
  uint8_t saved[4];
  for (int i = 0; i < 4; ++i) saved[i] = GetCfgReg(kCounterRegs[i]);

  // This round's result is dropped, so the measured runs find the code already executed once.
  ZeroCounter();
  uint8_t p = ClockStart();
  BusyLoop();
  ClockStop(p);

  double sum = 0, max = 0, min = 100000;
  for (int run = 0; run < kRuns; ++run) {
    ZeroCounter();
    p = ClockStart();
    BusyLoop();
    uint16_t ticks = ClockStop(p);
    int32_t count = 0;
    // Zero ticks leave count at 0, which ends the measurement below before the division.
    if (ticks != 0) {
      uint32_t raw = 0;
      for (int i = 0; i < 4; ++i) raw |= static_cast<uint32_t>(GetCfgReg(kCounterRegs[i])) << (8 * i);
      count = static_cast<int32_t>(raw);
    }
    if (count < 1) {
      // Leave the counter as it was found, not as the failed run left it.
      RestoreCounter(saved, savedDefine);
      ConPut("?");
      return;
    }
    // Ticks over kPitMhz are microseconds: 1193 ticks are about 1000, so 133000 clocks give about
    // 133 MHz.
    double mhz = count / (ticks / kPitMhz);
    sum += mhz;
    if (mhz > max) max = mhz;
    if (mhz < min) min = mhz;
  }
  RestoreCounter(saved, savedDefine);

  // The fastest and slowest runs are left out, and the other 15 averaged.
  double average = (sum - max - min) / (kRuns - 2);
  if (average >= 1.0) {
    Text<12> t;
    AddDec(t, static_cast<int32_t>(average + 0.5));
    ConPut(t);
  } else {
    ConPut("?");
  }
}

uint16_t ReadCmosExtMem() {
  // Interrupts are off so that no handler can select another CMOS index between the index write
  // and the data read.
  platform::Flags f = platform::SaveFlagsCli();
  OutPort(platform::kCmosIndex, platform::kCmosExtMemHigh);
  uint16_t high = InPort(platform::kCmosData);
  OutPort(platform::kCmosIndex, platform::kCmosExtMemLow);
  uint16_t low = InPort(platform::kCmosData);
  platform::RestoreFlags(f);
  return static_cast<uint16_t>(high * 256 + low);
}

int32_t VbeInfo(uint8_t& major, uint8_t& minor) {
  bool ok = CallVbeInfo();
  major = static_cast<uint8_t>(vbeInfo.version >> 8);
  minor = static_cast<uint8_t>(vbeInfo.version);
  if (!ok) return -1;
  // The BIOS counts in 64 KB blocks: 32 become 2048 KB.
  return static_cast<int32_t>(vbeInfo.totalMemory) * 64;
}

// Only bits 31-16 are cleared before each try: the low half the BIOS left
// stays in the address, as the first try found it.
int16_t VbeLfbAddress(uint32_t& address) {
  vbeMode.physBasePtr = 0;
  bool found = CallVbeMode(0x0100) && LfbHigh();
  if (!found) {
    vbeMode.physBasePtr &= 0xFFFF;
    found = CallVbeMode(0x0101) && LfbHigh();
  }
  if (!found) {
    vbeMode.physBasePtr &= 0xFFFF;
    found = CallVbeMode(0x0201);  // counts whatever the address bytes hold
  }
  address = vbeMode.physBasePtr;
  if (!found) return -1;
  // E0000000h gives 3584; the highest result, 4095, fits the signed type.
  return static_cast<int16_t>(address >> 20);
}

Text<255> VbeOemString() {
  Text<255> s;
  if (!CallVbeInfo()) return s;
  platform::FarPtr oem = vbeInfo.oemString;
  // Ends at the NUL or at 255 characters, whichever comes first; a failed call gives an empty
  // text.
  for (unsigned i = 0; i < s.Capacity(); ++i) {
    char c = static_cast<char>(platform::FarRead8(oem.segment, static_cast<uint16_t>(oem.offset + i)));
    if (c == 0) break;
    s.Add(c);
  }
  return s;
}

// Zero or a negative n gives 1. The unsigned product wraps, so 32 and above give 0.
int32_t Pow2(int32_t n) {
  uint32_t r = 1;
  for (int32_t i = 0; i < n; ++i) r *= 2;
  return static_cast<int32_t>(r);
}

}  // namespace hwlib
