/*
 * Carries out the simulated processor's instructions against its own state, faulting where a
 * configuration register gate is closed or absent. PowerOn comes first, because flag and CR0
 * writes read the profile it stores. TR1, TR2 and CPUID operations check their gate, log
 * themselves on the bus, and then fault without returning or go ahead. Flag writes pass through
 * SetEflags, which keeps the bus's copy of the interrupt flag in step.
 */
#include "platform/sim/cpu.h"

#include <stdexcept>

#include "platform/sim/cyrix_regs.h"
#include "platform/sim/guesses.h"
#include "platform/sim/text.h"

namespace sim {

namespace {
// CF PF AF ZF SF TF IF DF OF IOPL NT: what POPF can change in real mode.
constexpr uint32_t kBasicFlags = 0x00007FD5;
// Bits 15-12 of FLAGS: the 8086 reads them as ones; the 286 cannot set them
// in real mode (IOPL and NT); a 386 can set IOPL and NT, bit 15 stays clear.
constexpr uint32_t kFlagsHigh = 0x0000F000;
}  // namespace

uint32_t Cpu::WithFixedBits(uint32_t flags) const {
  if (profile_ && profile_->cpuClass == 1) return flags | kFlagsHigh;
  if (profile_ && profile_->cpuClass == 2) return flags & ~kFlagsHigh;
  return flags;
}

// Tries bits 15-12 both clear and set and sees which stick. Class 1 reads F000h after the clearing
// write, giving 0; class 2 reads 0 after the setting write, giving 1; a later class keeps 7000h,
// giving 2.
int Cpu::Generation() {
  // POPF and PUSHF with IF as it is, so no interrupt window opens.
  uint32_t saved = eflags_;
  WriteEflags(saved & ~kFlagsHigh);
  uint32_t cleared = eflags_;
  WriteEflags(saved | kFlagsHigh);
  uint32_t set = eflags_;
  // Restored directly: IF never changed, so the bus and clock need no word.
  eflags_ = saved;
  if ((cleared & kFlagsHigh) == kFlagsHigh) return 0;
  if ((set & kFlagsHigh) == 0) return 1;
  return 2;
}

void Cpu::PowerOn(const Profile& p) {
  profile_ = &p;
  SetEflags(0x00000002);
  cr0_ = p.powerOn.cr0;
  tr1_ = p.powerOn.tr1;
  tr2_ = p.powerOn.tr2;
}

void Cpu::Log(AccessKind kind, uint32_t value, bool faulted) {
  bus_.Record(Access{kind, InterruptsEnabled(), faulted, 0, value});
}

void Cpu::Fault(uint8_t vector, const std::string& why) {
  if (fault_) fault_(vector, why);
  // Reached with no handler, or if one returns; callers rely on control never coming back.
  throw std::logic_error("processor fault without a handler: " + why);
}

uint16_t Cpu::Div32By16(uint32_t dividend, uint16_t divisor) {
  // The zero test must come first, as the quotient test itself divides. 1FFFFh / 2 = FFFFh still
  // fits; 10000h / 1 faults.
  if (divisor == 0 || dividend / divisor > 0xFFFF) {
    Fault(platform::kIntDivideError, "divide error");
  }
  return static_cast<uint16_t>(dividend / divisor);
}

void Cpu::SetEflags(uint32_t value) {
  eflags_ = value;
  bus_.SetInterruptFlag(InterruptsEnabled());
}

bool Cpu::CpuidExecutable() const { return regs_ && (regs_->Get(cfg::kCcr4) & cfg::kCpuidEn); }

void Cpu::WriteEflags(uint32_t value) {
  uint32_t writable = kBasicFlags;
  if (profile_->cpuClass >= 4) writable |= kFlagAc;
  if (guess::kIdFlagFollowsCpuid && CpuidExecutable()) writable |= kFlagId;
  bool wasEnabled = InterruptsEnabled();
  // Bits outside the writable mask keep their old value, and bit 1 always reads as one.
  SetEflags(WithFixedBits((eflags_ & ~writable) | (value & writable) | 0x2));
  // Only a change of IF from 0 to 1 serves waiting interrupts, and only once the new flags are in
  // place.
  if (!wasEnabled && InterruptsEnabled()) clock_.InterruptsEnabled();
}

uint32_t Cpu::ReadCr0() {
  Log(AccessKind::ReadCr0, cr0_);
  return cr0_;
}

void Cpu::WriteCr0(uint32_t value) {
  // Logs the value as the program wrote it, before NW and ET are forced.
  Log(AccessKind::WriteCr0, value);
  if (regs_ && (regs_->Get(cfg::kCcr2) & cfg::kLockNw))  // LOCK_NW: NW keeps its value
    value = (value & ~kCr0Nw) | (cr0_ & kCr0Nw);
  if (profile_->cpuClass >= 4) value |= kCr0Et;  // hard-wired on the 486 and later
  cr0_ = value;
}

std::string Cpu::TrFault() const {
  if (!regs_) return "the processor has no TR1/TR2";
  if (!(regs_->Get(cfg::kDbr0) & cfg::kBtbtrEn)) return "DBR0 bit 6 (BTBTR_EN) is clear";
  return "";
}

void Cpu::WriteTr1(uint32_t value) {
  std::string why = TrFault();
  Log(AccessKind::WriteTr1, value, !why.empty());
  if (!why.empty()) Fault(platform::kIntInvalidOpcode, "write TR1 (" + HexDigits(value, 8) + "h) faults: " + why);
  tr1_ = value;
}

uint32_t Cpu::ReadTr2() {
  std::string why = TrFault();
  // TR1 selects the TR2 word, so it must be written first; a negative result means no word is
  // there.
  int word = guess::Tr2Word(tr1_);
  uint32_t value = word >= 0 ? tr2_[word] : guess::kMissingTr2Word;
  Log(AccessKind::ReadTr2, why.empty() ? value : 0, !why.empty());
  if (!why.empty()) Fault(platform::kIntInvalidOpcode, "read TR2 faults: " + why);
  return value;
}

void Cpu::WriteTr2(uint32_t value) {
  std::string why = TrFault();
  Log(AccessKind::WriteTr2, value, !why.empty());
  if (!why.empty()) Fault(platform::kIntInvalidOpcode, "write TR2 (" + HexDigits(value, 8) + "h) faults: " + why);
  int word = guess::Tr2Word(tr1_);
  // With no word selected the write is logged but changes nothing.
  if (word >= 0) tr2_[word] = value;
}

platform::CpuidRegs Cpu::Cpuid(uint32_t leaf) {
  bool ok = CpuidExecutable();
  Log(AccessKind::Cpuid, leaf, !ok);
  if (!ok)
    Fault(platform::kIntInvalidOpcode, std::string("CPUID faults: ") + (regs_ ? "CCR4 bit 7 is clear" : "the processor has no CPUID"));
  constexpr uint32_t kCyri = 0x69727943, kXIns = 0x736E4978, kTead = 0x64616574;  // "CyrixInstead"
  switch (leaf) {
    // The vendor string reads EBX, EDX, ECX, so its last part stands before its middle one here.
    case 0: return {1, kCyri, kTead, kXIns};
    case 1: return {profile_->cpuidEax, 0, 0, profile_->cpuidEdx};
    default: return {guess::kUnknownLeaf, guess::kUnknownLeaf, guess::kUnknownLeaf, guess::kUnknownLeaf};
  }
}

}  // namespace sim
