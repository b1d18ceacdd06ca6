/*
 * Runs a program's instructions on a real-mode unicorn engine and steps in wherever the simulated
 * machine has to answer. RunUntil starts the engine at CS:IP. A hook ahead of each instruction
 * settles the flags of the previous one, counts, and stops the engine at ROM stubs and at
 * instructions left to the processor model. The loop then serves or emulates and starts the engine
 * again. Exceptions raised inside hooks wait in error_ until the engine has returned. Executed
 * instructions become clock time in Account, which has to precede port accesses and flag changes.
 */
#include "platform/sim/emu/emu_core.h"

#include <cstdio>
#include <stdexcept>

namespace sim::emu {

namespace {
// Past every real-mode address: uc_emu_start runs until a hook stops it.
constexpr uint64_t kNowhere = 0x1FFFFF;
constexpr uint32_t kRomBase = uint32_t{kRomSegment} << 4;
// A run that executes this many instructions is taken to loop for ever
// (at 133 MHz, about 45 s of the simulated PC's time).
constexpr uint64_t kInstructionLimit = 6'000'000'000ull;
// FLAGS bits 15-12 (IOPL, NT, bit 15): the class test of the start-up.
constexpr uint32_t kFlagsHigh = 0xF000;
// OF is bit 11 and lies outside this byte, so a division's fix-up leaves it as the core set it.
constexpr uint8_t kStatusFlags = 0xD5;  // SF ZF AF PF CF
constexpr uint32_t kTscFeature = 1u << 4;

// A fault the processor model raised while the core emulated an instruction.
struct ModelFault {
  // Thrown by the handler the constructor installs and by Emulate itself; Emulate catches it and
  // delivers the vector to the program.
  uint8_t vector;
};
// The code hook saw the run pass its limit.
struct PastLimit {};

// In the order of the ModRM register field, not alphabetical: rm 3 is EBX and rm 4 is ESP.
const int kReg32[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                       UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
const int kReg16[8] = {UC_X86_REG_AX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_BX,
                       UC_X86_REG_SP, UC_X86_REG_BP, UC_X86_REG_SI, UC_X86_REG_DI};

bool IsPrefix(uint8_t b) {
  switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

std::string Hex(uint32_t v, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}
}  // namespace

Core::Core(Machine& m, Report& report) : m_(m), report_(report) {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK) throw std::runtime_error("the x86 core does not start");
  std::span<uint8_t> bytes = m_.memory().Bytes();
  // The engine works directly on the machine's bytes, so the program's stores and the services'
  // pokes see each other without copying. The buffer must stay in place as long as the engine is
  // open.
  uc_mem_map_ptr(uc_, 0, bytes.size(), UC_PROT_ALL, bytes.data());
  // With the A20 gate closed, FFFF:0010h and up are the first 64 KB again.
  uc_mem_map_ptr(uc_, bytes.size(), 0x10000, UC_PROT_ALL, bytes.data());
  // A begin of 1 above an end of 0 is unicorn's way of hooking every address.
  uc_hook_add(uc_, &hooks_[0], UC_HOOK_CODE, reinterpret_cast<void*>(OnCode), this, 1, 0);
  uc_hook_add(uc_, &hooks_[1], UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), this, 1, 0);
  uc_hook_add(uc_, &hooks_[2], UC_HOOK_INSN, reinterpret_cast<void*>(OnIn), this, 1, 0, UC_X86_INS_IN);
  uc_hook_add(uc_, &hooks_[3], UC_HOOK_INSN, reinterpret_cast<void*>(OnOut), this, 1, 0, UC_X86_INS_OUT);
  uc_hook_add(uc_, &hooks_[4], UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(OnInvalid), this, 1, 0);
  // The model's faults come back here as the instruction's fault; an
  // invalid opcode is a checker entry, as on the host engine.
  savedFault_ = m_.cpu().CurrentFaultHandler();
  // Throwing keeps the model's method from returning to Emulate as if the instruction had worked.
  // The handler captures this, so the destructor has to put the saved one back.
  m_.cpu().OnFault([this](uint8_t vector, const std::string& why) {
    if (vector == platform::kIntInvalidOpcode) m_.checker().Record(why);
    throw ModelFault{vector};
  });
  Set(UC_X86_REG_EFLAGS, NativeFlags(m_.cpu().ReadEflags()));
}

Core::~Core() {
  // Instructions run since the last account still owe their time, also when Exit or Stop unwinds
  // through here.
  Account();
  report_.instructions += counted_;
  m_.cpu().OnFault(std::move(savedFault_));
  uc_close(uc_);
}

// ---- registers and memory ----------------------------------------------------

uint32_t Core::Get(int reg) const {
  // Unicorn writes just the register's own width, two bytes for AX, so the upper half must start
  // at zero.
  uint32_t v = 0;
  uc_reg_read(uc_, reg, &v);
  return v;
}

void Core::Set(int reg, uint32_t value) { uc_reg_write(uc_, reg, &value); }

// The frame at SS:SP is IP, CS, FLAGS, which puts FLAGS at SP+4; SP must therefore stand where it
// did when the stub was reached. Setting carry in a saved 0246h gives 0247h.
void Core::SetReturnFlag(uint32_t flag, bool on) {
  uint16_t sp = static_cast<uint16_t>(Get16(UC_X86_REG_SP) + 4);
  uint16_t ss = Get16(UC_X86_REG_SS);
  uint16_t f = memory().FarPeek16(ss, sp);
  memory().FarPoke16(ss, sp, static_cast<uint16_t>(on ? f | flag : f & ~flag));
}

// Ends at the zero byte or after max characters, whichever comes first. The offset wraps inside
// the segment, so FFFFh is followed by 0000h.
std::string Core::ReadAsciz(uint16_t segment, uint16_t offset, size_t max) {
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    char c = static_cast<char>(memory().FarPeek(segment, static_cast<uint16_t>(offset + i)));
    if (!c) break;
    s += c;
  }
  return s;
}

void Core::ReadBlock(uint16_t segment, uint16_t offset, void* to, size_t n) {
  auto* p = static_cast<uint8_t*>(to);
  for (size_t i = 0; i < n; ++i) p[i] = memory().FarPeek(segment, static_cast<uint16_t>(offset + i));
}

void Core::WriteBlock(uint16_t segment, uint16_t offset, const void* from, size_t n) {
  const auto* p = static_cast<const uint8_t*>(from);
  for (size_t i = 0; i < n; ++i) memory().FarPoke(segment, static_cast<uint16_t>(offset + i), p[i]);
}

void Core::Push16(uint16_t v) {
  uint16_t sp = static_cast<uint16_t>(Get16(UC_X86_REG_SP) - 2);
  Set(UC_X86_REG_SP, sp);
  memory().FarPoke16(Get16(UC_X86_REG_SS), sp, v);
}

uint16_t Core::Pop16() {
  uint16_t sp = Get16(UC_X86_REG_SP);
  uint16_t v = memory().FarPeek16(Get16(UC_X86_REG_SS), sp);
  Set(UC_X86_REG_SP, static_cast<uint16_t>(sp + 2));
  return v;
}

// Four bytes per vector, offset before segment: INT 21h is read from 0084h and 0086h.
platform::FarPtr Core::Vector(uint8_t n) const {
  const Memory& mem = m_.memory();
  return {mem.Peek16(n * 4u), mem.Peek16(n * 4u + 2)};
}

void Core::SetVector(uint8_t n, platform::FarPtr at) {
  memory().Poke16(n * 4u, at.offset);
  memory().Poke16(n * 4u + 2, at.segment);
}

// Each vector gets a stub address of its own, because the address is all that tells Serve which
// interrupt was called: INT 21h leads to F000:FD21. A program that saved the old vector and chains
// to it still arrives at the right service.
void Core::InstallVectors() {
  for (int n = 0; n < 256; ++n) {
    memory().Poke(kRomBase + kVectorStubs + n, 0xCF);  // IRET
    SetVector(static_cast<uint8_t>(n), {static_cast<uint16_t>(kVectorStubs + n), kRomSegment});
  }
  memory().Poke(kRomBase + kCriticalReturn, 0xCF);
  memory().Poke(kRomBase + kBreakReturn, 0xCF);
}

// ---- time and flags --------------------------------------------------------------

void Core::Account() {
  uint64_t n = counted_ - accounted_;
  // Moved forward before the clock advances, so a nested call, or one after an exception from the
  // clock, does not add the same instructions twice.
  accounted_ = counted_;
  if (n) m_.clock().AdvanceClocks(n * kClocksPerInstruction, m_.cpu().InterruptsEnabled());
}

uint32_t Core::NativeFlags(uint32_t model) const {
  // The core cannot hold bit 15; the 8086's ones are added where FLAGS is
  // pushed.
  return m_.cpu().profile().cpuClass <= 2 ? model & ~kFlagsHigh : model;
}

// Class 1 pushes bits 15-12 as ones and class 2 as zeros, so 0246h goes out as F246h or 0246h;
// higher classes push what the core holds.
uint16_t Core::PushedFlags() const {
  uint16_t f = static_cast<uint16_t>(Get(UC_X86_REG_EFLAGS));
  if (m_.cpu().profile().cpuClass == 1) f |= kFlagsHigh;
  if (m_.cpu().profile().cpuClass == 2) f &= ~kFlagsHigh;
  return f;
}

// Carries the core's flags to the model and brings back what the model accepted. Needed after
// every change to the interrupt flag, or the clock and the devices would go by a stale one.
void Core::SyncFlags() {
  uint32_t native = Get(UC_X86_REG_EFLAGS);
  Account();  // the time before the change, at the interrupt flag it had
  m_.cpu().WriteEflags(native);
  uint32_t want = NativeFlags(m_.cpu().ReadEflags());
  if (want != native) Set(UC_X86_REG_EFLAGS, want);
}

void Core::SetInterrupts(bool on) {
  uint32_t f = Get(UC_X86_REG_EFLAGS);
  Set(UC_X86_REG_EFLAGS, on ? f | platform::kInterruptFlag : f & ~platform::kInterruptFlag);
  SyncFlags();
}

// Called at the hook of the following instruction, the first moment at which the previous one's
// result is in the registers and on the stack.
void Core::Fixup() {
  After a = after_;
  after_ = After::kNone;
  switch (a) {
    case After::kFlags:
      SyncFlags();
      break;
    case After::kPushf: {
      // PUSHF has just stored its word at SS:SP, so the class's high bits are corrected there in
      // memory.
      uint16_t ss = Get16(UC_X86_REG_SS), sp = Get16(UC_X86_REG_SP);
      uint16_t f = memory().FarPeek16(ss, sp);
      if (m_.cpu().profile().cpuClass == 1) f |= kFlagsHigh;
      if (m_.cpu().profile().cpuClass == 2) f &= ~kFlagsHigh;
      memory().FarPoke16(ss, sp, f);
      break;
    }
    case After::kDiv: {
      // A Cyrix leaves the flags as they were (so does the core); the
      // others set them as the profile says.
      uint32_t f = Get(UC_X86_REG_EFLAGS);
      // Replaces the five status flags alone: 0246h with divFlags 11h becomes 0213h, and the
      // interrupt flag stays.
      Set(UC_X86_REG_EFLAGS, (f & ~uint32_t{kStatusFlags}) | (m_.cpu().profile().divFlags & kStatusFlags));
      break;
    }
    default:
      break;
  }
}

// ---- hooks -------------------------------------------------------------------

void Core::OnCode(uc_engine*, uint64_t address, uint32_t, void* self) {
  static_cast<Core*>(self)->Code(static_cast<uint32_t>(address));
}

// Runs before the instruction at address executes, and the order of the tests matters. The pending
// fix-up comes first so that a stop below sees settled flags, and the resume test precedes the
// stub test, or a served stub would be served again without end.
void Core::Code(uint32_t address) {
  if (error_) {
    uc_emu_stop(uc_);
    return;
  }
  if (after_ != After::kNone) Fixup();
  if (address == resumeAt_) {  // the IRET of a stub that has been served
    resumeAt_ = 0xFFFFFFFF;
    after_ = After::kFlags;
    ++counted_;
    return;
  }
  // Covers the 256 vector stubs and DOS's two return addresses. Neither this stop nor the one for
  // emulation counts the instruction.
  if (address >= kRomBase + kVectorStubs && address < kRomBase + kDeviceHeader) {
    stop_ = Stop::kStub;
    stopAddress_ = address;
    uc_emu_stop(uc_);
    return;
  }
  if (counted_ >= kInstructionLimit) {
    error_ = std::make_exception_ptr(PastLimit{});
    uc_emu_stop(uc_);
    return;
  }
  std::span<uint8_t> mem = m_.memory().Bytes();
  // The decoding below reads ahead of address, so an instruction closer than 16 bytes to the end
  // of memory, or in the repeated 64 KB, is just counted.
  if (address + 16 > mem.size()) {
    ++counted_;
    return;
  }
  const uint8_t* p = mem.data() + address;
  int k = 0;
  while (k < 4 && IsPrefix(p[k])) ++k;
  switch (p[k]) {
    case 0x0F: {
      uint8_t op = p[k + 1], reg = (p[k + 2] >> 3) & 7;
      // Moves from and to CR0, the test register moves, CPUID, RDTSC and SMSW with a register
      // operand. For the moves, reg is the number of the control register: 0F 20 C0 has reg 0,
      // CR0, and rm 0, EAX. Other control registers stay with the core.
      bool emulated = ((op == 0x20 || op == 0x22) && reg == 0) || op == 0x24 || op == 0x26 || op == 0xA2 ||
                      op == 0x31 || (op == 0x01 && reg == 4 && (p[k + 2] >> 6) == 3);
      if (emulated) {
        stop_ = Stop::kEmulate;
        stopAddress_ = address;
        uc_emu_stop(uc_);
        return;
      }
      break;
    }
    case 0x9C:
      after_ = After::kPushf;
      break;
    case 0x9D:  // POPF, IRET, CLI, STI
    case 0xCF:
    case 0xFA:
    case 0xFB:
      after_ = After::kFlags;
      break;
    case 0xF6:
    case 0xF7:
      // In this opcode group reg 6 is DIV and 7 is IDIV: F7 F1 has reg 6. The address is kept for
      // OnInterrupt in case the division faults.
      if (((p[k + 1] >> 3) & 7) >= 6) {
        lastDiv_ = address;
        if (!IsCyrix(m_.cpu().profile().kind)) after_ = After::kDiv;
      }
      break;
    default:
      break;
  }
  ++counted_;
}

void Core::OnInterrupt(uc_engine*, uint32_t n, void* self) {
  auto* c = static_cast<Core*>(self);
  // An exception must not unwind through the engine's C frames, so it is parked and the engine
  // told to stop; Rethrow raises it afterwards.
  try {
    uint16_t ip = c->Get16(UC_X86_REG_IP);
    // A divide error is pushed with the address of the DIV, as the
    // processor does.
    if (n == platform::kIntDivideError) ip = static_cast<uint16_t>(c->lastDiv_ - (c->Get16(UC_X86_REG_CS) << 4));
    c->Interrupt(static_cast<uint8_t>(n), ip);
  } catch (...) {
    c->error_ = std::current_exception();
    uc_emu_stop(c->uc_);
  }
}

// FLAGS are pushed before the interrupt and trap flags are cleared, so the handler's IRET brings
// the old state back. The vector is read from memory at each interrupt, which lets a program's own
// handler take effect at once.
void Core::Interrupt(uint8_t n, uint16_t ip) {
  Push16(PushedFlags());
  Push16(Get16(UC_X86_REG_CS));
  Push16(ip);
  Set(UC_X86_REG_EFLAGS, Get(UC_X86_REG_EFLAGS) & ~(platform::kInterruptFlag | kTrap));
  SyncFlags();
  platform::FarPtr v = Vector(n);
  Set(UC_X86_REG_CS, v.segment);
  Set(UC_X86_REG_EIP, v.offset);
}

uint32_t Core::OnIn(uc_engine*, uint32_t port, int size, void* self) {
  auto* c = static_cast<Core*>(self);
  uint32_t value = 0;
  try {
    // Brings the clock up to this instruction first, so the device answers for the present moment.
    c->Account();
    // A word or doubleword access is byte accesses at the ports in turn,
    // as the ISA bus makes it.
    for (int i = 0; i < size; ++i) value |= uint32_t{c->m_.bus().In(static_cast<uint16_t>(port + i))} << (8 * i);
  } catch (...) {
    c->error_ = std::current_exception();
    uc_emu_stop(c->uc_);
  }
  return value;
}

void Core::OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
  auto* c = static_cast<Core*>(self);
  try {
    c->Account();
    // Low byte first: a word of 1234h to port 3C4h sends 34h to 3C4h and 12h to 3C5h.
    for (int i = 0; i < size; ++i)
      c->m_.bus().Out(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
  } catch (...) {
    c->error_ = std::current_exception();
    uc_emu_stop(c->uc_);
  }
}

// False tells unicorn that nobody handled the opcode, which makes uc_emu_start return
// UC_ERR_INSN_INVALID.
bool Core::OnInvalid(uc_engine*, void*) { return false; }  // the run loop delivers INT 6

// ---- the run loop --------------------------------------------------------------

void Core::Rethrow() {
  if (!error_) return;
  std::exception_ptr e = error_;
  // Cleared before the throw; left set, it would make the code hook stop any later run at its
  // first instruction.
  error_ = nullptr;
  try {
    std::rethrow_exception(e);
  } catch (const PastLimit&) {
    m_.Stop("the program ran past its limit of " + std::to_string(kInstructionLimit) + " instructions");
  }
}

void Core::Problem(const std::string& what) {
  m_.Stop("the x86 core " + what + " at " + Hex(Get16(UC_X86_REG_CS), 4) + ":" + Hex(Get16(UC_X86_REG_IP), 4));
}

// No stub has this address, so the loop ends by an exception alone.
void Core::Run() { RunUntil(0xFFFFFFFF); }

// May be entered again from within Serve, through CallHandler, since the engine is stopped while a
// service works. Each level returns at its own until address.
void Core::RunUntil(uint32_t until) {
  for (;;) {
    uint32_t pc = (uint32_t{Get16(UC_X86_REG_CS)} << 4) + Get16(UC_X86_REG_IP);
    stop_ = Stop::kNone;
    uc_err err = uc_emu_start(uc_, pc, kNowhere, 0, 0);
    // Comes before err is looked at, because a parked exception is the real reason for the stop.
    Rethrow();
    if (err == UC_ERR_INSN_INVALID) {
      Log("invalid opcode at " + Hex(Get16(UC_X86_REG_CS), 4) + ":" + Hex(Get16(UC_X86_REG_IP), 4));
      Fault(platform::kIntInvalidOpcode);
      continue;
    }
    if (err != UC_ERR_OK) Problem(std::string("stopped (") + uc_strerror(err) + ")");
    // Stopped from the code hook, the core leaves the linear address in
    // EIP; the instruction's offset is put back.
    uint32_t at = stopAddress_;
    // With CS F000h, a stop at FFD21h gives IP FD21h.
    if (stop_ != Stop::kNone) Set(UC_X86_REG_EIP, static_cast<uint16_t>(at - (uint32_t{Get16(UC_X86_REG_CS)} << 4)));
    switch (stop_) {
      case Stop::kStub:
        if (at == until) return;
        // The addresses from FE00h up are return points of CallHandler; reaching one that is not
        // this level's until means the program jumped there or the calls were left out of order.
        if (at >= kRomBase + kVectorStubs + 0x100) Problem("returned to DOS where no call of it waits");
        // The BIOS and DOS enable interrupts while they work, as the caller had them.
        SetInterrupts((memory().FarPeek16(Get16(UC_X86_REG_SS), static_cast<uint16_t>(Get16(UC_X86_REG_SP) + 4)) &
                       platform::kInterruptFlag) != 0);
        Serve(static_cast<uint8_t>(at - kRomBase - kVectorStubs));
        SetInterrupts(false);
        // Taken after Serve, when CS:IP is back on the stub even if a program handler ran in
        // between. The next hook lets the IRET there execute, and it restores the caller's flags
        // from the frame.
        resumeAt_ = (uint32_t{Get16(UC_X86_REG_CS)} << 4) + Get16(UC_X86_REG_IP);
        break;
      case Stop::kEmulate:
        if (!Emulate(at)) Problem("cannot emulate the instruction");
        break;
      case Stop::kNone:
        Problem("stopped");
    }
  }
}

// IP still points at the faulting instruction, so that is the address the handler finds in its
// frame.
void Core::Fault(uint8_t vector) { Interrupt(vector, Get16(UC_X86_REG_IP)); }

void Core::Serve(uint8_t vector) {
  if (ServeBios(*this, vector) || ServeDos(*this, vector)) return;
  switch (vector) {
    case platform::kIntDivideError:
      m_.Stop("divide error, and no program handler for it");
    case platform::kIntInvalidOpcode:
      m_.Stop("invalid opcode, and no program handler for it");
    default:
      break;  // the BIOS's dummy handler: IRET
  }
}

// Builds the frame of an INT whose return address is the ROM address ret, so the handler's IRET
// lands where RunUntil is waiting. Registers are not preserved here; the callers save and restore
// them.
void Core::CallHandler(uint8_t n, uint16_t ret) {
  Push16(PushedFlags());
  Push16(kRomSegment);
  Push16(ret);
  Set(UC_X86_REG_EFLAGS, Get(UC_X86_REG_EFLAGS) & ~(platform::kInterruptFlag | kTrap));
  SyncFlags();
  platform::FarPtr v = Vector(n);
  Set(UC_X86_REG_CS, v.segment);
  Set(UC_X86_REG_EIP, v.offset);
  RunUntil((uint32_t{kRomSegment} << 4) + ret);
}

bool Core::Emulate(uint32_t address) {
  const uint8_t* p = m_.memory().Bytes().data() + address;
  int k = 0;
  while (k < 4 && IsPrefix(p[k])) ++k;
  if (p[k] != 0x0F) return false;
  uint8_t op = p[k + 1], modrm = p[k + 2];
  int reg = (modrm >> 3) & 7, rm = modrm & 7;
  // Prefixes plus two opcode bytes, and a ModRM byte except for CPUID and RDTSC: 66 0F 20 C0 has k
  // 1 and length 4.
  int length = k + ((op == 0xA2 || op == 0x31) ? 2 : 3);
  Account();
  Cpu& cpu = m_.cpu();
  try {
    switch (op) {
      case 0x20:
        Set(kReg32[rm], cpu.ReadCr0());
        break;
      case 0x22:
        cpu.WriteCr0(Get(kReg32[rm]));
        break;
      case 0x24:
        if (reg != 2) throw ModelFault{platform::kIntInvalidOpcode};
        Set(kReg32[rm], cpu.ReadTr2());
        break;
      case 0x26:
        if (reg == 1)
          cpu.WriteTr1(Get(kReg32[rm]));
        else if (reg == 2)
          cpu.WriteTr2(Get(kReg32[rm]));
        else
          throw ModelFault{platform::kIntInvalidOpcode};
        break;
      case 0xA2: {
        platform::CpuidRegs r = cpu.Cpuid(Get(UC_X86_REG_EAX));
        Set(UC_X86_REG_EAX, r.eax), Set(UC_X86_REG_EBX, r.ebx), Set(UC_X86_REG_ECX, r.ecx), Set(UC_X86_REG_EDX, r.edx);
        break;
      }
      case 0x31: {
        // The time-stamp counter counts the core clocks since power-on.
        if (m_.cpu().profile().cpuClass < 4 || !(m_.cpu().profile().cpuidEdx & kTscFeature))
          throw ModelFault{platform::kIntInvalidOpcode};
        // Account above has brought the clock up to date. The count is split over two registers:
        // 100000005h gives EDX 1 and EAX 5.
        uint64_t t = m_.clock().Clocks();
        Set(UC_X86_REG_EAX, static_cast<uint32_t>(t)), Set(UC_X86_REG_EDX, static_cast<uint32_t>(t >> 32));
        break;
      }
      case 0x01:  // SMSW reg: the machine status word, the low word of CR0
        Set(kReg16[rm], cpu.Cr0() & 0xFFFF);
        break;
      default:
        return false;
    }
  } catch (const ModelFault& f) {
    // IP has not moved and nothing is counted; true is returned because the program's INT handler
    // now takes over.
    Fault(f.vector);
    return true;
  }
  // The code hook stopped before counting this instruction or letting the core step over it, so
  // both are done here.
  ++counted_;
  Set(UC_X86_REG_EIP, static_cast<uint16_t>(Get16(UC_X86_REG_IP) + length));
  return true;
}

}  // namespace sim::emu
