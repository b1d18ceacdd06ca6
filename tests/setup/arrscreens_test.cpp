// The address region screens: start, size, end, the alignment and region
// checks, the RCR bit rows, the include flag, and the address and size
// dialogs that write the ARR at once.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "setup/setvalues.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

using Ops = std::vector<std::string>;
using Regs = std::vector<std::pair<uint8_t, uint8_t>>;


// The content row from column 2 made of texts at their screen columns.
std::string Line(std::initializer_list<std::pair<int, std::string>> texts) {
  // The row stands for screen columns 2 to 79, so a text for column x begins at index x - 2: one
  // at column 22 goes to index 20.
  std::string row(78, ' ');
  // Replaces as many blanks as the text is long, so the pieces after it keep their columns. A
  // later text overwrites an earlier one where they overlap.
  for (const auto& [x, t] : texts) row.replace(static_cast<size_t>(x - 2), t.size(), t);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  // Blanks at the end are gone by now, to match what Content returns for a row.
  return row;
}

// Three Downs lead to the ARR0 screen and each Right goes one region further: n = 2 gives two
// Rights. The screens wrap around, so ARR7 is a single Left from ARR0.
std::string ArrKeys(int n) {
  if (n == 7) return "Down Down Down Left";
  std::string keys = "Down Down Down";
  for (int i = 0; i < n; ++i) keys += " Right";
  return keys;
}

struct Region {
  const char* name;
  int arr;
  // Set in the order listed and after the test's own C1h = 0, so a case can turn SM3 on by listing
  // C1h with 80h.
  Regs regs;
  // With 39936 KB the memory is 39936 + 1024 = 40960 KB, or 40 MB: a region of 64 MB counts as
  // rounded upwards and one of 32 MB as suspicious. 31744 KB gives exactly 32 MB, which fits. With
  // 0 or FC01h a 32 MB region draws no warning, but a disabled one still does.
  std::optional<uint16_t> cmosKb;  // extended memory
  // The LFB label needs the region to start exactly at this address: E040 0000h beside a buffer at
  // E000 0000h gets none. On ARR3 the SMM label wins while SM3 is set, even when the frame buffer
  // has the same start.
  std::optional<uint32_t> lfb;     // a VBE 2.0 card with its frame buffer here
  // Ends in one of three ways: the end address for an aligned region, the conflict text for a
  // misaligned one, or nothing more when the region is disabled.
  std::string row10;
  std::string row11;
  // Compared as a whole and in order, so an extra read, a missing one or any write while drawing
  // fails the case. ARR3 also reads C1h, between its own three bytes and its RCR, to learn SM3.
  Ops reads;  // the draw's register reads
};
// GoogleTest finds this by argument lookup and prints the case's name in messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Region& c, std::ostream* os) { *os << c.name; }

class PalvernArrScreens : public ::testing::TestWithParam<Region> {};

TEST_P(PalvernArrScreens, StartSizeEndAndChecks) {
  const Region& c = GetParam();
  Pc pc;
  // Must come before the loop, or it would undo the C1h value of the SMM case.
  pc.Set(0xC1, 0x00);  // SM3 clear unless a case sets it
  for (auto [index, value] : c.regs) pc.Set(index, value);
  if (c.cmosKb) pc.CmosKb(*c.cmosKb);
  if (c.lfb) pc.Vbe(Card(2048, *c.lfb));
  std::string keys = ArrKeys(c.arr);
  Outcome o = pc.Run(keys + " Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  // Before counts keys from 1, so this is the screen as the final Esc is read, after the last move
  // has drawn it.
  const Screen& s = o.Before(o.atKey.size());
  EXPECT_EQ(s.Content(9), "");
  EXPECT_EQ(s.Content(10), c.row10);
  EXPECT_EQ(s.Content(11), c.row11);
  // The key before Esc is the one that brings up the screen, so the accesses after it are those of
  // a single draw.
  EXPECT_EQ(o.OpsAfterKey(o.atKey.size() - 1), c.reads);
  // The message is evaluated only when the check fails, and then the list has an entry for front()
  // to return.
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

// The first figure is the bit in the register and the second the value chosen for it, with x while
// none is chosen. The text fills columns 2 to 17, so the region label at 22 follows after four
// blanks.
const char* const kBit7 = "  bit 7: 0 x Res";

// The three ARR bytes give address bits 31-24, 23-16 and, in the high half of the last, 15-12; its
// low half is the size code. In the first case 00 0A 06 is 000A 0000h with code 6, 128 KB, so the
// end is A0000h + 20000h - 1 = BFFFFh. A start must be a multiple of the size: in Arr5FourKbSteps
// 01 32 gives 13000h with code 2, 8 KB, and 13000h is not a multiple of 2000h.
const Region kRegions[] = {
    {"Arr0VideoBuffer", 0, {{0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x06}, {0xDC, 0x09}}, {}, {},
     Line({{2, "  Starting Address: 000A 0000h, Region Size: 128 KB"}, {54, "(End: 000B FFFFh)"}}),
     Line({{2, kBit7}, {22, "Video Buffer space"}}),
     {"rd C4=00", "rd C5=0A", "rd C6=06", "rd DC=09"}},
    // A0000h is not a multiple of 256 KB.
    {"Arr0Conflict", 0, {{0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x07}, {0xDC, 0x00}}, {}, {},
     "  Starting Address: 000A 0000h, Region Size: 256 KB  Address/Size conflict!",
     Line({{2, kBit7}, {22, "Video Buffer space"}, {47, "Suspicious size!"}}),
     {"rd C4=00", "rd C5=0A", "rd C6=07", "rd DC=00"}},
    {"Arr0Disabled", 0, {{0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x00}, {0xDC, 0x00}}, {}, {},
     "  Starting Address: 000A 0000h, Region Size: Disabled",
     Line({{2, kBit7}, {22, "Video Buffer space"}, {47, "Suspicious size!"}}),
     {"rd C4=00", "rd C5=0A", "rd C6=00", "rd DC=00"}},
    {"Arr0Elsewhere", 0, {{0xC4, 0x00}, {0xC5, 0x0C}, {0xC6, 0x06}, {0xDC, 0x80}}, {}, {},
     Line({{2, "  Starting Address: 000C 0000h, Region Size: 128 KB"}, {54, "(End: 000D FFFFh)"}}),
     Line({{2, "  bit 7: 1 x Res"}, {22, "Not defining Video Buffer, as recommended!"}}),
     {"rd C4=00", "rd C5=0C", "rd C6=06", "rd DC=80"}},
    {"Arr1Rom", 1, {{0xC7, 0x00}, {0xC8, 0x0C}, {0xC9, 0x07}, {0xDD, 0x01}}, {}, {},
     Line({{2, "  Starting Address: 000C 0000h, Region Size: 256 KB"}, {54, "(End: 000F FFFFh)"}}),
     Line({{2, kBit7}, {22, "Device/ROM space"}}),
     {"rd C7=00", "rd C8=0C", "rd C9=07", "rd DD=01"}},
    {"Arr1SmallRom", 1, {{0xC7, 0x00}, {0xC8, 0x0C}, {0xC9, 0x05}, {0xDD, 0x01}}, {}, {},
     Line({{2, "  Starting Address: 000C 0000h, Region Size: 64 KB"}, {54, "(End: 000C FFFFh)"}}),
     Line({{2, kBit7}, {22, "Device/ROM space"}, {47, "Suspicious size!"}}),
     {"rd C7=00", "rd C8=0C", "rd C9=05", "rd DD=01"}},
    {"Arr1Elsewhere", 1, {{0xC7, 0x00}, {0xC8, 0x0D}, {0xC9, 0x05}, {0xDD, 0x01}}, {}, {},
     Line({{2, "  Starting Address: 000D 0000h, Region Size: 64 KB"}, {54, "(End: 000D FFFFh)"}}),
     Line({{2, kBit7}, {22, "Not defining ROM space, as recommended!"}}),
     {"rd C7=00", "rd C8=0D", "rd C9=05", "rd DD=01"}},
    {"Arr2Lfb", 2, {{0xCA, 0xE0}, {0xCB, 0x00}, {0xCC, 0x0B}, {0xDE, 0x00}}, {}, 0xE0000000,
     Line({{2, "  Starting Address: E000 0000h, Region Size: 4 MB"}, {54, "(End: E03F FFFFh)"}}),
     Line({{2, kBit7}, {22, "LFB space"}}),
     {"rd CA=E0", "rd CB=00", "rd CC=0B", "rd DE=00"}},
    {"Arr2BesideTheLfb", 2, {{0xCA, 0xE0}, {0xCB, 0x40}, {0xCC, 0x0B}, {0xDE, 0x00}}, {}, 0xE0000000,
     Line({{2, "  Starting Address: E040 0000h, Region Size: 4 MB"}, {54, "(End: E07F FFFFh)"}}), kBit7,
     {"rd CA=E0", "rd CB=40", "rd CC=0B", "rd DE=00"}},
    {"Arr3Smm", 3, {{0xC1, 0x80}, {0xCD, 0x00}, {0xCE, 0x0A}, {0xCF, 0x84}, {0xDF, 0x00}}, {}, 0x000A8000,
     Line({{2, "  Starting Address: 000A 8000h, Region Size: 32 KB"}, {54, "(End: 000A FFFFh)"}}),
     Line({{2, kBit7}, {22, "SMM space"}}),
     {"rd CD=00", "rd CE=0A", "rd CF=84", "rd C1=80", "rd DF=00"}},
    {"Arr3LfbWithoutSm3", 3, {{0xCD, 0xE0}, {0xCE, 0x00}, {0xCF, 0x0B}, {0xDF, 0x00}}, {}, 0xE0000000,
     Line({{2, "  Starting Address: E000 0000h, Region Size: 4 MB"}, {54, "(End: E03F FFFFh)"}}),
     Line({{2, kBit7}, {22, "LFB space"}}),
     {"rd CD=E0", "rd CE=00", "rd CF=0B", "rd C1=00", "rd DF=00"}},
    // A frame buffer at 0 is no frame buffer.
    {"Arr4AtZeroLikeTheLfb", 4, {{0xD0, 0x00}, {0xD1, 0x00}, {0xD2, 0x01}, {0xE0, 0x00}}, {}, 0x00000000,
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 4 KB"}, {54, "(End: 0000 0FFFh)"}}), kBit7,
     {"rd D0=00", "rd D1=00", "rd D2=01", "rd E0=00"}},
    {"Arr6FourGb", 6, {{0xD6, 0x00}, {0xD7, 0x00}, {0xD8, 0x0F}, {0xE2, 0x00}}, {}, {},
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 4 GB"}, {54, "(End: FFFF FFFFh)"}}), kBit7,
     {"rd D6=00", "rd D7=00", "rd D8=0F", "rd E2=00"}},
    {"Arr6FourGbNotAtZero", 6, {{0xD6, 0x00}, {0xD7, 0x00}, {0xD8, 0x1F}, {0xE2, 0x00}}, {}, {},
     "  Starting Address: 0000 1000h, Region Size: 4 GB  Address/Size conflict!", kBit7,
     {"rd D6=00", "rd D7=00", "rd D8=1F", "rd E2=00"}},
    {"Arr6TopOfTheSpace", 6, {{0xD6, 0xFE}, {0xD7, 0x00}, {0xD8, 0x0E}, {0xE2, 0x00}}, {}, {},
     Line({{2, "  Starting Address: FE00 0000h, Region Size: 32 MB"}, {54, "(End: FFFF FFFFh)"}}), kBit7,
     {"rd D6=FE", "rd D7=00", "rd D8=0E", "rd E2=00"}},
    {"Arr5FourKbSteps", 5, {{0xD3, 0x00}, {0xD4, 0x01}, {0xD5, 0x32}, {0xE1, 0x00}}, {}, {},
     "  Starting Address: 0001 3000h, Region Size: 8 KB  Address/Size conflict!", kBit7,
     {"rd D3=00", "rd D4=01", "rd D5=32", "rd E1=00"}},
    // ARR7: the memory size is CMOS extended memory + 1024 KB.
    {"Arr7LargerThanMemory", 7, {{0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x09}, {0xE3, 0x0F}}, 39936, {},
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 64 MB"}, {54, "(End: 03FF FFFFh)"}}),
     Line({{2, kBit7}, {22, "Main Memory space (rounded upwards)"}}),
     {"rd D9=00", "rd DA=00", "rd DB=09", "rd E3=0F"}},
    {"Arr7SmallerThanMemory", 7, {{0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x08}, {0xE3, 0x0F}}, 39936, {},
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 32 MB"}, {54, "(End: 01FF FFFFh)"}}),
     Line({{2, kBit7}, {22, "Main Memory space"}, {47, "Suspicious size!"}}),
     {"rd D9=00", "rd DA=00", "rd DB=08", "rd E3=0F"}},
    {"Arr7AsLargeAsMemory", 7, {{0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x08}, {0xE3, 0x0F}}, 31744, {},
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 32 MB"}, {54, "(End: 01FF FFFFh)"}}),
     Line({{2, kBit7}, {22, "Main Memory space"}}),
     {"rd D9=00", "rd DA=00", "rd DB=08", "rd E3=0F"}},
    {"Arr7MemoryAbove64Mb", 7, {{0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x08}, {0xE3, 0x0F}}, 0xFC01, {},
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 32 MB"}, {54, "(End: 01FF FFFFh)"}}),
     Line({{2, kBit7}, {22, "Main Memory space"}}),
     {"rd D9=00", "rd DA=00", "rd DB=08", "rd E3=0F"}},
    {"Arr7MemoryUnknown", 7, {{0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x08}, {0xE3, 0x0F}}, 0, {},
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 32 MB"}, {54, "(End: 01FF FFFFh)"}}),
     Line({{2, kBit7}, {22, "Main Memory space"}}),
     {"rd D9=00", "rd DA=00", "rd DB=08", "rd E3=0F"}},
    {"Arr7Disabled", 7, {{0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x00}, {0xE3, 0x00}}, 0xFC01, {},
     "  Starting Address: 0000 0000h, Region Size: Disabled",
     Line({{2, kBit7}, {22, "Main Memory space"}, {47, "Suspicious size!"}}),
     {"rd D9=00", "rd DA=00", "rd DB=00", "rd E3=00"}},
    {"Arr7FourGb", 7, {{0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x0F}, {0xE3, 0x00}}, 39936, {},
     Line({{2, "  Starting Address: 0000 0000h, Region Size: 4 GB"}, {54, "(End: FFFF FFFFh)"}}),
     Line({{2, kBit7}, {22, "Main Memory space (rounded upwards)"}}),
     {"rd D9=00", "rd DA=00", "rd DB=0F", "rd E3=00"}},
    {"Arr7NotAtZero", 7, {{0xD9, 0x00}, {0xDA, 0x10}, {0xDB, 0x03}, {0xE3, 0x00}}, 39936, {},
     Line({{2, "  Starting Address: 0010 0000h, Region Size: 1 MB"}, {54, "(End: 001F FFFFh)"}}),
     Line({{2, kBit7}, {22, "Should be Main Memory space! (Address 0000 0000h)"}}),
     {"rd D9=00", "rd DA=10", "rd DB=03", "rd E3=00"}},
    // ARR7 sizes start at 256 KB: 512 KB is not a multiple of 1 MB.
    {"Arr7Conflict", 7, {{0xD9, 0x00}, {0xDA, 0x08}, {0xDB, 0x03}, {0xE3, 0x00}}, 39936, {},
     "  Starting Address: 0008 0000h, Region Size: 1 MB  Address/Size conflict!",
     Line({{2, kBit7}, {22, "Should be Main Memory space! (Address 0000 0000h)"}}),
     {"rd D9=00", "rd DA=08", "rd DB=03", "rd E3=00"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PalvernArrScreens, ::testing::ValuesIn(kRegions),
                         [](const auto& info) { return std::string(info.param.name); });

// The size names of both scales, code by code.
TEST(PalvernArrScreens, SizeNames) {
  // The list index is the size code. From code 1 the size doubles up to 32 MB at code 14, then
  // code 15 jumps to 4 GB.
  const char* const small[] = {"Disabled", "4 KB", "8 KB", "16 KB", "32 KB", "64 KB", "128 KB", "256 KB",
                               "512 KB", "1 MB", "2 MB", "4 MB", "8 MB", "16 MB", "32 MB", "4 GB"};
  // ARR7 starts at 256 KB and doubles at each code without a jump, so 2 GB at 14 is followed by 4
  // GB at 15.
  const char* const large[] = {"Disabled", "256 KB", "512 KB", "1 MB", "2 MB", "4 MB", "8 MB", "16 MB",
                               "32 MB", "64 MB", "128 MB", "256 MB", "512 MB", "1 GB", "2 GB", "4 GB"};
  for (uint8_t code = 0; code < 16; ++code) {
    Pc pc;
    // Only the size half of each byte is set. With a start address of 0 each size is aligned, so
    // no conflict text appears on the row.
    pc.Set(0xD2, code).Set(0xDB, code);  // ARR4 and ARR7 at 0
    // Seven keys reach ARR4, shown before key 8. Five Lefts then pass ARR3 to ARR0 and wrap to
    // ARR7, shown before key 13.
    Outcome o = pc.Run("Down Down Down Right Right Right Right Left Left Left Left Left Esc");
    ASSERT_EQ(o.code, 0);
    // The size begins at column 47. The eight columns read may also hold blanks or the text that
    // follows, so they are cut to the length of the expected name.
    EXPECT_EQ(o.Before(8).Text(47, 10, 8).substr(0, std::string(small[code]).size()), small[code]) << int(code);
    EXPECT_EQ(o.Before(13).Text(47, 10, 8).substr(0, std::string(large[code]).size()), large[code]) << int(code);
  }
}

// The whole ARR0 screen: titles, rows, labels, include flag, key help and
// the colours of each kind of piece.
TEST(PalvernArrScreens, Arr0Layout) {
  Pc pc;
  // DCh = 29h sets bits 5, 3 and 0, which are the rows expected to show 1. A size of 256 KB at
  // 000A 0000h brings up the conflict and the size warning together, so the colours of both can be
  // checked.
  pc.Set(0xC4, 0x00).Set(0xC5, 0x0A).Set(0xC6, 0x07).Set(0xDC, 0x29);
  Outcome o = pc.Run("Down Down Down Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(4);
  const std::vector<std::string> rows = {
      "     reg i C4h-C6h: Address Region Register 0 (ARR0)",
      "     reg index DCh: Region Control Register 0 (RCR0)",
      "",
      "  Starting Address: 000A 0000h, Region Size: 256 KB  Address/Size conflict!",
      Line({{2, "  bit 7: 0 x Res"}, {22, "Video Buffer space"}, {47, "Suspicious size!"}}),
      "      6: 0 x Res",
      "      5: 1 x NLB; Negate LBA# pin enable",
      "      4: 0 x WT ; Write Through caching enable",
      "      3: 1 x WG ; Write Gathering enable",
      "      2: 0 x WL ; Weak Locking enable",
      "      1: 0 x WWO; Weak Write Ordering enable",
      "      0: 1 x RCD; Region Cache Disable         Include in config file: No",
      "",
  };
  // The list starts at screen row 7, which puts bit n of the RCR on row 18 - n.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(s.Content(7 + static_cast<int>(i)), rows[i]) << 7 + i;
  EXPECT_EQ(s.Text(56, 22, 24), "    7-0: Set bit value  ");
  EXPECT_EQ(s.Text(56, 23, 24), "    A/S: Set Addr/Size  ");
  EXPECT_EQ(s.Text(56, 24, 24), "      I: Include        ");
  // Attr takes the text colour and then the background, so this is yellow on blue.
  EXPECT_EQ(s.AttrAt(6, 7), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(6, 8), Attr(14, 1));
  // The pieces follow one another from column 4: 18 characters of label lead to 22, 12 of address
  // to 34 and 13 of label to 47. The columns checked here must move if any of these texts changes
  // length.
  EXPECT_EQ(s.AttrAt(4, 10), Attr(10, 0));   // "Starting Address: "
  EXPECT_EQ(s.AttrAt(22, 10), Attr(11, 0));  // the start
  EXPECT_EQ(s.AttrAt(34, 10), Attr(10, 0));  // "Region Size: "
  EXPECT_EQ(s.AttrAt(47, 10), Attr(11, 0));  // the size name
  EXPECT_EQ(s.AttrAt(56, 10), Attr(12, 0));  // the conflict
  EXPECT_EQ(s.AttrAt(22, 11), Attr(11, 0));  // the region found
  EXPECT_EQ(s.AttrAt(47, 11), Attr(12, 0));  // the second warning
  EXPECT_EQ(s.AttrAt(15, 11), Attr(14, 0));  // a label
  EXPECT_EQ(s.AttrAt(50, 18), Attr(10, 0));  // "Include in config file: "
  EXPECT_EQ(s.AttrAt(73, 18), Attr(11, 0));  // "No"
  EXPECT_EQ(s.AttrAt(62, 23), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(66, 23), Attr(11, 1));
}

TEST(PalvernArrScreens, Arr7LabelsAndIncludeColumn) {
  Pc pc;
  // E3h = 0Fh sets the low four bits, so rows 17 and 18 both show 1. On ARR7 bit 0 is labelled as
  // enabling the cache, where the other regions have it disabling the cache.
  pc.Set(0xD9, 0x00).Set(0xDA, 0x00).Set(0xDB, 0x08).Set(0xE3, 0x0F);
  Outcome o = pc.Run("Down Down Down Left I Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(6);
  EXPECT_EQ(s.Content(17), "      1: 1 x WWO; Weak Write Ordering enable");
  EXPECT_EQ(s.Content(18), "      0: 1 x RCE; Region Cache Enable          Include in config file: Yes");
  // The ARR7 label is one letter shorter than the RCD one, so more blanks must follow it to keep
  // the flag at column 73.
  EXPECT_EQ(s.Find(18, "Yes"), o.Before(5).Find(18, "No"));
  EXPECT_EQ(s.Find(18, "Yes"), 73);
  EXPECT_EQ(s.AttrAt(15, 18), Attr(14, 0));
  // The region check beside the bit 7 label.
  EXPECT_EQ(s.AttrAt(22, 11), Attr(11, 0));
  EXPECT_EQ(s.Text(15, 11, 3), "Res");
}

// I toggles the flag of the region shown, and of no other.
TEST(PalvernArrScreens, IncludeFlag) {
  Pc pc;
  Outcome o = pc.Run("Down Down Down Right Right I Right I I Left Esc");
  ASSERT_EQ(o.code, 0);
  // Three columns are read so that the blank after "No" is checked too: going from "Yes" to "No"
  // must wipe out the last letter.
  EXPECT_EQ(o.Before(6).Text(73, 18, 3), "No ");
  EXPECT_EQ(o.Before(7).Text(73, 18, 3), "Yes");  // ARR2
  EXPECT_EQ(o.Before(8).Text(73, 18, 3), "No ");  // ARR3
  EXPECT_EQ(o.Before(9).Text(73, 18, 3), "Yes");
  EXPECT_EQ(o.Before(10).Text(73, 18, 3), "No ");
  EXPECT_EQ(o.Before(11).Text(73, 18, 3), "Yes");  // ARR2 again
  // The settings are a global that can still be read after the simulated run, which lets the test
  // check the stored flags and not only the screen.
  const setup::SetValues& v = setup::setValues;
  EXPECT_EQ((std::vector<bool>(v.arrInclude, v.arrInclude + 8)),
            (std::vector<bool>{false, false, true, false, false, false, false, false}));
  // Keys 6 to 10 are the toggles and the moves between them. They may read registers to draw, but
  // must write none.
  for (size_t k = 6; k <= 10; ++k) EXPECT_EQ(Writes(o.OpsAfterKey(k)), Ops{}) << k;
}

// W on an ARR screen writes the RCR's bits only; the ARR is left alone.
TEST(PalvernArrScreens, WriteTouchesOnlyTheRcr) {
  Pc pc;
  // The ARR bytes hold values that differ from one another, so a stray write to any of them shows
  // in the checks at the end.
  pc.Set(0xD0, 0x12).Set(0xD1, 0x34).Set(0xD2, 0x55).Set(0xE0, 0x08);
  // Pressing a digit again changes the value chosen for that bit: here two presses leave 0 and
  // three leave 1. W is key 16, so Before(16) shows the choices before anything is written.
  Outcome o = pc.Run("Down Down Down Right Right Right Right 0 0 0 3 3 7 7 7 W Enter Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.Before(16).Content(11), "  bit 7: 0 1 Res");
  EXPECT_EQ(o.Before(16).Content(15), "      3: 1 0 WG ; Write Gathering enable");
  EXPECT_EQ(o.Before(16).Content(18), "      0: 0 1 RCD; Region Cache Disable         Include in config file: No");
  // One write for each chosen bit, from the lowest up, each built on the last: 08h with bit 0 set
  // is 09h, with bit 3 cleared 01h and with bit 7 set 81h.
  EXPECT_EQ(Writes(o.OpsAfterKey(16)), (Ops{"wr E0=09", "wr E0=01", "wr E0=81"}));
  EXPECT_EQ(pc.Reg(0xD0), 0x12);
  EXPECT_EQ(pc.Reg(0xD1), 0x34);
  EXPECT_EQ(pc.Reg(0xD2), 0x55);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

// ---- the address dialog ---------------------------------------------------------

TEST(PalvernArrDialogs, AddressDialogLayout) {
  Pc pc;
  // The first Esc closes the dialog and the second ends the program. Before(5) is therefore the
  // screen with the dialog still open.
  Outcome o = pc.Run("Down Down Down A Esc Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(5);
  EXPECT_EQ(s.Text(49, 12, 29), std::string(29, ' '));
  EXPECT_EQ(s.Text(49, 13, 29), " Enter new Starting Address: ");
  EXPECT_EQ(s.Text(49, 14, 29), "         0000 0000h          ");
  EXPECT_EQ(s.Text(49, 15, 29), "   (Press <Esc> to cancel)   ");
  EXPECT_EQ(s.Text(49, 16, 29), std::string(29, ' '));
  for (int y = 12; y <= 16; ++y) {
    // The upper half of an attribute is the background. The box is blue from column 49 to 77, and
    // column 78 must still be black, so it is exactly 29 wide.
    EXPECT_EQ(s.AttrAt(49, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(77, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(78, y) >> 4, 0) << y;
  }
  EXPECT_EQ(s.AttrAt(50, 13), Attr(11, 1));
  EXPECT_EQ(s.AttrAt(52, 15), Attr(12, 1));  // "(Press "
  EXPECT_EQ(s.AttrAt(59, 15), Attr(14, 1));  // "<Esc> "
  EXPECT_EQ(s.AttrAt(65, 15), Attr(12, 1));  // "to cancel)"
  EXPECT_EQ(s.AttrAt(58, 14), Attr(14, 1));  // the digits
  EXPECT_EQ(s.AttrAt(67, 14), Attr(11, 1));  // "h"
  // The cursor shows on the fifth digit while the field is edited, and hides
  // again after it.
  EXPECT_EQ(o.cursorAtKey.at(4), 0x0607);
  // The field starts at column 58, and four digits and a blank put the fifth digit at 63. These
  // lists count keys from 0, unlike Before: entry 3 is the A that opens the dialog, 4 the Esc read
  // while editing and 5 the last Esc.
  EXPECT_EQ(o.cursorPosAtKey.at(4), (std::pair<int, int>{63, 14}));
  EXPECT_EQ(o.cursorAtKey.at(3), kHidden);
  EXPECT_EQ(o.cursorAtKey.at(5), kHidden);
}

// Digits shift in from the right through characters 1-4 and 6; 7-9 stay 0.
TEST(PalvernArrDialogs, AddressDigitsShift) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Only five digits can be typed, so a sixth pushes the first out: 123456 leaves 2345 6000.
  // Letters are accepted in either case and shown as capitals. Keys that are not hex digits are
  // passed over, so 7 and 8 end up side by side. F7 enters an A because its extended key code,
  // 41h, is also the code of that letter.
  for (const Case& c : {Case{"A", "0000 A000"}, Case{"A 0", "000A 0000"}, Case{"1 2 3 4 5", "1234 5000"},
                        Case{"1 2 3 4 5 6", "2345 6000"}, Case{"'f' 'e' 'd'", "00FE D000"},
                        Case{"7 G Up PgDn Space '-' F1 Left 8", "0007 8000"}, Case{"F7", "0000 A000"}}) {
    Pc pc;
    Outcome o = pc.Run(std::string("Down Down Down A ") + c.typed + " Esc Esc");
    ASSERT_EQ(o.code, 0) << c.typed;
    // The key before the last is the Esc that cancels, so the field is still on the screen. The
    // blank after the h shows that nothing is left behind it.
    EXPECT_EQ(o.Before(o.atKey.size() - 1).Text(58, 14, 11), std::string(c.shown) + "h ") << c.typed;
  }
}

// Enter writes H, M and then the address bits of L, keeping the size code,
// at once and before any redraw; Esc writes nothing.
TEST(PalvernArrDialogs, AddressWrittenAtOnce) {
  Pc pc;
  pc.Set(0xCA, 0x00).Set(0xCB, 0x00).Set(0xCC, 0x0B).Set(0xDE, 0x00);
  pc.Vbe(Card(2048, 0xE0000000));
  // Enter is key 12. The second dialog types another address and is left with Esc, key 19, so its
  // digits must not reach the registers.
  Outcome o = pc.Run("Down Down Down Right Right A E 0 0 0 0 Enter A 1 2 3 4 5 Esc Esc");
  ASSERT_EQ(o.code, 0);
  // The first four accesses are the change itself: CCh is read again so that its size code 0Bh is
  // kept. The last four are the redraw, which therefore shows what the registers really hold.
  EXPECT_EQ(o.OpsAfterKey(12), (Ops{"wr CA=E0", "wr CB=00", "rd CC=0B", "wr CC=0B", "rd CA=E0", "rd CB=00",
                                    "rd CC=0B", "rd DE=00"}));
  EXPECT_EQ(o.Before(13).Content(10),
            Line({{2, "  Starting Address: E000 0000h, Region Size: 4 MB"}, {54, "(End: E03F FFFFh)"}}));
  // The frame buffer was placed at E000 0000h, so the label appears only if the redraw has used
  // the new address.
  EXPECT_EQ(o.Before(13).Find(11, "LFB space"), 22);
  EXPECT_EQ(Writes(o.OpsAfterKey(19)), Ops{});
  EXPECT_EQ(pc.Reg(0xCA), 0xE0);
  EXPECT_EQ(pc.Reg(0xCC), 0x0B);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

// No alignment test before the write: the screen shows the conflict.
TEST(PalvernArrDialogs, MisalignedAddressIsWritten) {
  Pc pc;
  pc.Set(0xC4, 0x00).Set(0xC5, 0x0A).Set(0xC6, 0x06);
  Outcome o = pc.Run("Down Down Down A 1 2 3 4 5 Enter Esc");
  ASSERT_EQ(o.code, 0);
  // The last digit, 5, goes to the upper half of C6h and the size code 6 stays in the lower,
  // giving 56h.
  EXPECT_EQ(Writes(o.OpsAfterKey(10)), (Ops{"wr C4=12", "wr C5=34", "wr C6=56"}));
  // 1234 5000h is not a multiple of 128 KB, which is 20000h, so the end address gives way to the
  // conflict text.
  EXPECT_EQ(o.Before(11).Content(10), "  Starting Address: 1234 5000h, Region Size: 128 KB  Address/Size conflict!");
  EXPECT_EQ(o.Before(11).Find(11, "Not defining Video Buffer, as recommended!"), 22);
}

// ---- the size dialog ---------------------------------------------------------------

TEST(PalvernArrDialogs, SizeDialogLayout) {
  Pc pc;
  pc.Set(0xC9, 0x07);
  Outcome o = pc.Run("Down Down Down Right S Esc Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(6);
  EXPECT_EQ(s.Text(49, 12, 26), std::string(26, ' '));
  EXPECT_EQ(s.Text(49, 13, 26), " Select new Region Size:  ");
  EXPECT_EQ(s.Text(49, 14, 26), "         256 KB           ");
  EXPECT_EQ(s.Text(49, 15, 26), " (PgUp/Dn, Esc to cancel) ");
  for (int y = 12; y <= 16; ++y) {
    // This box is 26 columns wide, 49 to 74, three fewer than the address box, so column 75 must
    // be black again.
    EXPECT_EQ(s.AttrAt(49, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(74, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(75, y) >> 4, 0) << y;
  }
  EXPECT_EQ(s.AttrAt(50, 13), Attr(11, 1));
  EXPECT_EQ(s.AttrAt(50, 15), Attr(12, 1));  // "("
  EXPECT_EQ(s.AttrAt(51, 15), Attr(14, 1));  // "PgUp/Dn"
  EXPECT_EQ(s.AttrAt(58, 15), Attr(12, 1));  // ", "
  EXPECT_EQ(s.AttrAt(60, 15), Attr(14, 1));  // "Esc "
  EXPECT_EQ(s.AttrAt(64, 15), Attr(12, 1));  // "to cancel)"
  EXPECT_EQ(s.AttrAt(58, 14), Attr(14, 1));
  // Entry 5 is the Esc read while the dialog is open. A size is chosen from a list and not typed,
  // so the cursor stays hidden, unlike in the address dialog.
  EXPECT_EQ(o.cursorAtKey.at(5), kHidden);
}

// PgUp and PgDn wrap; the name stands right-aligned in six columns.
TEST(PalvernArrDialogs, SizeChoiceWraps) {
  struct Case {
    int arr;
    uint8_t code;
    const char* keys;
    const char* shown;  // columns 58-68
  };
  // PgUp raises the code and PgDn lowers it, going round between 0 and 15. From 14, PgUp gives 15
  // and two PgDn give 13, 16 MB on the smaller scale. "Disabled" is longer than six letters and
  // simply starts at column 58. Other keys leave the choice as it was, so code 4 still shows 32
  // KB.
  for (const Case& c : {Case{0, 0, "PgDn", "  4 GB    "}, Case{0, 15, "PgUp", "Disabled  "},
                        Case{0, 0, "PgUp", "  4 KB    "}, Case{0, 14, "PgUp PgDn PgDn", " 16 MB    "},
                        Case{7, 0, "PgUp", "256 KB    "}, Case{7, 15, "PgDn", "  2 GB    "},
                        Case{3, 4, "Home End A 1", " 32 KB    "}}) {
    Pc pc;
    // The three regions the cases use all get the same code, so the setup does not depend on which
    // one is shown.
    pc.Set(0xC6, c.code).Set(0xCF, c.code).Set(0xDB, c.code);
    std::string keys = ArrKeys(c.arr) + " S " + c.keys + " Esc Esc";
    Outcome o = pc.Run(keys);
    ASSERT_EQ(o.code, 0) << keys;
    EXPECT_EQ(o.Before(o.atKey.size() - 1).Text(58, 14, 10), c.shown) << keys;
  }
}

// Enter writes the size code into L at once, keeping the address bits, in
// one read-modify-write bracket; Esc writes nothing.
TEST(PalvernArrDialogs, SizeWrittenAtOnce) {
  Pc pc;
  pc.Set(0xC4, 0x00).Set(0xC5, 0x0A).Set(0xC6, 0x07);
  // PgDn goes from code 7 to 6, and Enter, key 6, stores it. The second dialog moves the choice
  // back up to 7 but is left with Esc, key 9, so C6h must stay at 06h.
  Outcome o = pc.Run("Down Down Down S PgDn Enter S PgUp Esc Esc");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.OpsAfterKey(4), (Ops{"rd C6=07"}));  // the choice starts at the current code
  Ops enter = o.OpsAfterKey(6);
  // Stops the test here if there are fewer than two accesses, since the next line would otherwise
  // step past the end of the list.
  ASSERT_GE(enter.size(), 2u);
  // Only the first two accesses are compared, because the reads of the redraw follow them. The
  // read just before the write is what keeps the address bits in the upper half.
  EXPECT_EQ(Ops(enter.begin(), enter.begin() + 2), (Ops{"rd C6=07", "wr C6=06"}));
  EXPECT_EQ(o.Before(7).Content(10),
            Line({{2, "  Starting Address: 000A 0000h, Region Size: 128 KB"}, {54, "(End: 000B FFFFh)"}}));
  EXPECT_EQ(Writes(o.OpsAfterKey(9)), Ops{});
  EXPECT_EQ(pc.Reg(0xC6), 0x06);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
}

}  // namespace
}  // namespace palvern_test
