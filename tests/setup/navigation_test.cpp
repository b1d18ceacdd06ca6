// Moving over the five screen sets and within sets 2, 3 and 4; keys
// without a meaning only redraw.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "setup/setvalues.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

// Drives the program with key sequences from a new Pc and recognises the screen it ends on by the
// titles in rows 7 and 8. The table of moves covers the ring of five sets, the rings inside sets 2
// to 4 and the position each of these remembers. Two further tests press keys that have no meaning
// where they are used, and check the register accesses, the screen and the set values instead of a
// title.
const char* const kMain = " Relevant System Information (Also called Main Screen) ";
const char* const kCdNw = " CD, NW and selectected parts of the BTB Test Registers ";
const char* const kCcr0 = " reg index C0h: Configuration Control Register 0 (CCR0) ";
const char* const kCcr1 = " reg index C1h: Configuration Control Register 1 (CCR1) ";
const char* const kCcr3 = " reg index C3h: Configuration Control Register 3 (CCR3) ";
const char* const kCcr5 = " reg index E9h: Configuration Control Register 5 (CCR5) ";
const char* const kDbr0 = " reg index 30h: Debug Register 0 (DBR0) ";
const char* const kCounter = " reg index 10h: Counter Define Register ";

// The closing Esc is not part of keys. A null second is a check of its own: row 8 must then be
// empty.
struct Move {
  const char* name;
  const char* keys;
  const char* title;   // row 7
  const char* second;  // row 8, or nullptr
};
void PrintTo(const Move& c, std::ostream* os) { *os << c.name; }

class PalvernNavigation : public ::testing::TestWithParam<Move> {};

// Adds Esc to end the program and takes the last screen before it. Since atKey counts the Esc too,
// "Up Down" gives three keys, and Before(3) is the screen that Down produced.
TEST_P(PalvernNavigation, ShowsTheScreen) {
  const Move& m = GetParam();
  Pc pc;
  Outcome o = pc.Run(std::string(m.keys) + " Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  const Screen& s = o.Before(o.atKey.size());
  // The titles begin with a space, and that space is what must stand in column 6. Spelling and
  // inner spaces have to match the program's text exactly.
  EXPECT_EQ(s.Find(7, m.title), 6) << s.Row(7);
  if (m.second) {
    EXPECT_EQ(s.Find(8, m.second), 6) << s.Row(8);
  } else {
    EXPECT_EQ(s.Content(8), "");
  }
}

// Each case starts with all sets at their first screen. In SubScreenRemembered, two Downs reach
// CCR0, three Rights CCR3, two Ups the main screen, and two more Downs must find CCR3 again. Set 4
// runs from DBR0 to the right over DIR3, 34h and 38h, and to the left over the counters to DOR0.
const Move kMoves[] = {
    {"Start", "", kMain, nullptr},
    {"UpFromMainIsSet4", "Up", kDbr0, nullptr},
    {"DownFromSet4IsMain", "Up Down", kMain, nullptr},
    {"DownWrapsAfterSet4", "Down Down Down Down Down", kMain, nullptr},
    {"UpWrapsBackToMain", "Up Up Up Up Up", kMain, nullptr},
    {"Set1", "Down", kCdNw, nullptr},
    {"Set2StartsAtCcr0", "Down Down", kCcr0, nullptr},
    {"LeftOnCcr0IsCcr5", "Down Down Left", kCcr5, nullptr},
    {"RightOnCcr5IsCcr0", "Down Down Left Right", kCcr0, nullptr},
    {"SubScreenRemembered", "Down Down Right Right Right Up Up Down Down", kCcr3, nullptr},
    {"SubScreenRememberedOverHome", "Down Down Right Home Down Down", kCcr1, nullptr},
    {"TypedCaretIsHome", "Down Down Right '^'", kMain, nullptr},
    {"LowerCaseAIsNotUp", "Down Down a", kCcr0, nullptr},
    {"LeftOnMainOnlyRedraws", "Left Right", kMain, nullptr},
    {"RightOnSet1OnlyRedraws", "Down Right Right Left", kCdNw, nullptr},
    {"Arr0", "Down Down Down", " reg i C4h-C6h: Address Region Register 0 (ARR0) ",
     " reg index DCh: Region Control Register 0 (RCR0) "},
    {"Arr5", "Down Down Down Right Right Right Right Right", " reg i D3h-D5h: Address Region Register 5 (ARR5) ",
     " reg index E1h: Region Control Register 5 (RCR5) "},
    {"LeftOnArr0IsArr7", "Down Down Down Left", " reg i D9h-DBh: Address Region Register 7 (ARR7) ",
     " reg index E3h: Region Control Register 7 (RCR7) "},
    {"RightOnArr7IsArr0", "Down Down Down Left Right", " reg i C4h-C6h: Address Region Register 0 (ARR0) ",
     " reg index DCh: Region Control Register 0 (RCR0) "},
    {"LeftOnDbr0IsCounters", "Up Left", kCounter, " reg i 1Bh-18h: Counter Value Registers "},
    {"Dir3", "Up Right", " reg index FCh: CPUID Type & Family Patch Register (DIR3) ", nullptr},
    {"Index34", "Up Right Right", " reg index 34h : ???? ", nullptr},
    {"Index38", "Up Right Right Right", " reg index 38h : ???? ", nullptr},
    {"DorDbr", "Up Left Left", " reg index 3Ch: Opcode Match Register     (DOR0)      ",
     " reg i 31h-33h: Opcode Patch Control Regs (DBR1-DBR3) "},
    {"Set4Remembered", "Up Left Home Up", kCounter, " reg i 1Bh-18h: Counter Value Registers "},
};
INSTANTIATE_TEST_SUITE_P(Cases, PalvernNavigation, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

// A key without a meaning where it is pressed: the screen is drawn again
// (CCR1's one register read) and nothing else happens.
TEST(PalvernNavigation, KeysWithoutAMeaningOnlyRedraw) {
  // "Down Down Right" leads to CCR1, so the tested key is number 4 and Esc number 5. A new Pc for
  // each key keeps one key from influencing the next.
  for (const char* key : {"A", "a", "8", "9", "I", "T", "PgUp", "PgDn", "C", "S", "End", "F7", "Space"}) {
    Pc pc;
    Outcome o = pc.Run(std::string("Down Down Right ") + key + " Esc");
    ASSERT_EQ(o.code, 0) << key;
    // The inner parentheses are needed, as the preprocessor would otherwise split the macro's
    // arguments at the comma in the template or initialiser.
    EXPECT_EQ(o.OpsAfterKey(4), (std::vector<std::string>{"rd C1=82"})) << key;
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(o.Before(5).Row(y), o.Before(4).Row(y)) << key << " row " << y;
  }
}

TEST(PalvernNavigation, ADigitOnTheMainScreenChangesNoSetValue) {
  Pc pc;
  Outcome o = pc.Run("0 5 7 Esc");
  ASSERT_EQ(o.code, 0);
  // Copies what the run left before InitSetValues overwrites the global with the starting values;
  // in the other order the comparison would only see the starting values twice.
  setup::SetValues fresh = setup::setValues;
  setup::InitSetValues();
  EXPECT_EQ(std::memcmp(&fresh, &setup::setValues, sizeof fresh), 0);
  // A draw of the main screen writes registers itself, CCR4 around CPUID for one, so the writes
  // can't be expected to be empty. Those after the first digit serve as the measure for the other
  // two.
  for (size_t k = 1; k <= 3; ++k) EXPECT_TRUE(Writes(o.OpsAfterKey(k)) == Writes(o.OpsAfterKey(1))) << k;
}

}  // namespace
}  // namespace palvern_test
