// F1: a help page for the screen in view, then three pages of general help
// and the final notes; the about box from any of them.
#include "hwlib/conio.h"
#include "runtime/crt.h"
#include "setup/help.h"
#include "setup/keys.h"
#include "setup/setup.h"

// Marks inside a page's text. Every line starts in yellow; a mark changes
// the colour up to the next mark or line end.
#define TEXT "\x01"  // yellow: the text
// Each mark is a literal of its own because escapes are converted before neighbouring literals are
// joined: NAME "bit 7" gives the byte 02h and then "bit 7", while "\x02bit 7" would read 2Bh, as b
// is a hex digit.
#define NAME "\x02"  // light cyan: bits, registers, keys, files
#define WARN "\x03"  // light red: warnings
#define NOTE "\x04"  // light green: the scope note
// WriteBody goes back to yellow here, so a coloured phrase that runs over a line end has to repeat
// its mark, as "DBR1-" NL NAME " DBR3 " does.
#define NL "\n"
// A window from the two bytes that follow (column, row) to column 79, row
// 19; the text goes on at its first row.
#define WINDOW "\x05"

namespace setup {

namespace {

// The values must equal the bytes in the macros above. They start at 1 because 0 ends the string,
// and kWindowMark has to stay last, since WriteBody takes 1 up to kWindowMark as the range of
// marks.
enum Mark : char { kTextMark = 1, kNameMark, kWarnMark, kNoteMark, kWindowMark };
// Indexed by the mark byte itself, so entry 0 is only padding. kWindowMark has no entry; WriteBody
// handles it before it looks up a colour.
const uint8_t kMarkColours[] = {0, kYellow, kLightCyan, kLightRed, kLightGreen};

// This gives a page 78 columns and 14 rows. The right and bottom edges also bound the windows that
// a mark opens inside a page.
constexpr uint8_t kPageLeft = 2, kPageTop = 6, kPageRight = 79, kPageBottom = 19;
// Rows 4 to 14 leave room for eleven body lines, and page 2/3 of the general help uses all of
// them. Another line there would have no row.
constexpr uint8_t kBodyRow = 4;  // the body's first row in the page window

// ---- the pages -------------------------------------------------------------------

const HelpPage kMainPage = {
    " Help for Main Screen ",
    " The Main Screen shows the relevant info of your system. " NL
    NAME " DIR0: " TEXT "Identifies the Cyrix CPU: Values 20h-27h and 30h-37h identify a 6x86." NL
    NAME " DIR1: " TEXT "Holds the stepping and revision of the CPU. Step 2 identifies a 6x86L." NL
    "       If you get a message saying: " WARN "This CPU is unusual in some way." NL
    " it means that this program has not met a CPU with the same ID values before." NL
    NL
    " The Main Screen also reports where the Linear Frame Buffer (LFB) of your" NL
    " video card is located and how much video memory there is. A VESA VBE" NL
    " version lower than 2.0 probably means that there is no LFB.",
};

// Marks take up no column on the screen, so a line is measured against the 78 columns without
// them, however long its source looks.
const HelpPage kCdNwBtbPage = {
    " Help for the CD, NW, BTB Register Screen ",
    NAME " NW: " TEXT "If " NAME "NW" TEXT " is set, the L1 cache of the CPU works in Write Through mode" NL
    "     instead of Write Back mode." NL
    WARN " By toggling the CD and NW bits your system might crash." NL
    NL
    " The Branch Target Buffer is controlled through the undocumented test" NL
    " registers " NAME "TR1" TEXT " and " NAME "TR2" TEXT ". " NAME "TR2" TEXT " consists of six 32-bit \"indexes\", 0-5." NL
    " Only bits 4-0 of index 5 are handled by this program." NL
    NL
    NAME " FARH_DIS: " TEXT "Target addresses for far change-of-flow instructions can only be" NL
    "           handled by 6x86 processors with a " NAME "DIR1" TEXT " value of 12h and greater.",
};

// Ordered by register number, because kScreenPages picks the pages by position. The six entries
// match the six screens of the CCR set in kSets.
const HelpPage kCcrPages[6] = {
    {" Help for CCR0 ", " Not much to comment here."},
    {" Help for CCR1 ",
     NAME " NO_LOCK: " TEXT "According to Cyrix, setting this bit could make the system" NL
     "          incompatible; no problems with it have been seen, though." NL
     NL
     NAME " MMAC: " TEXT "If this were a true MMAC, memory accesses inside an SMI routine, or" NL
     "       while " NAME "SMAC" TEXT "=1, would go to main memory. It has only been tried with" NL
     "       " NAME "SMAC" TEXT "=1, where it works. On other Cyrix processors the " NAME "MMAC" TEXT " bit is" NL
     "       reserved for Cyrix SMM mode, which is not a documented feature" NL
     "       of the 6x86. Affected by " NAME "SMI_LOCK" TEXT "."},
    {" Help for CCR2 ",
     NAME " bit 6: " TEXT "On the 5x86 this is the BWRT bit (16 byte Burst Write Back Enable)."},
    {" Help for CCR3 ",
     NAME " MAPEN_n: " TEXT "These are the only bits this utility will not let you toggle." NL
     NL
     NAME " LINBRST: " TEXT "If set, the 6x86 uses a linear address sequence for burst cycles;" NL
     "          if clear, the Pentium-compatible \"1+4\" toggle burst sequence." NL
     "          Chipset and L2 cache must support it before it is enabled." NL
     WARN "              If you toggle this bit, your system will probably crash."},
    {" Help for CCR4 ",
     NAME " DTE_EN: " TEXT "The Directory Table Entry cache is not supported on 6x86" NL
     "         processors with a " NAME "DIR1" TEXT " value less than 12h." NL
     NL
     NAME " IORT: " TEXT "Sets the minimum time between I/O accesses. Values below 8 are the" NL
     "       same as 8, because " NAME "in " TEXT "and " NAME "out " TEXT "take at least 14 clocks anyway."},
    {" Help for CCR5 ",
     NAME " VIPERM: " TEXT "The Opti Viper-M chipset also uses I/O port 22h for its own" NL
     "         registers; probably that is why, with " NAME "VIPERM" TEXT " set, only the 6x86" NL
     "         registers C0h-CFh can be reached while " NAME "MAPEN" TEXT " is not 0001 (indexes" NL
     "         FCh-FFh are hidden). " NAME "VIPERM" TEXT " also disturbs the CPUID output and may" NL
     "         do more; it is undocumented." NL
     NL
     NAME " ARREN: " TEXT "If SMM is in use, ARR/RCR3 will be enabled even when ARREN=0" NL
     NL
     NAME " SLOP: " TEXT "Only available on 6x86:s with a DIR1 value between 17h and 21h."},
};

// The text says "that ARR/RCR" without a number because the same page is shown on each of the
// eight screens of the ARR set.
const HelpPage kArrPage = {
    " Help for the ARRs and RCRs ",
    " The 6x86 requires the starting address of a region to be an even multiple" NL
    " of the region size. This program warns you when it is not." NL
    NL
    " If other " WARN "red remarks " TEXT "are presented, see the " NAME "PALVERN.TXT " TEXT "file." NL
    NL
    NAME " WT: " TEXT "Write Through enable == Write Back disable" NL
    NL
    " You can choose whether the settings of this screen go into the config file" NL
    " as active. With " NAME "Yes " TEXT "the value of that " NAME "ARR/RCR" TEXT " is restored when the config" NL
    " file is loaded by palvern or executed by korvane.",
};

// The second page builds a table from windows. Its first three lines fill screen rows 9 to 11, so
// the left column starts at row 12 and its five lines end at row 16. The right column starts again
// at row 12, in column 19, just past "bits 31-14:", which covers columns 7 to 17. The last window
// takes the full width again at row 17. A line added above the table means changing the row bytes
// too.
const HelpPage kUndocPages[6] = {
    {" Help for DBR0 ",
     NAME " bit 7: " TEXT "Setting this bit crashes at least some systems under certain" NL
     "        circumstances. It also seems to turn opcode patching off (\"SMCC?\")." NL
     NL
     NAME " BTBTR_EN: " WARN "Setting this under normal operation will crash your system." NL
     NL
     NAME " bit 1: " TEXT "Some systems get a noticeable performance increase from setting" NL
     "        this bit."},
    {" Help for The CPUID Return Value Patch Register ",
     " This register defines what a level 1 (EAX input value 1) CPUID instruction" NL
     " returns in EAX bits 15-8 (AH)." NL
     "     The Level 1 CPUID instruction EAX return value is defined as:"
     WINDOW "\x07\x0C"  // column 7, row 12
     NAME "bits 31-14:" NL NAME "     13-12:" NL NAME "     11-8 :" NL NAME "      7-4 :" NL NAME "      3-0 :"
     WINDOW "\x13\x0C"  // column 19, row 12
     "Undefined" NL "CPU Type" NL "CPU Family Class" NL "CPU Model" NL "CPU Stepping"
     WINDOW "\x02\x11"  // column 2, row 17
     " So this register defines the Type (bits 5-4) and Family Class (bits 3-0)." NL
     WARN " It is probably not a good idea to go and change this register."},
    {" Help for register index 34h ", " Quite unknown."},
    {" Help for register index 38h ", " A total mystery."},
    {" Help for the opcode patch registers ",
     " Not much information is available. " NAME "DOR0 " TEXT "holds the opcode to be altered, " NAME "DBR1-" NL
     NAME " DBR3 " TEXT "specify how the opcode or its execution is modified, and maybe other" NL
     " control features. " NAME "indexes 34h " TEXT "and " NAME "38h " TEXT "may be involved as well." NL
     NL
     " " NAME "bit 7 " TEXT "of " NAME "DBR0 " TEXT "must be clear for these to take effect." NL
     NL
     NAME " <P>: " TEXT "This command sets the registers so that the LOOP instruction is" NL
     "       slowed down. The meaning of the values in " NAME "DBR1-DBR3 " TEXT "is unknown." NL
     "       " NAME "DBR0" TEXT " bit 7 is not cleared by it."},
    {" Help for the Counter Registers ",
     " The register " NAME "index 10h " TEXT "defines the 6x86 performance monitoring counter at" NL
     " register " NAME "indexes 1Bh-18h" TEXT "." NL
     NL
     " The counter can count system events (at least BTB events) or clocks. Most" NL
     " values with " NAME "bits 7-4 " TEXT "set to 0111 make it count clocks times 2. There" NL
     " seems to be no definite counter-type control bit. The MHz field of the Main" NL
     " Screen uses a value that counts clocks times 1. The counter may be" NL
     " unfinished on some revisions of the CPU." NL
     NL
     " The contents of these registers are not saved in the config file."},
};

// GeneralHelp steps through these by index, so their order is the reading order. The "1/3" in the
// titles is plain text and has to be changed by hand when a page is added.
const HelpPage kGeneralPages[4] = {
    {" General Help on palvern, Screen 1/3 ",
     " Most 6x86 registers can be viewed and changed with this program. The debug" NL
     " and test registers are left out, as programming them from a utility like" NL
     " this one is of no use. The same holds for some of the undocumented" NL
     " registers shown here; they are included mostly \"because they are there\"." NL
     NL
     " Most registers are displayed bit for bit, for example:" NL
     NOTE "   bit 7: " NAME "1 x " TEXT "USE_SUSP; SUSP# and SUSPA# pins enable" NL
     "       \xB3  \xB3 \xC0\xC4" NAME " Set value" TEXT ", the value that " NAME "Write " TEXT "tries to move to the reg." NL
     "       \xB3  \xC0\xC4" NAME " Current value" TEXT ", the actual value in the register" NL
     "       \xC0\xC4 Use the bit number to toggle the Set value"},
    {" General Help on palvern, Screen 2/3 ",
     " Command key explanation:" NL
     NAME "   F2: " TEXT "Saves the whole setup to the config file, " NAME "korvane.cfg" TEXT ", " NAME "F3: " TEXT
     "Loads them" NL
     NAME "   \x18\x19: " TEXT "Move between the 5 screen sets (Main Screen, BTB, CCRs...)" NL
     NAME "   \x1B\x1A: " TEXT "Move within the screen sets (only CCRs, ARR/RCRs and undocumented)" NL
     NAME "  Esc: " TEXT "Exit program, sometimes Cancel operation" NL
     NAME "  \xDA D: " TEXT "All 'Set values' set to korvane defaults (" NAME "d" TEXT ")" NL
     NAME "  \xC3 X: " TEXT "All 'Set values' set to 'No change' = Leave the bit alone (" NAME "x" TEXT ")" NL
     NAME "  \xC3 M: " TEXT "Move the 'Current value' of the regs to 'Set values'" NL
     NAME "  \xC3 W: " TEXT "Writes (tries to write) the 'Set Values' to the registers" NL
     NAME "  \xC0\xC4\xC4\xC4\xC4\xC4" NOTE " applies only to the current screen, unless you are at the Main" NL
     NOTE "         Screen, when all registers are affected."},
    {" General Help on palvern, Screen 3/3 ",
     " Clarifying Notes on File Operation:" NL
     NL
     " When saving/loading, palvern uses the directory it is located in for file" NL
     " operations. So " NAME "korvane.cfg " TEXT "will be saved there." NL
     NL
     NAME " Save " TEXT "saves the Set Value fields, it's not necessary to " NAME "Write " TEXT "before saving." NL
     NL
     " When loading the config file, the contents will be moved to the Set Values," NL
     " with the exception of possible included ARR Address/Size configs, which will" NL
     " be written directly to the regs. RCRs will _not_ be written."},
    {" Final notes on palvern ",
     " The bits and registers that are referred to as \"undocumented\" naturally have" NL
     " documentation, but the documents are Cyrix confidential information :-(" NL
     NL
     " You use this program entirely at your own risk." NL
     " The trademarks named in this program belong to their respective owners."},
};
// The index of the last entry in kGeneralPages. GeneralHelp stops there, so it has to move along
// with the array's size.
constexpr unsigned kFinalNotes = 3;

#undef TEXT
#undef NAME
#undef WARN
#undef NOTE
#undef NL
#undef WINDOW

// By ScreenId: all eight address regions share one page.
const HelpPage* const kScreenPages[kScreenCount] = {
    &kMainPage,      &kCdNwBtbPage,   &kCcrPages[0],   &kCcrPages[1],   &kCcrPages[2],   &kCcrPages[3],
    &kCcrPages[4],   &kCcrPages[5],   &kArrPage,       &kArrPage,       &kArrPage,       &kArrPage,
    &kArrPage,       &kArrPage,       &kArrPage,       &kArrPage,       &kUndocPages[0], &kUndocPages[1],
    &kUndocPages[2], &kUndocPages[3], &kUndocPages[4], &kUndocPages[5],
};

// ---- the key bars ----------------------------------------------------------------

void DrawHelpKeys(std::span<const Piece> keys) {
  // Leaves the key bar's window and a blue background set for the pieces that follow.
  ClearKeyBar();
  // No hooks are passed, so a piece with a condition would be skipped and a piece's value would
  // not be written. Key bars can hold plain text only.
  DrawPieces(keys);
}

// ---- drawing a page ---------------------------------------------------------------

void PageWindow(uint8_t left, uint8_t top) { rt::Window(left, top, kPageRight, kPageBottom); }

void WriteRun(const char* from, const char* to) {
  // Empty runs are normal: a line end followed directly by NAME leaves nothing between the two
  // bytes.
  if (to > from) rt::Write(from, static_cast<uint16_t>(to - from));
}

// Each line at its own row, so a line that fills the window's width never
// leaves an empty row behind it.
void WriteBody(const char* s) {
  uint8_t row = kBodyRow;
  rt::GotoXY(1, row);
  rt::TextColor(kYellow);
  // Start of the text that is read but not yet written. Text goes out in whole runs, one for each
  // stretch of a single colour.
  const char* run = s;
  for (;; ++s) {
    char c = *s;
    // Ordinary characters just lengthen the run. Where char is signed, the line-drawing bytes such
    // as B3h are negative and pass as below kTextMark; where it is unsigned they are above
    // kWindowMark. The zero test comes first so that the end of the string does not pass as text.
    if (c != 0 && c != '\n' && (c < kTextMark || c > kWindowMark)) continue;
    // The run has to go out before the colour or the window changes, or it would appear in the new
    // colour or place.
    WriteRun(run, s);
    if (c == 0) return;
    if (c == '\n') {
      // The row counts within the current window, so lines after a window mark go down from that
      // window's top.
      rt::GotoXY(1, ++row);
      rt::TextColor(kYellow);
    } else if (c == kWindowMark) {
      // The two bytes are screen coordinates, not positions in the page window: 13h 0Ch opens a
      // window at column 19, row 12.
      PageWindow(static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[2]));
      // Steps over both coordinates so that they are not taken for marks. In "\x02\x11" the column
      // byte 2 would otherwise switch to light cyan.
      s += 2;
      // Starts the count again, so the next line end goes to row 2 of the new window.
      rt::GotoXY(1, row = 1);
      rt::TextColor(kYellow);
    } else {
      rt::TextColor(kMarkColours[static_cast<uint8_t>(c)]);
    }
    // Goes on after the mark or line end, or after the row byte where a window was opened.
    run = s + 1;
  }
}

// The help key that goes on, and the one that shows the about box.
constexpr char kNext = key::kF1, kAbout = 'A';

// Draws the page (and `keys`, when given, after it), shows the about box
// for A and then the page again; returns the first other key.
char ShowPage(const HelpPage& page, std::span<const Piece> keys = {}) {
  // The page is drawn again after the about box because the box, columns 15 to 64 and rows 9 to
  // 15, lies inside the page's area and overwrites it.
  for (;;) {
    DrawHelpPage(page);
    // Comes after the page because drawing the keys moves the window to the key bar; DrawHelpPage
    // sets its own window again on the next round.
    if (!keys.empty()) DrawHelpKeys(keys);
    char key = hwlib::ReadCommandKey();
    if (key != kAbout) return key;
    ShowAboutBox();
  }
}

void GeneralHelp() {
  // Drawn once for the whole sequence. ShowPage gets no keys below, so the bar stays as it is
  // between pages.
  DrawHelpKeys(GeneralHelpKeyBar());
  // Needs no upper bound, since the test below returns at kFinalNotes. F1 pressed three times
  // leads from page 0 to the notes at 3, and there F1 ends the help like other keys.
  for (unsigned page = 0;; ++page) {
    // Wipes only columns 2 to 19 of the key bar and keeps the rest.
    if (page == kFinalNotes) ClearKeyBar(19);  // no next page: F1 goes from the key bar
    // ShowPage must stand first: with the tests swapped, the final notes would return before they
    // were drawn.
    if (ShowPage(kGeneralPages[page]) != kNext || page == kFinalNotes) return;
  }
}

}  // namespace

// The screen's number is the index, so kScreenPages must keep the order of ScreenId. A missing
// entry would leave a null pointer at its end, which is dereferenced here.
const HelpPage& ScreenHelpPage(ScreenId screen) { return *kScreenPages[Number(screen)]; }

// The span refers to a constant array that lasts as long as the program, so callers may keep it.
std::span<const HelpPage> GeneralHelpPages() { return kGeneralPages; }

void DrawHelpPage(const HelpPage& page) {
  // Sets the full page again, as a window mark or the about box may have left a smaller window.
  PageWindow(kPageLeft, kPageTop);
  rt::TextBackground(kBlue);
  rt::ClrScr();
  // Column 5, row 2 of this window is column 6, row 7 of the screen, where OpenContent puts its
  // titles too.
  rt::GotoXY(5, 2);
  rt::TextColor(kYellow);
  rt::TextBackground(kBlack);
  ConPut(page.title);
  ConPut("\r\n");
  // Black is for the title alone; without this the body would be written on black over the blue
  // page.
  rt::TextBackground(kBlue);
  // For a page with window marks, the last of those windows is still set on return.
  WriteBody(page.body);
}

void ShowScreenHelp() {
  // F1 leads on to the general help; another key closes the help at once. A has already been dealt
  // with inside ShowPage.
  if (ShowPage(ScreenHelpPage(CurrentScreen()), ScreenHelpKeyBar()) == kNext) GeneralHelp();
  // Puts back the bar the help keys replaced. The screen itself returns through RedrawScreen,
  // which Main calls after each command.
  DrawKeyBar();
}

}  // namespace setup
