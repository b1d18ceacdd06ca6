// The x86 core of the emulated engine (unicorn, real mode) on a machine's
// memory, bus and processor model; the BIOS and DOS fronts (emu_bios.cpp,
// emu_dos.cpp) serve the interrupt vectors that lead into the ROM stubs.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <exception>
#include <string>

#include "platform/sim/emu/emu.h"
#include "platform/sim/machine.h"

namespace sim::emu {

// The BIOS ROM: vector n's default handler is the IRET at F000:FD00+n, which
// the core stops at to serve it; the return addresses of DOS's calls of the
// program's INT 23h and 24h handlers and the device header INT 24h gets.
inline constexpr uint16_t kRomSegment = 0xF000;
inline constexpr uint16_t kVectorStubs = 0xFD00;
inline constexpr uint16_t kCriticalReturn = 0xFE00;
inline constexpr uint16_t kBreakReturn = 0xFE01;
inline constexpr uint16_t kDeviceHeader = 0xFE10;
// Where conventional memory ends (640 KB), as the PSP's word at 02h says.
inline constexpr uint16_t kMemoryTop = 0xA000;

inline constexpr uint32_t kCarry = 0x0001, kZero = 0x0040, kTrap = 0x0100;

class Core {
 public:
  Core(Machine& m, Report& report);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  Machine& machine() { return m_; }
  Report& report() { return report_; }
  // At most kLogLines lines, then one that says the rest were left out:
  // a program that calls an absent service in a loop must not fill memory.
  static constexpr size_t kLogLines = 1000;
  void Log(const std::string& line) {
    if (report_.log.size() < kLogLines)
      report_.log.push_back(line);
    else if (report_.log.size() == kLogLines)
      report_.log.push_back("further lines left out");
  }

  // The interrupt vector table and the ROM as the BIOS and DOS leave them.
  void InstallVectors();
  // Starts at CS:IP with the other registers as set, and runs until the
  // program ends (Machine::Exit or Stop unwind out of here).
  void Run();

  // ---- registers ----
  uint32_t Get(int reg) const;
  void Set(int reg, uint32_t value);
  uint16_t Get16(int reg) const { return static_cast<uint16_t>(Get(reg)); }
  uint8_t AH() const { return static_cast<uint8_t>(Get(UC_X86_REG_AX) >> 8); }
  uint8_t AL() const { return static_cast<uint8_t>(Get(UC_X86_REG_AX)); }
  void SetAX(uint16_t v) { Set(UC_X86_REG_AX, v); }
  void SetAL(uint8_t v) { Set(UC_X86_REG_AX, (Get16(UC_X86_REG_AX) & 0xFF00) | v); }
  void SetAH(uint8_t v) { Set(UC_X86_REG_AX, (Get16(UC_X86_REG_AX) & 0x00FF) | v << 8); }
  // Flags a service returns: in the FLAGS word its interrupt frame holds,
  // which the IRET after it restores.
  void SetReturnFlag(uint32_t flag, bool on);

  // ---- memory ----
  Memory& memory() { return m_.memory(); }
  std::string ReadAsciz(uint16_t segment, uint16_t offset, size_t max = 128);
  void ReadBlock(uint16_t segment, uint16_t offset, void* to, size_t n);
  void WriteBlock(uint16_t segment, uint16_t offset, const void* from, size_t n);
  void Push16(uint16_t v);
  uint16_t Pop16();
  platform::FarPtr Vector(uint8_t n) const;
  void SetVector(uint8_t n, platform::FarPtr at);

  // Calls the program's handler of vector n as DOS does (FLAGS, a far return
  // to the ROM address `ret`) and runs it until it returns there.
  void CallHandler(uint8_t n, uint16_t ret);

  // Time up to now: the instructions executed since the last account.
  void Account();

  // DOS's per-process state: the PSP and the disk transfer area (21h/1Ah).
  uint16_t psp = 0;
  platform::FarPtr dta{0x80, 0};

 private:
  static void OnCode(uc_engine* uc, uint64_t address, uint32_t size, void* self);
  static void OnInterrupt(uc_engine* uc, uint32_t n, void* self);
  static uint32_t OnIn(uc_engine* uc, uint32_t port, int size, void* self);
  static void OnOut(uc_engine* uc, uint32_t port, int size, uint32_t value, void* self);
  static bool OnInvalid(uc_engine* uc, void* self);

  // Runs from CS:IP until the ROM address `until` is reached.
  void RunUntil(uint32_t until);
  void Code(uint32_t address);
  void Fixup();
  void Interrupt(uint8_t n, uint16_t ip);
  // The processor model's FLAGS rules applied to what the core holds.
  void SyncFlags();
  void SetInterrupts(bool on);
  uint32_t NativeFlags(uint32_t modelFlags) const;
  uint16_t PushedFlags() const;
  // The instruction at CS:IP that the core stopped before: emulated on the
  // processor model, then skipped; false when it is not one of those.
  bool Emulate(uint32_t address);
  void Fault(uint8_t vector);
  void Serve(uint8_t vector);
  [[noreturn]] void Problem(const std::string& what);
  void Rethrow();

  Machine& m_;
  Report& report_;
  uc_engine* uc_ = nullptr;
  uc_hook hooks_[5] = {};
  FaultHandler savedFault_;
  uint64_t counted_ = 0, accounted_ = 0;
  // What the code hook found: the instruction to fix up after it, the
  // instruction the core stopped before and why.
  enum class After : uint8_t { kNone, kFlags, kPushf, kDiv } after_ = After::kNone;
  uint32_t lastDiv_ = 0xFFFFFFFF;  // the DIV a divide error comes from
  uint32_t stopAddress_ = 0, resumeAt_ = 0xFFFFFFFF;
  enum class Stop : uint8_t { kNone, kStub, kEmulate } stop_ = Stop::kNone;
  std::exception_ptr error_;
};

// The fronts: vector n of the BIOS or DOS, with the registers as the
// program left them; false when the vector has no service here.
bool ServeBios(Core& core, uint8_t vector);
bool ServeDos(Core& core, uint8_t vector);
// DOS's handlers for a run: INT 23h and INT 24h through the program's own.
void InstallDosHandlers(Core& core);

}  // namespace sim::emu
