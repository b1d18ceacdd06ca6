// The recipe on every processor profile: exact reports with and without
// trace, -peek, the registers afterwards, the protocol, the option effects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/optimizer/korvane_test.h"

namespace korvane_test {
namespace {

// A BIOS state that gives every recipe step something to change: WL, NO_LOCK,
// WT_ALLOC and D_FWDBYP clear, SADS and SLOP set, IORT 2 (4 clocks), CD and
// NW set, all five BTB control bits set, ARREN set, DTE_EN already set; a
// card with 4 MB and its frame buffer at E0000000h.
const Regs kBios = {
    {0xC1, 0x82}, {0xC2, 0x82}, {0xC3, 0x00}, {0xE3, 0x09}, {0xE8, 0x12}, {0xE9, 0x22}, {0x30, 0x00},
    {0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x06}, {0xDC, 0x09}, {0xC7, 0x00}, {0xC8, 0x0C}, {0xC9, 0x07},
    {0xDD, 0x01},
};
// CR0 has CD (bit 30) and NW (bit 29) set. Bit 4 in CR0 and bit 16 in TR2 index 5 lie outside what
// the recipe changes and show that it keeps the other bits.
constexpr uint32_t kBiosCr0 = 0x60000010, kBiosTr2i5 = 0x0001001F, kBiosTr2i4 = 0x00000100;

// The first four are single bits, one for each kind of processor, and the rest are unions of them.
// kM1Late is 1 + 2 = 3 and leaves out the early stepping, while kM1Any is 7 and leaves out the
// 6x86MX.
enum Part : unsigned { kM1 = 1, kM1L = 2, kEarly = 4, kMx = 8, kAll = 15, kM1Late = kM1 | kM1L, kM1Any = 7 };

// Ties a simulated machine to the trace rows and register values that apply to it.
struct Profile {
  const char* name;
  // Must be one single bit: Trace tests it against a row's mask, and ExpectOptimized compares it
  // for equality.
  Part part;
  const char* processorLine;
};
// The order matters for the first entry, which LockNwIsOpenedAroundTheCr0Write takes by position.
// Two profiles share kMx and differ in the revision shown.
const Profile kProfiles[] = {
    {"6x86", kM1, "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7"},
    {"6x86l", kM1L, "6x86L, s-part, 2x Core/Bus Clock, Step ID #2, Revision #2"},
    {"6x86-early", kEarly, "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #0"},
    {"6x86mx", kMx, "6x86MX, s-part, 2.5x Core/Bus Clock, Step ID #0, Revision #4"},
    {"mii", kMx, "6x86MX, s-part, 2.5x Core/Bus Clock, Step ID #0, Revision #8"},
};

// The recipe's trace lines from kBios, with -verbose and with -peek.
struct TraceRow {
  // The two texts are equal where the default run just shows a value, as for ARR0 or SUSP_HLT, and
  // differ where a step writes one.
  const char* verbose;
  const char* peek;
  // A mask of Part bits. The row is printed on a profile whose bit is in it.
  unsigned parts;
};
// The rows stand in the order in which the program prints them, since Trace copies them from top
// to bottom. The BTB step has two rows with separate masks: on the early stepping bit 1 is left
// alone and shown as x.
const TraceRow kTrace[] = {
    {"> WL:      0 -> 1", "> WL:      0", kAll},
    {"> ARR0:   000A06", "> ARR0:   000A06", kAll},
    {"> RCR0:   09", "> RCR0:   09", kAll},
    {"> ARR1:   000C07", "> ARR1:   000C07", kAll},
    {"> RCR1:   01", "> RCR1:   01", kAll},
    {"> NO_LOCK: 0 -> 1", "> NO_LOCK: 0", kAll},
    {"> LOCK_NW: 0 -> 0", "> LOCK_NW: 0", kAll},
    {"> CD,NW: 1,1 -> 0,0", "> CD,NW: 1,1", kAll},
    {"> BTB fully enabled, TR2i5 bits 4-0: 11111 -> 00000", "> TR2i5 bits 4-0: 11111", kM1Late | kMx},
    {"> BTB fully enabled, TR2i5 bits 4-0: 11111 -> 000x0", "> TR2i5 bits 4-0: 11111", kEarly},
    {"> DTE_EN:  1 -> 1", "> DTE_EN:  1", kM1Late},
    {"> WT_ALLOC:0 -> 1", "> WT_ALLOC:0", kAll},
    {"> SLOP:    1", "> SLOP:    1", kM1Any},
    {"> SADS:    1 -> 0", "> SADS:    1", kAll},
    {"> IORT:    4 -> 0", "> IORT:    4", kAll},
    {"> SUSP_HLT:0", "> SUSP_HLT:0", kAll},
    {"> D_FWDBYP:0 -> 1", "> D_FWDBYP:0", kAll},
    {"> DBR0 b1: 0", "> DBR0 b1: 0", kAll},
    {"> MMXPLUS: 0", "> MMXPLUS: 0", kMx},
};

// The profile's machine in the kBios state.
class BiosPc : public Pc {
 public:
  // Applies the common state first, so that a test can call Set afterwards to change single
  // registers for its own case.
  explicit BiosPc(const Profile& p) : Pc(p.name) {
    Set(kBios).Cr0(kBiosCr0).Tr2(5, kBiosTr2i5).Tr2(4, kBiosTr2i4);
    // The peek report ends with what is found on this card: E0000000h is printed as 3584 MB and
    // 4096 KB as 4 MB.
    Vbe(Card(4096, 0xE0000000));
    // EBh is part of the start state on the 6x86MX profiles alone, as is the MMXPLUS row of the
    // trace.
    if (p.part == kMx) Set({{0xEB, 0x00}});
  }
};

// Picks the rows whose mask contains the profile's bit. "6x86-early" (4) gets the 000x0 row and
// SLOP (7), but not DTE_EN (3).
std::vector<std::string> Trace(const Profile& p, bool peek) {
  std::vector<std::string> out;
  for (const TraceRow& r : kTrace)
    if (r.parts & p.part) out.push_back(peek ? r.peek : r.verbose);
  return out;
}

// The ARREN figures are fixed because kBios sets the bit. A case that starts with it clear can not
// use this report.
std::string VerboseReport(const Profile& p) {
  std::vector<std::string> l = {"",
                                kBanner,
                                "",
                                "> Following command line parameters recognized:",
                                "  -verbose",
                                std::string("> Program path: ") + kPath,
                                "",
                                p.processorLine,
                                "",
                                "> MAPEN -> 0001",
                                "> ARREN:   1 -> 0"};
  // The steps come between switching the regions off and on again, all of them with the register
  // map open.
  for (const std::string& t : Trace(p, false)) l.push_back(t);
  // ARREN is restored before MAPEN is closed, and the success line follows a blank one.
  for (const char* t : {"> ARREN: a 0 -> 1", "> MAPEN -> 0000", "", "Your processor is now optimized!"})
    l.push_back(t);
  return Lines(l);
}

// Differs from the verbose report in more than the arrows: there is no parameter list, a heading
// announces the mode, the frame buffer is shown, and no success line follows.
std::string PeekReport(const Profile& p) {
  std::vector<std::string> l = {"",
                                kBanner,
                                "",
                                std::string("> Program path: ") + kPath,
                                "",
                                p.processorLine,
                                "",
                                "-peek defined, view bit states only (MAPEN will be altered):",
                                "",
                                "",
                                "> MAPEN -> 0001",
                                "> ARREN:   1"};
  for (const std::string& t : Trace(p, true)) l.push_back(t);
  for (const char* t : {"> Linear Frame Buffer detected at 3584 MB", "> 4 MB Video Memory detected",
                        "> MAPEN -> 0000", ""})
    l.push_back(t);
  return Lines(l);
}

// What the recipe leaves from kBios, with or without trace.
void ExpectOptimized(Pc& pc, const Profile& p) {
  // 82h becomes 92h: bit 4 is added and SM3 in bit 7 survives.
  EXPECT_EQ(pc.Reg(0xC1), 0x92) << "NO_LOCK set";
  EXPECT_EQ(pc.Reg(0xC2), 0x80) << "SADS cleared, LOCK_NW and SUSP_HLT left clear";
  EXPECT_EQ(pc.Reg(0xC3), 0x00) << "MAPEN closed";
  EXPECT_EQ(pc.Reg(0xE3), 0x0D) << "WL set";
  // Just the low three bits change, from 2 to 7, which the trace shows as 4 -> 0 clocks. The upper
  // part of 12h stays.
  EXPECT_EQ(pc.Reg(0xE8), 0x17) << "IORT 7";
  // 22h becomes 23h, with bit 0 added. Bit 5 was cleared during the run, so finding it set proves
  // that it was put back.
  EXPECT_EQ(pc.Reg(0xE9), 0x23) << "WT_ALLOC set, SLOP kept, ARREN restored";
  EXPECT_EQ(pc.Reg(0x30), 0x20) << "D_FWDBYP set, BTBTR_EN clear";
  const uint8_t arr01[] = {0x00, 0x0A, 0x06, 0x00, 0x0C, 0x07};
  // C4h-C6h hold ARR0 and C7h-C9h ARR1. They must equal the values from kBios, because without -A
  // the recipe shows these regions and does not alter them.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pc.Reg(static_cast<uint8_t>(0xC4 + i)), arr01[i]);
  EXPECT_EQ(pc.Reg(0xDC), 0x09);
  EXPECT_EQ(pc.Reg(0xDD), 0x01);
  EXPECT_EQ(pc.Cr0(), 0x00000010u) << "CD and NW cleared";
  // From 1Fh in the low five bits the early stepping ends with 02h, the other profiles with 00h.
  if (p.part == kEarly) {
    EXPECT_EQ(pc.Tr2(5), 0x00010002u) << "bits 4, 3, 2, 0 cleared, bit 1 kept";
    EXPECT_EQ(pc.Tr2(4), kBiosTr2i4) << "index 4 untouched";
  } else {
    EXPECT_EQ(pc.Tr2(5), 0x00010000u);
    // The BTB enable adds bits 9 and 10 to the 100h that was there. On the early stepping this
    // index is not written.
    EXPECT_EQ(pc.Tr2(4), 0x00000700u);
  }
  if (p.part == kMx) {
    EXPECT_EQ(pc.Reg(0xEB), 0x00) << "MMXPLUS only with -MMXPLUS";
  }
}

// Runs the three tests below on each profile, fifteen tests in total.
class RecipeOnProfile : public ::testing::TestWithParam<Profile> {};
void PrintTo(const Profile& p, std::ostream* os) { *os << p.name; }

// Without options the report has no trace, and the changes are seen from the registers alone.
TEST_P(RecipeOnProfile, DefaultRunIsSilentAndOptimizes) {
  const Profile& p = GetParam();
  BiosPc pc(p);
  Outcome o = pc.Run("");
  EXPECT_EQ(o.out, Lines({"", kBanner, "", p.processorLine, "", "Your processor is now optimized!"}));
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  ExpectOptimized(pc, p);
}

// Holds the trace to the exact lines and order, then asks for the same registers as after the
// silent run.
TEST_P(RecipeOnProfile, VerboseTracesEveryStep) {
  const Profile& p = GetParam();
  BiosPc pc(p);
  Outcome o = pc.Run("-verbose");
  EXPECT_EQ(o.out, VerboseReport(p));
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  ExpectOptimized(pc, p);
}

TEST_P(RecipeOnProfile, PeekShowsAndChangesNothingButMapen) {
  const Profile& p = GetParam();
  BiosPc pc(p);
  // Starting with the map open lets the test show that -peek closes it at the end instead of
  // restoring what it found.
  pc.Set({{0xC3, 0x10}});  // the map was left open
  // The copy must be taken after the last Set and before the run, as it is the reference for the
  // comparisons below.
  sim::CpuState before = pc.State();
  Outcome o = pc.Run("-p");
  EXPECT_EQ(o.out, PeekReport(p));
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  sim::CpuState after = pc.State();
  for (int i = 0; i < 256; ++i) {
    // The one register that -peek does write: it was 10h at the start and is checked separately
    // after the loop.
    if (i == 0xC3) continue;
    EXPECT_EQ(after.cfg[i], before.cfg[i]) << "index " << std::hex << i;
  }
  EXPECT_EQ(after.cfg[0xC3], 0x00) << "MAPEN closed at the end";
  EXPECT_EQ(after.cr0, before.cr0);
  EXPECT_EQ(after.tr2, before.tr2);  // TR1 holds the word select of the TR2 read
}

// GoogleTest does not accept a hyphen in a parameter name, so "6x86-early" is turned into
// "6x86_early".
INSTANTIATE_TEST_SUITE_P(Profiles, RecipeOnProfile, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// One option (with -v) on the 6x86 or the 6x86MX from kBios: trace lines that
// must appear, lines that must not, and registers afterwards.
struct OptionCase {
  const char* name;
  // Must match a name in kProfiles exactly, since the test finds the profile by it.
  const char* profile;
  const char* args;
  Regs before;  // on top of kBios
  // Whole lines, not beginnings: "> SUSP_HLT:0" can be in `absent` while "> SUSP_HLT:0 -> 1" is in
  // `present`.
  std::vector<const char*> present, absent;
  Regs after;
  // The plain results are 00000010h and 00010000h. A value is given where the option or -p leaves
  // the register as kBios set it.
  uint32_t cr0, tr2i5;  // 0: as the plain recipe leaves it
};
// Upper and lower case are different options: -s sets SUSP_HLT, -S keeps or sets SADS. In
// everySwitch C2h goes from 82h to 8Ah, as bit 3 is added and SADS stays, and E9h from 22h to 21h,
// as WT_ALLOC is set and SLOP cleared.
const OptionCase kOptionCases[] = {
    {"nowb", "6x86", "-v -n", {}, {}, {"> LOCK_NW: 0 -> 0", "> CD,NW: 1,1 -> 0,0"}, {}, kBiosCr0, 0},
    {"nowbPeek", "6x86", "-n -p", {}, {"> LOCK_NW: 0", "> CD,NW: 1,1"}, {}, {}, kBiosCr0, kBiosTr2i5},
    {"defbtb", "6x86", "-v -defbtb", {}, {}, {"> BTB fully enabled, TR2i5 bits 4-0: 11111 -> 00000"}, {}, 0,
     kBiosTr2i5},
    {"defbtbPeek", "6x86", "-d -p", {}, {"> TR2i5 bits 4-0: 11111"}, {}, {}, kBiosCr0, kBiosTr2i5},
    {"x", "6x86", "-v -x", {}, {"> DBR0 b1: 0 -> 1"}, {"> DBR0 b1: 0"}, {{0x30, 0x22}}, 0, 0},
    {"susphlt", "6x86", "-v -s", {}, {"> SUSP_HLT:0 -> 1"}, {"> SUSP_HLT:0"}, {{0xC2, 0x88}}, 0, 0},
    {"sads", "6x86", "-v -S", {}, {"> SADS:    1 -> 1"}, {"> SADS:    1 -> 0"}, {{0xC2, 0x82}}, 0, 0},
    {"sadsWasClear", "6x86", "-v -SADS", {{0xC2, 0x80}}, {"> SADS:    0 -> 1"}, {}, {{0xC2, 0x82}}, 0, 0},
    {"flop", "6x86", "-v -F", {}, {"> SLOP:    1 -> 0"}, {"> SLOP:    1"}, {{0xE9, 0x21}}, 0, 0},
    {"flopOnMx", "6x86mx", "-v -FLOP", {}, {}, {"> SLOP:    1 -> 0", "> SLOP:    1"}, {{0xE9, 0x23}}, 0, 0},
    {"mmxplus", "6x86mx", "-v -M", {}, {"> MMXPLUS: 0 -> 1"}, {"> MMXPLUS: 0"}, {{0xEB, 0x01}}, 0, 0},
    {"mmxplusPeek", "6x86mx", "-M -p", {}, {"> MMXPLUS: 0"}, {"> MMXPLUS: 0 -> 1"}, {{0xEB, 0x00}}, kBiosCr0,
     kBiosTr2i5},
    {"mmxplusOnM1", "6x86", "-v -MMXPLUS", {}, {}, {"> MMXPLUS: 0", "> MMXPLUS: 0 -> 1"}, {}, 0, 0},
    {"arr01",
     "6x86",
     "-v -A",
     {{0xC4, 0x12}, {0xC5, 0x34}, {0xC6, 0x56}, {0xDC, 0x00}, {0xC7, 0x00}, {0xC8, 0x00}, {0xC9, 0x00},
      {0xDD, 0x00}, {0xE9, 0x02}},
     {"> ARR0:   123456 -> 000A06", "> RCR0:   00 -> 09", "> ARR1:   000000 -> 000C07", "> RCR1:   00 -> 01",
      "> ARREN:   0 -> 0", "> ARREN: a 0 -> 1"},
     {},
     {{0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x06}, {0xDC, 0x09}, {0xC7, 0x00}, {0xC8, 0x0C}, {0xC9, 0x07},
      {0xDD, 0x01}, {0xE9, 0x23}},
     0,
     0},
    {"arrenClearStaysClear", "6x86", "-v", {{0xE9, 0x02}}, {"> ARREN:   0 -> 0"}, {"> ARREN: a 0 -> 1"},
     {{0xE9, 0x03}}, 0, 0},
    {"lockNwSet",
     "6x86",
     "-v",
     {{0xC2, 0x86}},
     {"> LOCK_NW: 1 -> 0", "> CD,NW: 1,1 -> 0,0", "> LOCK_NW: 0 -> 1"},
     {},
     {{0xC2, 0x84}},
     0,
     0},
    {"lockNwSetPeek", "6x86", "-p", {{0xC2, 0x86}}, {"> LOCK_NW: 1", "> CD,NW: 1,1"}, {"> LOCK_NW: 0 -> 1"},
     {{0xC2, 0x86}}, kBiosCr0, kBiosTr2i5},
    {"everySwitch",
     "6x86",
     "-x -s -S -F -A -n -d -v",
     {},
     {"> DBR0 b1: 0 -> 1", "> SUSP_HLT:0 -> 1", "> SADS:    1 -> 1", "> SLOP:    1 -> 0"},
     {"> LOCK_NW: 0 -> 0", "> BTB fully enabled, TR2i5 bits 4-0: 11111 -> 00000"},
     {{0xC2, 0x8A}, {0xE9, 0x21}, {0x30, 0x22}},
     kBiosCr0,
     kBiosTr2i5},
};

class RecipeOption : public ::testing::TestWithParam<OptionCase> {};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.profile << " " << c.args; }

TEST_P(RecipeOption, TraceAndRegisters) {
  const OptionCase& c = GetParam();
  const Profile* p = nullptr;
  for (const Profile& q : kProfiles)
    if (std::string(q.name) == c.profile) p = &q;
  BiosPc pc(*p);
  // Comes after the constructor has written kBios, so that the case's values win.
  pc.Set(c.before);
  Outcome o = pc.Run(c.args);
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  for (const char* l : c.present) EXPECT_TRUE(o.HasLine(l)) << "missing: " << l << "\n" << o.out;
  // Catches an option that adds its own line but leaves the default one in place as well.
  for (const char* l : c.absent) EXPECT_FALSE(o.HasLine(l)) << "unexpected: " << l << "\n" << o.out;
  for (auto [index, value] : c.after) EXPECT_EQ(pc.Reg(index), value) << "index " << std::hex << int{index};
  EXPECT_EQ(pc.Cr0(), c.cr0 ? c.cr0 : 0x00000010u);
  EXPECT_EQ(pc.Tr2(5), c.tr2i5 ? c.tr2i5 : 0x00010000u);
}

INSTANTIATE_TEST_SUITE_P(Options, RecipeOption, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// NW can change only while LOCK_NW is clear: the bit is opened, CR0 written,
// the bit closed again, in this order and each pair with interrupts masked.
TEST(RecipeOrder, LockNwIsOpenedAroundTheCr0Write) {
  BiosPc pc(kProfiles[0]);
  // 86h is the kBios value with LOCK_NW (bit 2) set as well, so the program has something to open
  // and to restore.
  pc.Set({{0xC2, 0x86}});
  Outcome o = pc.Run("");
  std::vector<std::string> log = sim::FormatAccesses(o.log);
  // Finds the first CR0 read, the fixed point from which the accesses before and after are
  // counted.
  size_t cr0 = 0;
  while (cr0 < log.size() && log[cr0].rfind("rdcr0", 0) != 0) ++cr0;
  ASSERT_LT(cr0 + 2, log.size()) << "no CR0 access";
  // The slice below reaches back six entries, and with fewer it would begin before the start of
  // the log.
  ASSERT_GE(cr0, 6u);
  // Compares twelve accesses in a row. LOCK_NW goes 86h -> 82h -> 86h around the CR0 write, and
  // C2h is read again before each write, so the closing step sets just bit 2 in what it finds.
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(cr0) - 6, log.begin() + static_cast<long>(cr0) + 6),
            (std::vector<std::string>{"out 22 C2", "in 23 86",                 // LOCK_NW remembered
                                      "out 22 C2", "in 23 86", "out 22 C2", "out 23 82",  // opened
                                      "rdcr0 60000010", "wrcr0 00000010",                 // CD, NW off together
                                      "out 22 C2", "in 23 82", "out 22 C2", "out 23 86"}));  // closed again
  EXPECT_EQ(pc.Cr0(), 0x00000010u);
}

// The figure to compare later changes against: a default run on the default
// machine, every port access counted (two of them are I/O delays at 80h).
TEST(RecipeOrder, DefaultRunPortAccesses) {
  // Uses the profile's own start state instead of kBios, so a changed profile can change the
  // counts as well.
  Pc pc(sim::DefaultProfile().name);
  Outcome o = pc.Run("");
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.protocol.empty());
  size_t ports = 0, delays = 0;
  for (const sim::Access& a : o.log) {
    // The log also holds accesses that are not port accesses, such as the CR0 read and write, and
    // they must not count.
    if (a.kind != sim::AccessKind::In && a.kind != sim::AccessKind::Out) continue;
    ++ports;
    if (a.port == 0x80) ++delays;
  }
  // Detection 30, MAPEN 4 + 4 + 4, processor line 6, ARREN 6 + 4, recipe 50
  // at 22h/23h plus the two delays of the BTB enable.
  EXPECT_EQ(o.CfgPortAccesses(), 108u);
  EXPECT_EQ(delays, 2u);
  // 108 + 2 = 110 leaves no room for a third port: an access anywhere but 22h, 23h and 80h would
  // raise this sum and neither of the other two.
  EXPECT_EQ(ports, 110u);
}

}  // namespace
}  // namespace korvane_test
