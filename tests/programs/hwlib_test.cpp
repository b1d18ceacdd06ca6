// Register access and identification routines, run on the simulated PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwlib/cfgreg.h"
#include "hwlib/ident.h"
#include "hwlib/start.h"
#include "platform/platform.h"
#include "platform/sim/access_log.h"
#include "platform/sim/machine.h"

namespace {

using Lines = std::vector<std::string>;

// Runs body as a program and returns the accesses it made.
Lines Accesses(sim::Machine& m, const std::function<void()>& body) {
  // The log is emptied before the run, so accesses of an earlier run on the same machine do not
  // end up in the lines compared.
  m.bus().ClearLog();
  m.Run(body);
  return sim::FormatAccesses(m.bus().Log());
}

// In the 6x86 profile CCR1 (index C1h) starts as 82h, so OR with 10h writes 92h and AND-NOT with
// 82h writes 00h. The index goes to port 22h again before the write because the processor takes
// one data access at port 23h per index write. A mask of 0 still makes the full cycle and writes
// 82h back.
TEST(CfgReg, ReadModifyWriteRewritesIndexAndKeepsOtherBits) {
  struct Case {
    void (*op)(uint8_t, uint8_t);
    uint8_t mask;
    Lines expected;
  };
  const Case cases[] = {
      {hwlib::OrCfgReg, 0x00, {"out 22 C1", "in 23 82", "out 22 C1", "out 23 82"}},
      {hwlib::AndNotCfgReg, 0x00, {"out 22 C1", "in 23 82", "out 22 C1", "out 23 82"}},
      {hwlib::OrCfgReg, 0x10, {"out 22 C1", "in 23 82", "out 22 C1", "out 23 92"}},
      {hwlib::AndNotCfgReg, 0x82, {"out 22 C1", "in 23 82", "out 22 C1", "out 23 00"}},
  };
  for (const Case& c : cases) {
    sim::Machine m("6x86");
    m.regs()->Set(0xC3, 0x10);  // MAPEN open for CCR1
    EXPECT_EQ(Accesses(m, [&] { c.op(0xC1, c.mask); }), c.expected);
    // The right value is not enough: the machine's checker must have no entry for the run either.
    EXPECT_TRUE(m.checker().Entries().empty());
  }
}

// MAPEN is the upper nibble of CCR3 (index C3h). Starting from F5h shows that the nibble is
// replaced and not merely ORed: F5h becomes 15h, then 05h, and the low nibble 5 stays throughout.
TEST(CfgReg, MapenOnSetsOnlyBit4OfTheNibbleAndMapenOffClearsIt) {
  sim::Machine m("6x86");
  m.regs()->Set(0xC3, 0xF5);
  m.Run([] { hwlib::MapenOn(); });
  EXPECT_EQ(m.regs()->Get(0xC3), 0x15);
  m.Run([] { hwlib::MapenOff(); });
  EXPECT_EQ(m.regs()->Get(0xC3), 0x05);
  EXPECT_TRUE(m.checker().Entries().empty());
}

// The masks are 16 bits wide, so the upper half ABCDh has to survive. In the last row 121Fh AND
// NOT 001Dh leaves 1202h.
TEST(CfgReg, Tr2i5RoutinesKeepUpperHalfAndLeaveBtbtrEnClear) {
  struct Case {
    uint8_t dbr0;
    void (*op)();
    uint32_t before, expected;
  };
  const Case cases[] = {
      {0x40, [] { hwlib::OrTr2i5(0xFFFF); }, 0xABCD1200, 0xABCDFFFF},
      {0x00, [] { hwlib::AndNotTr2i5(0xFFFF); }, 0xABCD121F, 0xABCD0000},
      {0x60, [] { hwlib::AndNotTr2i5(0x001D); }, 0xABCD121F, 0xABCD1202},
  };
  for (const Case& c : cases) {
    sim::Machine m("6x86");
    m.regs()->Set(0xC3, 0x10);
    m.regs()->Set(0x30, c.dbr0);
    m.cpu().SetTr2Word(5, c.before);
    m.Run(c.op);
    EXPECT_EQ(m.cpu().Tr2Word(5), c.expected);
    // Bit 6 of DBR0 ends up clear even where it was set before the call: 40h becomes 00h and 60h
    // becomes 20h. The routines do not restore the earlier state of this bit, but they keep the
    // others.
    EXPECT_EQ(m.regs()->Get(0x30), c.dbr0 & 0xBF);
    EXPECT_TRUE(m.checker().Entries().empty());
  }
}

// DBR0 goes from 00h to 40h first, as the test registers are reached under that bit. The index is
// then selected by writing 28h to TR1, which is 5 shifted left by 3. TR2 delivers the whole
// doubleword 1234ABCDh, of which the routine returns the low word, and a second read-modify-write
// takes DBR0 back to 00h.
TEST(CfgReg, ReadTr2i5SelectsIndex5UnderBtbtrEn) {
  sim::Machine m("6x86");
  m.regs()->Set(0xC3, 0x10);
  m.cpu().SetTr2Word(5, 0x1234ABCD);
  uint16_t value = 0;
  Lines log = Accesses(m, [&] { value = hwlib::ReadTr2i5(); });
  EXPECT_EQ(value, 0xABCD);
  EXPECT_EQ(log, (Lines{"out 22 30", "in 23 00", "out 22 30", "out 23 40", "wrtr1 00000028",
                        "rdtr2 1234ABCD", "out 22 30", "in 23 40", "out 22 30", "out 23 00"}));
}

// Index 5 loses its low five bits (0001001Fh to 00010000h) and index 4 gains bits 8 to 10
// (00000100h to 00000700h).
TEST(CfgReg, BtbFullEnableClearsIndex5LowBitsAndSetsIndex4Bits10To8) {
  sim::Machine m("6x86");
  m.regs()->Set(0xC3, 0x10);
  m.cpu().SetTr2Word(5, 0x0001001F);
  m.cpu().SetTr2Word(4, 0x00000100);
  Lines log = Accesses(m, [] { hwlib::BtbFullEnable(); });
  EXPECT_EQ(m.cpu().Tr2Word(5), 0x00010000u);
  EXPECT_EQ(m.cpu().Tr2Word(4), 0x00000700u);
  // Of the log just the TR1 writes are compared, since they show the order of the steps: 28h
  // selects index 5, 20h selects index 4 (4 shifted left by 3), and the values 3 and 0 follow
  // last.
  Lines tr;
  for (const std::string& l : log)
    if (l.rfind("wrtr1", 0) == 0) tr.push_back(l);
  EXPECT_EQ(tr, (Lines{"wrtr1 00000028", "wrtr1 00000020", "wrtr1 00000003", "wrtr1 00000000"}));
  EXPECT_EQ(m.regs()->Get(0x30), 0x00);
  EXPECT_TRUE(m.checker().Entries().empty());
}

// CD is bit 30 of CR0 and NW is bit 29. The start values have other bits set as well, to show that
// these are kept: E0000011h without CD and NW is 80000011h, with PG (bit 31) still on.
TEST(CfgReg, Cr0RoutinesChangeOnlyTheirBits) {
  struct Case {
    void (*op)();
    uint32_t before, after;
  };
  const Case cases[] = {
      {hwlib::CdOn, 0x00000010, 0x40000010}, {hwlib::CdOff, 0x60000011, 0x20000011},
      {hwlib::NwOn, 0x00000010, 0x20000010}, {hwlib::NwOff, 0x60000010, 0x40000010},
      {hwlib::CdNwOff, 0xE0000011, 0x80000011},
  };
  for (const Case& c : cases) {
    sim::Machine m("6x86");
    m.cpu().SetCr0(c.before);
    m.Run(c.op);
    EXPECT_EQ(m.cpu().Cr0(), c.after);
  }
  // ReadCacheBits returns the top three bits of CR0 moved down by 29, so PG counts 4, CD 2 and NW
  // 1: A0000010h gives 5.
  sim::Machine m("6x86");
  m.cpu().SetCr0(0xA0000010);
  uint8_t bits = 0;
  m.Run([&] { bits = hwlib::ReadCacheBits(); });
  EXPECT_EQ(bits, 0x5);  // PG and NW
}

// Bit 9 of EFLAGS (200h) is the interrupt flag. Both start states are needed: a routine that ended
// with a plain STI would pass with interrupts enabled and fail with them masked.
TEST(CfgReg, InterruptStateBeforeACallIsKept) {
  for (bool masked : {true, false}) {
    sim::Machine m("6x86");
    bool enabledAfter = masked;  // the wrong answer, should the run end early
    sim::RunResult r = m.Run([&] {
      hwlib::MapenOn();  // DBR0, for the TR2 read
      // The saved flags are dropped on purpose, so that interrupts stay off for the calls below.
      if (masked) platform::SaveFlagsCli();
      hwlib::OrCfgReg(0xC1, 0);
      hwlib::ReadTr2i5();
      enabledAfter = (platform::ReadEflags() & 0x200) != 0;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(enabledAfter, !masked);
  }
}

// The DIR0 to set is an int so that -1 can stand apart from the register values 00h to FFh.
struct IdentCase {
  const char* profile;
  int dir0;  // -1: the profile's own
  hwlib::Accept accept;
  uint8_t cpuClass, dir0Seen;
  bool detected;
};

// Class 4 is reported for the 6x86 profiles as for the i486, so it is DIR0 together with the
// accept mode that decides: 55h is detected under M1M2 and refused under M1.
TEST(Ident, ClassDetectionAndAcceptance) {
  using A = hwlib::Accept;
  const IdentCase cases[] = {
      {"i386", -1, A::M1M2, 3, 0, false},      {"i486", -1, A::M1M2, 4, 0, false},
      {"6x86", -1, A::M1M2, 4, 0x31, true},    {"6x86mx", -1, A::M1M2, 4, 0x52, true},
      {"6x86mx", -1, A::M1, 4, 0x52, false},   {"6x86", 0x28, A::M1M2, 4, 0x28, false},
      {"6x86", 0x40, A::M1, 4, 0x40, false},   {"6x86", 0x55, A::M1M2, 4, 0x55, true},
      {"6x86", 0x55, A::M1, 4, 0x55, false},   {"6x86", 0x22, A::M1, 4, 0x22, true},
      {"6x86", 0x1F, A::M1M2, 4, 0x1F, false}, {"6x86", 0x60, A::M1M2, 4, 0x60, false},
  };
  for (const IdentCase& c : cases) {
    sim::Machine m(c.profile);
    if (c.dir0 >= 0) m.regs()->Set(0xFE, static_cast<uint8_t>(c.dir0));
    // The values are taken before the run, for the comparison after it. A profile may have no
    // configuration registers, in which case regs() is null.
    uint8_t ccr2 = m.regs() ? m.regs()->Get(0xC2) : 0, ccr3 = m.regs() ? m.regs()->Get(0xC3) : 0;
    hwlib::ProcessorInfo info{};
    m.Run([&] { hwlib::Identify(info, c.accept); });
    SCOPED_TRACE(std::string(c.profile) + " dir0 " + std::to_string(c.dir0));
    EXPECT_EQ(info.cpuClass, c.cpuClass);
    EXPECT_EQ(info.dir0, c.dir0Seen);
    EXPECT_EQ(info.detected, c.detected);
    EXPECT_TRUE(m.checker().Entries().empty());
    if (m.regs()) {  // probes undone, map closed
      EXPECT_EQ(m.regs()->Get(0xC2), ccr2);
      // CCR3 must come back with its low nibble unchanged and the MAPEN nibble zero, whatever that
      // nibble was before.
      EXPECT_EQ(m.regs()->Get(0xC3), ccr3 & 0x0F);
    }
  }
}

// Both ends of every accepted DIR0 range and their neighbours, in both
// accept modes, through the detection on a 6x86.
TEST(Ident, EveryRangeEndInBothAcceptModes) {
  struct Case {
    uint8_t dir0;
    bool m1, m1m2;  // detected by palvern, by korvane and lumiket
  };
  // 20h-27h and 30h-37h pass in both modes, 50h-5Fh under M1M2 alone. The gaps at 28h-2Fh and
  // 38h-4Fh are tested at both ends, since a single comparison with a lower and an upper limit
  // would let them through.
  const Case cases[] = {
      {0x00, false, false}, {0x1F, false, false}, {0x20, true, true},   {0x27, true, true},
      {0x28, false, false}, {0x2F, false, false}, {0x30, true, true},   {0x37, true, true},
      {0x38, false, false}, {0x4F, false, false}, {0x50, false, true},  {0x5F, false, true},
      {0x60, false, false}, {0xFF, false, false},
  };
  for (const Case& c : cases) {
    for (hwlib::Accept accept : {hwlib::Accept::M1, hwlib::Accept::M1M2}) {
      sim::Machine m("6x86");
      m.regs()->Set(0xFE, c.dir0);
      hwlib::ProcessorInfo info{};
      m.Run([&] { hwlib::Identify(info, accept); });
      bool expected = accept == hwlib::Accept::M1 ? c.m1 : c.m1m2;
      EXPECT_EQ(info.detected, expected) << std::hex << int{c.dir0} << (accept == hwlib::Accept::M1 ? " M1" : " M1/M2");
      EXPECT_EQ(info.dir0, c.dir0);
      // The range check is also called directly, without a program run, and must agree with the
      // detection.
      EXPECT_EQ(hwlib::Dir0Accepted(c.dir0, accept), expected) << std::hex << int{c.dir0};
    }
  }
}

// Every accepted DIR0: its part letter and ratio in the processor line (and
// the model: MX from 50h), and palvern's decoding of the M1 values.
TEST(Ident, DecodingOfEveryAcceptedDir0) {
  struct Case {
    uint8_t dir0;
    char part;
    const char* ratio;
    uint8_t setupRatio;  // palvern's main screen; 0 where only korvane and lumiket accept
  };
  // Below 50h bit 1 marks the p-part, and bits 2 and 0 give the ratio: 00 is 1, 01 is 2, 10 is 4
  // and 11 is 3, so 36h (bits 110) is a p-part at 4x. From 50h on bit 3 marks the p-part, and the
  // low three bits count up through 1, 2, 2.5, 3, 3.5, 4, 4.5 and 5, so 5Bh is a p-part at 3x.
  const Case cases[] = {
      {0x20, 's', "1", 1},   {0x21, 's', "2", 2},   {0x22, 'p', "1", 1},   {0x23, 'p', "2", 2},
      {0x24, 's', "4", 4},   {0x25, 's', "3", 3},   {0x26, 'p', "4", 4},   {0x27, 'p', "3", 3},
      {0x30, 's', "1", 1},   {0x31, 's', "2", 2},   {0x32, 'p', "1", 1},   {0x33, 'p', "2", 2},
      {0x34, 's', "4", 4},   {0x35, 's', "3", 3},   {0x36, 'p', "4", 4},   {0x37, 'p', "3", 3},
      {0x50, 's', "1", 0},   {0x51, 's', "2", 0},   {0x52, 's', "2.5", 0}, {0x53, 's', "3", 0},
      {0x54, 's', "3.5", 0}, {0x55, 's', "4", 0},   {0x56, 's', "4.5", 0}, {0x57, 's', "5", 0},
      {0x58, 'p', "1", 0},   {0x59, 'p', "2", 0},   {0x5A, 'p', "2.5", 0}, {0x5B, 'p', "3", 0},
      {0x5C, 'p', "3.5", 0}, {0x5D, 'p', "4", 0},   {0x5E, 'p', "4.5", 0}, {0x5F, 'p', "5", 0},
  };
  const hwlib::CpuidData cpuid{0, 5, 2, 0, false, false};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DIR0 " << std::hex << int{c.dir0});
    sim::Machine m("6x86");
    m.regs()->Set(0xFE, c.dir0);
    // DIR1 stays at 17h for every row, which gives the fixed end of the line: high nibble 1 as the
    // step, low nibble 7 as the revision.
    m.regs()->Set(0xFF, 0x17);
    hwlib::ProcessorInfo info{};
    hwlib::M1Decoding d{};
    std::string out;
    m.Run([&] {
      hwlib::Identify(info, hwlib::Accept::M1M2);
      // Identify leaves the register map closed, so it is opened again before the line is put out.
      hwlib::MapenOn();
      hwlib::PutProcessorLine(info);
      d = hwlib::DecodeM1(c.dir0, 0x17, cpuid);
    }, &out);
    ASSERT_TRUE(info.detected);
    bool mx = c.dir0 >= 0x50;
    EXPECT_EQ(out, std::string(mx ? "6x86MX" : "6x86") + ", " + c.part + "-part, " + c.ratio +
                       "x Core/Bus Clock, Step ID #1, Revision #7\r\n");
    EXPECT_EQ(info.isM2, mx);
    EXPECT_EQ(info.isM1, !mx);
    // Rows from 50h on carry a 0 here, and what DecodeM1 returns for them is not checked.
    if (c.setupRatio) {
      EXPECT_EQ(d.ratio, c.setupRatio);
      EXPECT_EQ(d.part, c.part);
    }
    EXPECT_TRUE(m.checker().Entries().empty());
  }
}

// An empty log means that class 3 ends the identification before the first register access.
TEST(Ident, I386SkipsTheCyrixProbes) {
  sim::Machine m("i386");
  Lines log = Accesses(m, [] {
    hwlib::ProcessorInfo info{};
    hwlib::Identify(info, hwlib::Accept::M1M2);
  });
  EXPECT_TRUE(log.empty());
}

// The numbers in brackets are the processor class and DIR0. DIR0 is 0 here because the i486
// profile yields none.
TEST(Ident, NotDetectedLineNamesTheModelsAccepted) {
  sim::Machine m("i486");
  std::string out;
  m.Run([] {
    hwlib::ProcessorInfo info{};
    hwlib::Identify(info, hwlib::Accept::M1M2);
    const platform::StartTexts m1m2{platform::StartOutput::Report, "", hwlib::kNotDetectedM1M2};
    const platform::StartTexts m1{platform::StartOutput::Report, "", hwlib::kNotDetectedM1};
    hwlib::PutNotDetected(m1m2, info.cpuClass, info.dir0);
    hwlib::PutNotDetected(m1, info.cpuClass, info.dir0);
  }, &out);
  EXPECT_EQ(out,
            "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (4,0)\r\n"
            "\r\nCyrix/IBM/ST 6x86 (M1) CPU not detected! (4,0)\r\n");
}

// DIR4 is appended in hex when it is not zero. A DIR1 of 22h turns the model into 6x86L. The early
// flag is set for the M1 with DIR4 0Ah but not for the MX with FFh, so a nonzero DIR4 alone does
// not set it.
TEST(Ident, ProcessorLine) {
  struct Case {
    uint8_t dir0, dir1, dir4;
    const char* line;
    bool isM1, isM2, earlyM1;
  };
  const Case cases[] = {
      {0x31, 0x17, 0x00, "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7", true, false, false},
      {0x52, 0x08, 0x00, "6x86MX, s-part, 2.5x Core/Bus Clock, Step ID #0, Revision #8", false, true, false},
      {0x22, 0x22, 0x00, "6x86L, p-part, 1x Core/Bus Clock, Step ID #2, Revision #2", true, false, false},
      {0x35, 0x10, 0x0A, "6x86, s-part, 3x Core/Bus Clock, Step ID #1, Revision #0, DIR4: 0Ah", true, false,
       true},
      {0x5F, 0x03, 0x00, "6x86MX, p-part, 5x Core/Bus Clock, Step ID #0, Revision #3", false, true, false},
      {0x56, 0x11, 0xFF, "6x86MX, s-part, 4.5x Core/Bus Clock, Step ID #1, Revision #1, DIR4: FFh", false,
       true, false},
  };
  for (const Case& c : cases) {
    sim::Machine m("6x86");
    m.regs()->Set(0xFE, c.dir0);
    m.regs()->Set(0xFF, c.dir1);
    m.regs()->Set(0xFD, c.dir4);
    hwlib::ProcessorInfo info{};
    std::string out;
    m.Run([&] {
      hwlib::Identify(info, hwlib::Accept::M1M2);
      hwlib::MapenOn();
      hwlib::PutProcessorLine(info);
    }, &out);
    EXPECT_EQ(out, std::string(c.line) + "\r\n");
    EXPECT_EQ(info.isM1, c.isM1) << c.line;
    EXPECT_EQ(info.isM2, c.isM2) << c.line;
    EXPECT_EQ(info.earlyM1, c.earlyM1) << c.line;
    EXPECT_TRUE(m.checker().Entries().empty());
  }
}

TEST(Ident, M1DecodingForTheSetupScreen) {
  struct Case {
    uint8_t dir0, dir1;
    const char* revision;
    bool vendorWord, lPart;
    uint8_t ratio;
    char part;
    bool unusual;
  };
  const hwlib::CpuidData normal{0, 5, 2, 0, false, false};
  // DIR1 selects the revision text. In these rows the vendor word is expected up to 14h and the L
  // part from 21h, even where the revision is unknown (30h). A known revision can still be unusual
  // through DIR0: 22h is with DIR1 22h, while 31h is not.
  const Case cases[] = {
      {0x31, 0x17, "2.7/3.7/3.71/3.8", false, false, 2, 's', false},
      {0x22, 0x22, "4.2", false, true, 1, 'p', true},  // raw DIR0 below 30h, p-part
      {0x31, 0x21, "4.1", false, true, 2, 's', true},
      {0x31, 0x22, "4.2", false, true, 2, 's', false},
      {0x35, 0x14, "2.4", true, false, 3, 's', false},
      {0x34, 0x13, "2.3", true, false, 4, 's', true},
      {0x30, 0x05, "1.5", true, false, 1, 's', true},
      {0x31, 0x18, "3.8 ?", false, false, 2, 's', true},
      {0x31, 0x19, "unknown", false, false, 2, 's', true},
      {0x31, 0x30, "unknown", false, true, 2, 's', true},
  };
  for (const Case& c : cases) {
    hwlib::M1Decoding d{};
    sim::Machine m("6x86");
    m.Run([&] { d = hwlib::DecodeM1(c.dir0, c.dir1, normal); });
    SCOPED_TRACE(c.revision);
    // The string is built from pointer and length, so the test does not count on a NUL after the
    // text.
    EXPECT_EQ(std::string(d.revisionText.Data(), d.revisionText.Length()), c.revision);
    EXPECT_EQ(d.vendorWord, c.vendorWord);
    EXPECT_EQ(d.lPart, c.lPart);
    EXPECT_EQ(d.ratio, c.ratio);
    EXPECT_EQ(d.part, c.part);
    EXPECT_EQ(d.unusual, c.unusual);
  }
  hwlib::M1Decoding d{};
  sim::Machine m("6x86");
  // These are the inputs of the first row, which is not unusual, with model 3 in place of 2, so
  // the model alone makes the difference.
  m.Run([&] { d = hwlib::DecodeM1(0x31, 0x17, hwlib::CpuidData{0, 5, 3, 0, false, false}); });
  EXPECT_TRUE(d.unusual);  // CPUID model not 2
}

TEST(Ident, CpuidDataLeavesTheEnableBitAsFound) {
  // The two values differ in bit 7, the CPUID enable bit of CCR4 (index E8h): 17h OR 80h is 97h.
  // Starting with it clear shows that the data is still read and the bit cleared again, starting
  // with it set that it is not switched off.
  for (uint8_t ccr4 : {0x17, 0x97}) {
    sim::Machine m("6x86l");
    m.regs()->Set(0xC3, 0x10);
    m.regs()->Set(0xE8, ccr4);
    hwlib::CpuidData d{};
    m.Run([&] { d = hwlib::ReadCpuidData(); });
    EXPECT_EQ(m.regs()->Get(0xE8), ccr4);
    EXPECT_EQ(d.family, 5);
    EXPECT_EQ(d.model, 2);
    EXPECT_EQ(d.step, 0);
    EXPECT_TRUE(d.cmpxchg8b);
    EXPECT_FALSE(d.debugExt);
    EXPECT_TRUE(m.checker().Entries().empty());
  }
}

}  // namespace
