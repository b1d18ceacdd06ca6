// The set values and the commands D, X, M and W: their messages, what they
// write and in which order.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hwlib/cfgreg.h"
#include "setup/setvalues.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

using Ops = std::vector<std::string>;

const char* const kReturn = "            (Press a key to return)";
const char* const kReturnWide = "                (Press a key to return)";

struct Message {
  const char* name;
  const char* keys;  // ends with the command; the box is on screen at the next key
  const char* message;
  const char* returnLine;
  int left, right;  // the box's columns
};
void PrintTo(const Message& c, std::ostream* os) { *os << c.name; }

class PalvernMessages : public ::testing::TestWithParam<Message> {};

TEST_P(PalvernMessages, BoxAndText) {
  const Message& m = GetParam();
  Pc pc;
  Outcome o = pc.Run(std::string(m.keys) + " Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  const Screen& s = o.Before(o.atKey.size() - 1);
  EXPECT_EQ(s.Text(m.left, 11, static_cast<int>(std::string(m.message).size())), m.message);
  EXPECT_EQ(s.Text(m.left, 12, static_cast<int>(std::string(m.returnLine).size())), m.returnLine);
  EXPECT_EQ(s.AttrAt(m.left + 1, 11), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(m.left + 20, 12), Attr(10, 1));
  for (int y = 10; y <= 13; ++y) {
    EXPECT_EQ(s.AttrAt(m.left, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(m.right, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(m.left - 1, y) >> 4, 0) << y;
    EXPECT_EQ(s.AttrAt(m.right + 1, y) >> 4, 0) << y;
  }
  EXPECT_EQ(s.Text(m.left, 10, m.right - m.left + 1), std::string(m.right - m.left + 1, ' '));
  // The key that closed the box is not dispatched: Enter, then the redraw.
  EXPECT_EQ(o.Before(o.atKey.size()).Row(11), o.Before(o.atKey.size() - 2).Row(11));
}

const Message kMessages[] = {
    {"DAll", "D", "  korvane Default values set for all screens.", kReturn, 17, 63},
    {"DThis", "Down D", "  korvane Default values set for this screen.", kReturn, 17, 63},
    {"XAll", "X", " Set values for all screens set to 'No Change'", kReturn, 17, 63},
    {"XThis", "Down Down X", " Set values for this screen set to 'No Change'", kReturn, 17, 63},
    {"MAll", "M", " 'Actual values' for all screens moved to 'Set Values'", kReturnWide, 14, 68},
    {"MThis", "Down M", " 'Actual values' for this screen moved to 'Set values'", kReturnWide, 14, 68},
    {"WAll", "W", " Set data for all screens written to registers", kReturn, 17, 63},
    {"WThis", "Down Down Down W", " Set data for this screen written to registers", kReturn, 17, 63},
    {"WOnTheCounterScreen", "Up Left W", " Set data for this screen written to registers", kReturn, 17, 63},
    {"LowerCaseW", "Down w", " Set data for this screen written to registers", kReturn, 17, 63},
};
INSTANTIATE_TEST_SUITE_P(Cases, PalvernMessages, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// D, X and M have nothing to act on on the counter screen: no box, only the
// screen's redraw; W writes nothing there but answers.
TEST(PalvernSetValues, CounterScreenTakesOnlyW) {
  for (const char* key : {"D", "X", "M"}) {
    Pc pc;
    Outcome o = pc.Run(std::string("Up Left ") + key + " Esc");
    ASSERT_EQ(o.code, 0) << key;
    EXPECT_EQ(o.Before(4).Row(11), o.Before(3).Row(11)) << key;
    EXPECT_EQ(o.OpsAfterKey(3), o.OpsAfterKey(2)) << key;
    EXPECT_EQ(Writes(o.OpsAfterKey(3)), Ops{}) << key;
  }
  Pc pc;
  Outcome o = pc.Run("Up Left W Enter Esc");
  EXPECT_EQ(o.OpsAfterKey(3), Ops{});
  EXPECT_NE(o.Before(4).Find(11, "Set data for this screen written to registers"), 0);
}

// D on the Main Screen, then W there: every default of the table, screen by
// screen in the fixed order, one read-modify-write per bit; nothing else.
TEST(PalvernSetValues, DefaultsThenWriteOnTheMainScreen) {
  Pc pc;
  pc.Cr0(0x60000010);          // CD and NW set
  pc.Tr2(5, 0x0001001F);       // all five BTB bits set
  pc.Set(0xC2, 0x8A);          // SADS set
  pc.Set(0xDC, 0x36);          // RCR0 far from its defaults
  pc.Set(0x30, 0x80);          // DBR0 bit 7, which W keeps
  pc.Set(0x3C, 0x5A);          // DOR0
  Outcome o = pc.Run("D Enter W Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_EQ(o.OpsAfterKey(1), Ops{}) << "D only prepares";

  Ops expected;
  // CD/NW/BTB: TR2i5 bits 0-4 cleared, each through BTBTR_EN, then CD and NW.
  const char* const tr2[] = {"0001001E", "0001001C", "00010018", "00010010", "00010000"};
  for (const char* v : tr2) expected.insert(expected.end(), {"wr 30=C0", "wr tr1=00000028", std::string("wr tr2=") + v, "wr 30=80"});
  expected.insert(expected.end(), {"wr cr0=20000010", "wr cr0=00000010"});
  // CCR0 nothing; CCR1 NO_LOCK; CCR2 SADS off; CCR3 nothing (MAPEN never);
  // CCR4 IORT bits 0-2 and DTE_EN; CCR5 WT_ALLOC.
  expected.insert(expected.end(), {"wr C1=92", "wr C2=88", "wr E8=17", "wr E8=17", "wr E8=17", "wr E8=17", "wr E9=21"});
  // RCR0 bits 0-5: 1 0 0 1 0 0.
  expected.insert(expected.end(), {"wr DC=37", "wr DC=35", "wr DC=31", "wr DC=39", "wr DC=29", "wr DC=09"});
  // RCR1 bits 0-5: 1 0 0 0 0 0; RCR2-RCR6 nothing.
  for (int i = 0; i < 6; ++i) expected.push_back("wr DD=01");
  // RCR7 bits 0-5: 1 1 1 1 0 0.
  expected.insert(expected.end(), {"wr E3=09", "wr E3=0B", "wr E3=0F", "wr E3=0F", "wr E3=0F", "wr E3=0F"});
  // DBR0: D_FWDBYP on, BTBTR_EN off; DIR3, 34h, 38h nothing; DOR0 written back.
  expected.insert(expected.end(), {"wr 30=A0", "wr 30=A0", "wr 3C=5A"});
  Ops w = o.OpsAfterKey(3);
  EXPECT_EQ(Writes(w), expected);
  for (const std::string& op : w)
    for (const char* counter : {" 10=", " 18=", " 19=", " 1A=", " 1B="})
      EXPECT_EQ(op.find(counter), std::string::npos) << op;
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();

  EXPECT_EQ(pc.Cr0(), 0x00000010u);
  EXPECT_EQ(pc.Tr2(5), 0x00010000u);
  EXPECT_EQ(pc.Reg(0xC1), 0x92);
  EXPECT_EQ(pc.Reg(0xDC), 0x09);
  EXPECT_EQ(pc.Reg(0x30), 0xA0);
  // W keeps the set values: the defaults are still prepared.
  EXPECT_EQ(setup::setValues.ccrBits[1][4], setup::kBitSet);
  EXPECT_EQ(setup::setValues.rcrBits[7][0], setup::kBitSet);
  EXPECT_EQ(setup::setValues.iortValue, 7);
}

// X on the Main Screen then W writes nothing at all but DOR0's own value back.
TEST(PalvernSetValues, NoChangeThenWriteOnTheMainScreen) {
  Pc pc;
  pc.Set(0x3C, 0x11);
  Outcome o = pc.Run("D Enter X Enter W Enter Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.OpsAfterKey(5), (Ops{"rd 3C=11", "wr 3C=11"}));
}

// M on the Main Screen reads every screen's registers in the fixed order.
TEST(PalvernSetValues, CurrentValuesOnTheMainScreen) {
  Pc pc;
  pc.Cr0(0x20000010);
  pc.Tr2(5, 0x00010005);
  pc.Set(0xFC, 0xA3);
  pc.Set(0x31, 0x44);
  Outcome o = pc.Run("M Enter Esc");
  ASSERT_EQ(o.code, 0);
  Ops reads;
  for (const std::string& op : o.OpsAfterKey(1))
    if (op.rfind("rd ", 0) == 0 && op.find("cr0") == std::string::npos && op.find("tr2") == std::string::npos)
      reads.push_back(op.substr(3, 2));
  // TR2 through DBR0 (read twice), the CCRs, the RCRs, DBR0, DIR3, 34h,
  // 38h, DOR0, DBR1-DBR3.
  EXPECT_EQ(reads, (Ops{"30", "30", "C0", "C1", "C2", "C3", "E8", "E9", "DC", "DD", "DE", "DF", "E0", "E1", "E2",
                        "E3", "30", "FC", "34", "38", "3C", "31", "32", "33"}));
  const setup::SetValues& v = setup::setValues;
  EXPECT_EQ(v.cdValue, 0);
  EXPECT_EQ(v.nwValue, 1);
  EXPECT_EQ((std::vector<int>{v.btbBits[0], v.btbBits[1], v.btbBits[2], v.btbBits[3], v.btbBits[4]}),
            (std::vector<int>{1, 0, 1, 0, 0}));
  EXPECT_EQ(v.ccrBits[3][4], 1) << "MAPEN reads 0001 while palvern runs";
  EXPECT_EQ(v.ccrBits[3][5], 0);
  EXPECT_EQ(v.iortValue, 7);
  EXPECT_EQ(v.dir3High, 0x0A);
  EXPECT_EQ(v.dir3Low, 0x03);
  EXPECT_EQ(v.dbrValue[0], 0x44);
  EXPECT_EQ(v.dor0Value, 0);
  EXPECT_EQ(v.rcrBits[0][0], 1);  // RCR0 09h
  EXPECT_EQ(v.rcrBits[0][3], 1);
  EXPECT_EQ(v.rcrBits[0][1], 0);
}

struct Edge {
  const char* name;
  const char* keys;          // the last key is W (or the key under test)
  std::vector<std::pair<uint8_t, uint8_t>> regs;
  Ops ops;                   // what that last key did
};
void PrintTo(const Edge& c, std::ostream* os) { *os << c.name; }

class PalvernWrite : public ::testing::TestWithParam<Edge> {};

TEST_P(PalvernWrite, Operations) {
  const Edge& e = GetParam();
  Pc pc;
  for (auto [index, value] : e.regs) pc.Set(index, value);
  Outcome o = pc.Run(std::string(e.keys) + " Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_EQ(o.OpsAfterKey(o.atKey.size() - 2), e.ops);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

const Edge kEdges[] = {
    // A d on CCR0 resolves to no change: CCR0 is not touched.
    {"DefaultOnCcr0Bit", "Down Down 0 W", {}, {}},
    // A d on CCR2 bit 1 resolves to 0 and clears SADS.
    {"DefaultOnCcr2Bit1", "Down Down Right Right 1 W", {{0xC2, 0x8A}}, {"rd C2=8A", "wr C2=88"}},
    // A d on an RCR bit becomes no change.
    {"DefaultOnRcrBit", "Down Down Down 3 W", {}, {}},
    // D on CCR3 prepares MAPEN 0000, which W never writes.
    {"DefaultsOnCcr3KeepMapen", "Down Down Left Left Left D Enter W", {}, {}},
    // M on CCR3 then W: bits 3-0 rewritten, MAPEN (0001 as read) not.
    {"CurrentOnCcr3KeepsMapen", "Down Down Left Left Left M Enter W", {{0xC3, 0x04}},
     {"rd C3=14", "wr C3=14", "rd C3=14", "wr C3=14", "rd C3=14", "wr C3=14", "rd C3=14", "wr C3=14"}},
    // IORT no change: CCR4 bits 2-0 alone; bit 3 set, bit 4 cleared.
    {"IortNoChange", "Down Down Left Left 3 3 4 4 4 W", {{0xE8, 0x08}}, {"rd E8=08", "wr E8=00", "rd E8=00", "wr E8=10"}},
    // IORT default: 111 written.
    {"IortDefault", "Down Down Left Left PgUp W", {{0xE8, 0x10}},
     {"rd E8=10", "wr E8=11", "rd E8=11", "wr E8=13", "rd E8=13", "wr E8=17"}},
    // IORT 2 after PgUp from 1: bits 0-2 as 0, 1, 0.
    {"IortValue", "Down Down Left Left PgUp PgUp PgUp PgUp W", {{0xE8, 0x17}},
     {"rd E8=17", "wr E8=16", "rd E8=16", "wr E8=16", "rd E8=16", "wr E8=12"}},
    // The DOR0/DBR screen with all four at no change: DOR0 read and written back.
    {"DorDbrAllNoChange", "Up Left Left W", {{0x3C, 0x5A}}, {"rd 3C=5A", "wr 3C=5A"}},
    // D on DIR3 and on DOR0/DBR is no change there.
    {"DefaultsOnDir3", "Up Right D Enter W", {{0xFC, 0x12}}, {}},
    // BTB default resolves to 0: bit 2 cleared through BTBTR_EN, which the
    // screen's own read has already left clear, and clear afterwards.
    {"BtbDefault", "Down 2 W", {{0x30, 0x40}},
     {"rd 30=00", "wr 30=40", "wr tr1=00000028", "rd tr2=00010000", "wr tr2=00010000", "out 80=00", "rd 30=40",
      "wr 30=00"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PalvernWrite, ::testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// After W the screen shows the resolved set value next to the new current
// value; a d on CCR0 shows x.
TEST(PalvernSetValues, WriteResolvesDefaultsOnScreen) {
  Pc pc;
  pc.Set(0xC2, 0x8A);
  Outcome o = pc.Run("Down Down 0 W Enter Right Right 1 W Enter Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.Before(4).Text(11, 16, 3), "0 d");  // CCR0 bit 0 before W
  EXPECT_EQ(o.Before(6).Text(11, 16, 3), "0 x");  // after W
  EXPECT_EQ(o.Before(9).Text(11, 15, 3), "1 d");  // CCR2 bit 1
  EXPECT_EQ(o.Before(11).Text(11, 15, 3), "0 0");
  EXPECT_EQ(setup::setValues.ccrBits[0][0], setup::kBitNoChange);
  EXPECT_EQ(setup::setValues.ccrBits[2][1], setup::kBitClear);
}

// The digits step 0 -> 1 -> 2 -> 3 -> 0 (x d 0 1 x from the start).
TEST(PalvernSetValues, DigitsCycleTheBitState) {
  Pc pc;
  Outcome o = pc.Run("Down Down Right 4 4 4 4 Esc");
  ASSERT_EQ(o.code, 0);
  std::string seen;
  for (size_t k = 4; k <= 8; ++k) seen += o.Before(k).Text(13, 12, 1);
  EXPECT_EQ(seen, "xd01x");
}

// Keys that the screens do not let through: bits 5-7 on CD/NW/BTB, the IORT
// bits on CCR4, MAPEN on CCR3.
TEST(PalvernSetValues, DigitsThatChangeNothing) {
  struct Case {
    const char* screen;
    const char* digits;
    size_t navigation;  // keys before the digits
  };
  for (const Case& c : {Case{"Down", "5 6 7", 1}, Case{"Down Down Left Left", "0 1 2", 4},
                        Case{"Down Down Left Left Left", "4 5 6 7", 5}}) {
    Pc pc;
    Outcome o = pc.Run(std::string(c.screen) + " " + c.digits + " Esc");
    ASSERT_EQ(o.code, 0) << c.digits;
    setup::SetValues seen = setup::setValues;
    setup::InitSetValues();
    EXPECT_EQ(std::memcmp(&seen, &setup::setValues, sizeof seen), 0) << c.digits;
    for (int y = 6; y <= 24; ++y)
      EXPECT_EQ(o.last.Row(y), o.Before(c.navigation + 1).Row(y)) << c.digits << " row " << y;
  }
}

// A d on an RCR bit: W turns it into x and leaves the RCR alone.
TEST(PalvernSetValues, DefaultOnRcrBecomesNoChange) {
  Pc pc;
  Outcome o = pc.Run("Down Down Down Right 5 W Enter 5 5 5 W Enter Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.OpsAfterKey(6), Ops{});  // d, though RCR1's default for bit 5 is 0
  // From that x: d, 0, 1; W sets the bit.
  EXPECT_EQ(o.OpsAfterKey(11), (Ops{"rd DD=01", "wr DD=21"}));
  EXPECT_EQ(setup::setValues.rcrBits[1][5], setup::kBitSet);
}

// Set values 1 in MAPEN's bits (as a loaded file may hold them): W on CCR3
// writes bits 3-0 only, and MAPEN stays 0001.
TEST(PalvernSetValues, WriteOnCcr3NeverTouchesMapen) {
  sim::Machine m;
  m.Run([] {
    setup::InitSetValues();
    hwlib::MapenOn();
    for (int bit = 4; bit < 8; ++bit) setup::setValues.ccrBits[3][bit] = setup::kBitSet;
    setup::setValues.ccrBits[3][2] = setup::kBitSet;
    setup::WriteSetValues(setup::ScreenId::Ccr3);
  });
  std::vector<std::string> ops = Operations(m.bus().Log(), 0, m.bus().Log().size());
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(Ops(ops.end() - 2, ops.end()), (Ops{"rd C3=10", "wr C3=14"}));
  EXPECT_EQ(m.regs()->Get(0xC3), 0x14);
}

}  // namespace
}  // namespace palvern_test
