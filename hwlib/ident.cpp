/*
 * Works out which processor is running and turns its identification registers into facts and text.
 * A class test comes first, and only class 4 goes on to the Cyrix probes, which yield DIR0; the
 * accept mode then decides whether that value counts as detected. The decoding works on an
 * adjusted DIR0, so the 2xh values share the table row of the 3xh ones. The probes open and close
 * MAPEN themselves, while the processor line and the CPUID data need it already open.
 */
#include "hwlib/ident.h"

#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "platform/platform.h"

namespace hwlib {

namespace {
using platform::kAcFlag;
constexpr uint8_t kCyrixDivFlags = 0x02;  // DIV left SF ZF AF PF CF clear
constexpr uint8_t kCcr3Probe = 0x80;  // MAPEN's top bit

uint8_t Read(uint8_t index) { return ReadCfgUnbracketed(index); }
void Write(uint8_t index, uint8_t value) { WriteCfgUnbracketed(index, value); }

// Toggle `mask` in register `index`, read C0h in between, and see whether the
// change stuck; put the old value back if it did.
bool ProbeBit(uint8_t index, uint8_t mask) {
  // The old value is written back only when the toggle stuck; otherwise the register already reads
  // as it did before.
  uint8_t old = Read(index);
  Write(index, old ^ mask);
  Read(kCcr0);
  if (Read(index) == old) return false;
  Write(index, old);
  return true;
}

// Ratio in tenths by DIR0 low nibble, for the 3xh and the 5xh rows.
constexpr uint8_t kRatio3x[8] = {10, 20, 10, 20, 40, 30, 40, 30};
constexpr uint8_t kRatio5x[8] = {10, 20, 25, 30, 35, 40, 45, 50};

// CPUID 1 with interrupts off: the signature in EAX, the features in EDX.
platform::CpuidRegs CpuidLeaf1() {
  platform::Flags f = platform::SaveFlagsCli();
  platform::CpuidRegs r = platform::Cpuid(1);
  platform::RestoreFlags(f);
  return r;
}

}  // namespace

// A 386 cannot change the AC bit of EFLAGS, so the toggle reads back unchanged and gives 0; a 486
// keeps it and gives 1. The saved flags are restored before the comparison.
int AcFlagTest() {
  uint32_t saved = platform::ReadEflags();
  platform::WriteEflags(saved ^ kAcFlag);
  uint32_t now = platform::ReadEflags();
  platform::WriteEflags(saved);
  return ((now ^ saved) & kAcFlag) ? 1 : 0;
}

int CpuClass() {
  // The generation counts from 0, so a 386 or later gives 2 + 1 = 3, and the AC test lifts a 486
  // to 4. Below class 3 that test must not run, as EFLAGS is a 32-bit register.
  int cls = platform::CpuGeneration() + 1;
  if (cls >= 3) cls += AcFlagTest();
  return cls;
}

uint8_t DetectCyrix() {
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t dir0 = 0;
  // The order matters: no configuration register is written unless the DIV flags match first, and
  // CCR3 is toggled only after CCR2 has passed. A failure at any step leaves dir0 at 0.
  if (platform::Div5By2Flags() == kCyrixDivFlags && ProbeBit(kCcr2, kLockNw) && ProbeBit(kCcr3, kCcr3Probe)) {
    Write(kCcr3, static_cast<uint8_t>((Read(kCcr3) & ~kMapenMask) | kMapenOpen));
    dir0 = Read(kDir0);
    Write(kCcr3, Read(kCcr3) & static_cast<uint8_t>(~kMapenMask));
  }
  platform::RestoreFlags(f);
  return dir0;
}

uint16_t CpuidSignature() { return static_cast<uint16_t>(CpuidLeaf1().eax); }
uint16_t CpuidFeatures() { return static_cast<uint16_t>(CpuidLeaf1().edx); }

bool Dir0Accepted(uint8_t dir0, Accept accept) {
  if ((dir0 >= 0x20 && dir0 <= 0x27) || (dir0 >= 0x30 && dir0 <= 0x37)) return true;
  return accept == Accept::M1M2 && dir0 >= 0x50 && dir0 <= 0x5F;
}

uint8_t AdjustedDir0(uint8_t dir0) {
  return (dir0 >= 0x20 && dir0 <= 0x27) ? static_cast<uint8_t>(dir0 + 0x10) : dir0;
}

void Identify(ProcessorInfo& info, Accept accept) {
  // Clears the whole record, forced included, so a caller's own settings must come after this
  // call. dir0 stays filled in even when the accept mode refuses it.
  info = ProcessorInfo{};
  info.cpuClass = static_cast<uint8_t>(CpuClass());
  if (info.cpuClass >= 4) info.dir0 = DetectCyrix();
  info.detected = info.cpuClass >= 4 && Dir0Accepted(info.dir0, accept);
}

uint8_t RatioTenths(uint8_t adjusted) {
  if (adjusted >= 0x30 && adjusted <= 0x37) return kRatio3x[adjusted & 7];
  // The mask folds 58h-5Fh onto 50h-57h: 5Ah gives index 2, hence 25, a ratio of 2.5.
  if (adjusted >= 0x50 && adjusted <= 0x5F) return kRatio5x[adjusted & 7];
  return 0;
}

char PartLetter(uint8_t adjusted) {
  switch (adjusted) {
    case 0x30: case 0x31: case 0x34: case 0x35: return 's';
    default: return (adjusted >= 0x50 && adjusted <= 0x57) ? 's' : 'p';
  }
}

void PutProcessorLine(ProcessorInfo& info) {
  uint8_t adjusted = AdjustedDir0(info.dir0);
  uint8_t dir1 = GetCfgReg(kDir1);
  Text<96> line("6x86");
  if (GetCfgReg(kDir0) >= 0x50)
    line.Add("MX");
  else if (dir1 >= 0x20)
    line.Add('L');
  line.Add(", ").Add(PartLetter(adjusted)).Add("-part, ");
  uint8_t ratio = RatioTenths(adjusted);
  AddDec(line, ratio / 10);
  // The fraction appears only when it is not zero: 25 prints "2.5", 30 prints "3".
  if (ratio % 10) line.Add('.').Add(static_cast<char>('0' + ratio % 10));
  line.Add("x Core/Bus Clock, Step ID #");
  AddDec(line, dir1 >> 4);
  line.Add(", Revision #");
  AddDec(line, dir1 & 15);
  uint8_t dir4 = GetCfgReg(kDir4);
  if (dir4 != 0) {
    line.Add(", DIR4: ");
    AddHexByte(line, dir4);
    line.Add('h');
  }
  PutLn(line);

  info.isM2 = adjusted >= 0x50;
  info.isM1 = !info.isM2;
  info.earlyM1 = info.isM1 && dir1 < 0x12;
}

CpuidData ReadCpuidData() {
  bool wasEnabled = (GetCfgReg(kCcr4) & kCpuidEnable) != 0;
  // The enable bit has to stay set across both calls below, since each executes CPUID anew.
  OrCfgReg(kCcr4, kCpuidEnable);
  uint16_t signature = CpuidSignature();
  uint16_t features = CpuidFeatures();
  if (!wasEnabled) AndNotCfgReg(kCcr4, kCpuidEnable);
  CpuidData d{};
  d.type = static_cast<uint8_t>((signature & 0x3000) >> 12);
  d.family = static_cast<uint8_t>((signature & 0x0F00) >> 8);
  d.model = static_cast<uint8_t>((signature & 0x00F0) >> 4);
  d.step = static_cast<uint8_t>(signature & 0x000F);
  d.cmpxchg8b = (features & kCpuidCmpxchg8b) != 0;
  d.debugExt = (features & kCpuidDebugExtensions) != 0;
  return d;
}

M1Decoding DecodeM1(uint8_t dir0, uint8_t dir1, const CpuidData& cpuid) {
  M1Decoding d{};
  uint8_t adjusted = AdjustedDir0(dir0);
  d.vendorWord = dir1 < 0x15;
  d.lPart = dir1 >= 0x20;
  // Whole ratios only; the division loses nothing because each entry of the 3xh row is a multiple
  // of 10.
  d.ratio = (adjusted >= 0x30 && adjusted <= 0x37) ? kRatio3x[adjusted & 7] / 10 : 0;
  d.part = PartLetter(adjusted);
  d.stepId = dir1 >> 4;
  d.revision = dir1 & 15;

  bool unknown = false;
  if (dir1 <= 0x13) {
    d.revisionText.Add(dir1 <= 0x0F ? "1." : "2.");
    AddDec(d.revisionText, dir1 & 15);
  } else if (dir1 <= 0x18) {
    static const char* const kNamed[] = {"2.4", "2.5", "2.6", "2.7/3.7/3.71/3.8", "3.8 ?"};
    // Covers DIR1 14h-18h: 17h picks index 3, "2.7/3.7/3.71/3.8". Values 19h-1Fh and those from
    // 30h up end as "unknown".
    d.revisionText.Add(kNamed[dir1 - 0x14]);
  } else if (dir1 >= 0x20 && dir1 <= 0x2F) {
    d.revisionText.Add("4.");
    AddDec(d.revisionText, dir1 & 15);
  } else {
    d.revisionText.Add("unknown");
    unknown = true;
  }
  // Tests the raw DIR0, so 20h-27h counts as unusual although it decodes like 30h-37h.
  d.unusual = dir0 < 0x30 || d.part == 'p' || dir1 <= 0x13 || dir1 == 0x18 || dir1 == 0x20 ||
              dir1 == 0x21 || unknown || cpuid.model != 2 || cpuid.step != 0;
  return d;
}

}  // namespace hwlib
