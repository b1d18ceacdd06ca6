// The Main Screen: every line, its colours and its probes, measured afresh
// at each draw.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "setup/setup.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

using Ops = std::vector<std::string>;

// Esc is the only key in the script, so Before(1) holds the screen as the program first drew it,
// before any input could change it. A Pc built without arguments uses the "6x86" profile.
TEST(PalvernMainScreen, TheDefaultMachine) {
  Pc pc;
  Outcome o = pc.Run("Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(1);
  const std::vector<std::string> rows = {
      "  CPU Info: 6x86, 133 MHz, 2x Core/Bus Clock, s-part (DIR0: 31h)",
      "            Revision 2.7/3.7/3.71/3.8 (DIR1: 17h == Step ID 1, Revision 7)",
      "            CPUID Data: Type 0, Family 5, Model 2, Step 0",
      "                        CMPXCHG8B instruction: no",
      "                        Debugging Extensions : no",
      "",
      "              System Mem (CMOS): 32 MB",
      "  Video Info: VESA VBE Version : 2.0 - Vantrel VX-2 PCI VBE 2.0",
      "              Video Memory Size: 2 MB",
      "              LFB Start Address: 3584 MB (E000 0000h)",
  };
  // Entry i belongs to screen row 9 + i, so the ten strings cover rows 9 to 18. Content() starts
  // at column 2 and strips trailing blanks, which is why the strings keep their indent and the
  // blank row 14 is "".
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(s.Content(static_cast<int>(9 + i)), rows[i]) << 9 + i;
  EXPECT_EQ(s.Content(19), "");
  // Headings yellow, fixed text light green, values light cyan, on black.
  const std::pair<std::pair<int, int>, uint8_t> colours[] = {
      {{4, 9}, Attr(14, 0)},   {{14, 9}, Attr(10, 0)},  {{20, 9}, Attr(11, 0)},  {{23, 9}, Attr(10, 0)},
      {{29, 9}, Attr(11, 0)},  {{30, 9}, Attr(10, 0)},  {{48, 9}, Attr(11, 0)},  {{49, 9}, Attr(10, 0)},
      {{62, 9}, Attr(11, 0)},  {{65, 9}, Attr(10, 0)},  {{23, 10}, Attr(11, 0)}, {{4, 16}, Attr(14, 0)},
      {{16, 16}, Attr(10, 0)}, {{35, 16}, Attr(11, 0)}, {{41, 16}, Attr(11, 0)}, {{35, 17}, Attr(11, 0)},
      {{35, 18}, Attr(11, 0)}, {{42, 18}, Attr(10, 0)}, {{44, 18}, Attr(11, 0)}, {{54, 18}, Attr(10, 0)},
  };
  // Each pair is column first, then row, both 1-based. Column 20 of row 9 is the first digit of
  // "133": two blanks in columns 2-3, "CPU Info:" in 4-12, "6x86," in 14-18.
  for (const auto& [at, attr] : colours) EXPECT_EQ(s.AttrAt(at.first, at.second), attr) << at.first << "," << at.second;
  // The per-screen key help is cleared and stays empty.
  for (int y = 22; y <= 24; ++y) {
    // Columns 56 to 79 must be blank and still on background 1 (the high nibble of the attribute),
    // so an area cleared to black would fail as well.
    EXPECT_EQ(s.Text(56, y, 24), std::string(24, ' ')) << y;
    EXPECT_EQ(s.AttrAt(56, y) >> 4, 1) << y;
  }
  // The state is a global that outlives the run. It holds KB, so the "32 MB" of row 15 is 32768
  // here.
  EXPECT_EQ(setup::state.memorySizeKb, 32 * 1024);
}

// With "Cyrix " and DIR4 the line takes its short form, which keeps every
// value inside the 78 columns, a four-digit clock included; every other
// line keeps the full form.
TEST(PalvernMainScreen, TheProcessorLineFitsTheWindow) {
  // The widest short row, with a four-digit clock, is exactly 78 characters. The full form of the
  // same row would need 82: two more for the indent and two more for "(DIR0: 31h, DIR4: FFh)".
  // With "6x86L" and no vendor word the full form takes 77 and still fits.
  struct Case {
    const char* profile;
    unsigned mhz;
    uint8_t dir4;
    std::string row;
  } cases[] = {
      {"6x86-early", 150, 0x0A, "CPU Info: Cyrix 6x86, 150 MHz, 2x Core/Bus Clock, s-part (DIR0/DIR4: 31h/0Ah)"},
      {"6x86-early", 1200, 0xFF, "CPU Info: Cyrix 6x86, #### MHz, 2x Core/Bus Clock, s-part (DIR0/DIR4: 31h/FFh)"},
      {"6x86-early", 150, 0, "  CPU Info: Cyrix 6x86, 150 MHz, 2x Core/Bus Clock, s-part (DIR0: 31h)"},
      {"6x86l", 1200, 0x0A, "  CPU Info: 6x86L, #### MHz, 2x Core/Bus Clock, s-part (DIR0: 31h, DIR4: 0Ah)"},
  };
  // The measured clock of the fast cases is near 1200, not exactly it.
  auto fourDigits = [](std::string row) { return std::regex_replace(row, std::regex(", [0-9]{4} MHz"), ", #### MHz"); };
  for (const Case& c : cases) {
    Pc pc(c.profile);
    // Register FDh is DIR4. The value 0 in the third case stands for a DIR4 that the line leaves
    // out, so "Cyrix " alone does not bring on the short form.
    pc.Mhz(c.mhz).Set(0xFD, c.dir4);
    Outcome o = pc.Run("Esc");
    ASSERT_EQ(o.code, 0) << o.stopReason;
    const Screen& s = o.Before(1);
    // Only a four-digit clock is masked, so the 150 MHz rows are still compared digit for digit.
    EXPECT_EQ(fourDigits(s.Content(9)), c.row) << c.profile << " " << c.mhz;
    // Text running past the end of row 9 could land on row 10, so the start of that row is checked
    // too.
    EXPECT_EQ(s.Content(10).substr(0, 21), "            Revision ") << "the row below is its own";
    // Only the short form starts without an indent, so a 'C' in the first position picks out those
    // cases.
    if (c.dir4 && c.row[0] == 'C') {
      // Headings yellow; the slash is fixed text, the two values light cyan.
      size_t slash = c.row.rfind('/');
      EXPECT_EQ(s.AttrAt(2, 9), Attr(14, 0));
      // Index p of a content row is screen column p + 2. The offsets +1, +2 and +3 are therefore
      // the 'h' ending the DIR0 value, the slash, and the first digit of DIR4. The search runs
      // from the right because "Core/Bus" and "DIR0/DIR4" hold earlier slashes.
      EXPECT_EQ(s.AttrAt(static_cast<int>(slash) + 2, 9), Attr(10, 0));
      EXPECT_EQ(s.AttrAt(static_cast<int>(slash) + 1, 9), Attr(11, 0));
      EXPECT_EQ(s.AttrAt(static_cast<int>(slash) + 3, 9), Attr(11, 0));
    }
  }
}

// An empty optional leaves the profile's own setting alone, which differs from an explicit zero:
// the Cmos0 case sets 0 KB and expects "?". The registers are index and value pairs, set before
// the run.
struct MainCase {
  const char* name;
  const char* profile;
  std::vector<std::pair<uint8_t, uint8_t>> regs;
  std::optional<uint16_t> cmosKb;
  std::optional<sim::VbeCard> card;
  int row;
  std::string text;          // the content row (from column 2)
  // Columns count from 1, so 0 means that the case has no colour check. This is a screen column,
  // not an index into the text.
  int colourX = 0;           // a cell of the row and its attribute
  uint8_t colour = 0;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes, so it must stay in the namespace of MainCase.
void PrintTo(const MainCase& c, std::ostream* os) { *os << c.name; }

class PalvernMainLines : public ::testing::TestWithParam<MainCase> {};

TEST_P(PalvernMainLines, Line) {
  const MainCase& c = GetParam();
  Pc pc(c.profile);
  // The overrides come after the profile is loaded and before the run, so they replace its values
  // and the first draw already sees them.
  for (auto [index, value] : c.regs) pc.Set(index, value);
  if (c.cmosKb) pc.CmosKb(*c.cmosKb);
  if (c.card) pc.Vbe(*c.card);
  Outcome o = pc.Run("Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_EQ(o.Before(1).Content(c.row), c.text);
  if (c.colourX) {
    EXPECT_EQ(o.Before(1).AttrAt(c.colourX, c.row), c.colour);
  }
}

// Objects in one source file are initialised in order of definition. These strings must stay above
// kMainLines, which builds its expected rows from them.
const std::string kUnusual = "            This CPU is unusual in some way. Please contact the author!";
const std::string kMem = "              System Mem (CMOS): ";
const std::string kVideo = "              Video Memory Size: ";
const std::string kLfb = "              LFB Start Address: ";

// A card with default fields, not an absent one: {} in the table would keep the Pc's own card. The
// cases expect version 0.0 and failed detection for it.
sim::VbeCard NoVbe() { return sim::VbeCard{}; }

// The CMOS figure leaves out the first 1024 KB. 15360 + 1024 = 16384 KB gives 16 MB, and 2560 +
// 1024 = 3584 KB, or 3.5 MB, is shown as 4 MB. FC00h is 64512 and reaches exactly 64 MB; one more
// KB gives ">64 MB". In the DIR1 rows the high digit is the Step ID and the low digit the
// Revision.
const MainCase kMainLines[] = {
    {"Cmos15360", "6x86", {}, 15360, {}, 15, kMem + "16 MB", 36, Attr(11, 0)},
    {"CmosFC00", "6x86", {}, 0xFC00, {}, 15, kMem + "64 MB"},
    {"CmosFC01", "6x86", {}, 0xFC01, {}, 15, kMem + ">64 MB"},
    {"Cmos0", "6x86", {}, 0, {}, 15, kMem + "?"},
    {"Cmos1", "6x86", {}, 1, {}, 15, kMem + "1 MB"},
    {"Cmos2560RoundsUp", "6x86", {}, 2560, {}, 15, kMem + "4 MB"},
    {"Video1024Kb", "6x86", {}, {}, Card(1024, 0xE0000000), 17, kVideo + "1 MB"},
    {"Video1536Kb", "6x86", {}, {}, Card(1536, 0xE0000000), 17, kVideo + "1536 KB"},
    {"VideoReportsNothing", "6x86", {}, {}, Card(0, 0xE0000000), 17, kVideo + "detection failed", 36, Attr(12, 0)},
    {"NoVbeVersion", "6x86", {}, {}, NoVbe(), 16, "  Video Info: VESA VBE Version : 0.0 -"},
    {"NoVbeMemory", "6x86", {}, {}, NoVbe(), 17, kVideo + "detection failed", 36, Attr(12, 0)},
    {"NoVbeLfb", "6x86", {}, {}, NoVbe(), 18, kLfb + "detection failed", 36, Attr(12, 0)},
    {"LfbOnlyMode201WithoutAddress", "6x86", {}, {}, Card(2048, 0, {0x201}), 18, kLfb + "not detected", 36,
     Attr(11, 0)},
    {"LfbNoModeGivesAnAddress", "6x86", {}, {}, Card(2048, 0, {0x100}), 18, kLfb + "detection failed"},
    {"LfbAt64Mb", "6x86", {}, {}, Card(4096, 0x04000000), 18, kLfb + "64 MB (0400 0000h)"},
    {"OemCutAt38", "6x86", {}, {}, Card(2048, 0xE0000000, {0x100}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef"), 16,
     "  Video Info: VESA VBE Version : 2.0 - ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ab"},
    {"SixL", "6x86l", {}, {}, {}, 9, "  CPU Info: 6x86L, 150 MHz, 2x Core/Bus Clock, s-part (DIR0: 31h)", 18,
     Attr(11, 0)},
    {"SixLRevision", "6x86l", {}, {}, {}, 10, "            Revision 4.2 (DIR1: 22h == Step ID 2, Revision 2)"},
    {"SixLHasCmpxchg8b", "6x86l", {}, {}, {}, 12, "                        CMPXCHG8B instruction: yes"},
    {"SixLNotUnusual", "6x86l", {}, {}, {}, 14, ""},
    {"EarlyVendorWord", "6x86-early", {}, {}, {}, 9,
     "  CPU Info: Cyrix 6x86, 100 MHz, 2x Core/Bus Clock, s-part (DIR0: 31h)"},
    {"EarlyRevision", "6x86-early", {}, {}, {}, 10, "            Revision 2.0 (DIR1: 10h == Step ID 1, Revision 0)"},
    {"EarlyUnusual", "6x86-early", {}, {}, {}, 14, kUnusual, 20, Attr(12, 0)},
    {"Dir1_21Unusual", "6x86", {{0xFF, 0x21}}, {}, {}, 14, kUnusual},
    {"Dir1_14NotUnusual", "6x86", {{0xFF, 0x14}}, {}, {}, 14, ""},
    {"Dir1_19Unknown", "6x86", {{0xFF, 0x19}}, {}, {}, 10,
     "            Revision unknown (DIR1: 19h == Step ID 1, Revision 9)"},
    {"Dir1_18", "6x86", {{0xFF, 0x18}}, {}, {}, 10, "            Revision 3.8 ? (DIR1: 18h == Step ID 1, Revision 8)"},
    {"Dir4Shown", "6x86", {{0xFD, 0x0A}}, {}, {}, 9,
     "  CPU Info: 6x86, 133 MHz, 2x Core/Bus Clock, s-part (DIR0: 31h, DIR4: 0Ah)", 73, Attr(11, 0)},
    {"Dir0_22DecodedAs32", "6x86", {{0xFE, 0x22}}, {}, {}, 9,
     "  CPU Info: 6x86, 133 MHz, 1x Core/Bus Clock, p-part (DIR0: 22h)"},
    {"Dir0_22Unusual", "6x86", {{0xFE, 0x22}}, {}, {}, 14, kUnusual},
    {"Dir0_35Ratio3", "6x86", {{0xFE, 0x35}}, {}, {}, 9,
     "  CPU Info: 6x86, 133 MHz, 3x Core/Bus Clock, s-part (DIR0: 35h)"},
    {"Dir0_36Ratio4", "6x86", {{0xFE, 0x36}}, {}, {}, 9,
     "  CPU Info: 6x86, 133 MHz, 4x Core/Bus Clock, p-part (DIR0: 36h)"},
};
// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PalvernMainLines, ::testing::ValuesIn(kMainLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PalvernMainScreen, MemorySizeHeldForTheRegionChecks) {
  // The held size is not rounded as the screen's is: 1 KB gives 1025 here but "1 MB" there. Above
  // 64 MB it is -1, and a CMOS figure of 0 gives 0 without the 1024 added.
  const std::pair<uint16_t, int32_t> cases[] = {{15360, 16384}, {0xFC00, 65536}, {0xFC01, -1}, {0, 0}, {1, 1025}};
  for (auto [cmos, kb] : cases) {
    Pc pc;
    pc.CmosKb(cmos);
    ASSERT_EQ(pc.Run("Esc").code, 0);
    EXPECT_EQ(setup::state.memorySizeKb, kb) << cmos;
  }
}

// CPUID needs CCR4 bit 7: set for the instruction, then left as found.
TEST(PalvernMainScreen, CpuidBitLeftAsFound) {
  // The two values differ only in bit 7: 17h has it clear, 97h has it set.
  for (uint8_t ccr4 : {0x17, 0x97}) {
    Pc pc;
    pc.Set(0xE8, ccr4);
    Outcome o = pc.Run("Home Home Esc");
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(pc.Reg(0xE8), ccr4);
    EXPECT_EQ(o.Before(3).Content(11), "            CPUID Data: Type 0, Family 5, Model 2, Step 0");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
    // Each draw: the bit set before the instruction, cleared after it only
    // if it was clear.
    Ops ops = o.OpsAfterKey(2);
    // Keeps just the writes to CCR4 and the CPUID instructions, in order. Key 2 is the second
    // Home, so the operations come from a single redraw, without startup or exit.
    std::vector<std::string> e8;
    for (const std::string& op : ops)
      if (op.rfind("wr E8=", 0) == 0 || op == "cpuid") e8.push_back(op);
    // The enabling write is made even when the bit is already set, and one write serves both CPUID
    // instructions. Only the write that clears the bit depends on the value found.
    if (ccr4 & 0x80)
      EXPECT_EQ(e8, (std::vector<std::string>{"wr E8=97", "cpuid", "cpuid"}));
    else
      EXPECT_EQ(e8, (std::vector<std::string>{"wr E8=97", "cpuid", "cpuid", "wr E8=17"}));
  }
}

// Every draw measures again: a clock or memory change shows at the next key.
TEST(PalvernMainScreen, MeasuredAfreshAtEachDraw) {
  Pc pc;
  // The action runs after the screen for key 1 is captured and before the program reads that key.
  // Before(1) therefore shows the old values, and the redraw for Home is the first to meet the new
  // ones.
  pc.AtKey(1, [](sim::Machine& m) {
    m.clock().SetMhz(120);
    // The settings are copied, changed and set back whole, so the other BIOS fields keep their
    // values.
    sim::BiosSettings b = m.Bios();
    b.extMemKb = 15360;
    m.SetBios(b);
  });
  Outcome o = pc.Run("Home Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.Before(1).Text(20, 9, 3), "133");
  EXPECT_EQ(o.Before(1).Content(15), kMem + "32 MB");
  EXPECT_EQ(o.Before(2).Text(20, 9, 3), "120");
  EXPECT_EQ(o.Before(2).Content(15), kMem + "16 MB");
}

}  // namespace
}  // namespace palvern_test
