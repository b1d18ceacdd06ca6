// The emulated core on small programs of its own (machine code written out
// below): the FLAGS class of each profile, AC and ID, RDTSC, the faults
// through the program's own handlers with the address the processor pushes,
// and DOS's Ctrl-Break and critical-error calls of them with the answers
// honoured.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/emu/emu.h"
#include "platform/sim/machine.h"
#include "tests/support/checked_runs.h"

namespace {

using Code = std::vector<uint8_t>;

// An MZ file: a 32-byte header, the code at CS:0000 with IP 0, the stack at
// SS:FFFE in the same 64 KB that the minimum allocation gives.
std::vector<uint8_t> Mz(const Code& code) {
  Code image(0x80, 0x90);  // room for the handlers and data the programs put at fixed offsets
  if (code.size() > image.size()) image.resize(code.size());
  std::copy(code.begin(), code.end(), image.begin());
  std::vector<uint8_t> f(32, 0);
  size_t size = 32 + image.size();
  auto put = [&](size_t at, uint16_t v) { f[at] = static_cast<uint8_t>(v), f[at + 1] = static_cast<uint8_t>(v >> 8); };
  f[0] = 'M', f[1] = 'Z';
  put(2, static_cast<uint16_t>(size % 512));
  put(4, static_cast<uint16_t>((size + 511) / 512));
  put(8, 2);        // header paragraphs
  put(10, 0x1000);  // minimum allocation: 64 KB
  put(12, 0xFFFF);
  put(14, 0), put(16, 0xFFFE), put(20, 0), put(22, 0);
  f.insert(f.end(), image.begin(), image.end());
  return f;
}

struct CodeRun {
  std::string out;
  int exitCode = -1;
  std::string stopReason;
  sim::emu::Report report;
};

CodeRun RunCode(const char* profile, const Code& code, const std::function<void(sim::Machine&)>& before = {}) {
  sim::Machine m(profile);
  if (before) before(m);
  CodeRun r;
  sim::Program p;
  p.emulated = true;
  p.main = sim::emu::ExecutableMain(m, Mz(code), &r.report);
  sim::RunResult end = m.Run(p, [&r](const char* d, std::size_t n) {
    r.out.append(d, n);
    return true;
  });
  r.exitCode = end.exitCode;
  r.stopReason = end.stopReason;
  return r;
}

// mov ah, 4Ch; int 21h: exit with AL.
const Code kExit = {0xB4, 0x4C, 0xCD, 0x21};
Code Then(Code a, const Code& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// PUSHF after POPF of F202h: the 8086 keeps bits 15-12 set, the 286 clear,
// a 386 lets IOPL and NT be set (bit 15 stays clear); AL = the high byte.
TEST(EmulatedCore, FlagsClassOfEachProfile) {
  const Code code = Then({0xB8, 0x02, 0xF2, 0x50, 0x9D, 0x9C, 0x58, 0x88, 0xE0}, kExit);
  EXPECT_EQ(RunCode("8086", code).exitCode, 0xF2);
  EXPECT_EQ(RunCode("286", code).exitCode, 0x02);
  EXPECT_EQ(RunCode("i386", code).exitCode, 0x72);
  EXPECT_EQ(RunCode("6x86", code).exitCode, 0x72);
}

// EFLAGS bits 23-16 after setting AC (bit 18) and ID (bit 21): AC sticks on
// a 486 and later, ID only while CPUID is on (CCR4 bit 7).
TEST(EmulatedCore, AcAndIdFlags) {
  const Code code = Then({0x66, 0x9C, 0x66, 0x58, 0x66, 0x0D, 0x00, 0x00, 0x24, 0x00, 0x66, 0x50, 0x66, 0x9D,
                          0x66, 0x9C, 0x66, 0x58, 0x66, 0xC1, 0xE8, 0x10},
                         kExit);
  EXPECT_EQ(RunCode("i386", code).exitCode, 0x00);
  EXPECT_EQ(RunCode("i486", code).exitCode, 0x04);
  EXPECT_EQ(RunCode("6x86", code).exitCode, 0x04);    // CPUID off
  EXPECT_EQ(RunCode("6x86mx", code).exitCode, 0x24);  // CPUID on
}

// RDTSC: the core clocks since power-on where the part has the counter (the
// 6x86MX); an invalid opcode where it has none (the 6x86), which without a
// handler of the program's stops the run. AL: EAX's low byte is not 0... as
// a count that has run, it is at least the instructions before it.
TEST(EmulatedCore, RdtscCountsCoreClocksWhereThePartHasIt) {
  // rdtsc; mov ebx, eax; rdtsc; sub eax, ebx; exit with the difference
  const Code code = Then({0x0F, 0x31, 0x66, 0x89, 0xC3, 0x0F, 0x31, 0x66, 0x29, 0xD8}, kExit);
  CodeRun mx = RunCode("6x86mx", code);
  EXPECT_EQ(mx.stopReason, "");
  EXPECT_EQ(mx.exitCode, 2 * static_cast<int>(sim::emu::kClocksPerInstruction));  // RDTSC and MOV between
  CodeRun m1 = RunCode("6x86", code);
  EXPECT_EQ(m1.stopReason, "invalid opcode, and no program handler for it");
}

// INT 21h 25h sets the vector to CS:0040h, whose handler exits with the low
// byte of the IP the processor pushed: the faulting instruction's, at 000Ch.
Code FaultThroughHandler(uint8_t vector, const Code& faulting) {
  Code c = {0x0E, 0x1F, 0xBA, 0x40, 0x00, 0xB8, vector, 0x25, 0xCD, 0x21, 0x31, 0xC9};
  c = Then(c, faulting);
  c = Then(c, Then({0xB0, 0xEE}, kExit));  // not reached: exit EEh
  c.resize(0x40, 0x90);
  return Then(c, Then({0x5B, 0x88, 0xD8}, kExit));  // pop bx; mov al, bl
}

TEST(EmulatedCore, FaultsReachTheProgramsHandlersWithTheFaultingAddress) {
  EXPECT_EQ(RunCode("6x86", FaultThroughHandler(0x00, {0xF7, 0xF1})).exitCode, 0x0C);  // div cx, CX 0
  EXPECT_EQ(RunCode("i486", FaultThroughHandler(0x00, {0xF7, 0xF1})).exitCode, 0x0C);
  EXPECT_EQ(RunCode("6x86", FaultThroughHandler(0x06, {0x0F, 0x0B})).exitCode, 0x0C);  // ud2
  // TR1 without BTBTR_EN: the model's fault, a protocol entry too.
  sim_test::ProtocolViolationsExpected expected;
  EXPECT_EQ(RunCode("6x86", FaultThroughHandler(0x06, {0x0F, 0x26, 0xC8})).exitCode, 0x0C);  // mov tr1, eax
  EXPECT_EQ(RunCode("i486", FaultThroughHandler(0x06, {0x0F, 0xA2})).exitCode, 0x0C);        // cpuid
}

TEST(EmulatedCore, AServiceThePackageDoesNotUseAnswersAsDosDoes) {
  // mov ah, 2Ah; int 21h; sbb bl, bl; and bl, 80h; or al, bl: AL 81h for carry and AX 1.
  CodeRun r = RunCode("6x86", Then({0xB4, 0x2A, 0xCD, 0x21, 0x1A, 0xDB, 0x80, 0xE3, 0x80, 0x08, 0xD8}, kExit));
  EXPECT_EQ(r.exitCode, 0x81);
  EXPECT_EQ(r.report.log, std::vector<std::string>{"INT 21h AH=2Ah: not offered, carry set, AX 1"});
}

// The handler at CS:0040h of vector `vector`, then a write of the byte at
// CS:0060h to standard output (DS = CS); exit with AL as the write left it.
Code HandlerThenWrite(uint8_t vector, const Code& handler) {
  Code c = {0x0E, 0x1F, 0xBA, 0x40, 0x00, 0xB8, vector, 0x25, 0xCD, 0x21,  // vector to CS:0040h
            0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x01, 0x00, 0xBA, 0x60, 0x00, 0xCD, 0x21};
  c = Then(c, kExit);
  c.resize(0x40, 0x90);
  c = Then(c, handler);
  c.resize(0x60, 0x90);
  c.push_back('a');
  return c;
}

TEST(EmulatedCore, CtrlBreakRunsTheProgramsHandler) {
  // mov byte [cs:60h], 'b'; iret: the call goes on and writes what the handler left.
  Code goOn = HandlerThenWrite(0x23, {0x2E, 0xC6, 0x06, 0x60, 0x00, 'b', 0xCF});
  CodeRun r = RunCode("6x86", goOn, [](sim::Machine& m) { m.dos().faults().CtrlBreak(sim::DosCall::kWrite, 1); });
  EXPECT_EQ(r.out, "b");
  EXPECT_EQ(r.exitCode, 1);
  // stc; retf: DOS ends the program.
  Code end = HandlerThenWrite(0x23, {0xF9, 0xCB});
  r = RunCode("6x86", end, [](sim::Machine& m) { m.dos().faults().CtrlBreak(sim::DosCall::kWrite, 1); });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.stopReason, "DOS ended the program (Ctrl-Break)");
}

// A power cut at the write ends the run there, as on the host engine: the
// write is not made and no handler of the program runs.
TEST(EmulatedCore, APowerCutEndsTheRunAtTheCall) {
  CodeRun r = RunCode("6x86", HandlerThenWrite(0x24, {0xB0, sim::kCritFail, 0xCF}),
                      [](sim::Machine& m) { m.dos().faults().KillAt(sim::DosCall::kWrite, 1); });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.stopReason, "the power went off");
}

TEST(EmulatedCore, DosHonoursTheCriticalErrorHandlersAnswer) {
  struct Case {
    uint8_t answer;
    std::string out;
    int exitCode;
    std::string stop;
  };
  const Case cases[] = {
      {sim::kCritIgnore, "a", 1, ""},
      {sim::kCritRetry, "a", 1, ""},  // the second try works
      {sim::kCritFail, "", platform::kDosFailOnInt24, ""},
      {sim::kCritAbort, "", -1, "DOS ended the program (critical error 2 ended in abort)"},
  };
  for (const Case& c : cases) {
    // mov al, answer; iret
    CodeRun r = RunCode("6x86", HandlerThenWrite(0x24, {0xB0, c.answer, 0xCF}), [](sim::Machine& m) {
      m.dos().faults().CriticalError(sim::DosCall::kWrite, 1, sim::kCritNotReady);
    });
    EXPECT_EQ(r.out, c.out) << int(c.answer);
    EXPECT_EQ(r.stopReason, c.stop) << int(c.answer);
    if (c.exitCode >= 0) {
      EXPECT_EQ(r.exitCode, c.exitCode) << int(c.answer);
    }
  }
}

TEST(EmulatedCore, NoMzExecutableIsLoaded) {
  EXPECT_EQ(sim::emu::CheckExecutable({'M', 'Z'}, 0x0A20), "not an MZ executable");
  std::vector<uint8_t> f = Mz({0xCD, 0x20});
  EXPECT_EQ(sim::emu::CheckExecutable(f, 0x0A20), "");
  f[10] = 0xFF, f[11] = 0xFF;  // a minimum allocation of 1 MB
  EXPECT_EQ(sim::emu::CheckExecutable(f, 0x0A20), "too big for conventional memory");
  f = Mz({0xCD, 0x20});
  f.resize(100);
  EXPECT_EQ(sim::emu::CheckExecutable(f, 0x0A20), "the MZ header does not match the file");
}

}  // namespace

namespace {

// FFFF:0010h is 0000:0000h with the A20 gate closed: the byte written at
// the one is read at the other.
TEST(EmulatedCore, AddressesWrapAtOneMegabyte) {
  // mov ax, FFFFh; mov es, ax; mov byte [es:10h], 5Ah; xor ax, ax; mov ds, ax; mov al, [0]
  CodeRun r = RunCode("6x86", Then({0xB8, 0xFF, 0xFF, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x10, 0x00, 0x5A, 0x31, 0xC0,
                                    0x8E, 0xD8, 0xA0, 0x00, 0x00},
                                   kExit));
  EXPECT_EQ(r.stopReason, "");
  EXPECT_EQ(r.exitCode, 0x5A);
}

}  // namespace
