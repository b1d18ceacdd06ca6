// The undocumented register screens: DBR0, DIR3, 34h, 38h, DOR0/DBR1-DBR3
// and the counter; their keys, the byte and definition dialogs, PIPELOOP,
// the guarded W order and the live counter.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "setup/setvalues.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

using Ops = std::vector<std::string>;
using Rows = std::vector<std::string>;


// Columns 56-79 of a row hold the key help. Trailing blanks are cut so that expected texts can
// stop at their last letter, while leading blanks stay and are compared.
std::string HelpRow(const Screen& s, int y) {
  std::string row = s.Text(56, y, 24);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// One screen, the keys that lead to it and what its draw must show and read. The test adds the
// final Esc itself, so keys must not hold it. Content rows past the end of rows are not compared.
struct UndocCase {
  const char* name;
  const char* keys;
  Rows rows;  // content rows 7-18
  Rows help;  // key help rows 22-24
  Ops reads;  // the draw's register reads
};
// gtest finds this by its name and prints the case's name in a failure instead of the bytes of the
// struct.
void PrintTo(const UndocCase& c, std::ostream* os) { *os << c.name; }

class PalvernUndocScreens : public ::testing::TestWithParam<UndocCase> {};

// The screens form a ring that Up enters at DBR0. Right goes on to DIR3, 34h and 38h; Left goes
// back to the counter and then to DOR0/DBR1-DBR3. Each case walks there from a fresh machine and
// looks at the screen that stands when Esc is typed.
TEST_P(PalvernUndocScreens, Screen) {
  const UndocCase& c = GetParam();
  Pc pc;
  // These bytes reappear in the expected rows and reads: 21h in DBR0 shows bits 5 and 0 as 1, and
  // A5h in DIR3 splits into Ah and 5h.
  pc.Set(0x30, 0x21).Set(0xFC, 0xA5).Set(0x34, 0x80).Set(0x38, 0x7E);
  pc.Set(0x3C, 0x5A).Set(0x31, 0x01).Set(0x32, 0xB8).Set(0x33, 0xFF);
  // DorDbr passes through the counter screen on its way, so the counter is given known values too.
  pc.Set(0x10, 0x00).Set(0x1B, 0x12).Set(0x1A, 0x34).Set(0x19, 0x56).Set(0x18, 0x78);
  Outcome o = pc.Run(std::string(c.keys) + " Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  // Before() counts keys from 1. Esc is the last key, so this is the screen just before it, with
  // the draw complete.
  const Screen& s = o.Before(o.atKey.size());
  for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(s.Content(7 + static_cast<int>(i)), c.rows[i]) << 7 + i;
  for (size_t i = 0; i < c.help.size(); ++i) EXPECT_EQ(HelpRow(s, 22 + static_cast<int>(i)), c.help[i]) << 22 + i;
  // The key before Esc is the one that brought the screen up. The whole list is compared, so an
  // extra read, a repeated one or any write in the draw fails the case.
  EXPECT_EQ(o.OpsAfterKey(o.atKey.size() - 1), c.reads);
  EXPECT_EQ(s.AttrAt(6, 7), Attr(14, 1));
}

// Copied into the cases below, so it has to be defined above them: objects of one source file are
// initialized from top to bottom.
const Rows kBitsHelp = {"    7-0: Set bit value", "", ""};

const UndocCase kUndocCases[] = {
    {"Dbr0", "Up",
     {"     reg index 30h: Debug Register 0 (DBR0)", "",
      "  bit 7: 0 x Unknown ; See Help",
      "      6: 0 x BTBTR_EN; Access to TR1 and TR2 enable (i.e. opcodes enable)",
      "      5: 1 x D_FWDBYP; Data Forwarding/Bypassing enable", "      4: 0 x Reserved", "      3: 0 x Reserved",
      "      2: 0 x Unknown", "      1: 0 x Unknown ; korvane -x parameter", "      0: 1 x Unknown", "", ""},
     kBitsHelp, {"rd 30=21"}},
    {"Dir3", "Up Right",
     {"     reg index FCh: CPUID Type & Family Patch Register (DIR3)", "",
      "  bits 7-4: Ah xh Bits 5-4 define the CPU Type", "       3-0: 5h xh Bits 3-0 define the CPU Family Class", "",
      ""},
     {"", "      T: Change Type", "      F: Change Family"}, {"rd FC=A5"}},
    {"Index34", "Up Right Right",
     {"     reg index 34h : ????", "", "  bit 7: 1 x Unknown ; When set, could crash the system",
      "      6: 0 x Unknown ; When set, decreases performance", "      5: 0 x Reserved", "      4: 0 x Reserved",
      "      3: 0 x Reserved", "      2: 0 x Reserved", "      1: 0 x Reserved", "      0: 0 x Reserved", ""},
     kBitsHelp, {"rd 34=80"}},
    {"Index38", "Up Right Right Right",
     {"     reg index 38h : ????", "", "  bit 7: 0 x Unknown", "      6: 1 x Unknown", "      5: 1 x Unknown",
      "      4: 1 x Unknown", "      3: 1 x Unknown", "      2: 1 x Unknown", "      1: 1 x Unknown",
      "      0: 0 x Unknown", ""},
     kBitsHelp, {"rd 38=7E"}},
    {"DorDbr", "Up Left Left",
     {"     reg index 3Ch: Opcode Match Register     (DOR0)",
      "     reg i 31h-33h: Opcode Patch Control Regs (DBR1-DBR3)", "",
      "  Index 3Ch: 5Ah xxh DOR0; The opcode to be altered (debugged)",
      "        31h: 01h xxh DBR1; Patch Control Reg 1 (?)", "        32h: B8h xxh DBR2; Patch Control Reg 2 (?)",
      "        33h: FFh xxh DBR3; Patch Control Reg 3 (?)", ""},
     {"  C,1-3: Change Reg 3n", "      Z: Zero Set", "      P: \"PIPELOOP\""},
     {"rd 3C=5A", "rd 31=01", "rd 32=B8", "rd 33=FF"}},
};
// The prefix makes the suite Cases/PalvernUndocScreens, which keeps it apart from the plain TESTs
// below that use the same name without the fixture. The case names become test names, so they may
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, PalvernUndocScreens, ::testing::ValuesIn(kUndocCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One walk covers both value screens: Up Right stands on DIR3 at key 3, then three Lefts pass DBR0
// and the counter and stand on DOR0/DBR1-DBR3 at key 6.
TEST(PalvernUndocScreens, ColoursOfTheValueScreens) {
  Pc pc;
  Outcome o = pc.Run("Up Right Left Left Left Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& dir3 = o.Before(3);
  EXPECT_EQ(dir3.AttrAt(3, 9), Attr(10, 0));
  EXPECT_EQ(dir3.AttrAt(14, 9), Attr(11, 0));
  EXPECT_EQ(dir3.AttrAt(17, 10), Attr(11, 0));
  EXPECT_EQ(dir3.AttrAt(20, 10), Attr(14, 0));
  const Screen& dor = o.Before(6);
  EXPECT_EQ(dor.AttrAt(3, 10), Attr(10, 0));
  EXPECT_EQ(dor.AttrAt(15, 13), Attr(11, 0));
  EXPECT_EQ(dor.AttrAt(19, 13), Attr(11, 0));
  EXPECT_EQ(dor.AttrAt(23, 13), Attr(14, 0));
  EXPECT_EQ(dor.AttrAt(60, 22), Attr(14, 1));
  EXPECT_EQ(dor.AttrAt(65, 22), Attr(11, 1));
}

// T and F step DIR3's nibbles 0 .. 15, no change, 0.
TEST(PalvernUndocScreens, Dir3Keys) {
  std::string keys = "Up Right";
  // 18 presses are the 16 values, the step to no change and one more that shows the cycle starting
  // again at 0. They are keys 3-20, which puts the three F at keys 21-23.
  for (int i = 0; i < 18; ++i) keys += " T";
  keys += " F F F";
  Pc pc;
  pc.Set(0xFC, 0x00);
  Outcome o = pc.Run(keys + " Esc");
  ASSERT_EQ(o.code, 0);
  // Before(3 + k): after k presses of T.
  std::string high;
  for (size_t k = 0; k <= 18; ++k) high += o.Before(3 + k).Text(17, 9, 1);
  EXPECT_EQ(high, "x0123456789ABCDEFx0");
  // Both columns at once: the register's own nibble stays 0h on the left while the set value on
  // the right goes from Fh to no change.
  EXPECT_EQ(o.Before(19).Text(14, 9, 5), "0h Fh");
  EXPECT_EQ(o.Before(20).Text(14, 9, 5), "0h xh");
  std::string low;
  for (size_t k = 21; k <= 24; ++k) low += o.Before(k).Text(17, 10, 1);
  EXPECT_EQ(low, "x012");
  // After 18 presses the set value is 0, a value to be written and not the same as no change,
  // which the screen shows as x.
  EXPECT_EQ(setup::setValues.dir3High, 0);
  EXPECT_EQ(setup::setValues.dir3Low, 2);
  // Keys 3-23 are the T and F presses. They change set values only; the register waits for W.
  for (size_t k = 3; k <= 23; ++k) EXPECT_EQ(Writes(o.OpsAfterKey(k)), Ops{}) << k;
}

// W on DIR3: one read-modify-write of FCh per nibble, each in one bracket.
TEST(PalvernUndocScreens, Dir3Write) {
  Pc pc;
  pc.Set(0xFC, 0x15);
  Outcome o = pc.Run("Up Right T T T F W Enter Esc");
  ASSERT_EQ(o.code, 0);
  // Three T give 2 and one F gives 0. 15h becomes 25h with the high nibble, and the second read
  // must see that 25h so that the low nibble makes 20h. A second write based on the first read
  // would give 10h and lose the 2.
  EXPECT_EQ(o.OpsAfterKey(7), (Ops{"rd FC=15", "wr FC=25", "rd FC=25", "wr FC=20"}));
  EXPECT_EQ(o.Before(9).Content(9), "  bits 7-4: 2h 2h Bits 5-4 define the CPU Type");
  EXPECT_EQ(o.Before(9).Content(10), "       3-0: 0h 0h Bits 3-0 define the CPU Family Class");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

// ---- DOR0/DBR1-DBR3 ------------------------------------------------------------

TEST(PalvernPatchRegisters, ByteDialogLayout) {
  Pc pc;
  Outcome o = pc.Run("Up Left Left C Esc Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(5);
  EXPECT_EQ(s.Text(20, 15, 25), " Enter Set value for 3Ch ");
  EXPECT_EQ(s.Text(20, 16, 25), "           00h           ");
  EXPECT_EQ(s.Text(20, 17, 25), " (Press <Esc> to cancel) ");
  // The box covers columns 20-44. Columns 19 and 45 must still have the black background, which
  // catches a box drawn one column too wide or shifted.
  for (int y = 15; y <= 17; ++y) {
    EXPECT_EQ(s.AttrAt(20, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(44, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(45, y) >> 4, 0) << y;
    EXPECT_EQ(s.AttrAt(19, y) >> 4, 0) << y;
  }
  EXPECT_EQ(s.AttrAt(21, 15), Attr(11, 1));
  EXPECT_EQ(s.AttrAt(41, 15), Attr(14, 1));  // "3Ch"
  EXPECT_EQ(s.AttrAt(43, 15), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(31, 16), Attr(14, 1));  // the digits
  EXPECT_EQ(s.AttrAt(33, 16), Attr(11, 1));  // "h"
  EXPECT_EQ(s.AttrAt(22, 17), Attr(12, 1));
  EXPECT_EQ(s.AttrAt(29, 17), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(35, 17), Attr(12, 1));
  // cursorAtKey and cursorPosAtKey are indexed from 0 while Before() counts from 1, so at(4)
  // belongs to the same moment as Before(5). The cursor stands on the second digit, at column 32.
  EXPECT_EQ(o.cursorAtKey.at(4), kDosCursor);
  EXPECT_EQ(o.cursorPosAtKey.at(4), (std::pair<int, int>{32, 16}));
  EXPECT_EQ(o.cursorAtKey.at(5), kHidden);
}

// What the dialog's field shows as keys are typed, and the set value Enter
// leaves (Esc: unchanged).
TEST(PalvernPatchRegisters, ByteDialogEntry) {
  struct Case {
    const char* key;     // C, 1, 2 or 3
    const char* typed;
    const char* field;   // before the last key
    const char* last;    // Enter or Esc
    std::vector<int> values;  // DOR0, DBR1, DBR2, DBR3
  };
  // 256 lies just past the byte range and means no change, so 0 stays a value that can be set.
  // Digits shift in from the right and the older one drops out: 1 2 3 shows 01, 12, 23, and G, Up,
  // F1 and Space leave it. X switches to xx, and a digit after it starts again from 00. Enter on
  // the untouched field sets 00.
  const Case cases[] = {
      {"C", "5", "05", "Enter", {0x05, 256, 256, 256}},
      {"1", "A 'b' 7", "B7", "Enter", {256, 0xB7, 256, 256}},
      {"2", "X", "xx", "Enter", {256, 256, 256, 256}},
      {"3", "X 5", "05", "Enter", {256, 256, 256, 0x05}},
      {"3", "1 X", "xx", "Enter", {256, 256, 256, 256}},
      {"C", "F F", "FF", "Esc", {256, 256, 256, 256}},
      {"2", "1 2 3 G Up F1 Space", "23", "Enter", {256, 256, 0x23, 256}},
      {"1", "", "00", "Enter", {256, 0x00, 256, 256}},
  };
  for (const Case& c : cases) {
    Pc pc;
    std::string keys = std::string("Up Left Left ") + c.key + " " + c.typed + " " + c.last + " Esc";
    Outcome o = pc.Run(keys);
    ASSERT_EQ(o.code, 0) << keys;
    // The last key but one of the script is the closing Enter or Esc, so this is the field as the
    // dialog is about to be left.
    EXPECT_EQ(o.Before(o.atKey.size() - 1).Text(31, 16, 3), std::string(c.field) + "h") << keys;
    EXPECT_NE(o.Before(o.atKey.size() - 1).Find(15, std::string("for 3") + c.key + "h"), 0) << keys;
    // The set values are global to the program, so they are read here, before the next case runs
    // it again.
    const setup::SetValues& v = setup::setValues;
    EXPECT_EQ((std::vector<int>{v.dor0Value, v.dbrValue[0], v.dbrValue[1], v.dbrValue[2]}), c.values) << keys;
    for (size_t k = 1; k < o.atKey.size(); ++k) EXPECT_EQ(Writes(o.OpsAfterKey(k)), Ops{}) << keys << " " << k;
  }
}

// A set value entered shows as its byte; "xx" brings no change back.
TEST(PalvernPatchRegisters, SetValuesOnTheScreen) {
  Pc pc;
  pc.Set(0x32, 0x00);
  // The first 2 opens the dialog for 32h and the next 4 2 are its digits; the same key serves as
  // command and as digit. Key 8 opens the dialog again, so Before(8) shows the first result and
  // Before(11) the second.
  Outcome o = pc.Run("Up Left Left 2 4 2 Enter 2 X Enter Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.Before(8).Text(15, 12, 7), "00h 42h");
  EXPECT_EQ(o.Before(11).Text(15, 12, 7), "00h xxh");
}

// Z gives all four registers the set value 00h, and P then replaces them. The 00h of DBR3 after P
// could be left over from Z; the next test, which presses P without Z, shows that P sets it as
// well.
TEST(PalvernPatchRegisters, ZeroAndPipeloop) {
  Pc pc;
  Outcome o = pc.Run("Up Left Left Z P Esc");
  ASSERT_EQ(o.code, 0);
  for (int y = 10; y <= 13; ++y) EXPECT_EQ(o.Before(5).Text(19, y, 3), "00h") << y;
  EXPECT_EQ(o.Before(6).Text(19, 10, 3), "E2h");
  EXPECT_EQ(o.Before(6).Text(19, 11, 3), "B8h");
  EXPECT_EQ(o.Before(6).Text(19, 12, 3), "7Fh");
  EXPECT_EQ(o.Before(6).Text(19, 13, 3), "00h");
  EXPECT_EQ(Writes(o.OpsAfterKey(4)), Ops{});
  EXPECT_EQ(Writes(o.OpsAfterKey(5)), Ops{});
}

// P then W: DOR0 cleared first, DBR1-DBR3, DOR0 last.
TEST(PalvernPatchRegisters, PipeloopWrittenInTheGuardedOrder) {
  Pc pc;
  pc.Set(0x3C, 0x5A);
  Outcome o = pc.Run("Up Left Left P W Enter Esc");
  ASSERT_EQ(o.code, 0);
  // DOR0 is 00h while DBR1-DBR3 change, so neither the old nor the new opcode is ever paired with
  // a half-written set of control bytes. The writes come with W itself; the redraw's reads follow
  // only after the Enter.
  EXPECT_EQ(o.OpsAfterKey(5), (Ops{"rd 3C=5A", "wr 3C=00", "wr 31=B8", "wr 32=7F", "wr 33=00", "wr 3C=E2"}));
  EXPECT_EQ(o.Before(7).Content(10), "  Index 3Ch: E2h E2h DOR0; The opcode to be altered (debugged)");
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

// Only DBR2 set: DOR0 is still cleared first and its old value put back last.
TEST(PalvernPatchRegisters, OneByteWrittenInTheGuardedOrder) {
  Pc pc;
  pc.Set(0x3C, 0x5A);
  Outcome o = pc.Run("Up Left Left 2 9 9 Enter W Enter Esc");
  ASSERT_EQ(o.code, 0);
  // DBR1 and DBR3 have no set value and are not touched. DOR0 has none either, so the 5Ah read at
  // the start is what goes back at the end.
  EXPECT_EQ(o.OpsAfterKey(8), (Ops{"rd 3C=5A", "wr 3C=00", "wr 32=99", "wr 3C=5A"}));
}

// Digits 0 and 4-7 have no meaning on this screen: only the redraw.
TEST(PalvernPatchRegisters, OtherDigitsDoNothing) {
  for (const char* digit : {"0", "4", "5", "6", "7"}) {
    Pc pc;
    Outcome o = pc.Run(std::string("Up Left Left ") + digit + " Esc");
    ASSERT_EQ(o.code, 0) << digit;
    // Key 3 is the Left that drew this screen. Equal lists mean that the digit caused the same
    // four reads and nothing else.
    EXPECT_EQ(o.OpsAfterKey(4), o.OpsAfterKey(3)) << digit;
    for (int y = 6; y <= 24; ++y) EXPECT_EQ(o.Before(5).Row(y), o.Before(4).Row(y)) << digit << " row " << y;
  }
}

// ---- the counter ---------------------------------------------------------------------

// The draw reads 10h once, then the count (1Bh first) at least once.
void ExpectCounterDraw(const Ops& ops, const std::string& define, const Ops& count) {
  // A failed ASSERT leaves only this helper, not the test that called it. It also keeps the size
  // arithmetic below from running on an empty list.
  ASSERT_GE(ops.size(), 1 + count.size());
  EXPECT_EQ(ops[0], "rd 10=" + define);
  // How often the count is refreshed depends on when the key arrives, but a pass is never cut
  // short: after the read of 10h the number of reads is a multiple of four.
  EXPECT_EQ((ops.size() - 1) % count.size(), 0u);
  // Reads 1-4 match count[0] to count[3], and read 5 starts over at count[0]. This needs a counter
  // that stands still, so the callers have 10h at 00h.
  for (size_t i = 1; i < ops.size(); ++i) EXPECT_EQ(ops[i], count[(i - 1) % count.size()]) << i;
}

TEST(PalvernCounter, Screen) {
  Pc pc;
  pc.Set(0x10, 0x00).Set(0x1B, 0x12).Set(0x1A, 0x34).Set(0x19, 0x56).Set(0x18, 0x78);
  Outcome o = pc.Run("Up Left Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(3);
  const Rows rows = {"     reg index 10h: Counter Define Register", "     reg i 1Bh-18h: Counter Value Registers", "",
                     "  index 10h (Counter definition) : 00h", "", "  indexes 1Bh-18h (Counter count): 1234 5678h",
                     ""};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(s.Content(7 + static_cast<int>(i)), rows[i]) << 7 + i;
  EXPECT_EQ(HelpRow(s, 22), "      S: Set definition");
  EXPECT_EQ(HelpRow(s, 23), "      Z: Zero def");
  EXPECT_EQ(HelpRow(s, 24), "      0: Zero Counter");
  EXPECT_EQ(s.AttrAt(3, 10), Attr(10, 0));
  EXPECT_EQ(s.AttrAt(37, 10), Attr(11, 0));
  EXPECT_EQ(s.AttrAt(37, 12), Attr(11, 0));
  EXPECT_EQ(s.AttrAt(46, 12), Attr(11, 0));
  EXPECT_EQ(o.cursorAtKey.at(2), kHidden);
  // The count is read from its top byte down, which gives 1234 5678h on the screen.
  ExpectCounterDraw(o.OpsAfterKey(2), "00", {"rd 1B=12", "rd 1A=34", "rd 19=56", "rd 18=78"});
}

// With the counter counting core clocks, the value runs on screen while no
// key waits: each snapshot shows a larger count than the one before.
TEST(PalvernCounter, RunsWhileNoKeyWaits) {
  Pc pc;
  // S opens the definition dialog and F 2 Enter writes F2h to 10h, which starts the counter. The
  // three Spaces and the Esc only give four moments, keys 7-10, at which the screen is kept.
  Outcome o = pc.Run("Up Left S F 2 Enter Space Space Space Esc");
  ASSERT_EQ(o.code, 0);
  std::vector<uint32_t> counts;
  for (size_t k = 7; k <= 10; ++k) {
    const Screen& s = o.Before(k);
    EXPECT_EQ(s.Text(37, 10, 3), "F2h") << k;
    std::string v = s.Text(37, 12, 10);
    // The count is shown as two groups of four digits, as in "1234 5678h". The blank and the h are
    // checked first, because the conversion below joins the digits by position.
    ASSERT_EQ(v.substr(4, 1) + v.substr(9), " h") << v;
    counts.push_back(static_cast<uint32_t>(std::stoul(v.substr(0, 4) + v.substr(5, 4), nullptr, 16)));
  }
  for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]) << i;
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

// The key that ends the refresh is left for the main loop, which acts on it.
TEST(PalvernCounter, WaitingKeyReachesTheMainLoop) {
  Pc pc;
  // Right on the counter screen must act as it does elsewhere and go on to DBR0. Were the key
  // swallowed by the refresh, the counter would still be there at Esc.
  Outcome o = pc.Run("Up Left Right Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.Before(3).Find(7, " reg index 10h: Counter Define Register "), 6);
  EXPECT_EQ(o.Before(4).Find(7, " reg index 30h: Debug Register 0 (DBR0) "), 6);
}

// A key typed ahead: the count is still shown once, and the key goes on to
// the main loop unchanged.
TEST(PalvernCounter, KeyTypedAhead) {
  Pc pc;
  pc.Set(0x10, 0x00).Set(0x1B, 0x00).Set(0x1A, 0x00).Set(0x19, 0x00).Set(0x18, 0x2A);
  pc.Set(0x3C, 0x00).Set(0x31, 0x00).Set(0x32, 0x00).Set(0x33, 0x00);
  // As the Left that leads to the counter screen is typed, another Left is
  // already waiting in front of it.
  pc.AtKey(2, [](sim::Machine& m) { m.keyboard().Store(sim::KeyWord(0x4B, 0x00)); });
  Outcome o = pc.Run("Up Left Esc");
  ASSERT_EQ(o.code, 0);
  // The stored Left opens the counter and the scripted one is already waiting behind it. One full
  // pass of the count is therefore read, not zero and not two, and the four reads of the DOR0
  // screen follow under the same key.
  EXPECT_EQ(o.OpsAfterKey(2), (Ops{"rd 10=00", "rd 1B=00", "rd 1A=00", "rd 19=00", "rd 18=2A", "rd 3C=00",
                                   "rd 31=00", "rd 32=00", "rd 33=00"}));
  EXPECT_EQ(o.Before(3).Find(7, " reg index 3Ch: Opcode Match Register"), 6);
}

// Every digit zeroes the count, 18h to 1Bh in turn; Z zeroes the define
// register without asking. Nothing else is written.
TEST(PalvernCounter, Keys) {
  for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7"}) {
    Pc pc;
    pc.Set(0x10, 0x00).Set(0x1B, 0x12).Set(0x1A, 0x34).Set(0x19, 0x56).Set(0x18, 0x78);
    Outcome o = pc.Run(std::string("Up Left ") + digit + " Esc");
    ASSERT_EQ(o.code, 0) << digit;
    Ops ops = o.OpsAfterKey(3);
    ASSERT_GE(ops.size(), 4u) << digit;
    // The four writes must come before any read of the redraw, so that the count shown is already
    // zero.
    EXPECT_EQ(Ops(ops.begin(), ops.begin() + 4), (Ops{"wr 18=00", "wr 19=00", "wr 1A=00", "wr 1B=00"})) << digit;
    ExpectCounterDraw(Ops(ops.begin() + 4, ops.end()), "00", {"rd 1B=00", "rd 1A=00", "rd 19=00", "rd 18=00"});
    EXPECT_EQ(o.Before(4).Text(37, 12, 10), "0000 0000h") << digit;
  }
  Pc pc;
  // F2h is the definition that makes the counter run in the test above, so Z is tried here on a
  // counter that is counting.
  pc.Set(0x10, 0xF2);
  Outcome o = pc.Run("Up Left Z Esc");
  ASSERT_EQ(o.code, 0);
  Ops ops = o.OpsAfterKey(3);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0], "wr 10=00");
  EXPECT_EQ(Writes(Ops(ops.begin() + 1, ops.end())), Ops{});
  EXPECT_EQ(o.Before(4).Text(37, 10, 3), "00h");
  EXPECT_EQ(pc.Reg(0x10), 0x00);
}

TEST(PalvernCounter, DefinitionDialog) {
  Pc pc;
  pc.Set(0x10, 0x00);
  // Key 4 is the X, so Before(4) shows the dialog as it opens. The digits 1 c 3 are keys 5-7 and
  // show 01, 1C and C3, and Enter is key 8. The second dialog gets a 7 and is left with Esc.
  Outcome o = pc.Run("Up Left S X 1 'c' 3 Enter S 7 Esc Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(4);
  EXPECT_EQ(s.Text(20, 13, 25), "    Enter Definition:    ");
  EXPECT_EQ(s.Text(20, 14, 25), "           00h           ");
  EXPECT_EQ(s.Text(20, 15, 25), " (Press <Esc> to cancel) ");
  for (int y = 13; y <= 15; ++y) {
    EXPECT_EQ(s.AttrAt(20, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(44, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(45, y) >> 4, 0) << y;
  }
  EXPECT_EQ(s.AttrAt(24, 13), Attr(11, 1));
  EXPECT_EQ(s.AttrAt(31, 14), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(33, 14), Attr(11, 1));
  EXPECT_EQ(o.cursorAtKey.at(3), kDosCursor);
  EXPECT_EQ(o.cursorPosAtKey.at(3), (std::pair<int, int>{32, 14}));
  // X has no meaning here; digits shift in from the right.
  EXPECT_EQ(o.Before(5).Text(31, 14, 3), "00h");
  EXPECT_EQ(o.Before(8).Text(31, 14, 3), "C3h");
  Ops enter = o.OpsAfterKey(8);
  ASSERT_FALSE(enter.empty());
  // Unlike the byte dialog of the DOR0 screen, which only keeps a set value for W, Enter here
  // writes the register at once, before the redraw reads it back.
  EXPECT_EQ(enter[0], "wr 10=C3");
  EXPECT_EQ(o.cursorAtKey.at(8), kHidden);
  EXPECT_EQ(o.Before(9).Text(37, 10, 3), "C3h");
  EXPECT_EQ(Writes(o.OpsAfterKey(11)), Ops{});  // Esc
  // The 7 typed into the second dialog is dropped by Esc, so the register keeps the C3h of the
  // first.
  EXPECT_EQ(pc.Reg(0x10), 0xC3);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

}  // namespace
}  // namespace palvern_test
