// Screen set 4: the undocumented registers, in the order of undocScreen:
// DBR0, DIR3, 34h, 38h, DOR0/DBR1-DBR3 and the performance counter.
#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "runtime/crt.h"
#include "setup/keys.h"
#include "setup/setup.h"
#include "setup/setvalues.h"

namespace setup {

namespace {

// The bit rows and their labels both start at kBitRowsTop, which keeps a label beside its bit.
constexpr uint8_t kBitRowsTop = 9, kLabelX = 15;
constexpr uint8_t kNibble = 0x0F;

enum class Layout : uint8_t { Bits, Dir3, DorDbr, Counter };

// Layout decides which fields count: index and bits serve the Bits layout, while the other layouts
// leave them 0 and null because their drawing functions name the registers themselves.
struct UndocScreen {
  Layout layout;
  uint8_t index;       // Bits: the register
  const char* title;
  const char* second;  // nullptr: one title row
  uint8_t* bits;       // and its set values
  std::span<const char* const> labels;
};

// Listed from bit 7 down, the order in which DrawRegisterBits draws its rows. BTBTR_EN is second
// and so is bit 6, entry 6 of dbr0Bits.
const char* const kDbr0Labels[] = {
    "Unknown ; See Help",
    "BTBTR_EN; Access to TR1 and TR2 enable (i.e. opcodes enable)",
    "D_FWDBYP; Data Forwarding/Bypassing enable",
    "Reserved",
    "Reserved",
    "Unknown",
    "Unknown ; korvane -x parameter",
    "Unknown",
};
const char* const kIdx34Labels[] = {
    "Unknown ; When set, could crash the system",
    "Unknown ; When set, decreases performance",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
};
const char* const kIdx38Labels[] = {
    "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown",
};
const char* const kDir3Labels[] = {
    "Bits 5-4 define the CPU Type",
    "Bits 3-0 define the CPU Family Class",
};
const char* const kDorDbrLabels[] = {
    "DOR0; The opcode to be altered (debugged)",
    "DBR1; Patch Control Reg 1 (?)",
    "DBR2; Patch Control Reg 2 (?)",
    "DBR3; Patch Control Reg 3 (?)",
};

// The position is both the undocScreen number and the distance from ScreenId::Dbr0, so the order
// must follow the enum. Entry 2, for example, is Idx34.
constinit const UndocScreen kScreens[6] = {
    {Layout::Bits, hwlib::kDbr0, " reg index 30h: Debug Register 0 (DBR0) ", nullptr, setValues.dbr0Bits,
     kDbr0Labels},
    {Layout::Dir3, 0, " reg index FCh: CPUID Type & Family Patch Register (DIR3) ", nullptr, nullptr, kDir3Labels},
    {Layout::Bits, hwlib::kIdx34, " reg index 34h : ???? ", nullptr, setValues.reg34Bits, kIdx34Labels},
    {Layout::Bits, hwlib::kIdx38, " reg index 38h : ???? ", nullptr, setValues.reg38Bits, kIdx38Labels},
    {Layout::DorDbr, 0, " reg index 3Ch: Opcode Match Register     (DOR0)      ",
     " reg i 31h-33h: Opcode Patch Control Regs (DBR1-DBR3) ", nullptr, kDorDbrLabels},
    {Layout::Counter, 0, " reg index 10h: Counter Define Register ", " reg i 1Bh-18h: Counter Value Registers ",
     nullptr, {}},
};

// ---- DIR3 ----------------------------------------------------------------------

// Current nibble, "h ", then the set value: its digit and "h", or "xh".
void Dir3Row(uint8_t y, const char* name, uint8_t current, uint8_t set) {
  GotoScreen(2, y);
  Say(kLightGreen, name);
  rt::TextColor(kLightCyan);
  ShowChar(rt::HexDigit(current));
  ConPut("h ");
  // Tested first because 16 is the no-change mark and has no hex digit.
  ShowChar(set < kNibbleNoChange ? rt::HexDigit(set) : 'x');
  ShowChar('h');
}

void DrawDir3() {
  // One read serves both rows, so the two nibbles belong to the same register value.
  uint8_t value = hwlib::GetCfgReg(hwlib::kDir3);
  Dir3Row(9, "  bits 7-4: ", value >> hwlib::kDir3HighShift, setValues.dir3High);
  Dir3Row(10, "       3-0: ", value & kNibble, setValues.dir3Low);
  DrawLabels({20, 9, kDir3Labels});
  DrawKeyHelp(ScreenKeyHelp(ScreenId::Dir3));
}

// Steps through 17 states: 0 to 15, then 16 for no change, then 0 again.
uint8_t NextNibble(uint8_t v) { return v >= kNibbleNoChange ? 0 : static_cast<uint8_t>(v + 1); }

// ---- DOR0 and DBR1-DBR3 --------------------------------------------------------------

struct [[gnu::packed]] PatchRow {  // packed: rows of constant tables
  const char* name;
  uint8_t index;
};
// The row order is shared with PatchValue and kPipeloop; changing one alone would show or load a
// value under the wrong register.
const PatchRow kPatchRows[4] = {
    {"  Index 3Ch: ", hwlib::kDor0},
    {"        31h: ", hwlib::kDbr1},
    {"        32h: ", hwlib::kDbr2},
    {"        33h: ", hwlib::kDbr3},
};

// DOR0, DBR1, DBR2, DBR3 as the rows show them.
int16_t& PatchValue(unsigned row) { return row == 0 ? setValues.dor0Value : setValues.dbrValue[row - 1]; }

void DrawDorDbr() {
  for (unsigned row = 0; row < 4; ++row) {
    uint8_t y = static_cast<uint8_t>(10 + row);
    GotoScreen(2, y);
    Say(kLightGreen, kPatchRows[row].name);
    rt::TextColor(kLightCyan);
    hwlib::WriteHexByte(hwlib::GetCfgReg(kPatchRows[row].index));
    ShowChar(' ');
    int16_t set = PatchValue(row);
    // Must come before the cast: 256 cut to a byte is 0, and no change would look like a set value
    // of 00h.
    if (set == kByteNoChange) {
      ConPut("xxh");
    } else {
      hwlib::WriteHexByte(static_cast<uint8_t>(set));
    }
  }
  DrawLabels({23, 10, kDorDbrLabels});
  DrawKeyHelp(ScreenKeyHelp(ScreenId::DorDbr));
}

// What P loads: DOR0, DBR1, DBR2, DBR3.
constexpr int16_t kPipeloop[4] = {0xE2, 0xB8, 0x7F, 0x00};

// The register's name ends the title row: "3", then the key and "h".
const Piece kByteDialog[] = {
    At(20, 17, kLightRed, " (Press "),
    Then(kYellow, "<Esc> "),
    Then(kLightRed, "to cancel)"),
    At(20, 15, kLightCyan, " Enter Set value for "),
    Then(kYellow, "3"),
};
// Both characters can be edited, and X is allowed because these values have a no-change state.
constexpr HexField kByteField = {31, 16, 5, 2, 2, 0b11, true};

// ---- the counter --------------------------------------------------------------------

// The count's four bytes from hwlib::kCounterValue on, least significant first.
constexpr uint8_t kCounterBytes = 4;
uint8_t CounterByte(unsigned i) { return static_cast<uint8_t>(hwlib::kCounterValue + i); }

// The count, most significant byte first, as "0012 3456h".
void WriteCounterValue() {
  uint32_t count = 0;
  // Starts at the highest index, since the last byte shifted in ends up lowest. Bytes 56h, 34h,
  // 12h, 00h from the lowest index up give 00123456h. The decrement inside the test lets the
  // unsigned index reach 0 without wrapping round.
  for (unsigned i = kCounterBytes; i-- > 0;) count = count << 8 | hwlib::GetCfgReg(CounterByte(i));
  hwlib::WriteHexDword(count);
}

void DrawCounter() {
  GotoScreen(2, 10);
  Say(kLightGreen, "  index 10h (Counter definition) : ");
  rt::TextColor(kLightCyan);
  hwlib::WriteHexByte(hwlib::GetCfgReg(hwlib::kCounterDefine));
  GotoScreen(2, 12);
  Say(kLightGreen, "  indexes 1Bh-18h (Counter count): ");
  hwlib::SetCursorShape(hwlib::kHiddenCursor);
  // The count runs while it is shown; a waiting key is left for the main
  // loop to read.
  do {
    // Both labels are 35 characters long from column 2, so the count begins at column 37, straight
    // below the definition. Going back there in each round overwrites the previous count.
    GotoScreen(37, 12);
    rt::TextColor(kLightCyan);
    WriteCounterValue();
  } while (!rt::KeyPressed());
}

const Piece kDefineDialog[] = {
    At(20, 13, kLightCyan, "    Enter Definition:"),
    At(20, 15, kLightRed, " (Press "),
    Then(kYellow, "<Esc> "),
    Then(kLightRed, "to cancel)"),
};
// X is not offered: the entry goes straight to the register, where no change would have no
// meaning; Esc serves for that.
constexpr HexField kDefineField = {31, 14, 5, 2, 2, 0b11, false};

}  // namespace

// Takes n from 0 to 5. The content area is opened before any row is drawn, because opening it
// clears it.
void DrawUndocScreen(unsigned n) {
  const UndocScreen& s = kScreens[n];
  // DrawCounter does not return until a key is waiting, so help drawn after it would be missing
  // while the count runs.
  if (s.layout == Layout::Counter) DrawKeyHelp(ScreenKeyHelp(ScreenId::Counter));  // its key help comes first
  OpenContent(s.title);
  if (s.second) SecondTitle(s.second);
  switch (s.layout) {
    case Layout::Bits:
      DrawRegisterBits(s.index, s.bits, kBitRowsTop);
      DrawLabels({kLabelX, kBitRowsTop, s.labels});
      DrawKeyHelp(ScreenKeyHelp(Offset(ScreenId::Dbr0, n)));
      break;
    case Layout::Dir3: DrawDir3(); break;
    case Layout::DorDbr: DrawDorDbr(); break;
    case Layout::Counter: DrawCounter(); break;
  }
}

// The DIR3 steps alter the set value alone; the register follows on W.
void StepDir3High() { setValues.dir3High = NextNibble(setValues.dir3High); }
void StepDir3Low() { setValues.dir3Low = NextNibble(setValues.dir3Low); }

void EnterPatchByte() {
  char key = state.lastKey;
  // Accepts "C", "1", "2" and "3". "C" is DOR0 at 3Ch and row 0, and "2" is DBR2 at 32h and row 2.
  // Another key would give a row outside the table, so the caller must filter.
  unsigned row = key == 'C' ? 0 : static_cast<unsigned>(key - '0');
  OpenDialog(20, 15, 44, 17, kByteDialog);
  // Completes the title begun with "3" in kByteDialog, giving for example "3Ch".
  ShowChar(key);
  ShowChar('h');
  char text[] = "00";
  // Esc leaves the old set value in place; the field starts at "00" whatever that value was.
  if (!EditHexField(kByteField, text)) return;
  // Testing the first character is enough: X fills both, and a digit typed afterwards turns the
  // shifted "x" into "0", so "xx" and then 5 reads "05".
  PatchValue(row) = text[0] == 'x' ? kByteNoChange : HexByteValue(text);
}

void ZeroPatchBytes() {
  // Zero is a real value here, not no change: a later W writes 00h to all four registers.
  for (unsigned row = 0; row < 4; ++row) PatchValue(row) = 0;
}

void LoadPipeloop() {
  for (unsigned row = 0; row < 4; ++row) PatchValue(row) = kPipeloop[row];
}

void ClearCounterValue() {
  // Writes the registers at once, lowest byte first, without passing through the set values.
  for (unsigned i = 0; i < kCounterBytes; ++i) hwlib::SetCfgReg(CounterByte(i), 0);
}

void ClearCounterDefine() { hwlib::SetCfgReg(hwlib::kCounterDefine, 0); }

void EnterCounterDefine() {
  OpenDialog(20, 13, 44, 15, kDefineDialog);
  char text[] = "00";
  // Accepting writes the register immediately and W plays no part; Esc leaves it untouched.
  if (EditHexField(kDefineField, text)) hwlib::SetCfgReg(hwlib::kCounterDefine, HexByteValue(text));
}

}  // namespace setup
