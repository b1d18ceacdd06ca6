// The devices of the simulated PC on their own: each is driven through its
// ports or BIOS entry with a hand-held virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/cmos.h"
#include "platform/sim/jitter.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/memory.h"
#include "platform/sim/pit.h"
#include "platform/sim/port61.h"
#include "platform/sim/screen.h"
#include "platform/sim/text.h"
#include "platform/sim/vbe.h"

namespace sim {
namespace {

// Half way between PIT edges n and n+1: no doubt which edges have passed.
Picos Mid(uint64_t n) { return (PitTickTime(n) + PitTickTime(n + 1)) / 2; }

// The lambda captures this, so a copied Board would go on reading the time of the first one; build
// each Board in place. The members are initialised in the order shown, and pit and port61 need
// clock, and port61 needs pit, to exist before them. Time starts between edges 100 and 101, so a
// count written at once is loaded by edge 101.
struct Board {
  Picos now = Mid(100);
  VirtualClock clock = [this] { return now; };
  Pit pit{clock};
  SystemControlPort port61{pit, clock};
  void At(uint64_t tick) { now = Mid(tick); }
  uint16_t ReadBackCount2() {
    pit.Out(0x43, 0xD8);  // read-back: count of channel 2 only
    // The low byte is fetched in its own statement because the operands of | have no fixed order,
    // and the port hands out the low byte first.
    uint16_t lo = pit.In(0x42);
    return static_cast<uint16_t>(lo | pit.In(0x42) << 8);
  }
};

// ---- PIT channel 2 and port 61h --------------------------------------------

TEST(Pit, ClockTicksAt1193182Hz) {
  EXPECT_EQ(PitTicksAt(1000000000000ull), 1193182u);   // one second
  // PitTickTime gives the first picosecond at which the edge has passed: at that time 65536 edges
  // are counted, one picosecond earlier 65535.
  EXPECT_EQ(PitTicksAt(PitTickTime(65536)), 65536u);   // one BIOS timer tick
  EXPECT_EQ(PitTicksAt(PitTickTime(65536) - 1), 65535u);
  EXPECT_EQ(PitTickTime(1193182), 1000000000000ull);
}

// The measurement's sequence: mode 0 from FFFFh, gate on for a known number
// of edges, gate off, read-back of status and count.
TEST(Pit, Mode0CountsWhileGateIsOnAndReadBackGivesStatusLowHigh) {
  Board b;
  b.port61.Out(0x61, 0x00);
  // B0h selects channel 2, low byte then high byte, mode 0, binary. The gate is still off here;
  // that holds back the counting but not the loading of the count by edge 101.
  b.pit.Out(0x43, 0xB0);
  b.pit.Out(0x42, 0xFF);
  b.pit.Out(0x42, 0xFF);
  b.At(101);  // edge 101 loaded the count
  b.port61.Out(0x61, 0x01);
  b.At(1101);  // edges 102..1101 counted
  b.port61.Out(0x61, 0x00);
  b.At(5000);  // the gate is off: nothing more is counted
  // C8h latches both status and count of channel 2, so one command is followed by three reads:
  // status, low byte, high byte. FFFFh - 1000 = 64535 = FC17h.
  b.pit.Out(0x43, 0xC8);
  EXPECT_EQ(b.pit.In(0x42), 0x30);  // OUT low, count loaded, low/high, mode 0, binary
  EXPECT_EQ(b.pit.In(0x42), 0x17);
  EXPECT_EQ(b.pit.In(0x42), 0xFC);  // FFFFh - 1000
  EXPECT_EQ(b.ReadBackCount2(), 0xFC17);
}

// Bit 6 of the status is the null count flag: 70h is 30h with that bit set. It stays set after
// both bytes are written, since the clock still stands before edge 101, and clears once that edge
// has moved the count into the counter.
TEST(Pit, StatusShowsNullCountUntilTheLoadingEdge) {
  Board b;
  b.pit.Out(0x43, 0xB0);
  b.pit.Out(0x42, 0x10);
  b.pit.Out(0x43, 0xE8);  // read-back: status of channel 2 only
  EXPECT_EQ(b.pit.In(0x42), 0x70);  // first byte written only: null count
  // The status read between the two writes must not upset the byte order: this 00h still counts as
  // the high byte.
  b.pit.Out(0x42, 0x00);
  b.pit.Out(0x43, 0xE8);
  EXPECT_EQ(b.pit.In(0x42), 0x70);
  b.At(101);
  b.pit.Out(0x43, 0xE8);
  EXPECT_EQ(b.pit.In(0x42), 0x30);
}

TEST(Pit, Mode0OutRisesAtTerminalCountAndShowsInPort61Bit5) {
  Board b;
  b.port61.Out(0x61, 0x01);
  b.pit.Out(0x43, 0xB0);
  // A count of 5 needs six edges to bring OUT up: edge 101 loads it, then 102 to 106 count 4, 3,
  // 2, 1, 0. B0h in the status below is 30h with bit 7, the state of OUT, set.
  b.pit.Out(0x42, 5);
  b.pit.Out(0x42, 0);
  b.At(105);  // load at 101, counts 4 .. 1
  EXPECT_EQ(b.port61.In(0x61) & 0x20, 0);
  b.At(106);  // count 0
  EXPECT_EQ(b.port61.In(0x61) & 0x20, 0x20);
  b.pit.Out(0x43, 0xE8);
  EXPECT_EQ(b.pit.In(0x42), 0xB0);
  b.At(108);  // keeps counting past zero, OUT stays high
  // Edge 106 reached 0, 107 wrapped to FFFFh and 108 gives FFFEh.
  EXPECT_EQ(b.ReadBackCount2(), 0xFFFE);
  EXPECT_EQ(b.port61.In(0x61) & 0x20, 0x20);
}

TEST(Pit, Mode0FirstByteOfANewCountStopsCounting) {
  Board b;
  b.port61.Out(0x61, 0x01);
  b.pit.Out(0x43, 0xB0);
  b.pit.Out(0x42, 0x00);
  b.pit.Out(0x42, 0x10);  // 1000h
  b.At(111);              // load at 101, ten counted
  // In mode 0 the low byte alone freezes the counter at 1000h - 10 = 0FF6h, however long the high
  // byte takes. Once that arrives, edge 201 loads 1234h and edges 202 and 203 count it down to
  // 1232h.
  b.pit.Out(0x42, 0x34);
  b.At(200);
  EXPECT_EQ(b.ReadBackCount2(), 0x0FF6);
  b.pit.Out(0x42, 0x12);  // 1234h, loaded at the next edge
  b.At(203);
  EXPECT_EQ(b.ReadBackCount2(), 0x1232);
}

TEST(Pit, CounterLatchHoldsUntilBothBytesAreRead) {
  Board b;
  b.port61.Out(0x61, 0x01);
  b.pit.Out(0x43, 0xB0);
  b.pit.Out(0x42, 0x00);
  b.pit.Out(0x42, 0x20);  // 2000h
  b.At(151);              // loaded at 101, 50 counted
  b.pit.Out(0x43, 0x80);  // latch channel 2
  b.At(171);
  // Had this latch replaced the first, the low byte would be BAh, from 2000h - 70 = 1FBAh.
  b.pit.Out(0x43, 0x80);  // a second latch before reading is ignored
  EXPECT_EQ(b.pit.In(0x42), 0xCE);
  // Time moves on between the two reads to show that the high byte comes from the latch too.
  // Reading it releases the latch, so the next pair shows the live count.
  b.At(181);
  EXPECT_EQ(b.pit.In(0x42), 0x1F);  // 1FCEh = 2000h - 50
  EXPECT_EQ(b.pit.In(0x42), 0xB0);  // live again: 2000h - 80
  EXPECT_EQ(b.pit.In(0x42), 0x1F);
}

TEST(Pit, BcdCountsInDecimal) {
  Board b;
  b.port61.Out(0x61, 0x01);
  b.pit.Out(0x43, 0xB1);  // mode 0, BCD
  b.pit.Out(0x42, 0x00);
  b.pit.Out(0x42, 0x10);  // 1000
  b.At(102);
  EXPECT_EQ(b.ReadBackCount2(), 0x0999);
  // Edge 101 loads, edge 1101 reaches 0000 and edge 1102 wraps. In BCD the wrap goes to 9999, not
  // FFFFh.
  b.At(101 + 1001);  // past 0000 it goes on from 9999
  EXPECT_EQ(b.ReadBackCount2(), 0x9999);
}

// OUT2 sampled after each edge, as port 61h bit 5 shows it.
std::string OutPattern(uint8_t countLow, int edges) {
  Board b;
  b.port61.Out(0x61, 0x01);
  // B6h selects channel 2, low byte then high byte, mode 3, binary.
  b.pit.Out(0x43, 0xB6);
  b.pit.Out(0x42, countLow);
  b.pit.Out(0x42, 0x00);
  std::string s;
  for (int i = 1; i <= edges; ++i) {
    // The first sample is taken after edge 101, which loads the count, so the first letter is the
    // start of the first high half.
    b.At(100 + static_cast<uint64_t>(i));
    s += (b.port61.In(0x61) & 0x20) ? 'H' : 'L';
  }
  return s;
}

TEST(Pit, Mode3SquareWaveHalvesAndOddCounts) {
  EXPECT_EQ(OutPattern(4, 12), "HHLLHHLLHHLL");
  // An odd count is high one edge longer than low.
  EXPECT_EQ(OutPattern(5, 15), "HHHLLHHHLLHHHLL");
  // For an odd count n the high half lasts (n + 1) / 2 edges and the low half (n - 1) / 2: two and
  // one for 3, three and two for 5.
  EXPECT_EQ(OutPattern(3, 9), "HHLHHLHHL");
}

TEST(Pit, Mode3CountsDownByTwo) {
  Board b;
  b.port61.Out(0x61, 0x01);
  b.pit.Out(0x43, 0xB6);
  b.pit.Out(0x42, 0x08);
  b.pit.Out(0x42, 0x00);
  std::vector<int> counts;
  for (uint64_t e = 101; e <= 106; ++e) {
    b.At(e);
    counts.push_back(b.ReadBackCount2());
  }
  // Each half of the square wave runs through the whole count in steps of two. The reload takes
  // the place of 0, so edge 105 shows 8 again and a full period is two runs of four edges.
  EXPECT_EQ(counts, (std::vector<int>{8, 6, 4, 2, 8, 6}));
}

TEST(Pit, GateOffForcesMode3OutHighAndGateOnRestartsTheCount) {
  Board b;
  b.port61.Out(0x61, 0x01);
  b.pit.Out(0x43, 0xB6);
  b.pit.Out(0x42, 0x10);
  b.pit.Out(0x42, 0x00);
  // The high half covers edges 101 to 108, the reload at 109 brings OUT down, and 110 is the
  // second edge of the low half.
  b.At(110);  // load at 101, then 16 - 2 * 9: low half
  EXPECT_EQ(b.port61.In(0x61) & 0x20, 0);
  b.port61.Out(0x61, 0x00);
  // No time has passed since the gate went off: OUT rises with the port write itself, not at the
  // next edge.
  EXPECT_EQ(b.port61.In(0x61) & 0x20, 0x20);
  b.At(120);
  b.port61.Out(0x61, 0x01);
  b.At(121);  // reloaded on the first edge after the gate rose
  // The counter stood in the middle of a run when the gate closed. Reading 10h shows that it
  // starts again from the full count and does not go on from where it stopped.
  EXPECT_EQ(b.ReadBackCount2(), 0x10);
}

// Long stretches are taken in one step; they must end where edge by edge ends.
TEST(Pit, LongStretchesMatchEdgeByEdge) {
  struct Case {
    uint8_t control;
    uint16_t count;
    uint64_t edges;
  };
  const Case cases[] = {
      {0x30, 0x0000, 200000}, {0x30, 0x0123, 70000}, {0x34, 0x0007, 100003},
      {0x36, 0x0000, 300001}, {0x36, 0x0533, 123457}, {0x36, 0x0005, 99999},
      {0x38, 0x0100, 70001},  {0x37, 0x1000, 50001},  {0x31, 0x2500, 30001},
      {0x32, 0x0100, 70001},  {0x3A, 0x0100, 70001},
      // Within one period of modes 2 and 3, odd and even counts, 1 and 65536.
      {0x36, 0x0000, 65535},  {0x36, 0x0533, 1000},   {0x36, 0x0534, 1333},
      {0x36, 0x0003, 10},     {0x36, 0x0001, 9},      {0x37, 0x0999, 501},
      {0x34, 0x0000, 65535},  {0x34, 0x0000, 65536},  {0x34, 0x0002, 7},
      {0x35, 0x0010, 23},
  };
  for (const Case& c : cases) {
    // Also in uneven steps, so that a stretch can start anywhere in a period.
    PitCounter stepped, jumped, strides;
    for (PitCounter* p : {&stepped, &jumped, &strides}) {
      p->WriteControl(c.control);
      if ((c.control & 0x30) == 0x30) {
        p->WriteData(static_cast<uint8_t>(c.count));
        p->WriteData(static_cast<uint8_t>(c.count >> 8));
      }
      // The gate is switched on after the count is in place, the order that suits modes 1 and 5
      // (control 32h and 3Ah), where a rising gate is the trigger.
      p->SetGate(true);
    }
    for (uint64_t i = 0; i < c.edges; ++i) stepped.Tick();
    jumped.Advance(c.edges);
    // The strides run 1, 8, 57, 400, 783 and so on, always between 1 and 1009. The last one is cut
    // to what is left so that the total matches exactly: for 10 edges the steps are 1, 8 and 1.
    for (uint64_t done = 0, stride = 1; done < c.edges; done += stride, stride = stride * 7 % 1009 + 1)
      strides.Advance(std::min(stride, c.edges - done));
    SCOPED_TRACE(testing::Message() << "control " << int(c.control) << " count " << c.count << " edges " << c.edges);
    for (PitCounter* p : {&jumped, &strides}) {
      // OUT, status and count must all agree. Both latches are set before reading, so the three
      // reads below give the status, the low byte and the high byte.
      EXPECT_EQ(stepped.Out(), p->Out());
      p->LatchStatus();
      p->LatchCount();
    }
    stepped.LatchStatus(), stepped.LatchCount();
    for (int i = 0; i < 3; ++i) {
      uint8_t byte = stepped.ReadData();
      EXPECT_EQ(byte, jumped.ReadData()) << "byte " << i << ", in one stretch";
      EXPECT_EQ(byte, strides.ReadData()) << "byte " << i << ", in steps";
    }
  }
}

TEST(Port61, KeepsItsControlBitsAndTogglesTheRefreshBit) {
  Board b;
  b.port61.Out(0x61, 0x0F);
  std::string bits;
  // The samples lie 18 edges apart, the interval at which bit 4 flips, so each one must differ
  // from the one before. The phase of the first is left open, hence the two accepted patterns.
  for (uint64_t e = 100; e < 100 + 18 * 4; e += 18) {
    b.At(e);
    uint8_t v = b.port61.In(0x61);
    EXPECT_EQ(v & 0x0F, 0x0F);
    bits += (v & 0x10) ? '1' : '0';
  }
  EXPECT_TRUE(bits == "0101" || bits == "1010") << bits;
}

TEST(Port61, SpeakerPlaysChannel2InMode3WhileBothBitsAreSet) {
  Board b;
  b.pit.Out(0x43, 0xB6);
  b.pit.Out(0x42, 0xA9);
  b.pit.Out(0x42, 0x04);  // 04A9h = 1193: about 1000 Hz
  b.port61.Out(0x61, 0x01);  // gate alone: no sound
  EXPECT_EQ(b.port61.ToneHz(), 0);
  b.At(200);
  Picos on = b.now;
  // Bit 0 is the gate of channel 2 and bit 1 lets its output through to the speaker; a tone needs
  // both.
  b.port61.Out(0x61, 0x03);
  EXPECT_NEAR(b.port61.ToneHz(), 1000.15, 0.01);
  b.At(200 + 1193);
  Picos off = b.now;
  b.port61.Out(0x61, 0x00);
  ASSERT_EQ(b.port61.Played().size(), 1u);
  EXPECT_NEAR(b.port61.Played()[0].hz, 1193182.0 / 1193, 1e-9);
  EXPECT_EQ(b.port61.Played()[0].start, on);
  EXPECT_EQ(b.port61.Played()[0].length, off - on);
  // Tones() logs changes of pitch, and silence is entered as 0 Hz at the moment it begins.
  // Played() holds finished tones with their length.
  EXPECT_EQ(b.port61.Tones().back(), (ToneEvent{off, 0}));
}

// The BIOS's beep: channel 2 at the bell's count, the speaker on while the
// BIOS waits, then off with port 61h's other bits as they were. Each start
// of a sound is counted and told, a change of pitch while it sounds is not.
TEST(Port61, BiosBeepAndProgramTonesAreCountedAsSoundsWhenTheyStart) {
  Board b;
  b.port61.Out(0x61, 0x0C);
  int told = 0;
  b.port61.OnSound([&] { ++told; });
  Picos start = b.now;
  b.port61.BiosBeep([&] { b.At(100 + 596591); });  // half a second
  ASSERT_EQ(b.port61.Played().size(), 1u);
  EXPECT_NEAR(b.port61.Played()[0].hz, 1193182.0 / 0x533, 1e-9);
  EXPECT_EQ(b.port61.Played()[0].start, start);
  EXPECT_EQ(b.port61.Played()[0].length, b.now - start);
  EXPECT_EQ(b.port61.ToneHz(), 0);
  EXPECT_EQ(b.port61.In(0x61) & 0x0F, 0x0C);
  EXPECT_EQ(b.port61.Sounds(), 1u);
  EXPECT_EQ(told, 1);

  b.port61.Out(0x61, 0x03);  // a program's tone at the count the BIOS left
  b.pit.Out(0x42, 0xA9);
  b.pit.Out(0x42, 0x04);  // another pitch while it sounds: the same sound
  EXPECT_NEAR(b.port61.ToneHz(), 1193182.0 / 0x4A9, 1e-9);
  b.port61.Out(0x61, 0x00);
  EXPECT_EQ(b.port61.Sounds(), 2u);
  EXPECT_EQ(told, 2);
  b.pit.Out(0x43, 0xB6);  // a new mode stops channel 2 until its count comes
  b.port61.Out(0x61, 0x03);
  b.pit.Out(0x42, 0xA9);
  b.pit.Out(0x42, 0x04);
  EXPECT_EQ(b.port61.Sounds(), 3u);
}

// A run that beeps for hours keeps the last tone changes only; the count of
// sounds covers the whole run.
TEST(Port61, ToneHistoryIsBoundedAndTheSoundCountIsNot) {
  Board b;
  const size_t n = SystemControlPort::kToneHistory;
  for (size_t i = 0; i < n; ++i) {
    b.At(200 + 4 * i);
    b.port61.Out(0x61, 0x03);
    b.At(200 + 4 * i + 2);
    b.port61.Out(0x61, 0x00);
  }
  EXPECT_EQ(b.port61.Tones().size(), n);
  EXPECT_EQ(b.port61.Sounds(), n);
  EXPECT_EQ(b.port61.Played().size(), n / 2);
  EXPECT_EQ(b.port61.Tones().back(), (ToneEvent{Mid(200 + 4 * (n - 1) + 2), 0}));
}

// ---- interrupt load --------------------------------------------------------

constexpr Picos kMs = 1000000000ull;

TEST(Jitter, TimerTicksEvery65536PitClocksWithHandlerCostsInRange) {
  InterruptCosts costs;
  costs.otherMeanMs = 1000000;  // keep the other interrupts out of this test
  std::vector<Picos> firsts;
  for (uint64_t seed : {1, 2, 3}) {
    InterruptLoad load(seed, 100.0, costs);
    Picos t = load.Run(0, 1000 * kMs, true);
    const auto& log = load.Log();
    // One second holds 1000 / 54.9 = 18.2 tick periods, so 18 or 19 ticks fall into it, depending
    // on where the first one lies.
    ASSERT_GE(log.size(), 18u);  // 1 s / 54.9 ms
    ASSERT_LE(log.size(), 19u);
    EXPECT_LT(log[0].at, PitTickTime(65536));
    firsts.push_back(log[0].at);
    Picos handlers = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].source, InterruptLoad::kTimer);
      if (i) {
        // The distance is compared in PIT clocks, not picoseconds, because rounded edge times need
        // not be equally far apart. It also shows that handler time does not push later ticks
        // back.
        EXPECT_EQ(PitTicksAt(log[i].at) - PitTicksAt(log[i - 1].at), 65536u);
      }
      // A clock at 100 MHz is 10000 ps, so the bounds are 25 and 40 microseconds, or 2500 and 4000
      // clocks.
      EXPECT_GE(log[i].length, 25000000u);  // 2500 clocks at 100 MHz
      EXPECT_LE(log[i].length, 40000000u);
      handlers += log[i].length;
    }
    // Run returns the time that passed, not the end time: the program's own work stretched by the
    // handlers that cut into it.
    EXPECT_EQ(t, 1000 * kMs + handlers);
  }
  // Where in the tick period the program starts is up to the seed.
  EXPECT_NE(firsts[0], firsts[1]);
  EXPECT_NE(firsts[1], firsts[2]);
}

// Ten minutes of timer ticks and other interrupts: the log keeps the last
// handlers only, the newest at its end.
TEST(Jitter, LogOfALongRunKeepsTheLastHandlers) {
  InterruptLoad load(1, 100.0);
  Picos t = 0;
  for (int s = 0; s < 600; ++s) t += load.Run(t, 1000 * kMs, true);
  ASSERT_EQ(load.Log().size(), InterruptLoad::kLogCapacity);
  EXPECT_GT(load.Log().front().at, 400000 * kMs);
  EXPECT_LT(load.Log().back().at, t);
  EXPECT_GT(load.Log().back().at, t - 100 * kMs);
}

TEST(Jitter, MaskedRequestsWaitOnePerSourceAndRunWhenEnabled) {
  InterruptCosts costs;
  costs.otherMeanMs = 1000000;
  InterruptLoad load(7, 150.0, costs);
  EXPECT_EQ(load.Run(0, 200 * kMs, false), 200 * kMs);  // three or four ticks pass masked
  EXPECT_TRUE(load.Log().empty());
  // Several masked ticks leave one pending request. It is served at the moment of enabling, so the
  // log carries 200 ms and not the time of the tick. Serving it uses it up, and the next Enable
  // costs nothing.
  Picos late = load.Enable(200 * kMs);
  ASSERT_EQ(load.Log().size(), 1u);
  EXPECT_EQ(load.Log()[0].at, 200 * kMs);
  EXPECT_EQ(late, load.Log()[0].length);
  EXPECT_EQ(load.Enable(201 * kMs), 0u);
}

TEST(Jitter, SameSeedSameRunOtherSeedOtherRun) {
  auto run = [](uint64_t seed) {
    InterruptLoad load(seed, 133.0);
    Picos t = 0;
    // Every third stretch, beginning with the first, runs masked, so requests that are held back
    // are part of the comparison as well. Run returns elapsed time, which is why it is added to t.
    for (int i = 0; i < 200; ++i) t += load.Run(t, 10 * kMs, i % 3 != 0);
    // The result holds the total time followed by start and length of every logged interrupt, so a
    // difference in any one of them shows.
    std::vector<Picos> r{t};
    for (const auto& s : load.Log()) r.push_back(s.at), r.push_back(s.length);
    return r;
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43));
  InterruptLoad load(42, 133.0);
  load.Run(0, 2000 * kMs, true);
  int others = 0;
  for (const auto& s : load.Log()) others += s.source == InterruptLoad::kOther;
  // About 17 are expected (2000 / 120). The bounds are wide because the gaps are random.
  EXPECT_GT(others, 5);  // a mean gap of 120 ms over 2 s
  EXPECT_LT(others, 40);
}

TEST(Jitter, SystemManagementInterruptIgnoresTheMask) {
  InterruptCosts costs;
  costs.otherMeanMs = 1000000;
  InterruptLoad load(1, 100.0, costs);
  load.ScheduleSmi(5 * kMs, 1000);  // 10 us at 100 MHz
  // This stretch ends 1 ms before the interrupt is due and must come back without extra time. The
  // next one, from 4 to 6 ms, contains it and grows by 1000 clocks of 10 ns, which is 10000000 ps.
  EXPECT_EQ(load.Run(0, 4 * kMs, false), 4 * kMs);
  EXPECT_EQ(load.Run(4 * kMs, 2 * kMs, false), 2 * kMs + 10000000);
  ASSERT_EQ(load.Log().size(), 1u);
  EXPECT_EQ(load.Log()[0].source, InterruptLoad::kSmi);
}

// ---- CMOS ------------------------------------------------------------------

TEST(Cmos, ExtendedMemoryAt17hAnd18hWithTheNmiBitIgnored) {
  Picos now = 0;
  Cmos cmos([&] { return now; });
  // 31744 is 31 MB and FC00h is 63 MB; the other values take both bytes to their limits.
  for (uint16_t kb : {0, 31744, 0xFC00, 0xFC01, 0xFFFF}) {
    cmos.SetExtendedMemoryKb(kb);
    cmos.Out(0x70, 0x18);
    uint8_t high = cmos.In(0x71);
    // 97h is 17h with bit 7 set. Bit 7 goes to the NMI mask and has to be stripped from the index,
    // or the read below would hit another cell.
    cmos.Out(0x70, 0x97);  // NMI masked, index 17h
    uint8_t low = cmos.In(0x71);
    EXPECT_EQ(high * 256 + low, kb);
    EXPECT_TRUE(cmos.NmiMasked());
    // The checksum at 2Eh/2Fh covers 10h-2Dh.
    unsigned sum = 0;
    // Cells 17h and 18h lie inside the summed range, so setting the memory size has to renew the
    // checksum as well. It is stored high byte first, the reverse of the memory size.
    for (uint8_t i = 0x10; i <= 0x2D; ++i) sum += cmos.Peek(i);
    EXPECT_EQ(cmos.Peek(0x2E) * 256 + cmos.Peek(0x2F), sum);
  }
  EXPECT_EQ(cmos.In(0x70), 0xFF);  // the index port cannot be read
}

TEST(Cmos, ClockRunsOnVirtualTimeInBcd) {
  Picos now = 0;
  Cmos cmos([&] { return now; });
  // Each read selects its own index first, so two reads in one expression may run in either order.
  auto read = [&](uint8_t i) {
    cmos.Out(0x70, i);
    return cmos.In(0x71);
  };
  EXPECT_EQ(read(0x0D), 0x80);  // valid RAM and time
  EXPECT_EQ(read(0x15) | read(0x16) << 8, 640);
  uint8_t h = read(0x04), m = read(0x02), s = read(0x00);
  now += 75ull * 1000000000000ull;  // 1 min 15 s
  uint8_t s2 = read(0x00), m2 = read(0x02);
  auto dec = [](uint8_t v) { return (v >> 4) * 10 + (v & 15); };
  EXPECT_EQ(dec(h) < 24, true);
  // The hour is left out of the sum, so the clock must start at least 75 seconds before a full
  // hour for the difference to come out as 75. The values are BCD and have to be decoded before
  // subtracting: 59h means 59, not 89.
  EXPECT_EQ((dec(m2) * 60 + dec(s2)) - (dec(m) * 60 + dec(s)), 75);
}

// ---- video BIOS --------------------------------------------------------------

VbeCard Card(uint8_t major, uint8_t minor, uint32_t kb, uint32_t lfb, std::vector<uint16_t> modes) {
  VbeCard c;
  // A default VbeCard stands for a plain VGA without VBE, so this flag has to be set for the other
  // fields to matter.
  c.present = true;
  c.major = major, c.minor = minor;
  c.oem = "Vantrel VX-2 PCI";
  c.memoryKb = kb;
  c.lfb = lfb;
  c.modes = std::move(modes);
  return c;
}

// VBE blocks are little-endian and their fields need not be aligned, so values are put together
// byte by byte.
uint16_t Word(const uint8_t* b, unsigned at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The high word is widened before the shift. As a plain int, E000h << 16 would run into the sign
// bit.
uint32_t Dword(const uint8_t* b, unsigned at) { return Word(b, at) | static_cast<uint32_t>(Word(b, at + 2)) << 16; }

TEST(Vbe, ControllerInfoWithOemStringAndModeListInTheVideoRom) {
  // The buffer stands for the first megabyte, so a real-mode segment:offset pair turns into an
  // index as segment * 16 + offset.
  std::vector<uint8_t> memory(0x100000);
  VbeBios bios(Card(2, 0, 2048 + 63, 0xE0000000, {0x100, 0x101}));
  bios.InstallRom(memory);
  uint8_t block[512];
  // The fill value makes bytes the BIOS did not write stand out. The signature VBE2 put on top is
  // the caller's request for the 512-byte form of the block.
  std::memset(block, 0xAA, sizeof block);
  std::memcpy(block, "VBE2", 4);
  // AL = 4Fh says the function exists and AH = 0 that it succeeded; 014Fh in the other tests means
  // it exists but failed.
  EXPECT_EQ(bios.Call(0x4F00, 0, block, sizeof block), 0x004F);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), "VESA");
  EXPECT_EQ(Word(block, 4), 0x0200);
  // 2111 / 64 = 32.98, rounded down to 32.
  EXPECT_EQ(Word(block, 0x12), 32);  // 2111 KB: whole 64 KB blocks only
  EXPECT_EQ(block[0x1FF], 0);        // all 512 bytes written
  unsigned oem = Word(block, 8) * 16u + Word(block, 6);
  EXPECT_EQ(Word(block, 8), 0xC000);
  EXPECT_STREQ(reinterpret_cast<char*>(&memory[oem]), "Vantrel VX-2 PCI");
  unsigned list = Word(block, 0x10) * 16u + Word(block, 0x0E);
  EXPECT_EQ(Word(memory.data(), list), 0x100);
  EXPECT_EQ(Word(memory.data(), list + 2), 0x101);
  // FFFFh ends the mode list; the block itself carries no count.
  EXPECT_EQ(Word(memory.data(), list + 4), 0xFFFF);
  EXPECT_EQ(memory[0xC0000], 0x55);
  EXPECT_EQ(memory[0xC0001], 0xAA);
}

TEST(Vbe, ModeInfoAnswersOnlyItsModesWithPhysBasePtrAt28h) {
  VbeBios bios(Card(2, 0, 2048, 0xE0000000, {0x101, 0x201}));
  uint8_t block[256];
  struct Case {
    uint16_t mode, ax;
    uint32_t base;
  } cases[] = {{0x100, 0x014F, 0}, {0x101, 0x004F, 0xE0000000}, {0x201, 0x004F, 0xE0000000},
               {0x4101, 0x004F, 0xE0000000}, {0x103, 0x014F, 0}};
  for (const Case& c : cases) {
    // Clearing the block for each case keeps the base address of an earlier success from showing
    // up after a failed call. Mode 4101h is 101h with bit 14, the request for the linear frame
    // buffer, and must find the same mode.
    std::memset(block, 0, sizeof block);
    EXPECT_EQ(bios.Call(0x4F01, c.mode, block, sizeof block), c.ax) << std::hex << c.mode;
    EXPECT_EQ(Dword(block, 0x28), c.base) << std::hex << c.mode;
  }
  std::memset(block, 0, sizeof block);
  bios.Call(0x4F01, 0x101, block, sizeof block);
  EXPECT_EQ(Word(block, 0x12), 640);
  EXPECT_EQ(Word(block, 0x14), 480);
  EXPECT_EQ(block[0x19], 8);
  EXPECT_EQ(Word(block, 0) & 0x81, 0x81);  // supported, linear frame buffer
}

TEST(Vbe, OlderBiosHasNoPhysBasePtrAndFillsOnly256Bytes) {
  VbeBios bios(Card(1, 2, 1024, 0xE0000000, {0x100, 0x101}));
  uint8_t block[512];
  std::memset(block, 0xAA, sizeof block);
  std::memcpy(block, "VBE2", 4);
  EXPECT_EQ(bios.Call(0x4F00, 0, block, sizeof block), 0x004F);
  EXPECT_EQ(Word(block, 4), 0x0102);
  EXPECT_EQ(Word(block, 0x12), 16);
  // The caller asked with VBE2, but a 1.2 BIOS does not know that request and must stay within the
  // first 256 bytes.
  EXPECT_EQ(block[0x100], 0xAA);
  // Filled with AAh again, so that the 0 at 28h below proves the field was written as zero and not
  // just left alone.
  std::memset(block, 0xAA, 256);
  EXPECT_EQ(bios.Call(0x4F01, 0x101, block, 256), 0x004F);
  EXPECT_EQ(Dword(block, 0x28), 0u);
}

TEST(Vbe, PlainVgaLeavesAxAndTheBlockAlone) {
  VbeBios bios(VbeCard{});
  uint8_t block[512];
  std::memset(block, 0x5A, sizeof block);
  // AX coming back unchanged is how a program learns that no VBE is there; the block must not be
  // touched either.
  EXPECT_EQ(bios.Call(0x4F00, 0, block, sizeof block), 0x4F00);
  EXPECT_EQ(bios.Call(0x4F01, 0x101, block, sizeof block), 0x4F01);
  for (uint8_t v : block) ASSERT_EQ(v, 0x5A);
  std::vector<uint8_t> memory(0x100000);
  bios.InstallRom(memory);
  EXPECT_EQ(memory[0xC0000], 0x55);  // the VGA ROM is still there
  EXPECT_EQ(memory[0xC0100], 0);
}

TEST(Vbe, SettingTexts) {
  EXPECT_EQ(ParseVbeVersion("2.0"), std::make_pair(uint8_t{2}, uint8_t{0}));
  EXPECT_EQ(ParseVbeVersion("1.2"), std::make_pair(uint8_t{1}, uint8_t{2}));
  // The form is one digit, a dot and one digit, with nothing before or after.
  for (const char* bad : {"", "2", "2.", "20", "2.10", "a.b", "2,0"})
    EXPECT_FALSE(ParseVbeVersion(bad)) << bad;
  EXPECT_EQ(ParseVbeModes("100,101,201"), (std::vector<uint16_t>{0x100, 0x101, 0x201}));
  EXPECT_EQ(ParseVbeModes("0x11A,105h"), (std::vector<uint16_t>{0x11A, 0x105}));
  // An empty text is valid and gives an empty list, unlike the texts below, which give no value at
  // all.
  EXPECT_EQ(ParseVbeModes(""), std::vector<uint16_t>{});
  // 10000 does not fit into 16 bits, and FFFF is the end mark of the mode list, so it cannot be a
  // mode.
  for (const char* bad : {",", "100,", "100,,101", "10000", "xyz", "FFFF", "1 00"})
    EXPECT_FALSE(ParseVbeModes(bad)) << bad;
  EXPECT_EQ(FormatVbeModes({0x100, 0x11A}), "100,11A");
}

// ---- text screen ---------------------------------------------------------------

TEST(Screen, SnapshotReadsVideoMemoryAsCodePage437) {
  Memory m;
  // The BIOS data area keeps the number of rows less one at 40:84, so 49 means 50 rows.
  m.FarPoke(0x40, 0x84, 49);  // 50 rows
  TextScreen s(m);
  EXPECT_EQ(s.ScreenRows(), 50);
  const char box[] = "\xC9\xCD\xBB\xB0\xDB\x84\xE1\xFE\xFF";
  for (int i = 0; i < 9; ++i) {
    // A cell takes two bytes, character then attribute. The last row starts at 49 * 80 * 2 = 7840.
    m.FarPoke(0xB800, static_cast<uint16_t>((49 * 80 + i) * 2), static_cast<uint8_t>(box[i]));
    m.FarPoke(0xB800, static_cast<uint16_t>((49 * 80 + i) * 2 + 1), 0x1E);
  }
  // Trailing blanks are dropped, so each empty row leaves just its line break. The no-break space
  // from FFh is not a blank in this sense and stays.
  EXPECT_EQ(s.Snapshot(), std::string(49, '\n') + "\u2554\u2550\u2557\u2591\u2588\u00E4\u00DF\u25A0\u00A0\n");
  // At takes column and row counted from 1: column 3 of row 50 is the third character written
  // above.
  EXPECT_EQ(s.At(3, 50), (TextScreen::Cell{0xBB, 0x1E}));
  m.FarPoke(0x40, 0x84, 24);
  EXPECT_EQ(s.ScreenRows(), 25);
}

TEST(Screen, CodePageTableIsOneToOne) {
  // Code 0 is left out because it shares the blank with 20h and would come back as 20h.
  for (int c = 1; c < 256; ++c) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(c))), c);
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(0xBA), U'\u2551');
  EXPECT_EQ(Cp437ToUnicode(0xC8), U'\u255A');
  EXPECT_EQ(Cp437ToUnicode(0xBC), U'\u255D');
}

// ---- keyboard --------------------------------------------------------------

TEST(Keys, ScriptItems) {
  // A key word has the scan code in the high byte and the character in the low byte. D and d are
  // both scan code 20h with 44h and 64h; F1 or Up have no character, so their low byte is 0. The
  // umlaut has no scan code and is given by its code page 437 code 84h alone.
  struct Case {
    const char* script;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"F1 F2 F10 Up Down Left Right", {0x3B00, 0x3C00, 0x4400, 0x4800, 0x5000, 0x4B00, 0x4D00}},
      {"Home End PgUp PgDn Ins Del", {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
      {"Enter Esc Tab Space Backspace", {0x1C0D, 0x011B, 0x0F09, 0x3920, 0x0E08}},
      {"enter ESC pgdn", {0x1C0D, 0x011B, 0x5100}},
      {"D d 7 ^ /", {0x2044, 0x2064, 0x0837, 0x075E, 0x352F}},
      {"\"ab C\"  'x\"y'", {0x1E61, 0x3062, 0x3920, 0x2E43, 0x2D78, 0x2822, 0x1579}},
      {"  \"\u00E4\"  ", {0x0084}},
      {"", {}},
  };
  for (const Case& c : cases) {
    KeyScript r = ParseKeyScript(c.script);
    EXPECT_EQ(r.error, "") << c.script;
    EXPECT_EQ(r.keys, c.keys) << c.script;
  }
}

TEST(Keys, WaitsPauseBeforeTheNextKeyOrAtTheEnd) {
  struct Case {
    const char* script;
    std::vector<uint16_t> keys;
    std::vector<ScriptWait> waits;
  } cases[] = {
      {"wait:600", {}, {{0, 600}}},
      {"a WAIT:1.5 b wait:2 wait:0.5", {0x1E61, 0x3062}, {{1, 1.5}, {2, 2.5}}},
      {"wait:2. Esc wait:1000000", {0x011B}, {{0, 2}, {1, 1000000}}},
      {"\"wait:1\"", {0x1177, 0x1E61, 0x1769, 0x1474, 0x273A, 0x0231}, {}},
  };
  for (const Case& c : cases) {
    KeyScript r = ParseKeyScript(c.script);
    EXPECT_EQ(r.error, "") << c.script;
    EXPECT_EQ(r.keys, c.keys) << c.script;
    EXPECT_EQ(r.waits, c.waits) << c.script;
  }
  const char* bad[] = {"wait:0", "wait:0.0", "wait:-1", "wait:1e3", "wait:1.2.3", "wait:x", "wait:1000000.5", "wait:s"};
  for (const char* b : bad) {
    KeyScript r = ParseKeyScript(std::string("a ") + b);
    EXPECT_EQ(r.error, "bad wait \"" + std::string(b) +
                           "\" (wait:SECONDS, more than 0 and at most 1000000, such as wait:600 or wait:0.5)")
        << b;
    EXPECT_TRUE(r.keys.empty() && r.waits.empty()) << b;
  }
}

TEST(Keys, BadScriptsSayWhy) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"F2 Foo Esc", "unknown key \"Foo\" (a key name such as F1, Enter or PgDn, one character, or quoted text)"},
      {"F11", "unknown key \"F11\" (a key name such as F1, Enter or PgDn, one character, or quoted text)"},
      {"Enter \"abc", "unterminated quoted text: \"abc"},
      {"'ab'c", "a blank must follow the quoted text 'ab'"},
      {"\"a\u20ACb\"", "no key types \"\u20AC\" in the quoted text \"a\u20ACb\""},
      {"\"a\xC3(\"", "the quoted text \"a\xC3(\" is not UTF-8"},
      {"\"\xE2\x82\"", "the quoted text \"\xE2\x82\" is not UTF-8"},
      {"\"\xFF\"", "the quoted text \"\xFF\" is not UTF-8"},
  };
  for (const Case& c : cases) {
    KeyScript r = ParseKeyScript(c.script);
    EXPECT_EQ(r.error, c.error) << c.script;
    // One bad item discards the whole script: F2 in the first case is valid, yet it is not typed.
    EXPECT_TRUE(r.keys.empty());
  }
}

// The help's list: one name per key, and every name in it is one the script takes.
TEST(Keys, NameListNamesEachKeyOnce) {
  const std::string list = KeyNameList();
  EXPECT_EQ(list, "F1-F10, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Enter, Esc, Tab, Space, Backspace");
  std::vector<uint16_t> keys;
  for (int f = 1; f <= 10; ++f) keys.push_back(*KeyForName("F" + std::to_string(f)));
  // The first entry is the range F1-F10, whose ten keys were added above, so the walk starts after
  // the first separator. For the last name find returns npos, min cuts that to the length of the
  // list, and at then lies past the end and stops the loop.
  for (size_t at = list.find(", ") + 2; at < list.size();) {
    size_t end = std::min(list.find(", ", at), list.size());
    std::optional<uint16_t> key = KeyForName(list.substr(at, end - at));
    ASSERT_TRUE(key) << list.substr(at, end - at);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), *key), 0) << list.substr(at, end - at);
    keys.push_back(*key);
    at = end + 2;
  }
  // Ten function keys and the fifteen names after them.
  EXPECT_EQ(keys.size(), 25u);
}

TEST(Text, NextUtf8TakesWholeCharactersOnly) {
  // The characters take one, two, three and four bytes.
  const std::string s = "a\u00E4\u20AC\U0001F600";
  size_t i = 0;
  std::vector<char32_t> got;
  while (i < s.size()) got.push_back(*sim::NextUtf8(s, i));
  EXPECT_EQ(got, (std::vector<char32_t>{U'a', U'\u00E4', U'\u20AC', U'\U0001F600'}));
  for (const char* broken : {"\xC3", "\xC3(", "\xE2\x82", "\x80", "\xF8\x80\x80\x80\x80"}) {
    size_t at = 0;
    EXPECT_EQ(sim::NextUtf8(broken, at), std::nullopt) << broken;
    // On broken input the position stays where it was, so a caller looping over a text has to stop
    // or step on by itself.
    EXPECT_EQ(at, 0u);
  }
}

TEST(Text, AsciiCaseAndHexDigits) {
  // Bytes above 7Fh pass through unchanged: E4h does not become C4h, whatever the locale.
  EXPECT_EQ(sim::AsciiUpper("korvane.exe \xE4"), "KORVANE.EXE \xE4");
  EXPECT_EQ(sim::AsciiLower("Reg.E8 \xC4"), "reg.e8 \xC4");
  EXPECT_EQ(sim::HexDigits(0x1F, 2), "1F");
  EXPECT_EQ(sim::HexDigits(0x1F, 8), "0000001F");
  EXPECT_EQ(sim::HexDigits(0xFFFFFFFF, 8), "FFFFFFFF");
}

TEST(Keys, BiosGivesWholeKeyWordsInOrder) {
  Memory memory;
  Keyboard k(memory);
  ASSERT_TRUE(k.Store(0x4800));
  ASSERT_TRUE(k.Store(0x1E61));
  EXPECT_TRUE(k.KeyWaiting());
  EXPECT_EQ(k.ReadKey(), 0x4800);
  EXPECT_TRUE(k.KeyWaiting());
  EXPECT_EQ(k.ReadKey(), 0x1E61);
  EXPECT_EQ(k.ReadKey(), std::nullopt);  // nothing more will come
}

TEST(Keys, BiosQueueHoldsFifteenKeys) {
  Memory memory;
  Keyboard k(memory);
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(k.Store(0x1E61));
  EXPECT_FALSE(k.Store(0x1E61));
  EXPECT_EQ(k.QueueLength(), 15u);
}

TEST(Keys, ScriptTypesWhenTheProgramWaits) {
  Memory memory;
  Keyboard k(memory);
  std::vector<size_t> typed;
  k.BeforeTyping([&](size_t n) { typed.push_back(n); });
  k.SetScript({0x3C00, 0x1E61, 0x011B});
  EXPECT_EQ(k.ReadKey(), 0x3C00);  // F2 typed at the read
  EXPECT_EQ(typed, std::vector<size_t>{1});
  EXPECT_FALSE(k.KeyWaiting());  // a first look finds nothing ...
  EXPECT_TRUE(k.KeyWaiting());   // ... a second look finds the next key
  EXPECT_EQ(typed, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(k.ReadKey(), 0x1E61);
  EXPECT_EQ(k.ReadKey(), 0x011B);
  EXPECT_EQ(k.ScriptPosition(), 3u);
  EXPECT_EQ(k.ReadKey(), std::nullopt);
  for (unsigned i = 1; i < Keyboard::kPollsBeforeGivingUp; ++i) EXPECT_FALSE(k.KeyWaiting());
  EXPECT_FALSE(k.WaitingInVain());
  EXPECT_FALSE(k.KeyWaiting());
  EXPECT_TRUE(k.WaitingInVain());
}

}  // namespace
}  // namespace sim
