// The processor core as the package sees it: EFLAGS, the class tests, CR0,
// the test registers TR1/TR2 and CPUID. The configuration registers are a
// device of their own (cyrix_regs.h) that the core consults for its gates.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/sim/access_log.h"
#include "platform/sim/profiles.h"

namespace sim {

class Machine;

inline constexpr uint32_t kFlagIf = 1u << 9, kFlagAc = 1u << 18, kFlagId = 1u << 21;
inline constexpr uint32_t kCr0Nw = 1u << 29, kCr0Cd = 1u << 30, kCr0Et = 1u << 4;

class Cpu {
 public:
  explicit Cpu(Machine& machine) : machine_(machine) {}

  void PowerOn(const Profile& p);
  const Profile& profile() const { return *profile_; }

  // A program starts with interrupts enabled and nothing else set.
  void StartProgram() { eflags_ = WithFixedBits(0x00000202); }
  bool InterruptsEnabled() const { return (eflags_ & kFlagIf) != 0; }
  uint32_t ReadEflags() const { return eflags_; }
  void WriteEflags(uint32_t value);
  // The FLAGS test of the start-up: 0 8086, 1 286, 2 386 or later.
  int Generation();
  uint8_t Div5By2Flags() const { return profile_->divFlags; }

  uint32_t ReadCr0();
  void WriteCr0(uint32_t value);
  void WriteTr1(uint32_t value);
  uint32_t ReadTr2();
  void WriteTr2(uint32_t value);
  platform::CpuidRegs Cpuid(uint32_t leaf);

  // Without an instruction: state files, overrides, tests.
  uint32_t Cr0() const { return cr0_; }
  void SetCr0(uint32_t v) { cr0_ = v; }
  uint32_t Tr1() const { return tr1_; }
  void SetTr1(uint32_t v) { tr1_ = v; }
  uint32_t Tr2Word(int word) const { return tr2_[word]; }
  void SetTr2Word(int word, uint32_t v) { tr2_[word] = v; }

  bool CpuidExecutable() const;

 private:
  // FLAGS bits that the processor class holds at a fixed value.
  uint32_t WithFixedBits(uint32_t flags) const;
  // Empty when TR1/TR2 are reachable, else why the instruction faults.
  std::string TrFault() const;
  void Log(AccessKind kind, uint32_t value, bool faulted = false);

  Machine& machine_;
  const Profile* profile_ = nullptr;
  uint32_t eflags_ = 0x00000202;
  uint32_t cr0_ = 0;
  uint32_t tr1_ = 0;
  std::array<uint32_t, 6> tr2_{};
};

}  // namespace sim
