// Processor operations: ports, flags, control and test registers, CPUID.
#include <cstdint>

#include "platform/dos/x86.h"
#include "platform/platform.h"

namespace platform {

void OutPort(uint16_t port, uint8_t value) { dos::outb(value, port); }
uint8_t InPort(uint16_t port) { return dos::inb(port); }
void IoDelay() { dos::io_delay(); }

Flags SaveFlagsCli() {
  Flags f;
  asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(f) : : "memory");
  return f;
}

void RestoreFlags(Flags saved) { dos::writeflags(saved); }

uint32_t ReadCr0() {
  uint32_t v;
  asm volatile("movl %%cr0, %0" : "=r"(v));
  return v;
}
void WriteCr0(uint32_t value) { asm volatile("movl %0, %%cr0" : : "r"(value) : "memory"); }

// On a processor without these registers (or with BTBTR_EN clear) the MOV is
// an invalid opcode: the INT 6 handler reports it.
void WriteTr1(uint32_t value) { asm volatile("movl %0, %%tr1" : : "r"(value) : "memory"); }
uint32_t ReadTr2() {
  uint32_t v;
  asm volatile("movl %%tr2, %0" : "=r"(v) : : "memory");
  return v;
}
void WriteTr2(uint32_t value) { asm volatile("movl %0, %%tr2" : : "r"(value) : "memory"); }

// The 8086 keeps FLAGS bits 15-12 set, the 286 in real mode keeps them clear,
// a 386 or later lets them be set.
int CpuGeneration() {
  uint16_t low, high;
  asm volatile(
      "pushfw\n\t"
      "pushfw\n\tpopw %%ax\n\tandw $0x0FFF, %%ax\n\tpushw %%ax\n\tpopfw\n\t"
      "pushfw\n\tpopw %0\n\t"
      "orw $0xF000, %%ax\n\tpushw %%ax\n\tpopfw\n\t"
      "pushfw\n\tpopw %1\n\t"
      "popfw"
      : "=r"(low), "=r"(high)
      :
      : "eax", "cc");
  if ((low & 0xF000) == 0xF000) return 0;
  if ((high & 0xF000) == 0) return 1;
  return 2;
}

uint8_t Div5By2Flags() {
  uint16_t flags;
  asm volatile(
      "xorb %%ah, %%ah\n\tsahf\n\t"  // SF ZF AF PF CF := 0
      "movw $5, %%ax\n\tmovb $2, %%cl\n\tdivb %%cl\n\t"
      "pushfw\n\tpopw %0"
      : "=r"(flags)
      :
      : "eax", "ecx", "cc");
  return static_cast<uint8_t>(flags);
}

// A divide error is trapped by the INT 0 handler, at this DIV.
uint16_t Div32By16(uint32_t dividend, uint16_t divisor) {
  uint16_t quotient, remainder;
  asm volatile("divw %%cx"
               : "=a"(quotient), "=d"(remainder)
               : "a"(static_cast<uint16_t>(dividend)), "d"(static_cast<uint16_t>(dividend >> 16)), "c"(divisor)
               : "cc");
  return quotient;
}

uint32_t ReadEflags() { return dos::readflags(); }
void WriteEflags(uint32_t value) { dos::writeflags(value); }

CpuidRegs Cpuid(uint32_t leaf) {
  CpuidRegs r;
  asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(0));
  return r;
}

// Counts 1, 2, ... n in memory, so the loop costs what it costs and stays.
void Spin(uint16_t n) {
  volatile uint16_t i = 0;
  while (i != n) i = static_cast<uint16_t>(i + 1);
}

}  // namespace platform
