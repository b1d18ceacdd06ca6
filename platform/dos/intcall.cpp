// The one primitive behind every BIOS and DOS call: load a whole register
// frame, execute INT n, store the frame the handler left.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/dos/x86.h"

// n in AL, in in DX, out in CX (regparm 3). The four vectors the package
// calls have an INT site each: patching one operand for all of them made
// every change of service a write into running code, which a processor
// pays for with a prefetch flush and an emulator with a new translation
// (a long run of palvern's counter screen grew without end that way).
// Any other vector is patched into the last site; the jump after the
// store makes the processor fetch the new byte.
asm(R"(
	.section .text.dos_intcall,"ax"
	.macro	dos_intcall_load	# the registers of the frame on the stack
	popal
	popw	%gs
	popw	%fs
	popw	%es
	popw	%ds
	popfl
	.endm
	.macro	dos_intcall_site n
	dos_intcall_load
	int	$\n
	jmp	.Lstore
	.endm
	.globl	dos_intcall
	.type	dos_intcall, @function
dos_intcall:
	pushfl
	pushw	%fs
	pushw	%gs
	pushal
	subw	$44, %sp
	movw	%dx, %si
	movw	%sp, %di
	movw	$11, %cx
	rep movsl
	cmpb	$0x21, %al
	je	.Lint21
	cmpb	$0x10, %al
	je	.Lint10
	cmpb	$0x16, %al
	je	.Lint16
	cmpb	$0x15, %al
	je	.Lint15
	cmpb	%al, %cs:3f
	je	1f
	movb	%al, %cs:3f
	jmp	1f
1:	dos_intcall_load
	.byte	0xcd
3:	.byte	0
.Lstore:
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
.Lint21:
	dos_intcall_site 0x21
.Lint10:
	dos_intcall_site 0x10
.Lint16:
	dos_intcall_site 0x16
.Lint15:
	dos_intcall_site 0x15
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
