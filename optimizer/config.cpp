// -config: korvane.cfg read from korvane's own directory and carried out.
#include <cstdint>

#include "hwlib/cfgfile.h"
#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "hwlib/probe.h"
#include "optimizer/optimizer.h"
#include "platform/platform.h"

namespace optimizer {

// Filled by ReadConfig, carried out by ExecuteConfig and asked later by ConfigArrenState. Before
// the first ProcessConfig it is all zero, which for a bit state means clear, not "no change".
ConfigValues config;

namespace {

using hwlib::Put;
using hwlib::PutLn;

// MAPEN and ARREN belong to the run control: the file never changes them.
constexpr unsigned kCcr3 = 3, kCcr5 = 5, kArrenBit = 5;
// ExecuteConfig protects this bit by its mask and ConfigArrenState finds it by its number, so the
// two must agree.
static_assert(hwlib::kArren == 1u << kArrenBit);
constexpr unsigned kBtbBits = 5;

void Fill(uint8_t* states, unsigned n) {
  for (unsigned i = 0; i < n; ++i) states[i] = hwlib::kCfgNoChange;
}

// Nothing read yet is no change, so a file that stops early asks for nothing
// it did not say.
void ClearConfigValues() {
  ConfigValues& c = config;
  // Zero is a real request in most fields, so zeroing alone is not enough: each value that can be
  // carried out gets its own "no change" mark below.
  c = ConfigValues{};
  c.cdValue = c.nwValue = hwlib::kCfgNoChange;
  Fill(c.btbBits, sizeof c.btbBits);
  for (auto& reg : c.ccrBits) Fill(reg, sizeof reg);
  for (auto& reg : c.rcrBits) Fill(reg, sizeof reg);
  Fill(c.dbr0Bits, sizeof c.dbr0Bits);
  Fill(c.reg34Bits, sizeof c.reg34Bits);
  Fill(c.reg38Bits, sizeof c.reg38Bits);
  c.iortValue = hwlib::kCfgIortNoChange;
  c.dor0Value = hwlib::kCfgByteNoChange;
  for (int16_t& d : c.dbrValue) d = hwlib::kCfgByteNoChange;
  c.dir3High = c.dir3Low = hwlib::kCfgNibbleNoChange;
}

void ReadConfig() {
  run.configFailed = false;
  ClearConfigValues();
  hwlib::CfgReadResult r = hwlib::ReadConfigFile(run.programDir.Data(), static_cast<uint8_t>(run.programDir.Length()),
                                                 hwlib::FieldsOf(config), hwlib::CfgSkipped::NoChange);
  // Noted before the errors are looked at, since a file that fails further on may already have had
  // an ARR byte written.
  run.configArrWritten = r.arrWritten;
  if (r.formatError) {
    Put("WARNING! ");
    Put("Load Error on korvane.cfg: ");
    PutLn(hwlib::ConfigErrorText(r.formatError));
  }
  if (r.ioError) {
    Put("WARNING! ");
    Put("Error while handling korvane.cfg: ");
    PutLn(hwlib::DosErrorWithNumber(r.ioError));
  }
  if (r.leftover.Length()) {
    Put("WARNING! ");
    Put("A save cut short left ");
    PutLn(r.leftover);
  }
  // A leftover save is only warned about; it does not stop the file from being carried out.
  run.configFailed = r.formatError || r.ioError;
}

// 0 clears, 1 sets, anything else leaves the bit alone; `fixed` bits are
// never written.
void ApplyBits(uint8_t index, const uint8_t* states, uint8_t fixed = 0) {
  // Each bit is its own register update. States 1, 2, 0 for bits 0 to 2 set 01h, leave bit 1 alone
  // and clear 04h.
  for (unsigned bit = 0; bit < 8; ++bit) {
    uint8_t mask = static_cast<uint8_t>(hwlib::Pow2(static_cast<int32_t>(bit)));
    if (fixed & mask) continue;
    if (states[bit] == 0) hwlib::AndNotCfgReg(index, mask);
    if (states[bit] == 1) hwlib::OrCfgReg(index, mask);
  }
}

// One half of DIR3 replaced, the other kept, in one bracket: nothing can
// come between the read and the write.
void WriteDir3Half(uint8_t keep, uint8_t value) {
  // The caller passes a value already in place, with no bits inside keep, or the addition would
  // carry into the other half. With keep 0Fh, an old A3h and a value of 50h, the result is 03h +
  // 50h = 53h. The flags are saved and restored, so interrupts return to the state they were in.
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t old = hwlib::ReadCfgUnbracketed(hwlib::kDir3);
  hwlib::WriteCfgUnbracketed(hwlib::kDir3, static_cast<uint8_t>((old & keep) + value));
  platform::RestoreFlags(f);
}

void ExecuteConfig() {
  const ConfigValues& c = config;
  for (unsigned n = 0; n < 6; ++n) {
    uint8_t fixed = n == kCcr3 ? hwlib::kMapenMask : n == kCcr5 ? hwlib::kArren : 0;
    ApplyBits(hwlib::CcrIndexTable[n], c.ccrBits[n], fixed);
  }
  if (run.defbtb) {
    if (run.verbose) PutLn("> -defbtb defined, overriding korvane.cfg setting");
  } else {
    for (unsigned bit = 0; bit < kBtbBits; ++bit) {
      uint16_t mask = static_cast<uint16_t>(hwlib::Pow2(static_cast<int32_t>(bit)));
      if (c.btbBits[bit] == 0) hwlib::AndNotTr2i5(mask);
      if (c.btbBits[bit] == 1) hwlib::OrTr2i5(mask);
    }
  }
  // The switch sets aside both the CD and the NW value of the file, even if only one of them was
  // given.
  if (run.nowb) {
    if (run.verbose) PutLn("> -nowb defined, overriding korvane.cfg settings");
  } else {
    if (c.cdValue == 0) hwlib::CdOff();
    if (c.cdValue == 1) hwlib::CdOn();
    if (c.nwValue == 0) hwlib::NwOff();
    if (c.nwValue == 1) hwlib::NwOn();
  }
  for (unsigned n = 0; n < 8; ++n) ApplyBits(hwlib::RcrIndexTable[n], c.rcrBits[n]);
  ApplyBits(hwlib::kDbr0, c.dbr0Bits);
  ApplyBits(hwlib::kIdx34, c.reg34Bits);
  ApplyBits(hwlib::kIdx38, c.reg38Bits);
  if (c.dir3High < hwlib::kCfgNibbleNoChange) WriteDir3Half(0x0F, static_cast<uint8_t>(c.dir3High << hwlib::kDir3HighShift));
  if (c.dir3Low < hwlib::kCfgNibbleNoChange) WriteDir3Half(0xF0, c.dir3Low);
  // Kept as 16-bit values because the "no change" mark, 256, does not fit a byte. The two arrays
  // run in parallel, so an entry added to one needs its partner at the same place in the other,
  // and the loop count raised.
  const int16_t bytes[] = {c.dbrValue[0], c.dbrValue[1], c.dbrValue[2], c.dor0Value};
  const uint8_t indexes[] = {hwlib::kDbr1, hwlib::kDbr2, hwlib::kDbr3, hwlib::kDor0};
  for (unsigned k = 0; k < 4; ++k)
    if (bytes[k] >= 0 && bytes[k] < hwlib::kCfgByteNoChange)
      hwlib::SetCfgReg(indexes[k], static_cast<uint8_t>(bytes[k]));
}

}  // namespace

// A failed read carries out none of the collected values, including those read before the error,
// and marks the run as having problems.
void ProcessConfig() {
  if (run.verbose) PutLn("> Processing korvane.cfg");
  ReadConfig();
  if (run.configFailed) {
    if (run.verbose) PutLn("> Processing of korvane.cfg terminated!");
    run.problemsFound = true;
    return;
  }
  ExecuteConfig();
  if (run.verbose) PutLn("> Processing of korvane.cfg complete");
}

// What the file asked for, not what the register holds: ExecuteConfig leaves this bit out, and the
// caller acts on the answer. It means something only after ProcessConfig has run.
uint8_t ConfigArrenState() { return config.ccrBits[kCcr5][kArrenBit]; }

}  // namespace optimizer
