#include "hwlib/probe.h"

#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "platform/platform.h"

namespace hwlib {

using platform::InPort;
using platform::IoDelay;
using platform::OutPort;

namespace {
constexpr uint16_t kPitData2 = 0x42, kPitControl = 0x43, kPort61 = 0x61;
constexpr uint8_t kCounterRegs[4] = {0x18, 0x19, 0x1A, 0x1B};
constexpr double kPitMhz = 1.193182;
constexpr int kRuns = 17;

uint8_t vbeInfoBlock[512];
uint8_t vbeModeBlock[256];

bool VbeOk(uint16_t ax) { return ax == 0x004F; }

// The 4F00h call with the block prepared; true when the BIOS answered.
bool CallVbeInfo() {
  uint8_t* b = vbeInfoBlock;
  b[4] = b[5] = 0;
  b[0x12] = b[0x13] = 0;
  b[0] = 'V', b[1] = 'B', b[2] = 'E', b[3] = '2';
  return VbeOk(platform::VideoBiosCall(0x4F00, 0, b, sizeof vbeInfoBlock));
}

bool CallVbeMode(uint16_t mode) {
  return VbeOk(platform::VideoBiosCall(0x4F01, mode, vbeModeBlock, sizeof vbeModeBlock));
}

void ZeroCounter() {
  SetCfgReg(kCounterDefine, 0x00);
  for (uint8_t r : kCounterRegs) SetCfgReg(r, 0x00);
}

void RestoreCounter(const uint8_t saved[4], uint8_t savedDefine) {
  for (int i = 0; i < 4; ++i) SetCfgReg(kCounterRegs[i], saved[i]);
  SetCfgReg(kCounterDefine, savedDefine);
}
}  // namespace

uint8_t ClockStart() {
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t v = InPort(kPort61) & 0xFE;
  IoDelay();
  OutPort(kPort61, v);
  OutPort(kPitControl, 0xB0);
  IoDelay();
  OutPort(kPitData2, 0xFF);
  IoDelay();
  OutPort(kPitData2, 0xFF);
  OutPort(kPort61, v | 0x01);
  OutPort(0x22, kCounterDefine);
  OutPort(0x23, 0xF2);
  platform::RestoreFlags(f);
  return v | 0x01;
}

uint16_t ClockStop(uint8_t port61) {
  platform::Flags f = platform::SaveFlagsCli();
  OutPort(kPort61, port61 & 0xFE);
  OutPort(0x22, kCounterDefine);
  OutPort(0x23, 0x00);
  OutPort(kPitControl, 0xC8);
  IoDelay();
  InPort(kPitData2);  // status byte
  IoDelay();
  uint16_t count = InPort(kPitData2);
  IoDelay();
  count |= static_cast<uint16_t>(InPort(kPitData2) << 8);
  IoDelay();
  uint16_t elapsed = static_cast<uint16_t>(0xFFFF - count);
  OutPort(kPitControl, 0xB6);
  IoDelay();
  OutPort(kPitData2, 0x00);
  IoDelay();
  OutPort(kPitData2, 0x00);
  platform::RestoreFlags(f);
  return elapsed;
}

void BusyLoop() { platform::Spin(5000); }

void MeasureCoreMhz() {
  uint8_t savedDefine = GetCfgReg(kCounterDefine);
  SetCfgReg(kCounterDefine, 0x00);
  uint8_t saved[4];
  for (int i = 0; i < 4; ++i) saved[i] = GetCfgReg(kCounterRegs[i]);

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
    double mhz = count / (ticks / kPitMhz);
    sum += mhz;
    if (mhz > max) max = mhz;
    if (mhz < min) min = mhz;
  }
  RestoreCounter(saved, savedDefine);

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
  platform::Flags f = platform::SaveFlagsCli();
  OutPort(0x70, 0x18);
  uint16_t high = InPort(0x71);
  OutPort(0x70, 0x17);
  uint16_t low = InPort(0x71);
  platform::RestoreFlags(f);
  return static_cast<uint16_t>(high * 256 + low);
}

int32_t VbeInfo(uint8_t& major, uint8_t& minor) {
  bool ok = CallVbeInfo();
  major = vbeInfoBlock[5];
  minor = vbeInfoBlock[4];
  if (!ok) return -1;
  return (static_cast<int32_t>(vbeInfoBlock[0x13]) * 256 + vbeInfoBlock[0x12]) * 64;
}

int16_t VbeLfbAddress(uint32_t& address) {
  uint8_t* b = vbeModeBlock;
  b[0x28] = b[0x29] = b[0x2A] = b[0x2B] = 0;
  bool found = CallVbeMode(0x0100) && (b[0x2A] || b[0x2B]);
  if (!found) {
    b[0x2A] = b[0x2B] = 0;
    found = CallVbeMode(0x0101) && (b[0x2A] || b[0x2B]);
  }
  if (!found) {
    b[0x2A] = b[0x2B] = 0;
    found = CallVbeMode(0x0201);  // counts whatever the address bytes hold
  }
  address = static_cast<uint32_t>(b[0x28]) | static_cast<uint32_t>(b[0x29]) << 8 |
            static_cast<uint32_t>(b[0x2A]) << 16 | static_cast<uint32_t>(b[0x2B]) << 24;
  if (!found) return -1;
  return static_cast<int16_t>(b[0x2B] * 16 + b[0x2A] / 16);
}

Text<255> VbeOemString() {
  Text<255> s;
  if (!CallVbeInfo()) return s;
  const uint8_t* b = vbeInfoBlock;
  uint16_t offset = static_cast<uint16_t>(b[6] | b[7] << 8);
  uint16_t segment = static_cast<uint16_t>(b[8] | b[9] << 8);
  for (unsigned i = 0; i < s.Capacity(); ++i) {
    char c = static_cast<char>(platform::FarPeek(segment, static_cast<uint16_t>(offset + i)));
    if (c == 0) break;
    s.Add(c);
  }
  return s;
}

int32_t Pow2(int32_t n) {
  uint32_t r = 1;
  for (int32_t i = 0; i < n; ++i) r *= 2;
  return static_cast<int32_t>(r);
}

}  // namespace hwlib
