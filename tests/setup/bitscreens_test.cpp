// The CD/NW/BTB screen and the CCR screens: bit rows, labels, key help, the
// CCR3 and CCR4 rules, and the keys C, S, PgUp and PgDn.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "setup/setvalues.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

using Rows = std::vector<std::string>;

// Checks row first + i against rows[i], so the list must be contiguous from first. An empty string
// asks for a blank row, and rows below the end of the list go unchecked.
void ExpectRows(const Screen& s, int first, const Rows& rows) {
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(s.Content(first + static_cast<int>(i)), rows[i]) << first + i;
}

TEST(PalvernBitScreens, CdNwBtb) {
  Pc pc;
  pc.Cr0(0x40000010);       // CD set, NW clear
  pc.Tr2(5, 0x0001000A);    // bits 3 and 1
  pc.Set(0x30, 0x40);       // BTBTR_EN set before: clear after the draw
  // Keys are counted from 1, and Before(n) is the screen at the moment key n is read. Here
  // Before(2) is what Down has drawn by the time Esc is read.
  Outcome o = pc.Run("Down Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(2);
  EXPECT_EQ(s.Find(7, " CD, NW and selectected parts of the BTB Test Registers "), 6);
  // The low five bits of 0001000Ah are 01010, which gives the current column 0, 1, 0, 1, 0 for
  // bits 4 to 0. The x in the second column is a set value that no key has touched yet.
  ExpectRows(s, 8, {"",
                    "  CR0, bit 30: 1 x CD; CPU internal (L1) Cache Disable",
                    "           29: 0 x NW; L1 cache write back disable",
                    "",
                    "  BTB Test Register 2, index 5:",
                    "  bit 4: 0 x Unknown ; If set, reduces performance",
                    "      3: 1 x BTB_DIS ; seems to disable the BTB (like bit 0)",
                    "      2: 0 x RSTK_DIS; BTB Return Stack Disable",
                    "      1: 1 x FARH_DIS; BTB Far Hits Disable",
                    "      0: 0 x BTB_DIS ; Branch Target Buffer Disable",
                    "",
                    ""});
  EXPECT_EQ(s.Text(56, 22, 24), "    4-0: Set bit value  ");
  EXPECT_EQ(s.Text(56, 23, 24), "      C: Cache en/dis   ");
  EXPECT_EQ(s.Text(56, 24, 24), "      S: Cache Strategy ");
  // Text at column 56 puts the key letter C at 56 + 6 = 62 and its description at 56 + 9 = 65, so
  // these two checks tell the key colour from the text colour.
  EXPECT_EQ(s.AttrAt(62, 23), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(65, 23), Attr(11, 1));
  // On the CR0 row the current value is at column 17, the set value at 19 and the label at 21. The
  // TR2 rows have a shorter prefix, so their labels begin at column 15 instead.
  EXPECT_EQ(s.AttrAt(3, 9), Attr(10, 0));
  EXPECT_EQ(s.AttrAt(17, 9), Attr(11, 0));
  EXPECT_EQ(s.AttrAt(19, 9), Attr(11, 0));
  EXPECT_EQ(s.AttrAt(21, 9), Attr(14, 0));
  EXPECT_EQ(s.AttrAt(15, 13), Attr(14, 0));
  EXPECT_EQ(pc.Reg(0x30), 0x00);
  // Drawing must leave TR2 as it was. Index 5 is selected by writing 5 << 3 = 28h to TR1, and the
  // log below pins that this happens after BTBTR_EN is set and before it is cleared.
  EXPECT_EQ(pc.Tr2(5), 0x0001000Au);
  // One CR0 read, one TR2 read through DBR0.
  EXPECT_EQ(o.OpsAfterKey(1), (std::vector<std::string>{"rd cr0=40000010", "rd 30=40", "wr 30=40", "wr tr1=00000028",
                                                          "rd tr2=0001000A", "rd 30=40", "wr 30=00"}));
}

// Each press moves the set value one step, from x to d to 0. C is pressed twice and so ends at
// clear, while S is pressed once and stays at default.
TEST(PalvernBitScreens, CdAndNwKeys) {
  Pc pc;
  Outcome o = pc.Run("Down C C S Esc");
  ASSERT_EQ(o.code, 0);
  // Column 19 holds the set value, in row 9 for CD and in row 10 for NW. Key 2 is the first C, so
  // its effect is seen in Before(3).
  EXPECT_EQ(o.Before(3).Text(19, 9, 1), "d");
  EXPECT_EQ(o.Before(4).Text(19, 9, 1), "0");
  EXPECT_EQ(o.Before(5).Text(19, 10, 1), "d");
  EXPECT_EQ(setup::setValues.cdValue, setup::kBitClear);
  EXPECT_EQ(setup::setValues.nwValue, setup::kBitDefault);
}

// While LOCK_NW is set the processor keeps NW: W tries, the screen shows
// the current 0 beside the set 1.
TEST(PalvernBitScreens, NwLeftAloneWhileLockNwIsSet) {
  Pc pc;
  pc.Set(0xC2, 0x8C);  // LOCK_NW
  pc.Cr0(0x00000010);
  // Three presses of S take NW from x through d and 0 to 1. W is key 5 and Enter key 6, so
  // Before(7) is the screen after the write has been dealt with.
  Outcome o = pc.Run("Down S S S W Enter Esc");
  ASSERT_EQ(o.code, 0);
  // The write is attempted in full: 00000010h with bit 29 added is 20000010h. Only the check of
  // CR0 below shows that the bit did not stick.
  EXPECT_EQ(Writes(o.OpsAfterKey(5)), (std::vector<std::string>{"wr cr0=20000010"}));
  EXPECT_EQ(pc.Cr0() & 0x20000000u, 0u);
  EXPECT_EQ(o.Before(7).Content(10), "           29: 0 1 NW; L1 cache write back disable");
}

// One screen of the CCR set: the keys that lead to it from the start, and what it must show. The
// closing Esc is added by the test, so keys must not contain it.
struct CcrCase {
  const char* name;
  const char* keys;
  Rows rows;  // rows 7-17 of the content
  Rows help;  // rows 22-24 from column 56
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CcrCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CcrCase& c, std::ostream* os) { *os << c.name; }

class PalvernCcrScreens : public ::testing::TestWithParam<CcrCase> {};

TEST_P(PalvernCcrScreens, Screen) {
  const CcrCase& c = GetParam();
  Pc pc;
  // All cases share these values, and each register has bits both set and clear: C0h = 02h sets
  // bit 1, C1h = 90h bits 7 and 4, C2h = 8Ah bits 7, 3 and 1, C3h = 05h bits 2 and 0, E8h = 12h
  // bits 4 and 1, E9h = 21h bits 5 and 0.
  pc.Set(0xC0, 0x02).Set(0xC1, 0x90).Set(0xC2, 0x8A).Set(0xC3, 0x05).Set(0xE8, 0x12).Set(0xE9, 0x21);
  Outcome o = pc.Run(std::string(c.keys) + " Esc");
  ASSERT_EQ(o.code, 0);
  // Esc is the last key, so the screen before it is the wanted one however many keys the case
  // needed to get there.
  const Screen& s = o.Before(o.atKey.size());
  ExpectRows(s, 7, c.rows);
  for (size_t i = 0; i < c.help.size(); ++i) {
    // The help takes 24 columns, 56 to 79. Trailing blanks are cut so that the table can list the
    // texts without padding, and an unused row compares equal to "".
    std::string row = s.Text(56, 22 + static_cast<int>(i), 24);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, c.help[i]) << 22 + i;
  }
}

// Right walks from CCR0 up to CCR2, while Left wraps round from CCR0 to CCR5, CCR4 and CCR3, so
// the cases cover both directions. Changing a register value in the test body means changing the
// current column here too.
const CcrCase kCcrCases[] = {
    {"Ccr0", "Down Down",
     {"    " " reg index C0h: Configuration Control Register 0 (CCR0)", "",
      "  bit 7: 0 x Reserved", "      6: 0 x Reserved", "      5: 0 x Reserved", "      4: 0 x Reserved",
      "      3: 0 x Reserved", "      2: 0 x Reserved", "      1: 1 x NC1     ; 640KB-1MB always non-cacheable when set",
      "      0: 0 x Reserved", ""},
     {"    7-0: Set bit value", "", ""}},
    {"Ccr1", "Down Down Right",
     {"     reg index C1h: Configuration Control Register 1 (CCR1)", "",
      "  bit 7: 1 x SM3     ; if set, ARR3 defines SMM address space", "      6: 0 x Reserved", "      5: 0 x Reserved",
      "      4: 1 x NO_LOCK ; if set, most locked cycles are executed as unlocked", "      3: 0 x MMAC?   ; See Help",
      "      2: 0 x SMAC    ; if set, access to SMM space = access to SMM memory",
      "      1: 0 x USE_SMI ; SMI# and SMIACT# pins enable", "      0: 0 x Reserved", ""},
     {"    7-0: Set bit value", "", ""}},
    {"Ccr2", "Down Down Right Right",
     {"     reg index C2h: Configuration Control Register 2 (CCR2)", "",
      "  bit 7: 1 x USE_SUSP; SUSP# and SUSPA# pins enable", "      6: 0 x Unknown ; See Help", "      5: 0 x Reserved",
      "      4: 0 x WPR1    ; Writeprotect cacheable access at 640KB-1MB enable",
      "      3: 1 x SUSP_HLT; if set, HLT causes CPU to enter low power suspend mode",
      "      2: 0 x LOCK_NW ; Writeprotect NW bit in CR0 enable", "      1: 1 x SADS    ; Slow ADS enable",
      "      0: 0 x Reserved", ""},
     {"    7-0: Set bit value", "", ""}},
    // MAPEN reads 0001 and its set values are never shown.
    {"Ccr3", "Down Down Left Left Left",
     {"     reg index C3h: Configuration Control Register 3 (CCR3)", "",
      "  bit 7: 0   MAPEN_3 ; Bit 3 of MAPEN (none of these can be altered now!)",
      "      6: 0   MAPEN_2 ; Bit 2 of MAPEN", "      5: 0   MAPEN_1 ; Bit 1 of MAPEN",
      "      4: 1   MAPEN_0 ; Bit 0 of MAPEN", "      3: 0 x Reserved", "      2: 1 x LINBRST ; Linear burst cycles enable",
      "      1: 0 x NMI_EN  ; NMI interrupt in SMM enable", "      0: 1 x SMI_LOCK; SMM configuration lock enable", ""},
     {"    3-0: Set bit value", "", ""}},
    // IORT in words: the current 010 and the set value no change.
    {"Ccr4", "Down Down Left Left",
     {"     reg index E8h: Configuration Control Register 4 (CCR4)", "",
      "  bit 7: 0 x LUMIKET ; CPUID instruction Enable", "      6: 0 x Reserved", "      5: 0 x Reserved",
      "      4: 1 x DTE_EN  ; Directory Table Entry Cache Enable", "      3: 0 x Reserved",
      "      2: 0   IORT_2  ; Bit 2 of I/O Recovery Time, value: 4 clock delay",
      "      1: 1   IORT_1  ; Bit 1 of IORT                 set: no change (x)", "      0: 0   IORT_0  ; Bit 0 of IORT",
      ""},
     {"    7-3: Set bit value", "PgUp/Dn: Set IORT", ""}},
    // A ninth label row under WT_ALLOC, with no bit row beside it.
    {"Ccr5", "Down Down Left",
     {"     reg index E9h: Configuration Control Register 5 (CCR5)", "",
      "  bit 7: 0 x Reserved", "      6: 0 x VIPERM  ; if set, when MAPEN<>1 only access to indexes C0h-CFh",
      "      5: 1 x ARREN   ; ARR Registers enable",
      "      4: 0 x LBR1    ; if set, LBA# pin asserted for access to 640KB-1MB", "      3: 0 x Reserved",
      "      2: 0 x Reserved", "      1: 0 x SLOP    ; Slow LOOP instruction enable",
      "      0: 1 x WT_ALLOC; Write Through Allocate, 1 = new cache lines allocated",
      "                       for read/write misses,  0 = only for read misses"},
     {"    7-0: Set bit value", "", ""}},
};
// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PalvernCcrScreens, ::testing::ValuesIn(kCcrCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PalvernBitScreens, BitRowColours) {
  Pc pc;
  Outcome o = pc.Run("Down Down Right Esc");
  const Screen& s = o.Before(4);
  EXPECT_EQ(s.AttrAt(3, 9), Attr(10, 0));   // "bit 7: "
  EXPECT_EQ(s.AttrAt(11, 9), Attr(11, 0));  // current
  EXPECT_EQ(s.AttrAt(13, 9), Attr(11, 0));  // set
  EXPECT_EQ(s.AttrAt(15, 9), Attr(14, 0));  // label
  // Row 9 is bit 7 and row 16 is bit 0, so this checks that the label colour holds down to the
  // last bit row.
  EXPECT_EQ(s.AttrAt(15, 16), Attr(14, 0));
  EXPECT_EQ(s.AttrAt(6, 7), Attr(14, 1));   // title
}

// The current IORT field in words, for the values a register can hold.
TEST(PalvernBitScreens, CurrentIortText) {
  // The text for n from 0 to 6 is 2 to the power n, so 3 reads 8 and 6 reads 64, while 7 means no
  // delay. The value 2 is covered by the Ccr4 case above.
  const std::pair<uint8_t, std::string> cases[] = {
      {0, "1 clock delay"}, {1, "2 clock delay"}, {3, "8 clock delay"}, {4, "16 clock delay"}, {6, "64 clock delay"},
      {7, "no delay"},
  };
  for (const auto& [iort, text] : cases) {
    Pc pc;
    // Bit 4 stays set in each case, so the text has to come from bits 2-0 alone: for iort 3 the
    // register is 13h and the text 8 clock delay.
    pc.Set(0xE8, static_cast<uint8_t>(0x10 | iort));
    Outcome o = pc.Run("Down Down Left Left Esc");
    const Screen& s = o.Before(5);
    // The field is 27 columns wide and "value: " takes 7 of them. For "16 clock delay", 14
    // characters, 6 blanks must follow, so leftovers of a longer text would show up.
    EXPECT_EQ(s.Text(53, 14, 27), "value: " + text + std::string(27 - 7 - text.size(), ' ')) << int(iort);
    EXPECT_EQ(s.AttrAt(53, 14), Attr(10, 0));
    EXPECT_EQ(s.AttrAt(60, 14), Attr(11, 0));  // the number or "no"
    // The first blank ends the number or the word "no". For "16 clock delay" it is at offset 2, so
    // column 62 must already be back in the colour of the plain text.
    size_t valueLength = text.find(' ');
    EXPECT_EQ(s.AttrAt(60 + static_cast<int>(valueLength), 14), Attr(10, 0)) << text;
  }
}

// PgUp and PgDn step IORT's set value; CCR4 bits 2-0 follow it.
TEST(PalvernBitScreens, IortKeys) {
  Pc pc;
  // Bits 2-0 are all set, so M gives IORT the set value 7, the last real value before the two
  // special ones.
  pc.Set(0xE8, 0x17);
  // M: 7. PgUp: 8 (x), 9 (d), 0; PgDn: 9, 8, 7.
  Outcome o = pc.Run("Down Down Left Left M Enter PgUp PgUp PgUp PgDn PgDn PgDn Esc");
  ASSERT_EQ(o.code, 0);
  // Pairs of key number and expected text. M and Enter are keys 5 and 6, so Before(7) shows 7 and
  // each later entry is one PgUp or PgDn further on.
  const std::pair<size_t, const char*> shown[] = {
      {7, "no delay"}, {8, "no change (x)"}, {9, "default (d)"}, {10, "1 clock delay"},
      {11, "default (d)"}, {12, "no change (x)"}, {13, "no delay"},
  };
  for (auto [k, text] : shown) {
    std::string row = o.Before(k).Text(55, 15, 25);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, std::string("set: ") + text) << k;
    // Column 13 is where other bits show their set value. For bits 2-0 it must stay blank, as the
    // three share the one value given in words.
    EXPECT_EQ(o.Before(k).Text(13, 14, 1) + o.Before(k).Text(13, 15, 1) + o.Before(k).Text(13, 16, 1), "   ") << k;
  }
  EXPECT_EQ(setup::setValues.iortValue, 7);
  EXPECT_EQ((std::vector<int>{setup::setValues.ccrBits[4][0], setup::setValues.ccrBits[4][1],
                              setup::setValues.ccrBits[4][2]}),
            (std::vector<int>{1, 1, 1}));
}

// The set value runs in a ring of ten: 0-7 are register values, 8 is no change and 9 is default.
// Each case starts at 8, so seven PgUp go 9, 0, 1, 2, 3, 4, 5 and ten PgDn come back to 8. D
// stores 7 and not 9, unlike stepping to default with PgUp.
TEST(PalvernBitScreens, IortBitsFollowTheValue) {
  struct Case {
    const char* keys;
    uint8_t iort;
    std::vector<int> bits;  // CCR4 bits 0, 1, 2
  };
  for (const Case& c : {Case{"PgUp", 9, {3, 3, 3}}, Case{"PgUp PgUp", 0, {0, 0, 0}},
                        Case{"PgUp PgUp PgUp PgUp PgUp PgUp PgUp", 5, {1, 0, 1}}, Case{"PgDn", 7, {1, 1, 1}},
                        Case{"PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn", 8, {2, 2, 2}},
                        Case{"X Enter", 8, {2, 2, 2}}, Case{"D Enter", 7, {1, 1, 1}}}) {
    Pc pc;
    // The register holds IORT 5, but no case presses M, so the steps must start from the set value
    // 8 and not from this 5.
    pc.Set(0xE8, 0x15);
    Outcome o = pc.Run(std::string("Down Down Left Left ") + c.keys + " Esc");
    ASSERT_EQ(o.code, 0) << c.keys;
    const setup::SetValues& v = setup::setValues;
    EXPECT_EQ(v.iortValue, c.iort) << c.keys;
    EXPECT_EQ((std::vector<int>{v.ccrBits[4][0], v.ccrBits[4][1], v.ccrBits[4][2]}), c.bits) << c.keys;
  }
}

TEST(PalvernBitScreens, CurrentValuesOnCcr4TakeIort) {
  Pc pc;
  // IORT is 5 here, which reads 2 to the power 5 = 32 clocks once M has copied it. Bit 7 is clear,
  // so its set value becomes 0.
  pc.Set(0xE8, 0x15);
  Outcome o = pc.Run("Down Down Left Left M Enter X Enter Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.Before(7).Find(15, "set: 32 clock delay"), 55);
  EXPECT_EQ(o.Before(9).Find(15, "set: no change (x)"), 55);
  EXPECT_EQ(o.Before(7).Text(13, 9, 1), "0");  // bit 7 from the register
  EXPECT_EQ(o.Before(9).Text(13, 9, 1), "x");
}

// After W with IORT default the set value reads no delay, as does CCR4.
TEST(PalvernBitScreens, IortDefaultWritten) {
  Pc pc;
  pc.Set(0xE8, 0x10);
  // PgUp is key 5 and takes IORT from no change to default. W is key 6, so Before(6) is the screen
  // before the write and Before(8) the one after it.
  Outcome o = pc.Run("Down Down Left Left PgUp W Enter Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.Before(6).Find(15, "set: default (d)"), 55);
  EXPECT_EQ(o.Before(8).Find(14, "value: no delay"), 53);
  EXPECT_EQ(o.Before(8).Find(15, "set: no delay"), 55);
  // Default is written as 7, so 10h becomes 17h. Bit 4 was left at no change and keeps its value.
  EXPECT_EQ(pc.Reg(0xE8), 0x17);
}

}  // namespace
}  // namespace palvern_test
