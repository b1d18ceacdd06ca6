// The processor core as the package sees it: EFLAGS, the class tests, CR0,
// the test registers TR1/TR2 and CPUID. The configuration registers are a
// device of their own (cyrix_regs.h) that the core consults for its gates.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/sim/access_log.h"
#include "platform/sim/bus.h"
#include "platform/sim/profiles.h"

namespace sim {

class CyrixRegs;

// A processor fault through interrupt `vector`: INT 0 (divide error) or
// INT 6 (invalid opcode); `why` says what faulted. The handler does not
// return.
using FaultHandler = std::function<void(uint8_t vector, const std::string& why)>;

inline constexpr uint32_t kFlagIf = 1u << 9, kFlagAc = 1u << 18, kFlagId = 1u << 21;
inline constexpr uint32_t kCr0Nw = 1u << 29, kCr0Cd = 1u << 30, kCr0Et = 1u << 4;

class Cpu {
 public:
  // The core logs its operations on the bus and tells it the interrupt flag;
  // the clock serves the interrupts that waited when IF comes back.
  Cpu(Bus& bus, Clock& clock) : bus_(bus), clock_(clock) {}

  void PowerOn(const Profile& p);
  // The configuration registers the gates of CPUID, TR1/TR2 and CR0.NW
  // consult; nullptr on parts without them.
  void SetRegs(const CyrixRegs* regs) { regs_ = regs; }
  void OnFault(FaultHandler f) { fault_ = std::move(f); }
  const FaultHandler& CurrentFaultHandler() const { return fault_; }
  const Profile& profile() const { return *profile_; }

  // A program starts with interrupts enabled and nothing else set.
  void StartProgram() { SetEflags(WithFixedBits(0x00000202)); }
  bool InterruptsEnabled() const { return (eflags_ & kFlagIf) != 0; }
  uint32_t ReadEflags() const { return eflags_; }
  void WriteEflags(uint32_t value);
  // The FLAGS test of the start-up: 0 8086, 1 286, 2 386 or later.
  int Generation();
  uint8_t Div5By2Flags() const { return profile_->divFlags; }
  // DIV r/m16: a divisor of 0 or a quotient that does not fit is a divide
  // error; nothing of the host divides by zero.
  uint16_t Div32By16(uint32_t dividend, uint16_t divisor);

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
  [[noreturn]] void Fault(uint8_t vector, const std::string& why);
  void SetEflags(uint32_t value);

  Bus& bus_;
  Clock& clock_;
  const CyrixRegs* regs_ = nullptr;
  FaultHandler fault_;
  const Profile* profile_ = nullptr;
  uint32_t eflags_ = 0x00000202;
  uint32_t cr0_ = 0;
  uint32_t tr1_ = 0;
  std::array<uint32_t, 6> tr2_{};
};

}  // namespace sim
