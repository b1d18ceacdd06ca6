// The clock measurement and the BIOS probes of hwlib, run on the simulated
// PC's timer, counter, interrupt load, CMOS and video BIOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hwlib/cfgreg.h"
#include "hwlib/probe.h"
#include "platform/platform.h"
#include "platform/sim/machine.h"
#include "tests/support/checked_runs.h"

namespace sim {
namespace {

// What MeasureCoreMhz writes, on a freshly cleared screen.
std::string Measure(Machine& m, bool openMapen = true) {
  m.video().Reset(25);
  m.bus().ClearLog();
  m.Run([openMapen] {
    if (openMapen) hwlib::MapenOn();
    hwlib::MeasureCoreMhz();
    if (openMapen) hwlib::MapenOff();
  });
  return m.screen().RowText(1);
}

// One measured run as MeasureCoreMhz saw it.
struct MeasuredRun {
  uint16_t ticks;
  int32_t count;
  double Mhz() const { return count / (ticks / 1.193182); }
};

// The measured runs, from the accesses: the read-back of channel 2 after each
// run and the counter read that follows it.
std::vector<MeasuredRun> Runs(const AccessLog& log) {
  std::vector<MeasuredRun> runs;
  int index = -1;
  for (size_t i = 0; i < log.size(); ++i) {
    const Access& a = log[i];
    if (!(a.kind == AccessKind::Out && a.port == 0x43 && a.value == 0xC8)) continue;
    // Status, low and high byte; then, up to the next run's mode 0 setup,
    // the four counter bytes (none after the warm-up run).
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    unsigned seen = 0;
    size_t j = i + 1;
    for (; j < log.size(); ++j) {
      const Access& b = log[j];
      if (b.kind == AccessKind::Out && b.port == 0x43 && (b.value == 0xB0 || b.value == 0xC8)) break;
      if (b.kind == AccessKind::In && b.port == 0x42 && bytes.size() < 3) bytes.push_back(static_cast<uint8_t>(b.value));
      if (b.kind == AccessKind::Out && b.port == 0x22) index = static_cast<int>(b.value);
      if (b.kind == AccessKind::In && b.port == 0x23 && index >= 0x18 && index <= 0x1B) {
        seen |= 1u << (index - 0x18);
        count |= b.value << (8 * (index - 0x18));
      }
    }
    if (seen == 15) runs.push_back({static_cast<uint16_t>(0xFFFF - (bytes[1] | bytes[2] << 8)), static_cast<int32_t>(count)});
  }
  return runs;
}

std::vector<double> RunMhz(const AccessLog& log) {
  std::vector<double> mhz;
  for (const MeasuredRun& r : Runs(log)) mhz.push_back(r.Mhz());
  return mhz;
}

double TrimmedMean(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (size_t i = 1; i + 1 < v.size(); ++i) sum += v[i];
  return sum / static_cast<double>(v.size() - 2);
}

// ---- core clock ----------------------------------------------------------

struct ClockCase {
  const char* profile;
  unsigned mhz;  // 0: the profile's own
};

class CoreClock : public ::testing::TestWithParam<ClockCase> {};

// Within 1 MHz on every seed; the spread of the unrounded result is printed
// for the record.
TEST_P(CoreClock, MeasuredWithinOneMhzOverAHundredSeeds) {
  const ClockCase& c = GetParam();
  double lowest = 1e9, highest = 0;
  int written[3] = {0, 0, 0};  // one below, right, one above
  int interrupted = 0;         // measurements with an interrupt in them
  for (uint64_t seed = 1; seed <= 100; ++seed) {
    Machine m(c.profile);
    if (c.mhz) m.clock().SetMhz(c.mhz);
    m.clock().SetSeed(seed);
    unsigned expected = m.clock().Mhz();
    std::string text = Measure(m);
    int value = std::atoi(text.c_str());
    ASSERT_EQ(text, std::to_string(value)) << "seed " << seed;
    ASSERT_LE(std::abs(value - static_cast<int>(expected)), 1) << "seed " << seed;
    ++written[value - static_cast<int>(expected) + 1];
    std::vector<double> runs = RunMhz(m.bus().Log());
    ASSERT_EQ(runs.size(), 17u);
    double mean = TrimmedMean(runs);
    EXPECT_EQ(static_cast<int>(mean + 0.5), value);
    lowest = std::min(lowest, mean);
    highest = std::max(highest, mean);
    interrupted += !m.clock().interrupts().Log().empty();
  }
  EXPECT_GT(interrupted, 0);
  std::printf("%-10s %3u MHz: trimmed mean %.3f .. %.3f over 100 seeds; written -1/0/+1: %d/%d/%d;"
              " %d measurements with interrupts\n",
              c.profile, c.mhz ? c.mhz : Machine(c.profile).clock().Mhz(), lowest, highest, written[0], written[1],
              written[2], interrupted);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CoreClock,
                         ::testing::Values(ClockCase{"6x86", 0}, ClockCase{"6x86l", 0}, ClockCase{"6x86-early", 0},
                                           ClockCase{"6x86mx", 0}, ClockCase{"6x86", 100}, ClockCase{"6x86", 120},
                                           ClockCase{"6x86", 150}, ClockCase{"6x86mx", 166}),
                         [](const auto& info) {
                           std::string n = info.param.profile;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n + "_" + std::to_string(info.param.mhz);
                         });

// A system management interrupt is not masked: one that comes between the
// gate of channel 2 and the counter makes that run read high (the counter
// runs, the timer does not) or low (the timer runs, the counter does not).
struct SmiCase {
  const char* name;
  std::vector<std::pair<int, double>> runs;  // measured run 1..17 and its factor
  const char* written;
};

class ScriptedSmi : public ::testing::TestWithParam<SmiCase> {};

TEST_P(ScriptedSmi, TrimmedMeanDropsOneHighAndOneLowRun) {
  const SmiCase& c = GetParam();
  // The length of a measured run in core clocks: what the counter reads in a
  // run without interrupts at all.
  Machine dry("6x86");
  dry.clock().SetMhz(150);
  Measure(dry);
  double intervalClocks = 1e9;
  for (const MeasuredRun& r : Runs(dry.bus().Log())) intervalClocks = std::min(intervalClocks, double(r.count));

  Machine m("6x86");
  m.clock().SetMhz(150);
  int out61 = 0;
  m.bus().OnAccess([&](const Access& a) {
    if (a.kind != AccessKind::Out || a.port != 0x61) return;
    ++out61;
    for (auto [run, factor] : c.runs) {
      // Run r: gate on at write 3r+2, gate off at write 3r+3 (run 0 warms up).
      double clocks = factor > 1 ? (factor - 1) * intervalClocks : (1 / factor - 1) * intervalClocks;
      int at = factor > 1 ? 3 * run + 3 : 3 * run + 2;
      if (out61 == at) m.clock().interrupts().ScheduleSmi(m.clock().Now(), static_cast<uint32_t>(clocks));
    }
  });
  EXPECT_EQ(Measure(m), c.written);
  std::vector<double> runs = RunMhz(m.bus().Log());
  ASSERT_EQ(runs.size(), 17u);
  for (int r = 1; r <= 17; ++r) {
    double factor = 1;
    for (auto [run, f] : c.runs)
      if (run == r) factor = f;
    EXPECT_NEAR(runs[r - 1], 150 * factor, 2.0) << "run " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ScriptedSmi,
                         ::testing::Values(SmiCase{"OneHighOneLow", {{5, 160.0 / 150}, {11, 140.0 / 150}}, "150"},
                                           SmiCase{"OneFarHigh", {{3, 1.3}}, "150"},
                                           SmiCase{"OneFarLow", {{8, 0.5}}, "150"},
                                           SmiCase{"TwoFarHigh", {{3, 1.3}, {9, 1.3}}, "153"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoreClock, CounterThatDoesNotCountGivesQuestionMark) {
  struct Case {
    const char* name;
    const char* profile;
    bool mapen;
  } cases[] = {
      {"no configuration registers", "i486", true},
      {"counter unreachable while MAPEN is closed", "6x86", false},
  };
  for (const Case& c : cases) {
    Machine m(c.profile);
    std::optional<sim_test::ProtocolViolationsExpected> gated;  // the counter read outside MAPEN
    if (!c.mapen) gated.emplace();
    EXPECT_EQ(Measure(m, c.mapen), "?") << c.name;
    // It gave up after the first measured run: two read-backs.
    int readBacks = 0;
    for (const Access& a : m.bus().Log()) readBacks += a.kind == AccessKind::Out && a.port == 0x43 && a.value == 0xC8;
    EXPECT_EQ(readBacks, 2) << c.name;
  }
}

TEST(CoreClock, TimerWithoutGateGivesQuestionMarkAndTheCounterIsPutBack) {
  Machine m("6x86");
  m.bus().Map(0x61, 0x61, nullptr);  // no gate: channel 2 never counts
  m.regs()->Set(0x10, 0x00);
  for (uint8_t i = 0; i < 4; ++i) m.regs()->Set(static_cast<uint8_t>(0x18 + i), static_cast<uint8_t>(0x11 * (i + 1)));
  EXPECT_EQ(Measure(m), "?");
  EXPECT_EQ(m.regs()->Get(0x10), 0x00);
  for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(m.regs()->Get(static_cast<uint8_t>(0x18 + i)), 0x11 * (i + 1));
}

TEST(CoreClock, ClockStartAndStopCountTheTicksOfTheBusyLoop) {
  Machine m("6x86");
  m.clock().SetMhz(100);
  uint16_t ticks = 0;
  uint8_t gate = 0;
  m.Run([&] {
    hwlib::MapenOn();
    gate = hwlib::ClockStart();
    platform::Spin(30000);  // 120000 clocks: 1.2 ms
    ticks = hwlib::ClockStop(gate);
    hwlib::MapenOff();
  });
  EXPECT_EQ(gate & 1, 1);
  // 1.2 ms of work, the I/O around it, and the interrupt handlers that came.
  double handlerUs = 0;
  for (const auto& s : m.clock().interrupts().Log()) handlerUs += s.length / 1e6;
  EXPECT_NEAR(ticks, (1200 + 3 + handlerUs) * 1.193182, 3);
}

// ---- CMOS ----------------------------------------------------------------

TEST(Cmos, ExtendedMemoryThroughPorts70hAnd71hWithInterruptsMasked) {
  for (uint16_t kb : {0x0000, 0xFC00, 0xFC01, 0x7C00, 0xFFFF}) {
    Machine m("6x86");
    BiosSettings b = m.Bios();
    b.extMemKb = kb;
    m.SetBios(b);
    uint16_t read = 0;
    m.Run([&] { read = hwlib::ReadCmosExtMem(); });
    EXPECT_EQ(read, kb);
    char hi[16], lo[16];
    std::snprintf(hi, sizeof hi, "in 71 %02X", kb >> 8);
    std::snprintf(lo, sizeof lo, "in 71 %02X", kb & 0xFF);
    EXPECT_EQ(FormatAccesses(m.bus().Log()), (std::vector<std::string>{"out 70 18", hi, "out 70 17", lo}));
  }
}

// ---- VBE -----------------------------------------------------------------

struct VbeCase {
  const char* name;
  bool present;
  const char* version;
  uint32_t memoryKb, lfb;
  std::vector<uint16_t> modes;
  int32_t kb;        // VbeInfo
  uint8_t major, minor;
  int16_t mb;        // VbeLfbAddress
  uint32_t address;
  std::vector<uint16_t> tried;  // the modes asked for, in order
};

class Vbe : public ::testing::TestWithParam<VbeCase> {};

TEST_P(Vbe, InfoFrameBufferAndModeFallback) {
  const VbeCase& c = GetParam();
  Machine m("6x86");
  BiosSettings b = m.Bios();
  b.vbe.present = c.present;
  auto v = ParseVbeVersion(c.version);
  b.vbe.major = v->first, b.vbe.minor = v->second;
  b.vbe.oem = "Test Card OEM";
  b.vbe.memoryKb = c.memoryKb;
  b.vbe.lfb = c.lfb;
  b.vbe.modes = c.modes;
  m.SetBios(b);
  int32_t kb = 0;
  uint8_t major = 9, minor = 9;
  int16_t mb = 0;
  uint32_t address = 1;
  hwlib::Text<255> oem;
  m.Run([&] {
    kb = hwlib::VbeInfo(major, minor);
    mb = hwlib::VbeLfbAddress(address);
    oem = hwlib::VbeOemString();
  });
  EXPECT_EQ(kb, c.kb);
  EXPECT_EQ(major, c.major);
  EXPECT_EQ(minor, c.minor);
  EXPECT_EQ(mb, c.mb);
  EXPECT_EQ(address, c.address);
  EXPECT_EQ(std::string(oem.Data(), oem.Length()), c.present ? "Test Card OEM" : "");
  std::vector<uint16_t> tried;
  for (const sim::VideoBios::Recorded& call : m.video().Calls())
    if (call.ax == 0x4F01) tried.push_back(call.cx);
  EXPECT_EQ(tried, c.tried);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Vbe,
    ::testing::Values(
        VbeCase{"Vbe2At3584Mb", true, "2.0", 2048, 0xE0000000, {0x100, 0x101}, 2048, 2, 0, 3584, 0xE0000000, {0x100}},
        VbeCase{"MemoryInWhole64KbBlocks", true, "2.0", 4095, 0xC0000000, {0x100}, 4032, 2, 0, 3072, 0xC0000000,
                {0x100}},
        VbeCase{"FallbackTo101h", true, "2.0", 1024, 0xF8000000, {0x101}, 1024, 2, 0, 3968, 0xF8000000,
                {0x100, 0x101}},
        VbeCase{"FallbackTo201h", true, "3.0", 8192, 0x08000000, {0x201}, 8192, 3, 0, 128, 0x08000000,
                {0x100, 0x101, 0x201}},
        // A VESA 1.2 BIOS fills no PhysBasePtr: 100h and 101h are not taken,
        // 201h counts whatever its address bytes hold.
        VbeCase{"Mode201hWithAddressZeroIsSuccess", true, "1.2", 512, 0, {0x100, 0x101, 0x201}, 512, 1, 2, 0, 0,
                {0x100, 0x101, 0x201}},
        VbeCase{"NoModeAnswers", true, "1.2", 1024, 0, {0x100, 0x101}, 1024, 1, 2, -1, 0, {0x100, 0x101, 0x201}},
        VbeCase{"NoVbe", false, "2.0", 2048, 0xE0000000, {0x100}, -1, 0, 0, -1, 0, {0x100, 0x101, 0x201}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VbeRom, OemStringIsReadFromTheVideoBiosSegment) {
  Machine m("6x86");
  EXPECT_EQ(m.memory().FarPeek(0xC000, 0), 0x55);
  EXPECT_EQ(m.memory().FarPeek(0xC000, 1), 0xAA);
  std::string oem;
  for (uint16_t i = 0; m.memory().FarPeek(0xC000, VbeBios::kOemOffset + i); ++i)
    oem += static_cast<char>(m.memory().FarPeek(0xC000, VbeBios::kOemOffset + i));
  EXPECT_EQ(oem, m.Bios().vbe.oem);
  hwlib::Text<255> read;
  m.Run([&] { read = hwlib::VbeOemString(); });
  EXPECT_EQ(std::string(read.Data(), read.Length()), oem);
}

TEST(Profiles, BiosDefaults) {
  struct Case {
    const char* profile;
    uint16_t extMemKb;
    bool vbe;
    const char* version;
    uint32_t kb, lfb;
  } cases[] = {
      {"6x86", 31744, true, "2.0", 2048, 0xE0000000},   {"6x86l", 31744, true, "2.0", 2048, 0xE0000000},
      {"6x86-early", 15360, true, "1.2", 1024, 0},      {"6x86mx", 64512, true, "2.0", 4096, 0xE0000000},
      {"i486", 15360, true, "1.2", 1024, 0},            {"i386", 3072, false, "2.0", 0, 0},
  };
  for (const Case& c : cases) {
    Machine m(c.profile);
    const BiosSettings& b = m.Bios();
    EXPECT_EQ(b.extMemKb, c.extMemKb) << c.profile;
    EXPECT_EQ(b.vbe.present, c.vbe) << c.profile;
    EXPECT_EQ(std::to_string(b.vbe.major) + "." + std::to_string(b.vbe.minor), c.version) << c.profile;
    EXPECT_EQ(b.vbe.memoryKb, c.kb) << c.profile;
    EXPECT_EQ(b.vbe.lfb, c.lfb) << c.profile;
    if (c.vbe && c.version[0] == '2') {
      EXPECT_NE(std::find(b.vbe.modes.begin(), b.vbe.modes.end(), 0x100), b.vbe.modes.end()) << c.profile;
      EXPECT_NE(std::find(b.vbe.modes.begin(), b.vbe.modes.end(), 0x101), b.vbe.modes.end()) << c.profile;
    }
  }
}

}  // namespace
}  // namespace sim
