// The screens that show a register bit by bit: CD, NW and the BTB bits of
// TR2 index 5 (screen set 1), and CCR0-CCR5 (screen set 2).
#include "hwlib/cfgreg.h"
#include "runtime/crt.h"
#include "setup/keys.h"
#include "setup/setup.h"
#include "setup/setvalues.h"

namespace setup {

namespace {

constexpr uint8_t kBitRowsTop = 9, kLabelX = 15;
constexpr uint8_t kCacheCd = 0x02, kCacheNw = 0x01;  // ReadCacheBits: CR0 bits 30, 29

// One bit row: "  bit 7: " for the first, "      6: " for the others; the
// current bit and the set value in colour 11.
void BitRow(uint8_t y, unsigned bit, bool first, unsigned current, uint8_t setState, bool hidden) {
  GotoScreen(2, y);
  Say(kLightGreen, first ? "  bit " : "      ");
  // The bit number is one character, so bit must stay below 10.
  ShowChar(static_cast<char>('0' + bit));
  ConPut(": ");
  rt::TextColor(kLightCyan);
  ShowChar(current ? '1' : '0');
  ShowChar(' ');
  // A hidden set value is drawn as a blank instead of being left out, so each row has the same
  // width.
  ShowChar(hidden ? ' ' : BitStateChar(setState));
}

// Draws topBit + 1 rows, highest bit first. setBits is indexed by bit number, not by row: with
// topBit 7 and firstRow 9, bit 7 is on row 9 and bit 0 on row 16.
void BitRows(uint16_t value, const uint8_t* setBits, unsigned topBit, uint8_t firstRow, uint8_t hidden) {
  for (unsigned i = 0; i <= topBit; ++i) {
    // Counting i up and subtracting avoids an unsigned counter running down past 0.
    unsigned bit = topBit - i;
    BitRow(static_cast<uint8_t>(firstRow + i), bit, i == 0, (value >> bit) & 1, setBits[bit],
           (hidden >> bit) & 1);
  }
}

// ---- CD, NW and BTB ------------------------------------------------------------

enum : uint8_t { kCdBits = 1, kNwBits };

// Shared with WriteCacheValue, because a hook is handed just the piece's number. It has to be
// filled before the pieces are drawn.
uint8_t cacheBits;  // ReadCacheBits of this draw

// Hook for the two CR0 pieces: writes the current bit, then the set value, right behind the
// piece's text.
void WriteCacheValue(uint8_t value) {
  bool cd = value == kCdBits;
  rt::TextColor(kLightCyan);
  ShowChar((cacheBits & (cd ? kCacheCd : kCacheNw)) ? '1' : '0');
  ShowChar(' ');
  ShowChar(BitStateChar(cd ? setValues.cdValue : setValues.nwValue));
}
const PieceHooks kCacheHooks = {nullptr, WriteCacheValue};

// The CR0 texts take 15 columns from column 2 and the values the next three, 17 to 19, so the
// labels at 21 stay clear of them.
const Piece kCdNwBtb[] = {
    At(2, 9, kLightGreen, "  CR0, bit 30: ", kCdBits),
    At(2, 10, kLightGreen, "           29: ", kNwBits),
    At(2, 12, kLightGreen, "  BTB Test Register 2, index 5:"),
    At(21, 9, kYellow, "CD; CPU internal (L1) Cache Disable"),
    At(21, 10, kYellow, "NW; L1 cache write back disable"),
};
// Highest bit first, the order in which BitRows draws its rows.
const char* const kBtbLabels[] = {
    "Unknown ; If set, reduces performance",
    "BTB_DIS ; seems to disable the BTB (like bit 0)",
    "RSTK_DIS; BTB Return Stack Disable",
    "FARH_DIS; BTB Far Hits Disable",
    "BTB_DIS ; Branch Target Buffer Disable",
};

// ---- CCR0-CCR5 -------------------------------------------------------------------

enum : uint8_t { kIortCurrent = 1, kIortSet };

// Plays the part for WriteIortValue that cacheBits plays for the cache hook: DrawCcrScreen sets it
// before it draws the extra pieces.
uint8_t ccrValue;  // the register as DrawRegisterBits read it

struct IortText {
  const char* value;  // colour 11
  const char* rest;   // colour 10
};
// Indexed by the IORT value. Entries 0 to 7 are what the register's three bits can hold: 2 is 4
// clocks, 7 is no delay. The last two exist as set values only.
const IortText kIortTexts[kIortLast + 1] = {
    {"1", " clock delay"},  {"2", " clock delay"},  {"4", " clock delay"}, {"8", " clock delay"},
    {"16", " clock delay"}, {"32", " clock delay"}, {"64", " clock delay"}, {"no", " delay"},
    {"no change (x)", ""},  {"default (d)", ""},
};

void WriteIortValue(uint8_t value) {
  // IORT is the lowest three bits of the register, so masking alone gives the table index, with no
  // shift.
  WriteIortText(value == kIortCurrent ? ccrValue & hwlib::kIort : setValues.iortValue);
}
const PieceHooks kIortHooks = {nullptr, WriteIortValue};

// Rows 14 and 15 are those of bits 2 and 1, as bit 7 is on row 9; the words stand to the right of
// the IORT labels.
const Piece kCcr4Iort[] = {
    At(53, 14, kLightGreen, "value: ", kIortCurrent),
    At(55, 15, kLightGreen, "set: ", kIortSet),
};

// In this and the following tables the first label belongs to bit 7 and the last of the eight to
// bit 0. A missing or extra entry would shift the labels against their bits.
const char* const kCcr0Labels[] = {
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
    "NC1     ; 640KB-1MB always non-cacheable when set",
    "Reserved",
};
const char* const kCcr1Labels[] = {
    "SM3     ; if set, ARR3 defines SMM address space",
    "Reserved",
    "Reserved",
    "NO_LOCK ; if set, most locked cycles are executed as unlocked",
    "MMAC?   ; See Help",
    "SMAC    ; if set, access to SMM space = access to SMM memory",
    "USE_SMI ; SMI# and SMIACT# pins enable",
    "Reserved",
};
const char* const kCcr2Labels[] = {
    "USE_SUSP; SUSP# and SUSPA# pins enable",
    "Unknown ; See Help",
    "Reserved",
    "WPR1    ; Writeprotect cacheable access at 640KB-1MB enable",
    "SUSP_HLT; if set, HLT causes CPU to enter low power suspend mode",
    "LOCK_NW ; Writeprotect NW bit in CR0 enable",
    "SADS    ; Slow ADS enable",
    "Reserved",
};
const char* const kCcr3Labels[] = {
    "MAPEN_3 ; Bit 3 of MAPEN (none of these can be altered now!)",
    "MAPEN_2 ; Bit 2 of MAPEN",
    "MAPEN_1 ; Bit 1 of MAPEN",
    "MAPEN_0 ; Bit 0 of MAPEN",
    "Reserved",
    "LINBRST ; Linear burst cycles enable",
    "NMI_EN  ; NMI interrupt in SMM enable",
    "SMI_LOCK; SMM configuration lock enable",
};
const char* const kCcr4Labels[] = {
    "LUMIKET ; CPUID instruction Enable",
    "Reserved",
    "Reserved",
    "DTE_EN  ; Directory Table Entry Cache Enable",
    "Reserved",
    "IORT_2  ; Bit 2 of I/O Recovery Time,",
    "IORT_1  ; Bit 1 of IORT",
    "IORT_0  ; Bit 0 of IORT",
};
// A ninth row under bit 0 continues the WT_ALLOC label.
const char* const kCcr5Labels[] = {
    "Reserved",
    "VIPERM  ; if set, when MAPEN<>1 only access to indexes C0h-CFh",
    "ARREN   ; ARR Registers enable",
    "LBR1    ; if set, LBA# pin asserted for access to 640KB-1MB",
    "Reserved",
    "Reserved",
    "SLOP    ; Slow LOOP instruction enable",
    "WT_ALLOC; Write Through Allocate, 1 = new cache lines allocated",
    "          for read/write misses,  0 = only for read misses",
};

struct CcrScreen {
  const char* title;
  std::span<const char* const> labels;
  uint8_t hidden;  // bits whose set values are not shown: MAPEN never, IORT in words
  std::span<const Piece> extra;
};
// The position is the CCR number, which also picks the register index and the set bits in
// DrawCcrScreen, so all three must keep the same order.
const CcrScreen kCcrLayouts[6] = {
    {" reg index C0h: Configuration Control Register 0 (CCR0) ", kCcr0Labels, 0, {}},
    {" reg index C1h: Configuration Control Register 1 (CCR1) ", kCcr1Labels, 0, {}},
    {" reg index C2h: Configuration Control Register 2 (CCR2) ", kCcr2Labels, 0, {}},
    {" reg index C3h: Configuration Control Register 3 (CCR3) ", kCcr3Labels, hwlib::kMapenMask, {}},
    {" reg index E8h: Configuration Control Register 4 (CCR4) ", kCcr4Labels, hwlib::kIort, kCcr4Iort},
    {" reg index E9h: Configuration Control Register 5 (CCR5) ", kCcr5Labels, 0, {}},
};

}  // namespace

// Draws eight rows and hands back the value it read, so a caller can show more of the same reading
// without a second access.
uint8_t DrawRegisterBits(uint8_t index, const uint8_t* setBits, uint8_t firstRow, uint8_t hidden) {
  uint8_t value = hwlib::GetCfgReg(index);
  BitRows(value, setBits, 7, firstRow, hidden);
  return value;
}

void WriteIortText(uint8_t v) {
  // Anything beyond the table is shown as no change, which keeps the lookups below inside it.
  if (v > kIortLast) v = kIortNoChange;
  Say(kLightCyan, kIortTexts[v].value);
  Say(kLightGreen, kIortTexts[v].rest);
  // The texts differ in length; clearing to the end of the line removes the tail of a longer one,
  // so nothing may already stand to the right.
  rt::ClrEol();
}

void DrawCdNwBtbScreen() {
  OpenContent(" CD, NW and selectected parts of the BTB Test Registers ");
  // Must come before DrawPieces, whose hook reads cacheBits.
  cacheBits = hwlib::ReadCacheBits();
  DrawPieces(kCdNwBtb, &kCacheHooks);
  // The BTB rows begin at 13, right under their heading on row 12, and the labels use the same
  // first row.
  BitRows(hwlib::ReadTr2i5(), setValues.btbBits, kBtbBits - 1, 13, 0);
  DrawLabels({kLabelX, 13, kBtbLabels});
  DrawKeyHelp(ScreenKeyHelp(ScreenId::CdNwBtb));
}

// n is the CCR number, 0 to 5; larger values would run off the layout table.
void DrawCcrScreen(unsigned n) {
  const CcrScreen& s = kCcrLayouts[n];
  OpenContent(s.title);
  // The reading is kept for the IORT hook, so this has to precede DrawPieces. CCR4 is the one
  // layout with extra pieces.
  ccrValue = DrawRegisterBits(hwlib::CcrIndexTable[n], setValues.ccrBits[n], kBitRowsTop, s.hidden);
  DrawLabels({kLabelX, kBitRowsTop, s.labels});
  DrawPieces(s.extra, &kIortHooks);
  DrawKeyHelp(ScreenKeyHelp(Offset(ScreenId::Ccr0, n)));
}

// Steps the set value alone; CR0 itself is not changed here.
void StepCd() { setValues.cdValue = NextBitState(setValues.cdValue); }
void StepNw() { setValues.nwValue = NextBitState(setValues.nwValue); }

void IortUp() {
  uint8_t v = setValues.iortValue;
  // Past the last entry it starts again at 0, and a value outside the range is brought back the
  // same way.
  SetIortValue(v >= kIortLast ? 0 : static_cast<uint8_t>(v + 1));
}

void IortDown() {
  uint8_t v = setValues.iortValue;
  // The reverse of IortUp: 0 and values out of range both go to the last entry, so the subtraction
  // cannot wrap below 0.
  SetIortValue(v == 0 || v > kIortLast ? kIortLast : static_cast<uint8_t>(v - 1));
}

}  // namespace setup
