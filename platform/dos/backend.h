// What the files of the DOS backend share: the register record of every
// BIOS and DOS call and its helpers, the start-up state, and the traps.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::dos {

// The register frame an interrupt call is made with and returns; the layout
// follows PUSHAD (EDI lowest) so intcall can pop it whole.
struct BiosRegs {
  union {
    struct { uint32_t edi, esi, ebp, esp_, ebx, edx, ecx, eax; };
    struct { uint16_t di, hdi, si, hsi, bp, hbp, sp_, hsp, bx, hbx, dx, hdx, cx, hcx, ax, hax; };
    struct {
      uint8_t dil, dih, edi2, edi3, sil, sih, esi2, esi3, bpl, bph, ebp2, ebp3, spl, sph, esp2, esp3;
      uint8_t bl, bh, ebx2, ebx3, dl, dh, edx2, edx3, cl, ch, ecx2, ecx3, al, ah, eax2, eax3;
    };
  };
  uint16_t gs, fs, es, ds;
  uint32_t eflags;
};
static_assert(sizeof(BiosRegs) == 44, "intcall moves 11 dwords");

inline constexpr uint32_t kCarryFlag = 0x0001;
inline constexpr uint32_t kZeroFlag = 0x0040;

// All zero but the segments (ours) and the flags (the current ones, so the
// interrupt flag stays as the caller has it).
void InitRegs(BiosRegs& r);

// Functions called from or written in assembly take their arguments in EAX,
// EDX, ECX, whatever the build's default convention.
#define DOS_ASM_LINKAGE __attribute__((regparm(3)))

// INT n with `in`; `out` (may be null, may be `in`) receives the registers after it.
extern "C" DOS_ASM_LINKAGE void dos_intcall(uint8_t n, const BiosRegs* in, BiosRegs* out);
inline void intcall(uint8_t n, const BiosRegs& in, BiosRegs* out) { dos_intcall(n, &in, out); }

// INT 21h with `r`, which receives the registers after it: the error code
// DOS left in AX when it set the carry flag, else 0.
inline uint16_t DosCall(BiosRegs& r) {
  intcall(0x21, r, &r);
  return (r.eflags & kCarryFlag) ? r.ax : 0;
}

// The one frame of the service wrappers, a global that the code reaches by
// its address rather than a frame built on the stack at every call: Call(ah)
// sets it up as InitRegs does, with AH; the wrapper sets the other registers
// and runs Int(n) or Int21(), after which the frame holds the registers as
// the handler left them. A trap never returns into the code it interrupted,
// so no two calls can be using the frame at once.
extern BiosRegs call;
void Call(uint8_t ah);
void Int(uint8_t n);
uint16_t Int21();  // INT 21h: the error code as DosCall gives it

// The offset of a near pointer (code or data: the segment is ours).
inline uint16_t Near(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// Set at start-up.
extern uint16_t pspSegment;  // the program segment prefix

// INT 0, 6, 23h and 24h: hooked at start, 0 and 6 put back before the program ends.
void HookVectors();
void RestoreVectors();
FarPtr SavedVector(uint8_t number);  // the handler found at start

#ifdef DOS_STACK_REPORT
uint16_t StackUsed();  // deepest use of the stack so far, in bytes
#endif

// The program's entry, supplied per executable (entry.cpp).
void RunProgram();

}  // namespace platform::dos
