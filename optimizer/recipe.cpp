// The recipe: the processor's fast settings, one traced step at a time.
#include <cstdint>

#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "optimizer/optimizer.h"

namespace optimizer {

namespace {

using hwlib::Put;
using hwlib::PutLn;

// Applies the built-in settings to the processor's configuration registers, one step after
// another, from RunRecipe down. Single-bit changes are table rows that Step interprets; the
// address regions, the cache mode, the BTB and the I/O recovery time have functions of their own.
// Switches and processor type come from the globals run and processor. The old state is read for
// the trace before it is overwritten, and under -peek nothing is written. The caller has to open
// register access (MAPEN) and clear ARREN first, as Main does.
enum class Only : uint8_t { All, M1, M1NotEarly };

enum class Change : uint8_t {
  Set,         // always set
  SetWith,     // set only with the switch
  ClearWith,   // cleared only with the switch
  SetOrClear,  // always changed: set with the switch, cleared without
};

struct BitStep {
  const char* label;
  uint8_t index, mask;
  Only only;
  Change change;
  bool OptimizerRun::*option;
};

constexpr BitStep kWl = {"> WL:      ", hwlib::kRcr7, hwlib::kWl, Only::All, Change::Set, nullptr};
constexpr BitStep kNoLock = {"> NO_LOCK: ", hwlib::kCcr1, hwlib::kNoLock, Only::All, Change::Set, nullptr};
// Without -FLOP the SLOP row only traces its bit, whereas the SADS row writes either way: leaving
// out -SADS clears a SADS bit that was set before.
constexpr BitStep kAfterBtb[] = {
    {"> DTE_EN:  ", hwlib::kCcr4, hwlib::kDteEn, Only::M1NotEarly, Change::Set, nullptr},
    {"> WT_ALLOC:", hwlib::kCcr5, hwlib::kWtAlloc, Only::All, Change::Set, nullptr},
    {"> SLOP:    ", hwlib::kCcr5, hwlib::kSlop, Only::M1, Change::ClearWith, &OptimizerRun::flop},
    {"> SADS:    ", hwlib::kCcr2, hwlib::kSads, Only::All, Change::SetOrClear, &OptimizerRun::sads},
};
constexpr BitStep kAfterIort[] = {
    {"> SUSP_HLT:", hwlib::kCcr2, hwlib::kSuspHlt, Only::All, Change::SetWith, &OptimizerRun::susphlt},
    {"> D_FWDBYP:", hwlib::kDbr0, hwlib::kDFwdByp, Only::All, Change::Set, nullptr},
    {"> DBR0 b1: ", hwlib::kDbr0, hwlib::kDbr0Bit1, Only::All, Change::SetWith, &OptimizerRun::x},
};

// -ARR0+1: ARR0 A0000h 128 KB, ARR1 C0000h 256 KB.
struct RegionStep {
  const char* arrLabel;
  uint8_t arr;
  uint8_t bytes[3];  // high, middle, low
  const char* arrNew;
  const char* rcrLabel;
  uint8_t rcr;
  const char* rcrNew;
};
// Read as one hex number, 000A06 is base 000A0 in units of 4 KB, which is A0000h, followed by size
// code 6 for 128 KB. The arrNew and rcrNew texts repeat the bytes for the trace, so change both
// together.
constexpr RegionStep kRegions[] = {
    {"> ARR0:   ", 0, {0x00, 0x0A, 0x06}, "000A06", "> RCR0:   ", 0x09, "09"},
    {"> ARR1:   ", 1, {0x00, 0x0C, 0x07}, "000C07", "> RCR1:   ", 0x01, "01"},
};

// CCR4 bits 2-0 as the recovery time in clocks.
const char* const kIortClocks[8] = {" 1", " 2", " 4", " 8", "16", "32", "64", " 0"};

using hwlib::kLockNw;

bool Tracing() { return run.verbose; }

using hwlib::PutBit;

void EndLine() {
  if (Tracing()) PutLn();
}

void EndChanged(const char* value) {
  if (!Tracing()) return;
  Put(" -> ");
  PutLn(value);
}

bool Applies(Only only) {
  switch (only) {
    case Only::M1: return processor.isM1;
    case Only::M1NotEarly: return processor.isM1 && !processor.earlyM1;
    default: return true;
  }
}

void Step(const BitStep& s) {
  if (!Applies(s.only)) return;
  if (Tracing()) {
    Put(s.label);
    PutBit(hwlib::GetCfgReg(s.index) & s.mask);
  }
  // A row without a switch has a null option, which must not be dereferenced; on is then false and
  // the change kind alone decides.
  bool on = s.option && run.*s.option;
  bool change = s.change == Change::Set || s.change == Change::SetOrClear || on;
  if (run.peek || !change) {
    EndLine();
    return;
  }
  // Only ClearWith, or SetOrClear without its switch, gets here and leaves set false.
  bool set = s.change == Change::Set || s.change == Change::SetWith || (s.change == Change::SetOrClear && on);
  if (set)
    hwlib::OrCfgReg(s.index, s.mask);
  else
    hwlib::AndNotCfgReg(s.index, s.mask);
  EndChanged(set ? "1" : "0");
}

void Region(const RegionStep& r) {
  const uint8_t* idx = hwlib::ArrIndexTable[r.arr];  // low, middle, high
  // High byte first, so the traced digits line up with arrNew: ARR0 shows as 000A06 and not
  // 060A00.
  const uint8_t order[3] = {idx[2], idx[1], idx[0]};
  bool change = run.arr01 && !run.peek;
  if (Tracing()) {
    Put(r.arrLabel);
    for (uint8_t i : order) hwlib::ReportHexByte(hwlib::GetCfgReg(i));
  }
  if (change) {
    for (int i = 0; i < 3; ++i) hwlib::SetCfgReg(order[i], r.bytes[i]);
    EndChanged(r.arrNew);
  } else {
    EndLine();
  }
  uint8_t rcr = hwlib::RcrIndexTable[r.arr];
  if (Tracing()) {
    Put(r.rcrLabel);
    hwlib::ReportHexByte(hwlib::GetCfgReg(rcr));
  }
  if (change) {
    hwlib::SetCfgReg(rcr, r.rcr);
    EndChanged(r.rcrNew);
  } else {
    EndLine();
  }
}

// NW changes only while LOCK_NW is 0: open it, clear CD and NW, close it
// again if it was set.
void CacheWriteBack() {
  // -peek overrides -nowb here: the bits are still shown, and the later peek tests keep the
  // function from writing.
  if (run.nowb && !run.peek) return;
  bool lockWasSet = (hwlib::GetCfgReg(hwlib::kCcr2) & kLockNw) != 0;
  if (Tracing()) {
    Put("> LOCK_NW: ");
    PutBit(lockWasSet);
  }
  if (run.peek) {
    EndLine();
  } else {
    hwlib::AndNotCfgReg(hwlib::kCcr2, kLockNw);
    EndChanged("0");
  }
  if (Tracing()) {
    uint8_t bits = hwlib::ReadCacheBits();
    Put("> CD,NW: ");
    PutBit(bits & 2);
    hwlib::PutChar(',');
    PutBit(bits & 1);
  }
  if (run.peek) {
    EndLine();
    return;
  }
  hwlib::CdNwOff();
  EndChanged("0,0");
  // A lock that was open at the start stays open.
  if (lockWasSet) {
    hwlib::OrCfgReg(hwlib::kCcr2, kLockNw);
    if (Tracing()) PutLn("> LOCK_NW: 0 -> 1");
  }
}

void BranchTargetBuffer() {
  if (run.defbtb && !run.peek) return;
  uint16_t tr2i5 = hwlib::ReadTr2i5();
  if (Tracing()) {
    Put("> ");
    if (!run.peek) Put("BTB fully enabled, ");
    Put("TR2i5 bits 4-0: ");
    for (int bit = 4; bit >= 0; --bit) PutBit((tr2i5 >> bit) & 1);
  }
  if (run.peek) {
    EndLine();
  } else if (processor.earlyM1) {
    hwlib::AndNotTr2i5(0x1D);  // bit 1 stays as it is
    EndChanged("000x0");
  } else {
    hwlib::BtbFullEnable();
    EndChanged("00000");
  }
}

void IoRecoveryTime() {
  if (Tracing()) {
    Put("> IORT:   ");
    // The low three bits index the table directly: field 3 shows 8 clocks.
    Put(kIortClocks[hwlib::GetCfgReg(hwlib::kCcr4) & hwlib::kIort]);
  }
  if (run.peek) {
    EndLine();
    return;
  }
  hwlib::OrCfgReg(hwlib::kCcr4, hwlib::kIort);  // field 7: no recovery time
  EndChanged("0");
}

}  // namespace

void RunRecipe() {
  Step(kWl);
  for (const RegionStep& r : kRegions) Region(r);
  // RestoreArren reads this flag and turns ARREN on even if it was off at the start; otherwise the
  // new regions would have no effect.
  if (run.arr01 && !run.peek) run.arr01Written = true;
  Step(kNoLock);
  CacheWriteBack();
  BranchTargetBuffer();
  for (const BitStep& s : kAfterBtb) Step(s);
  IoRecoveryTime();
  for (const BitStep& s : kAfterIort) Step(s);
}

}  // namespace optimizer
