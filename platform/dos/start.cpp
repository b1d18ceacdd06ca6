// Start-up: the processor class, segments, bss, the FPU, the fault vectors,
// then the run-time library's entry, which runs the program's Main.
#include <cstddef>
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/platform.h"

// DOS enters with DS = ES = PSP and SS:SP at the top of our data segment (from
// the MZ header).
//
// Everything the compiler emits may carry 66h/67h prefixes: an 8086 decodes
// them as other instructions and runs off, a 286 loops on invalid opcode. So
// the processor class comes first, in 8086 code (.code16, every operand size
// spelled out), and below a 386 the program's start-up texts are written from
// here and it ends with exit code 4. Nothing after dos_start_386 runs there.
asm(R"asm(
	.section .text.start,"ax"
	.code16
	.globl	_start
	.type	_start, @function
_start:
	pushfw
	xorw	%ax, %ax
	pushw	%ax
	popfw
	pushfw
	popw	%ax
	andw	$0xF000, %ax
	movb	$1, %cl
	cmpw	$0xF000, %ax		# bits 15-12 stick at 1: 8086
	je	.Lbelow386
	movw	$0xF000, %ax
	pushw	%ax
	popfw
	pushfw
	popw	%ax
	movb	$2, %cl
	testw	$0xF000, %ax		# they cannot be set: 286
	jz	.Lbelow386
	popfw
	jmp	dos_start_386

# CL = class (1 or 2). The record and its texts are in the data segment.
.Lbelow386:
	popfw
	movw	%ss, %ax
	movw	%ax, %ds
	movw	dos_start_texts, %bx	# low word of the near pointer
	movb	(%bx), %dl		# StartTexts.output
	movw	4(%bx), %si		# StartTexts.head
	call	.Lputs
	movw	12(%bx), %si		# StartTexts.noParameters
	testw	%si, %si
	jz	.Lnot_detected
# A parameter is anything but blanks and tabs in the command tail (ES = PSP),
# which a CR or NUL ends; the parameter check comes before identification.
	xorw	%ax, %ax
	movb	%es:0x80, %al		# the tail's length, at most 127
	cmpb	$127, %al
	jbe	1f
	movb	$127, %al
1:	movw	$0x81, %di
	addw	%di, %ax		# its end
.Ltail:
	cmpw	%ax, %di
	je	.Lnot_detected
	cmpb	$0x0D, %es:(%di)
	je	.Lnot_detected
	cmpb	$0, %es:(%di)
	je	.Lnot_detected
	cmpb	$0x20, %es:(%di)
	je	2f
	cmpb	$0x09, %es:(%di)
	jne	.Lparameter
2:	incw	%di
	jmp	.Ltail
.Lparameter:
	call	.Lputs
	movw	$0x4C01, %ax		# exit code 1: parameters given
	int	$0x21
.Lnot_detected:
	movw	8(%bx), %si		# StartTexts.notDetected
	call	.Lputs
	movw	$dos_start_class, %si
	addb	$0x30, %cl		# '0' + class
	movb	%cl, (%si)
	call	.Lputs
	movw	$0x4C04, %ax		# exit code 4: not detected
	int	$0x21

# DS:SI a NUL-ended text, DL 0 standard output, 1 the screen at the cursor.
.Lputs:
	pushw	%bx
	pushw	%cx
	pushw	%dx
	cmpb	$0, %dl
	jne	.Lscreen
	movw	%si, %dx
	xorw	%cx, %cx
.Llength:
	cmpb	$0, (%si)
	je	.Lwrite
	incw	%si
	incw	%cx
	jmp	.Llength
.Lwrite:
	jcxz	.Lputs_done		# a zero-length write would truncate a file
	movw	$1, %bx
	movb	$0x40, %ah
	int	$0x21
	jmp	.Lputs_done
.Lscreen:
	movb	(%si), %al
	cmpb	$0, %al
	je	.Lputs_done
	incw	%si
	pushw	%si
	movb	$0x0E, %ah		# BIOS teletype, page 0
	xorw	%bx, %bx
	int	$0x10
	popw	%si
	jmp	.Lscreen
.Lputs_done:
	popw	%dx
	popw	%cx
	popw	%bx
	ret
	.size	_start, .-_start

# 386 or later from here on: DS = ES = SS, then the compiler's code.
	.code16gcc
	.globl	dos_start_386
	.type	dos_start_386, @function
dos_start_386:
	movw	%ds, %bx
	movw	%ss, %ax
	movw	%ax, %ds
	movw	%ax, %es
	movw	%ax, %cs:dos_data_segment
	movzwl	%sp, %esp
	cld
	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep stosb
	movzwl	%bx, %eax
	calll	dos_start
	.size	dos_start_386, .-dos_start_386

	.globl	dos_data_segment
dos_data_segment:
	.word	0

# The class digit and the end of the not-detected line: "(c,0)", DIR0 being
# 0 when the detection was not run.
	.data
dos_start_class:
	.asciz	"0,0)\r\n"
	.text
)asm");

// The layout the code above reads.
static_assert(static_cast<int>(platform::StartOutput::Report) == 0 &&
              static_cast<int>(platform::StartOutput::Console) == 1);
static_assert(sizeof(platform::StartOutput) == 1 && offsetof(platform::StartTexts, output) == 0 &&
              offsetof(platform::StartTexts, head) == 4 && offsetof(platform::StartTexts, notDetected) == 8 &&
              offsetof(platform::StartTexts, noParameters) == 12);

using InitFunction = void (*)();
extern "C" InitFunction __init_array_start[], __init_array_end[];
extern "C" char __stack_bottom[], __stack_top[];

namespace platform::dos {

uint16_t pspSegment;

namespace {
// fninit only where an FPU instruction does not trap: with CR0.EM set (no
// coprocessor) it would raise INT 7, which DOS leaves pointing at an IRET.
// SMSW is allowed under a V86 monitor, unlike a read of CR0.
void InitFpu() {
  uint16_t msw;
  asm volatile("smsw %0" : "=r"(msw));
  if (!(msw & 0x0004)) asm volatile("fninit");
}
}  // namespace

#ifdef DOS_STACK_REPORT
// Paint the free stack, so that Exit can tell how deep the program went.
constexpr uint16_t kStackPaint = 0x5AA5;
void PaintStack() {
  uint16_t* p = reinterpret_cast<uint16_t*>(__stack_bottom);
  uint16_t* end = reinterpret_cast<uint16_t*>(__builtin_frame_address(0)) - 32;
  while (p < end) *p++ = kStackPaint;
}
uint16_t StackUsed() {
  uint16_t* p = reinterpret_cast<uint16_t*>(__stack_bottom);
  while (*p == kStackPaint) ++p;
  return static_cast<uint16_t>(__stack_top - reinterpret_cast<char*>(p));
}
#endif

}  // namespace platform::dos

extern "C" [[noreturn]] DOS_ASM_LINKAGE void dos_start(uint16_t psp) {
  using namespace platform::dos;
  pspSegment = psp;
#ifdef DOS_STACK_REPORT
  PaintStack();
#endif
  HookVectors();
  InitFpu();
  for (InitFunction* f = __init_array_start; f != __init_array_end; ++f) (*f)();
  platform::ProgramEntry(RunProgram);
}
