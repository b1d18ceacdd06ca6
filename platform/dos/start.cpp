// Start-up: segments, bss, the FPU, the fault vectors, the command line, then
// the program's Main and Exit(0).
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/platform.h"

// DOS enters with DS = ES = PSP and SS:SP at the top of our data segment (from
// the MZ header). Everything from here on runs with DS = ES = SS.
asm(R"(
	.section .text.start,"ax"
	.globl	_start
	.type	_start, @function
_start:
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
	.size	_start, .-_start

	.globl	dos_data_segment
dos_data_segment:
	.word	0
)");

using InitFunction = void (*)();
extern "C" InitFunction __init_array_start[], __init_array_end[];
extern "C" char __stack_bottom[], __stack_top[];

namespace platform::dos {

uint16_t pspSegment;
uint16_t loadSegment;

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
  loadSegment = static_cast<uint16_t>(psp + 0x10);
#ifdef DOS_STACK_REPORT
  PaintStack();
#endif
  HookVectors();
  InitFpu();
  ReadCommandLine();
  ConsoleInit();
  for (InitFunction* f = __init_array_start; f != __init_array_end; ++f) (*f)();
  RunProgram();
  platform::Exit(0);
}
