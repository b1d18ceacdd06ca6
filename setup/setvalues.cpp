/*
 * Keeps the set values, the states prepared for the registers, and carries out D, X, M and W on
 * them. The table kOwners ties a screen to the values it owns, and LoadDefaults, ClearToNoChange,
 * ReadCurrentValues and WriteSetValues all switch on its entry. Data moves from DefaultSetValues
 * or from the registers into setValues, and reaches the registers when WriteSetValues runs.
 * BulkCommand applies one of these four operations to the current screen, or to all screens from
 * the Main Screen, then shows a message. InitSetValues must run before the values are used.
 */
#include "setup/setvalues.h"

#include "hwlib/cfgreg.h"
#include "platform/platform.h"

namespace setup {

// Static storage starts as zeros, and zero means "clear this bit", not "no change". Without
// InitSetValues a W would therefore clear register bits nobody selected.
SetValues setValues;

namespace {

constexpr uint8_t x = kBitNoChange;

}  // namespace

// Bits 0 to 7 of each register.
const SetValues DefaultSetValues = {
    .ccrBits = {
        {x, x, x, x, x, x, x, x},  // CCR0
        {x, x, x, x, 1, x, x, x},  // CCR1: NO_LOCK
        {x, 0, x, x, x, x, x, x},  // CCR2: SADS
        {x, x, x, x, 0, 0, 0, 0},  // CCR3: MAPEN (never written)
        {1, 1, 1, x, 1, x, x, x},  // CCR4: IORT 7, DTE_EN
        {1, x, x, x, x, x, x, x},  // CCR5: WT_ALLOC
    },
    .rcrBits = {
        {1, 0, 0, 1, 0, 0, x, x},  // RCR0: video memory, not cached, write gathering
        {1, 0, 0, 0, 0, 0, x, x},  // RCR1: ROMs, not cached
        {x, x, x, x, x, x, x, x},
        {x, x, x, x, x, x, x, x},
        {x, x, x, x, x, x, x, x},
        {x, x, x, x, x, x, x, x},
        {x, x, x, x, x, x, x, x},
        {1, 1, 1, 1, 0, 0, x, x},  // RCR7: main memory cached
    },
    .dbr0Bits = {x, x, x, x, x, 1, 0, x},  // D_FWDBYP on, BTBTR_EN off
    .reg34Bits = {x, x, x, x, x, x, x, x},
    .reg38Bits = {x, x, x, x, x, x, x, x},
    .btbBits = {0, 0, 0, 0, 0, x, x, x},
    .cdValue = 0,
    .nwValue = 0,
    .dbrValue = {kByteNoChange, kByteNoChange, kByteNoChange},
    .dor0Value = kByteNoChange,
    .dir3High = kNibbleNoChange,
    .dir3Low = kNibbleNoChange,
    .iortValue = 7,
    .arrInclude = {},
};

namespace {

// What each screen owns of the set values.
enum class Owns : uint8_t { Nothing, CdNwBtb, Bits, Dir3, DorDbr };

// Describes one screen to the generic operations. For kinds other than Bits the pointers are null,
// so code must check the kind before touching bits or defaults.
struct [[gnu::packed]] Owner {  // packed: rows of constant tables
  Owns kind;
  uint8_t* bits;            // a Bits screen's eight set values
  const uint8_t* defaults;  // and its row of DefaultSetValues
  // D, X and M still fill all eight entries, so a fixed bit is protected from the digit keys
  // alone.
  uint8_t fixed;            // bits the digit keys leave alone
  uint8_t neverWritten;     // bits W leaves alone
  // D ignores this flag and copies the RCR's default row, which W then writes. The flag matters
  // for an entry still in state d when W meets it.
  bool defaultIsNoChange;   // RCRs: W turns a d into x and writes nothing
};

constexpr Owner Of(Owns kind) { return {kind, nullptr, nullptr, 0, 0, false}; }
constexpr Owner Bits(uint8_t* bits, const uint8_t* defaults, uint8_t fixed = 0, uint8_t never = 0) {
  return {Owns::Bits, bits, defaults, fixed, never, false};
}
// The element addresses are constants, so the table can be built at compile time although
// setValues itself changes at run time.
constexpr Owner Rcr(unsigned n) {
  return {Owns::Bits, setValues.rcrBits[n], DefaultSetValues.rcrBits[n], 0, 0, true};
}

// Indexed by Number(ScreenId), so the rows must keep the order of that enum. A row left out at the
// end would not fail to compile: it would be zero, which is Owns::Nothing, and the screen's
// commands would silently do nothing.
constinit const Owner kOwners[kScreenCount] = {
    Of(Owns::Nothing),  // Main: its commands act on all screens
    Of(Owns::CdNwBtb),
    Bits(setValues.ccrBits[0], DefaultSetValues.ccrBits[0]),
    Bits(setValues.ccrBits[1], DefaultSetValues.ccrBits[1]),
    Bits(setValues.ccrBits[2], DefaultSetValues.ccrBits[2]),
    Bits(setValues.ccrBits[3], DefaultSetValues.ccrBits[3], hwlib::kMapenMask, hwlib::kMapenMask),
    Bits(setValues.ccrBits[4], DefaultSetValues.ccrBits[4], hwlib::kIort),  // stepped by PgUp/PgDn only
    Bits(setValues.ccrBits[5], DefaultSetValues.ccrBits[5]),
    Rcr(0), Rcr(1), Rcr(2), Rcr(3), Rcr(4), Rcr(5), Rcr(6), Rcr(7),
    Bits(setValues.dbr0Bits, DefaultSetValues.dbr0Bits),
    Of(Owns::Dir3),
    Bits(setValues.reg34Bits, DefaultSetValues.reg34Bits),
    Bits(setValues.reg38Bits, DefaultSetValues.reg38Bits),
    Of(Owns::DorDbr),
    Of(Owns::Nothing),  // Counter: no set values
};

// The register of a Bits screen.
uint8_t BitRegister(ScreenId s) {
  // Screen numbers become table positions by subtracting the first of the group: Ccr3 is screen 5
  // and Ccr0 is screen 2, which gives entry 3.
  unsigned n = Number(s);
  if (n >= Number(ScreenId::Ccr0) && n <= Number(ScreenId::Ccr5))
    return hwlib::CcrIndexTable[n - Number(ScreenId::Ccr0)];
  // The bits on an address region screen belong to its RCR; the ARR bytes are not part of the set
  // values.
  if (n >= Number(ScreenId::Arr0) && n <= Number(ScreenId::Arr7))
    return hwlib::RcrIndexTable[n - Number(ScreenId::Arr0)];
  switch (s) {
    case ScreenId::Dbr0: return hwlib::kDbr0;
    case ScreenId::Idx34: return hwlib::kIdx34;
    // Any screen without a case lands here, so call this for screens of kind Bits only.
    default: return hwlib::kIdx38;
  }
}

void Fill(uint8_t* bits, unsigned n, uint8_t state) {
  for (unsigned i = 0; i < n; ++i) bits[i] = state;
}
void Copy(uint8_t* to, const uint8_t* from, unsigned n) {
  for (unsigned i = 0; i < n; ++i) to[i] = from[i];
}
// Works because the states for clear and set equal the bit values 0 and 1. The value 12h with n =
// 5 gives 0, 1, 0, 0, 1, bit 0 first.
void FromRegister(uint8_t* bits, unsigned n, uint16_t value) {
  for (unsigned i = 0; i < n; ++i) bits[i] = (value >> i) & 1;
}

// A d becomes the default entry, which is stored; returns the state to act on.
uint8_t Resolve(uint8_t& state, uint8_t defaultState) {
  // The reference changes the stored entry too, so after a W the set value is the resolved state
  // and no longer follows the default.
  if (state == kBitDefault) state = defaultState;
  return state;
}

void WriteBits(ScreenId s, const Owner& o) {
  uint8_t index = BitRegister(s);
  for (unsigned bit = 0; bit < 8; ++bit) {
    uint8_t mask = static_cast<uint8_t>(1u << bit);
    // Resolved before the neverWritten test, so a d on a protected bit is also replaced, though
    // the register is not touched.
    uint8_t state = Resolve(o.bits[bit], o.defaultIsNoChange ? kBitNoChange : o.defaults[bit]);
    if (o.neverWritten & mask) continue;
    // No change matches neither test and leaves the register bit alone, as does a state beyond the
    // known four. Changed bits go out one call at a time, bit 0 first.
    if (state == kBitClear) hwlib::AndNotCfgReg(index, mask);
    if (state == kBitSet) hwlib::OrCfgReg(index, mask);
  }
  // The loop has just resolved bits 0-2 to their defaults 1, 1, 1. Moving iortValue from 9 to 7
  // keeps the number and its bits telling the same thing.
  if (s == ScreenId::Ccr4 && setValues.iortValue == kIortDefault) setValues.iortValue = DefaultSetValues.iortValue;
}

void WriteCdNwBtb() {
  SetValues& v = setValues;
  // Stops at kBtbBits, so the unused entries 5-7 cannot reach TR2i5.
  for (unsigned bit = 0; bit < kBtbBits; ++bit) {
    uint16_t mask = static_cast<uint16_t>(1u << bit);
    uint8_t state = Resolve(v.btbBits[bit], DefaultSetValues.btbBits[bit]);
    if (state == kBitClear) hwlib::AndNotTr2i5(mask);
    if (state == kBitSet) hwlib::OrTr2i5(mask);
  }
  uint8_t cd = Resolve(v.cdValue, DefaultSetValues.cdValue);
  if (cd == kBitClear) hwlib::CdOff();
  if (cd == kBitSet) hwlib::CdOn();
  // While LOCK_NW is set the processor keeps NW; the screen then shows it.
  uint8_t nw = Resolve(v.nwValue, DefaultSetValues.nwValue);
  if (nw == kBitClear) hwlib::NwOff();
  if (nw == kBitSet) hwlib::NwOn();
}

// One nibble of DIR3 changed, the other kept.
void WriteDir3() {
  // The nibbles are changed in two separate writes. With DIR3 at 35h, a high value of 10 and a low
  // value of 2, the register goes to A5h and then to A2h. The value 16 skips its write.
  if (setValues.dir3High < kNibbleNoChange)
    ReplaceCfgBits(hwlib::kDir3, 0x0F, static_cast<uint8_t>(setValues.dir3High << hwlib::kDir3HighShift));
  if (setValues.dir3Low < kNibbleNoChange) ReplaceCfgBits(hwlib::kDir3, 0xF0, setValues.dir3Low);
}

// The no-change mark is 256, one above the largest byte, which is why these values are held in 16
// bits.
bool IsByte(int16_t v) { return v >= 0 && v < kByteNoChange; }

// DOR0 is cleared while the patch control registers change and written last.
// One bracket: the old DOR0 goes back unchanged by anything in between.
void WriteDorDbr() {
  const SetValues& v = setValues;
  // The unbracketed calls below rely on this one bracket; it must stay closed until DOR0 holds its
  // final value.
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t old = hwlib::ReadCfgUnbracketed(hwlib::kDor0);
  bool any = IsByte(v.dor0Value);
  for (int16_t d : v.dbrValue) any = any || IsByte(d);
  // Skipped when there is nothing to write, so DOR0 does not pass through 0 needlessly. With only
  // DBR1 set to B8h, DOR0 goes to 0, DBR1 gets B8h and DOR0 gets its old value back.
  if (any) hwlib::WriteCfgUnbracketed(hwlib::kDor0, 0);
  for (unsigned k = 0; k < 3; ++k)
    if (IsByte(v.dbrValue[k]))
      hwlib::WriteCfgUnbracketed(static_cast<uint8_t>(hwlib::kDbr1 + k), static_cast<uint8_t>(v.dbrValue[k]));
  hwlib::WriteCfgUnbracketed(hwlib::kDor0, IsByte(v.dor0Value) ? static_cast<uint8_t>(v.dor0Value) : old);
  platform::RestoreFlags(f);
}

struct BulkText {
  const char* message;
  const char* returnLine;
};
// The wide box has eight more columns than the normal one (14-68 against 17-63), so its line has
// four more leading blanks to stay centred.
const char kReturn[] = "            (Press a key to return)";
const char kReturnWide[] = "                (Press a key to return)";
// By command, then all screens / this screen.
const BulkText kBulkTexts[4][2] = {
    {{"  korvane Default values set for all screens.", kReturn},
     {"  korvane Default values set for this screen.", kReturn}},
    {{" Set values for all screens set to 'No Change'", kReturn},
     {" Set values for this screen set to 'No Change'", kReturn}},
    {{" 'Actual values' for all screens moved to 'Set Values'", kReturnWide},
     {" 'Actual values' for this screen moved to 'Set values'", kReturnWide}},
    {{" Set data for all screens written to registers", kReturn},
     {" Set data for this screen written to registers", kReturn}},
};

// Indexed by the Bulk value, as kBulkTexts is; the enum and both tables must be reordered
// together.
void (*const kBulkOps[4])(ScreenId) = {LoadDefaults, ClearToNoChange, ReadCurrentValues, WriteSetValues};

}  // namespace

void ReplaceCfgBits(uint8_t index, uint8_t keep, uint8_t value) {
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t old = hwlib::ReadCfgUnbracketed(index);
  // The parts are added, not ORed, so value must have no bits inside keep or a carry would spoil
  // the kept bits. Old 35h, keep 0Fh and value A0h give A5h.
  hwlib::WriteCfgUnbracketed(index, static_cast<uint8_t>((old & keep) + value));
  platform::RestoreFlags(f);
}

void InitSetValues() {
  SetValues& v = setValues;
  // The rows lie one after another in memory and an entry is one byte, so sizeof is also the
  // number of entries: 48 here, 64 for the RCRs.
  Fill(&v.ccrBits[0][0], sizeof v.ccrBits, kBitNoChange);
  Fill(&v.rcrBits[0][0], sizeof v.rcrBits, kBitNoChange);
  Fill(v.dbr0Bits, 8, kBitNoChange);
  Fill(v.reg34Bits, 8, kBitNoChange);
  Fill(v.reg38Bits, 8, kBitNoChange);
  Fill(v.btbBits, 8, kBitNoChange);
  v.cdValue = v.nwValue = kBitNoChange;
  for (int16_t& d : v.dbrValue) d = kByteNoChange;
  v.dor0Value = kByteNoChange;
  v.dir3High = v.dir3Low = kNibbleNoChange;
  v.iortValue = kIortNoChange;
  // The bulk commands leave the include flags alone; here they are reset along with the rest.
  for (bool& b : v.arrInclude) b = false;
}

char BitStateChar(uint8_t state) { return state <= kBitDefault ? kBitStateChars[state] : '?'; }

// A state beyond d also steps to clear, so the digit keys bring an odd value from the file back
// into range.
uint8_t NextBitState(uint8_t state) { return state < kBitDefault ? static_cast<uint8_t>(state + 1) : kBitClear; }

void SetIortValue(uint8_t value) {
  setValues.iortValue = value;
  // For 5 the bits become 1, 0, 1. For 8 and 9, subtracting 6 gives the states 2 (no change) and 3
  // (default). Values above 9 would store states outside the four.
  for (unsigned bit = 0; bit < 3; ++bit)
    setValues.ccrBits[4][bit] = value < kIortNoChange ? (value >> bit) & 1 : static_cast<uint8_t>(value - 6);
}

void CycleBitSetValue(uint8_t bit) {
  if (bit > 7) return;
  ScreenId s = CurrentScreen();
  const Owner& o = kOwners[Number(s)];
  // CD and NW are not reached from here; only the five BTB bits answer to digits on that screen.
  if (o.kind == Owns::CdNwBtb && bit < kBtbBits) setValues.btbBits[bit] = NextBitState(setValues.btbBits[bit]);
  if (o.kind == Owns::Bits && !(o.fixed & (1u << bit))) o.bits[bit] = NextBitState(o.bits[bit]);
}

// Changes set values only; the registers stay as they are until W.
void LoadDefaults(ScreenId s) {
  const Owner& o = kOwners[Number(s)];
  SetValues& v = setValues;
  const SetValues& d = DefaultSetValues;
  switch (o.kind) {
    case Owns::Bits:
      Copy(o.bits, o.defaults, 8);
      // IORT is stored twice, as a number and as bits 0-2 of this row, so both copies must be
      // loaded together.
      if (s == ScreenId::Ccr4) v.iortValue = d.iortValue;
      break;
    case Owns::CdNwBtb:
      v.cdValue = d.cdValue;
      v.nwValue = d.nwValue;
      Copy(v.btbBits, d.btbBits, kBtbBits);
      break;
    case Owns::Dir3:
      v.dir3High = d.dir3High;
      v.dir3Low = d.dir3Low;
      break;
    case Owns::DorDbr:
      v.dor0Value = d.dor0Value;
      for (unsigned k = 0; k < 3; ++k) v.dbrValue[k] = d.dbrValue[k];
      break;
    case Owns::Nothing:
      break;
  }
}

void ClearToNoChange(ScreenId s) {
  const Owner& o = kOwners[Number(s)];
  SetValues& v = setValues;
  switch (o.kind) {
    case Owns::Bits:
      Fill(o.bits, 8, kBitNoChange);
      // Matches the three low bits just set to no change, as SetIortValue(8) would.
      if (s == ScreenId::Ccr4) v.iortValue = kIortNoChange;
      break;
    case Owns::CdNwBtb:
      v.cdValue = v.nwValue = kBitNoChange;
      Fill(v.btbBits, kBtbBits, kBitNoChange);
      break;
    case Owns::Dir3:
      v.dir3High = v.dir3Low = kNibbleNoChange;
      break;
    case Owns::DorDbr:
      v.dor0Value = kByteNoChange;
      for (int16_t& d : v.dbrValue) d = kByteNoChange;
      break;
    case Owns::Nothing:
      break;
  }
}

void ReadCurrentValues(ScreenId s) {
  const Owner& o = kOwners[Number(s)];
  SetValues& v = setValues;
  switch (o.kind) {
    case Owns::Bits: {
      // Read once, so the eight bits and the IORT number come from the same moment.
      uint8_t value = hwlib::GetCfgReg(BitRegister(s));
      FromRegister(o.bits, 8, value);
      // IORT sits in bits 2-0, so masking alone gives the number 0-7 without a shift.
      if (s == ScreenId::Ccr4) v.iortValue = value & hwlib::kIort;
      break;
    }
    case Owns::CdNwBtb: {
      uint8_t cache = hwlib::ReadCacheBits();
      // ReadCacheBits delivers CD in bit 1 and NW in bit 0.
      v.cdValue = (cache >> 1) & 1;
      v.nwValue = cache & 1;
      FromRegister(v.btbBits, kBtbBits, hwlib::ReadTr2i5());
      break;
    }
    case Owns::Dir3: {
      uint8_t value = hwlib::GetCfgReg(hwlib::kDir3);
      v.dir3High = value >> hwlib::kDir3HighShift;
      v.dir3Low = value & 0x0F;
      break;
    }
    case Owns::DorDbr:
      // Afterwards none of the four holds the no-change mark, so a following W writes them all
      // back.
      v.dor0Value = hwlib::GetCfgReg(hwlib::kDor0);
      for (unsigned k = 0; k < 3; ++k) v.dbrValue[k] = hwlib::GetCfgReg(static_cast<uint8_t>(hwlib::kDbr1 + k));
      break;
    case Owns::Nothing:
      break;
  }
}

void WriteSetValues(ScreenId s) {
  const Owner& o = kOwners[Number(s)];
  switch (o.kind) {
    case Owns::Bits: WriteBits(s, o); break;
    case Owns::CdNwBtb: WriteCdNwBtb(); break;
    case Owns::Dir3: WriteDir3(); break;
    case Owns::DorDbr: WriteDorDbr(); break;
    case Owns::Nothing: break;
  }
}

void BulkCommand(Bulk command) {
  unsigned c = static_cast<unsigned>(command);
  ScreenId screen = CurrentScreen();
  bool all = screen == ScreenId::Main;
  if (all) {
    // Runs in screen order and includes the counter screen, whose Nothing entry makes the
    // operation a no-op there.
    for (unsigned n = Number(ScreenId::CdNwBtb); n < kScreenCount; ++n) kBulkOps[c](Screen(n));
  } else {
    // The counter screen has no set values: only W answers there.
    if (screen == ScreenId::Counter && command != Bulk::Write) return;
    kBulkOps[c](screen);
  }
  const BulkText& t = kBulkTexts[c][all ? 0 : 1];
  // Shown once, after the work is done, even when all screens were handled. The texts for M are
  // the longest and need the wide box.
  ShowMessageBox(t.message, t.returnLine, command == Bulk::Current);
}

}  // namespace setup
