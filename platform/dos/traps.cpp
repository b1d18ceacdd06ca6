// Processor fault and DOS break vectors. DOSBox's and many BIOSes' own INT 0
// and INT 6 handlers return to the faulting instruction, which then faults
// for ever; ours end the program with the run-time error of the fault at the
// address the processor pushed. Ctrl-C and Ctrl-Break (INT 23h) are ignored,
// so a run never stops half-way through a register change. A critical error
// (INT 24h) is answered "fail" where DOS allows it, so the call returns an
// error; where it does not, "fail" would become "abort", which ends the
// program behind the exit procedures' back, so the program ends through them
// instead, with the run-time error of the error code at the INT 21h's return
// address.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/dos/x86.h"
#include "platform/platform.h"

// The handlers start with any DS, ES and stack (a fault can come from inside
// a BIOS call), so they load our data segment from the code segment and go on
// at the top of our own stack: nothing returns to the interrupted code.
asm(R"(
	.section .text.dos_traps,"ax"
	.globl	dos_trap_divide, dos_trap_opcode, dos_trap_break, dos_trap_critical
# AH: the vector, AL: INT 24h's error code (0 for a fault).
dos_trap_divide:
	movw	$0x0000, %ax
	jmp	1f
dos_trap_opcode:
	movw	$0x0600, %ax
1:	popw	%cx			# IP of the faulting instruction
	popw	%dx			# CS
2:	movw	%cs:dos_data_segment, %bx
	movw	%bx, %ss
	movl	$__stack_top, %esp
	movw	%bx, %ds
	movw	%bx, %es
	movzwl	%ax, %eax
	movzwl	%dx, %edx
	movzwl	%cx, %ecx
	cld
	sti
	calll	dos_trap
dos_trap_break:
	iretw
# DOS's frame: our IP, CS, FLAGS, then the caller's AX BX CX DX SI DI BP DS
# ES and the IP, CS, FLAGS of its INT 21h. AH bit 3: "fail" allowed; the low
# byte of DI: the error code.
dos_trap_critical:
	testb	$0x08, %ah
	jz	3f
	movb	$3, %al
	iretw
3:	movw	%sp, %bp
	movw	24(%bp), %cx
	movw	26(%bp), %dx
	movw	%di, %ax
	movb	$0x24, %ah
	jmp	2b
)");

extern "C" {
void dos_trap_divide();
void dos_trap_opcode();
void dos_trap_break();
void dos_trap_critical();

// `trap`: the vector in the high byte, INT 24h's error code in the low one.
[[noreturn]] DOS_ASM_LINKAGE void dos_trap(uint16_t trap, uint16_t segment, uint16_t offset) {
  platform::TrapEntry(static_cast<uint8_t>(trap >> 8), static_cast<uint8_t>(trap), {offset, segment});
}
}

namespace platform::dos {

namespace {
struct [[gnu::packed]] Vector {  // packed: initialised data, which the file holds padding and all
  uint8_t number;
  void (*handler)();
  uint16_t oldOffset, oldSegment;
  bool restore;  // DOS itself puts back 23h and 24h from the PSP
};
Vector vectors[] = {
    {kIntDivideError, dos_trap_divide, 0, 0, true},
    {kIntInvalidOpcode, dos_trap_opcode, 0, 0, true},
    {kIntCtrlBreak, dos_trap_break, 0, 0, false},
    {kIntCriticalError, dos_trap_critical, 0, 0, false},
};
bool hooked;

void SetVector(uint8_t number, uint16_t segment, uint16_t offset) {
  Call(0x25);
  call.al = number;
  call.ds = segment;
  call.dx = offset;
  Int21();
}
}  // namespace

void HookVectors() {
  for (Vector& v : vectors) {
    Call(0x35);
    call.al = v.number;
    Int21();
    v.oldSegment = call.es;
    v.oldOffset = call.bx;
    SetVector(v.number, cs(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(v.handler)));
  }
  hooked = true;
}

void RestoreVectors() {
  if (!hooked) return;
  hooked = false;
  for (const Vector& v : vectors)
    if (v.restore) SetVector(v.number, v.oldSegment, v.oldOffset);
}

FarPtr SavedVector(uint8_t number) {
  for (const Vector& v : vectors)
    if (v.number == number) return {v.oldOffset, v.oldSegment};
  return {0, 0};
}

}  // namespace platform::dos
