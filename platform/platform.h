// The only door from the program logic to the processor, the BIOS and DOS.
// Exactly one backend implements it per build: platform/dos (real mode) or
// platform/sim (the simulated PC driven by simpc).
#pragma once

#include <cstdint>

namespace platform {

// ---- CPU ------------------------------------------------------------------

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);
void IoDelay();  // one write to port 80h

using Flags = uint32_t;
Flags SaveFlagsCli();          // save FLAGS, then CLI
void RestoreFlags(Flags saved);  // IF comes back only if it was set

uint32_t ReadCr0();
void WriteCr0(uint32_t value);
void WriteTr1(uint32_t value);  // faults unless DBR0 bit 6 is set
uint32_t ReadTr2();
void WriteTr2(uint32_t value);

// 0: FLAGS 15-12 stick at 1 (8086), 1: they cannot be set (286), 2: 386+.
int CpuGeneration();
// Clear SF ZF AF PF CF, DIV 5 by 2 (8 bit), return the low FLAGS byte.
uint8_t Div5By2Flags();
uint32_t ReadEflags();
void WriteEflags(uint32_t value);

struct CpuidRegs {
  uint32_t eax, ebx, ecx, edx;
};
// Faults (invalid opcode) where the instruction is not available.
CpuidRegs Cpuid(uint32_t leaf);

// Busy loop of n steps: lets time pass (interrupts stay as they are).
void Spin(uint16_t n);

// ---- BIOS -----------------------------------------------------------------

// Byte at 0040:0017 (bit 1 = left Shift held).
uint8_t BiosShiftState();

// One byte of conventional memory, for far pointers handed out by the BIOS.
uint8_t FarPeek(uint16_t segment, uint16_t offset);

// INT 10h with AX, CX and ES:DI pointing at buffer (len bytes of our data).
// Returns the AX the BIOS left.
uint16_t VideoBiosCall(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t len);

// INT 10h 03h (page 0) / 01h: cursor start and end scan lines.
uint16_t BiosGetCursorShape();
void BiosSetCursorShape(uint16_t shape);

// ---- DOS: program, standard output, exit ----------------------------------

// Full path the program was started from, as DOS gives it.
const char* ProgramPath();
// Command-line parameters, split at blanks; Arg(1) .. Arg(ArgCount()).
int ArgCount();
const char* Arg(int index);

// Standard output (handle 1): redirectable. A write failure is a run-time
// error (101).
void StdWrite(const char* data, uint16_t length);

// Exit procedures, chained as a program installs them. Exit() runs the chain
// (each procedure is taken off before it runs, so it can put back the one it
// replaced), then ends the program with ExitCode().
using ExitProc = void (*)();
ExitProc GetExitProc();
void SetExitProc(ExitProc proc);
uint8_t ExitCode();

// Address of the instruction that caused a run-time error, while one is
// being reported; cleared by an exit procedure that reports it itself.
struct CodeAddress {
  uint16_t segment, offset;
};
bool ErrorAddressSet();
CodeAddress ErrorAddress();
void ClearErrorAddress();

[[noreturn]] void Exit(uint8_t code);
// Run-time error `code` at the caller's address.
[[noreturn]] void RunError(uint8_t code);

// ---- Console (80x25 or 80x50 colour text screen) ---------------------------
// Coordinates are 1-based. Window corners are absolute screen positions;
// cursor positions are relative to the current window.

void ConWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
uint8_t ConWindowTop();     // absolute row of the window's first line
uint8_t ConWindowBottom();  // absolute row of its last line
uint8_t ConScreenRows();    // 25 or 50
void ConTextColor(uint8_t colour);       // 0-15
void ConTextBackground(uint8_t colour);  // 0-7
void ConClrScr();
void ConClrEol();
void ConInsLine();
void ConDelLine();
void ConGotoXY(uint8_t x, uint8_t y);
uint8_t ConWhereX();
uint8_t ConWhereY();
// Writes at the cursor: CR, LF, BS and BEL are controls; the bottom-right
// cell of the window is written without scrolling.
void ConWrite(const char* data, uint16_t length);
bool ConKeyPressed();
// Blocking; an extended key returns 0 and its scan code on the next call.
char ConReadKey();
void ConSound(uint16_t hz);
void ConNoSound();
void ConDelay(uint16_t ms);

}  // namespace platform
