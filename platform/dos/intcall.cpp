// The one primitive behind every BIOS and DOS call: load a whole register
// frame, execute INT n, store the frame the handler left.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/dos/x86.h"

// n in AL, in in DX, out in CX (regparm 3). The INT operand is patched in
// place; the jump after the store makes the processor fetch the new byte.
asm(R"(
	.section .text.dos_intcall,"ax"
	.globl	dos_intcall
	.type	dos_intcall, @function
dos_intcall:
	cmpb	%al, %cs:3f
	je	1f
	movb	%al, %cs:3f
	jmp	1f
1:	pushfl
	pushw	%fs
	pushw	%gs
	pushal
	subw	$44, %sp
	movw	%dx, %si
	movw	%sp, %di
	movw	$11, %cx
	rep movsl
	popal
	popw	%gs
	popw	%fs
	popw	%es
	popw	%ds
	popfl
	.byte	0xcd
3:	.byte	0
	pushfl
	pushw	%ds
	pushw	%es
	pushw	%fs
	pushw	%gs
	pushal
	cld
	movzwl	%sp, %esp
	movw	%ss, %ax
	movw	%ax, %ds
	movw	%ax, %es
	movw	68(%esp), %di		# the CX saved on entry: out
	andw	%di, %di
	jz	4f
	movw	%sp, %si
	movw	$11, %cx
	rep movsl
4:	addw	$44, %sp
	popal
	popw	%gs
	popw	%fs
	popfl
	retl
	.size	dos_intcall, .-dos_intcall
)");

namespace platform::dos {

void InitRegs(BiosRegs& r) {
  r = BiosRegs{};
  r.ds = r.es = r.fs = r.gs = ds();
  r.eflags = readflags();
}

BiosRegs call;

void Call(uint8_t ah) {
  InitRegs(call);
  call.ah = ah;
}

void Int(uint8_t n) { dos_intcall(n, &call, &call); }

uint16_t Int21() { return DosCall(call); }

}  // namespace platform::dos
