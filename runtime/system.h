// The program's start-up data, standard output, the exit-procedure chain and
// run-time errors.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace rt {

// The start of a program run, before the main block (platform::ProgramEntry
// calls it): takes the command line and the program's path, sets up the
// console and empties the exit chain. Returning from the main block is
// Halt(0).
void Start();

// Run-time error numbers the run-time library itself raises.
inline constexpr uint8_t kDiskWriteError = 101;
inline constexpr uint8_t kDivisionByZero = 200;      // INT 0
inline constexpr uint8_t kGeneralProtection = 216;   // INT 6: invalid opcode
// Critical errors count from here, by DOS's INT 24h code.
inline constexpr uint8_t kFirstCriticalError = 150;

// Parameters split at blanks from the command tail DOS gives (at most 127
// bytes); ParamStr(0) is the program's full path.
int ParamCount();
const char* ParamStr(int index);  // "" outside 0..ParamCount()
const char* ProgramPath();
// The program's own directory: its path up to and including the last
// backslash ("C:\DRIVERS\6X86\"). Returns the length written (at most cap).
uint8_t ProgramDir(char* out, uint8_t cap);

// Standard output (handle 1), redirectable. A failed or short write is
// run-time error 101.
void StdWrite(const char* data, uint16_t length);

// Exit procedures, chained as a program installs them. Halt() runs the chain
// (each procedure is taken off before it runs, so it can put back the one it
// replaced), then ends the program with ExitCode().
using ExitProc = void (*)();
ExitProc GetExitProc();
void SetExitProc(ExitProc proc);
uint8_t ExitCode();

// Address of the instruction that caused a run-time error, while one is
// being reported; an exit procedure that reports it itself clears it.
struct CodeAddress {
  uint16_t segment, offset;
};
bool ErrorAddrSet();
CodeAddress ErrorAddr();
void ClearErrorAddr();

[[noreturn]] void Halt(uint8_t code);
// Run-time error `code` at the caller's address.
[[noreturn]] void RunError(uint8_t code);
// The one entry of run-time errors: `code` at CS:IP as the processor gives
// it (the platform's traps come here through platform::TrapEntry). The address is kept
// relative to the program's load segment, as the reports show it.
[[noreturn]] void RunErrorAt(uint8_t code, uint16_t segment, uint16_t offset);
// The run-time error of a trap of the platform: a processor fault (INT 0,
// INT 6) or a critical error DOS does not let fail (INT 24h with its error
// `code`; its last one is general failure, a later one counts as it).
constexpr uint8_t TrapError(uint8_t vector, uint8_t code) {
  constexpr uint8_t kGeneralFailure = 12;
  return vector == platform::kIntDivideError      ? kDivisionByZero
         : vector == platform::kIntInvalidOpcode ? kGeneralProtection
                                                 : static_cast<uint8_t>(kFirstCriticalError +
                                                                        (code < kGeneralFailure ? code : kGeneralFailure));
}

}  // namespace rt
