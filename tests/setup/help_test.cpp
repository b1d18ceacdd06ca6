// F1: the help page of each screen, the general help chain, the final
// notes, the about box from help, both key bars, and the way back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/screen.h"
#include "setup/help.h"
#include "tests/support/host_files.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

// The first character stands for the frame in column 1, so a position in these strings is the
// screen column minus 1: "F1: " at offset 2 is column 3.
const char* const kScreenHelpBar = "# F1: General Help  A: About  Any other: Return";
const char* const kGeneralHelpBar = "# F1: Next Screen   A: About  Any other: Return";
// F1 has nowhere further to go from this page, so its entry is blank. The blanks keep "A: " at
// column 21, the same place as on the other help bars.
const char* const kFinalNotesBar = "#                   A: About  Any other: Return";
// The bar of the normal screens. The codes 18h and 19h are the up and down arrows of the PC
// character set. Callers compare just this beginning of the row, not its end.
const char* const kKeyBar = "# F1: Help  \x18\x19: Next screen sets  D: Set reg Defaults";

// A help page: title yellow on black at column 6 of row 7, the rest of the
// content area blue.
void ExpectPage(const Screen& s, const std::string& title, const std::string& what) {
  // Find gives the column where the text starts, and the whole row is printed on a failure. The
  // blanks at both ends of the title belong to it and are part of its black box.
  EXPECT_EQ(s.Find(7, title), 6) << what << ": " << s.Row(7);
  EXPECT_EQ(s.AttrAt(6, 7), Attr(14, 0)) << what;
  // A title of n characters starting at column 6 ends at column 5 + n, so this is its last cell
  // and the next check is the first cell after it. Together they pin the width of the black box.
  EXPECT_EQ(s.AttrAt(5 + static_cast<int>(title.size()), 7), Attr(14, 0)) << what;
  EXPECT_EQ(s.AttrAt(6 + static_cast<int>(title.size()), 7) >> 4, 1) << what;
  // Shifting the attribute right by 4 leaves the background, which must be blue (1). The cells
  // tested are the top left corner of the content area, the one just left of the title and the
  // bottom right corner.
  EXPECT_EQ(s.AttrAt(2, 6) >> 4, 1) << what;
  EXPECT_EQ(s.AttrAt(5, 7) >> 4, 1) << what;
  EXPECT_EQ(s.AttrAt(79, 19) >> 4, 1) << what;
  // Row 8 separates title and body, which is why the body checks start at row 9.
  EXPECT_EQ(s.Content(8), "") << what;
}

// The key bar inside its frame: the given first row, the two others empty.
void ExpectKeyBar(const Screen& s, const std::string& first, const std::string& what) {
  // Row gives the whole line with its frame, unlike Content, so the string has to begin with the
  // frame character.
  std::string row = s.Row(22);
  EXPECT_EQ(row.substr(0, first.size()), first) << what;
  // The rest up to column 79 must be blank, and column 80 is left out as frame. Remains of a
  // longer bar drawn earlier would be caught here.
  EXPECT_EQ(row.substr(first.size(), 80 - first.size() - 1), std::string(80 - first.size() - 1, ' ')) << what;
  EXPECT_EQ(s.Content(23), "") << what;
  EXPECT_EQ(s.Content(24), "") << what;
}

// One screen and its help. The test adds F1, Space and Esc itself, so keys holds just the way to
// the screen and is empty for the Main Screen.
struct PageCase {
  const char* name;
  const char* keys;   // to the screen
  const char* title;  // of its help page
  const char* body;   // the first body row
  const char* screen; // the screen's own title, seen again after the help
};
// Lets googletest print a case by its name. It must stay in the namespace of PageCase to be found.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PalvernScreenHelp : public ::testing::TestWithParam<PageCase> {};

// F1 shows the screen's page with the screen-help key bar and touches no
// register; any other key returns to the same screen, whose keys and key
// bar are back.
TEST_P(PalvernScreenHelp, PageAndReturn) {
  const PageCase& c = GetParam();
  Pc pc;
  // Space stands for any other key: it closes the help, and Esc then ends the program from the
  // screen itself.
  std::string keys = std::string(c.keys) + " F1 Space Esc";
  Outcome o = pc.Run(keys);
  ASSERT_EQ(o.code, 0) << o.stopReason;
  // The last three keys are F1, Space and Esc, so F1 is number size - 2. With no keys before it,
  // as for Main, size is 3 and F1 is key 1.
  size_t f1 = o.atKey.size() - 2;
  const Screen& page = o.Before(f1 + 1);
  ExpectPage(page, c.title, c.name);
  EXPECT_EQ(page.Content(9), c.body);
  ExpectKeyBar(page, kScreenHelpBar, c.name);
  EXPECT_EQ(page.AttrAt(3, 22), Attr(14, 1));   // "F1: "
  EXPECT_EQ(page.AttrAt(7, 22), Attr(11, 1));   // "General Help"
  EXPECT_EQ(page.AttrAt(21, 22), Attr(14, 1));  // "A: "
  EXPECT_EQ(page.AttrAt(24, 22), Attr(11, 1));  // "About"
  EXPECT_EQ(page.AttrAt(31, 22), Attr(14, 1));  // "Any other: "
  EXPECT_EQ(page.AttrAt(42, 22), Attr(11, 1));  // "Return"
  EXPECT_EQ(o.OpsAfterKey(f1), std::vector<std::string>{}) << "the help reads no register";
  const Screen& back = o.Before(f1 + 2);
  EXPECT_EQ(back.Find(7, c.screen), 6) << back.Row(7);
  // The content area and the key bar must be the same as before F1, row for row, so nothing of the
  // page may be left and no set value may have changed.
  for (int y = 6; y <= 25; ++y) EXPECT_EQ(back.Row(y), o.Before(f1).Row(y)) << c.name << " row " << y;
}

// The ways use Up as well as Down and Left as well as Right, so wrapping round is covered too: Up
// from the Main Screen reaches the DBR0 set. ARR0, ARR5 and ARR7 expect the same page, while each
// still has to come back to its own screen.
const PageCase kPages[] = {
    {"Main", "", " Help for Main Screen ", " The Main Screen shows the relevant info of your system.",
     " Relevant System Information (Also called Main Screen) "},
    {"CdNwBtb", "Down", " Help for the CD, NW, BTB Register Screen ",
     " NW: If NW is set, the L1 cache of the CPU works in Write Through mode",
     " CD, NW and selectected parts of the BTB Test Registers "},
    {"Ccr0", "Down Down", " Help for CCR0 ", " Not much to comment here.",
     " reg index C0h: Configuration Control Register 0 (CCR0) "},
    {"Ccr1", "Down Down Right", " Help for CCR1 ",
     " NO_LOCK: According to Cyrix, setting this bit could make the system",
     " reg index C1h: Configuration Control Register 1 (CCR1) "},
    {"Ccr2", "Down Down Right Right", " Help for CCR2 ",
     " bit 6: On the 5x86 this is the BWRT bit (16 byte Burst Write Back Enable).",
     " reg index C2h: Configuration Control Register 2 (CCR2) "},
    {"Ccr3", "Down Down Left Left Left", " Help for CCR3 ",
     " MAPEN_n: These are the only bits this utility will not let you toggle.",
     " reg index C3h: Configuration Control Register 3 (CCR3) "},
    {"Ccr4", "Down Down Left Left", " Help for CCR4 ",
     " DTE_EN: The Directory Table Entry cache is not supported on 6x86",
     " reg index E8h: Configuration Control Register 4 (CCR4) "},
    {"Ccr5", "Down Down Left", " Help for CCR5 ",
     " VIPERM: The Opti Viper-M chipset also uses I/O port 22h for its own",
     " reg index E9h: Configuration Control Register 5 (CCR5) "},
    {"Arr0", "Down Down Down", " Help for the ARRs and RCRs ",
     " The 6x86 requires the starting address of a region to be an even multiple",
     " reg i C4h-C6h: Address Region Register 0 (ARR0) "},
    {"Arr5", "Up Up Right Right Right Right Right", " Help for the ARRs and RCRs ",
     " The 6x86 requires the starting address of a region to be an even multiple",
     " reg i D3h-D5h: Address Region Register 5 (ARR5) "},
    {"Arr7", "Up Up Left", " Help for the ARRs and RCRs ",
     " The 6x86 requires the starting address of a region to be an even multiple",
     " reg i D9h-DBh: Address Region Register 7 (ARR7) "},
    {"Dbr0", "Up", " Help for DBR0 ", " bit 7: Setting this bit crashes at least some systems under certain",
     " reg index 30h: Debug Register 0 (DBR0) "},
    {"Dir3", "Up Right", " Help for The CPUID Return Value Patch Register ",
     " This register defines what a level 1 (EAX input value 1) CPUID instruction",
     " reg index FCh: CPUID Type & Family Patch Register (DIR3) "},
    {"Index34", "Up Right Right", " Help for register index 34h ", " Quite unknown.", " reg index 34h : ???? "},
    {"Index38", "Up Left Left Left", " Help for register index 38h ", " A total mystery.", " reg index 38h : ???? "},
    {"DorDbr", "Up Left Left", " Help for the opcode patch registers ",
     " Not much information is available. DOR0 holds the opcode to be altered, DBR1-",
     " reg index 3Ch: Opcode Match Register     (DOR0)      "},
    {"Counter", "Up Left", " Help for the Counter Registers ",
     " The register index 10h defines the 6x86 performance monitoring counter at",
     " reg index 10h: Counter Define Register "},
};
// Names the tests after the cases, so a name must be unique and usable as part of an identifier.
INSTANTIATE_TEST_SUITE_P(Cases, PalvernScreenHelp, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

// Pages as the user sees them: each page's golden file in help/ holds its
// title in double quotes, its body rows 9-19 (columns 2-79) and under "--"
// the colour of every character that is not blank: y yellow, c light cyan,
// r light red, g light green; empty rows at the end are left out. The
// whole content area is blue. A page reached from two
// screens (the ARRs) is the same file for both.
struct GoldenPage {
  const char* name;
  const char* file;
  const char* keys;  // to the page
};
void PrintTo(const GoldenPage& c, std::ostream* os) { *os << c.name; }

std::string HelpPagesDir() { return HELP_PAGES_DIR; }

char ColourLetter(uint8_t attr) {
  switch (attr & 15) {
    case 14: return 'y';
    case 11: return 'c';
    case 12: return 'r';
    case 10: return 'g';
    default: return '?';
  }
}

// The page in its golden file's form.
std::string PageText(const Screen& s) {
  std::string text, colours;
  // The title in double quotes: the cells on black from column 6.
  text = "\"";
  for (int x = 6; x <= 79 && s.AttrAt(x, 7) >> 4 == 0; ++x) text += static_cast<char>(s.At(x, 7).ch);
  text += "\"\n";
  for (int y = 9; y <= 19; ++y) {
    std::string row, mask;
    for (int x = 2; x <= 79; ++x) {
      uint8_t ch = s.At(x, y).ch;
      sim::AppendUtf8(row, sim::Cp437ToUnicode(ch));
      mask += ch == ' ' ? ' ' : ColourLetter(s.AttrAt(x, y));
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    while (!mask.empty() && mask.back() == ' ') mask.pop_back();
    text += row + "\n";
    colours += mask + "\n";
  }
  // Without the empty rows at the end of either part.
  auto trimmed = [](std::string part) {
    while (part.size() >= 2 && part.substr(part.size() - 2) == "\n\n") part.pop_back();
    return part;
  };
  return trimmed(text) + "--\n" + trimmed(colours);
}

class PalvernHelpGolden : public ::testing::TestWithParam<GoldenPage> {};

TEST_P(PalvernHelpGolden, PageAsItsFile) {
  const GoldenPage& c = GetParam();
  Pc pc;
  Outcome o = pc.Run(std::string(c.keys) + " Esc Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  const Screen& s = o.Before(o.atKey.size() - 1);
  std::string want = sim_test::ReadHost(HelpPagesDir() + "/" + c.file);
  std::string got = PageText(s);
  EXPECT_EQ(got, want) << "the page as the program shows it:\n" << got;
  // The title yellow on black, every other cell of the content area blue.
  int titleEnd = 6 + static_cast<int>(want.find('\n')) - 2;
  for (int y = 6; y <= 19; ++y) {
    for (int x = 2; x <= 79; ++x) {
      if (y == 7 && x >= 6 && x < titleEnd) {
        ASSERT_EQ(s.AttrAt(x, y), Attr(14, 0)) << c.file << " title column " << x;
      } else {
        ASSERT_EQ(s.AttrAt(x, y) >> 4, 1) << c.file << " column " << x << " row " << y;
      }
    }
  }
}

const GoldenPage kGoldenPages[] = {
    {"Main", "main.txt", "F1"},
    {"CdNwBtb", "cd-nw-btb.txt", "Down F1"},
    {"Ccr0", "ccr0.txt", "Down Down F1"},
    {"Ccr1", "ccr1.txt", "Down Down Right F1"},
    {"Ccr2", "ccr2.txt", "Down Down Right Right F1"},
    {"Ccr3", "ccr3.txt", "Down Down Left Left Left F1"},
    {"Ccr4", "ccr4.txt", "Down Down Left Left F1"},
    {"Ccr5", "ccr5.txt", "Down Down Left F1"},
    {"Arr0", "arrs.txt", "Down Down Down F1"},
    {"Arr7", "arrs.txt", "Up Up Left F1"},
    {"Dbr0", "dbr0.txt", "Up F1"},
    {"Dir3", "dir3.txt", "Up Right F1"},
    {"Index34", "index34.txt", "Up Right Right F1"},
    {"Index38", "index38.txt", "Up Left Left Left F1"},
    {"DorDbr", "opcode-patch.txt", "Up Left Left F1"},
    {"Counter", "counters.txt", "Up Left F1"},
    {"General1", "general-1.txt", "F1 F1"},
    {"General2", "general-2.txt", "F1 F1 F1"},
    {"General3", "general-3.txt", "F1 F1 F1 F1"},
    {"FinalNotes", "final-notes.txt", "F1 F1 F1 F1 F1"},
};
INSTANTIATE_TEST_SUITE_P(Pages, PalvernHelpGolden, ::testing::ValuesIn(kGoldenPages),
                         [](const auto& info) { return std::string(info.param.name); });

// F1 six times from CCR3: screen help, general pages 1-3, the final notes,
// and back to CCR3 with the normal key bar; the program goes on.
TEST(PalvernHelpChain, SixTimesF1) {
  Pc pc;
  Outcome o = pc.Run("Down Down Left Left Left F1 F1 F1 F1 F1 F1 Right Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  // Five keys to CCR3, six F1, Right and Esc make 13. Fewer would mean that the program ended
  // early, and the Before indexes below would no longer fit.
  ASSERT_EQ(o.atKey.size(), 13u);
  struct Step {
    size_t before;
    const char* title;
    const char* bar;
  };
  // The step before key 7 follows the first F1, and each later one follows one more. Title and bar
  // are checked together, as the bar changes twice on the way: after the screen help and at the
  // final notes.
  for (const Step& st : {Step{7, " Help for CCR3 ", kScreenHelpBar},
                         Step{8, " General Help on palvern, Screen 1/3 ", kGeneralHelpBar},
                         Step{9, " General Help on palvern, Screen 2/3 ", kGeneralHelpBar},
                         Step{10, " General Help on palvern, Screen 3/3 ", kGeneralHelpBar},
                         Step{11, " Final notes on palvern ", kFinalNotesBar}}) {
    ExpectPage(o.Before(st.before), st.title, st.title);
    ExpectKeyBar(o.Before(st.before), st.bar, st.title);
  }
  const Screen& back = o.Before(12);
  EXPECT_EQ(back.Find(7, " reg index C3h: Configuration Control Register 3 (CCR3) "), 6);
  // Before(6) is CCR3 just before the first F1, so the whole chain must have left no trace.
  for (int y = 6; y <= 25; ++y) EXPECT_EQ(back.Row(y), o.Before(6).Row(y)) << "row " << y;
  EXPECT_EQ(back.Row(22).substr(0, std::string(kKeyBar).size()), kKeyBar);
  EXPECT_EQ(back.AttrAt(3, 22), Attr(14, 1));
  EXPECT_EQ(back.AttrAt(7, 22), Attr(11, 1));
  // Right after the help is the main loop's again: CCR4.
  EXPECT_EQ(o.Before(13).Find(7, " reg index E8h: Configuration Control Register 4 (CCR4) "), 6);
}

// A on a help page: the about box, then the same page again.
TEST(PalvernHelpChain, AboutBoxFromHelp) {
  Pc pc;
  // Key numbers used below: A is pressed as key 3 on the screen help, as key 7 in lower case on
  // general page 2 and as key 13 on general page 1. The key after each of these closes the box.
  Outcome o = pc.Run("Down F1 A Enter F1 F1 'a' Space Space A F1 F1 A Space Space Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  // On the screen help: the box over the page, then the page and its bar.
  const Screen& box = o.Before(4);
  // The box row is 50 columns wide from column 15. The codes 11h and 10h are the left and right
  // triangles of the PC character set.
  EXPECT_EQ(box.Text(15, 10, 50), "      --===\x11 THE COMPULSORY ABOUT BOX \x10===--" + std::string(6, ' '));
  // The title in row 7 is above the box and must still be there, so the box is drawn over the page
  // and does not clear it.
  EXPECT_EQ(box.Find(7, " Help for the CD, NW, BTB Register Screen "), 6);
  EXPECT_EQ(box.AttrAt(15, 9) >> 4, 0);
  ExpectPage(o.Before(5), " Help for the CD, NW, BTB Register Screen ", "after the box");
  ExpectKeyBar(o.Before(5), kScreenHelpBar, "after the box");
  // Before(3) is the page before the box was opened. The body rows must all be put back as they
  // were, those the box had covered included.
  for (int y = 9; y <= 19; ++y) EXPECT_EQ(o.Before(5).Row(y), o.Before(3).Row(y)) << y;
  // On general page 2: A (typed in lower case) shows the box; page 2 again,
  // not page 1, and F1 goes on from there.
  EXPECT_NE(o.Before(8).Find(10, "THE COMPULSORY ABOUT BOX"), 0);
  ExpectPage(o.Before(9), " General Help on palvern, Screen 2/3 ", "page 2 again");
  ExpectKeyBar(o.Before(9), kGeneralHelpBar, "page 2 again");
  // Space ended that help; the screen is back. A there is no help key.
  EXPECT_EQ(o.Before(10).Find(7, " CD, NW and selectected parts of the BTB Test Registers "), 6);
  // After F1 F1 (general page 1) A shows the box and page 1 again.
  EXPECT_NE(o.Before(14).Find(10, "THE COMPULSORY ABOUT BOX"), 0);
  ExpectPage(o.Before(15), " General Help on palvern, Screen 1/3 ", "page 1 again");
  EXPECT_EQ(o.Before(16).Find(7, " CD, NW and selectected parts of the BTB Test Registers "), 6);
}

// The about box on the final notes: the notes again, the F1 entry still gone.
TEST(PalvernHelpChain, AboutBoxOnTheFinalNotes) {
  Pc pc;
  // Five F1 lead to the notes, A is key 6 and Space key 7 closes the box. Key 8 is F1 again,
  // pressed where the bar no longer offers it.
  Outcome o = pc.Run("F1 F1 F1 F1 F1 A Space F1 Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  // Find returns 0 for a text that is not in the row, so anything else means that the box is
  // shown.
  EXPECT_NE(o.Before(7).Find(10, "THE COMPULSORY ABOUT BOX"), 0);
  ExpectPage(o.Before(8), " Final notes on palvern ", "notes again");
  ExpectKeyBar(o.Before(8), kFinalNotesBar, "notes again");
  // F1 there ends the help.
  EXPECT_EQ(o.Before(9).Find(7, " Relevant System Information (Also called Main Screen) "), 6);
  EXPECT_EQ(o.Before(9).Row(22).substr(0, std::string(kKeyBar).size()), kKeyBar);
}

// Esc, or any key that would mean something on the screen, ends the help
// on each page and is not dispatched: the program goes on on the same
// screen.
TEST(PalvernHelpChain, AnyOtherKeyReturns) {
  // The number of F1 presses picks the page: 1 is the screen help, 2 to 4 the general pages and 5
  // the final notes.
  for (int pages = 1; pages <= 5; ++pages) {
    // Passed on to the CCR0 screen, each of these keys would be noticed: Esc would end the
    // program, Down would change the screen set, D would set defaults and 0 would toggle bit 0.
    for (const char* key : {"Esc", "Down", "D", "0"}) {
      Pc pc;
      std::string keys = "Down Down";
      for (int i = 0; i < pages; ++i) keys += " F1";
      keys += std::string(" ") + key + " Esc";
      Outcome o = pc.Run(keys);
      ASSERT_EQ(o.code, 0) << keys;
      // Two Down, the F1 presses, the key and the final Esc make pages + 4. If an Esc on a help
      // page ended the program, the last key would never be read and the count would be one short.
      ASSERT_EQ(o.atKey.size(), static_cast<size_t>(pages + 4)) << keys;
      const Screen& back = o.Before(o.atKey.size());
      for (int y = 6; y <= 25; ++y) EXPECT_EQ(back.Row(y), o.Before(3).Row(y)) << keys << " row " << y;
      // The key that ends the help is the last but one. Writes picks out the register writes, so
      // reads made while the screen is drawn again are allowed.
      EXPECT_EQ(Writes(o.OpsAfterKey(o.atKey.size() - 1)), std::vector<std::string>{}) << keys;
    }
  }
}

// Every body line fits in the window it is written in, and every page in
// the content area.
TEST(PalvernHelpPages, LinesFit) {
  std::vector<const setup::HelpPage*> pages;
  for (unsigned n = 0; n < setup::kScreenCount; ++n) pages.push_back(&setup::ScreenHelpPage(setup::Screen(n)));
  for (const setup::HelpPage& p : setup::GeneralHelpPages()) pages.push_back(&p);
  // The total of screen pages and general pages. It has to be changed when a screen or a general
  // page is added, and it keeps the loop below from passing on an empty list.
  EXPECT_EQ(pages.size(), 26u);
  for (const setup::HelpPage* p : pages) {
    std::string title = p->title;
    // The title starts at column 6, four columns into a window that begins at column 2 and is 78
    // wide. At most 74 characters fit, ending at column 79.
    EXPECT_LE(title.size() + 4, 78u) << title;
    EXPECT_EQ(title.front(), ' ');
    EXPECT_EQ(title.back(), ' ');
    // The body starts in the window at column 2, row 6, on its fourth row, which is screen row 6 +
    // 4 - 1 = 9. The loop follows the text from there as it would be written.
    int left = 2, top = 6, row = 4, width = 0;
    // Closes a line: from left to column 79 there are 80 - left cells, 78 for the usual window,
    // and row 19 is the last allowed. It also sets width back for the next line.
    auto end = [&] {
      EXPECT_LE(width, 80 - left) << title << " row " << top + row - 1;
      EXPECT_LE(top + row - 1, 19) << title;
      width = 0;
    };
    for (const char* s = p->body; *s; ++s) {
      // The line drawing characters are above 7Fh and would be negative where char is signed.
      // Without the cast they would fail the test c > 5 and not be counted.
      uint8_t c = static_cast<uint8_t>(*s);
      // This has to be tested before c > 5, as a line feed is 10 and would otherwise count as a
      // character.
      if (c == '\n') {
        end();
        ++row;
      } else if (c == 5) {
        // Code 5 opens a new window. The line before it must be checked while left and top still
        // belong to the old window.
        end();
        // The two bytes after code 5 are the new window's left column and top row, both counted
        // from 1 on the screen. Writing goes on in its first row.
        left = static_cast<uint8_t>(s[1]);
        top = static_cast<uint8_t>(s[2]);
        row = 1;
        // Together with the loop's own step this passes over the code and both position bytes.
        // Otherwise a position above 5 would be taken for a character, and a 10 for a line feed.
        s += 2;
      } else if (c > 5) {
        // Codes 1 to 4 are not counted, as they take up no column.
        ++width;
      }
    }
    // The last line need not end in a line feed, so it is still open when the loop stops and has
    // to be checked here.
    end();
  }
}

}  // namespace
}  // namespace palvern_test
