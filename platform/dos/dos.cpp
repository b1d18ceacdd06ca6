// DOS services: the program's path and parameters, standard output, the exit
// procedures, run-time errors and the end of the program.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/dos/x86.h"
#include "platform/platform.h"

namespace platform {

namespace {
constexpr int kMaxArgs = 64;
char tail[128];  // the command tail, split in place
char path[128];
const char* args[kMaxArgs + 1];
int argCount;

ExitProc exitProc;
uint8_t exitCode;
bool errorSet;
CodeAddress errorAddress;

void Terminate(uint8_t code) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ax = static_cast<uint16_t>(0x4C00 | code);
  dos::intcall(0x21, r, nullptr);
}

// Returns false on a DOS error or a short write.
bool WriteHandle1(const char* data, uint16_t length) {
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x40;
  r.bx = 1;
  r.cx = length;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
  dos::intcall(0x21, r, &r);
  return !(r.eflags & dos::kCarryFlag) && r.ax == length;
}

void AddHex4(char*& p, uint16_t v) {
  for (int shift = 12; shift >= 0; shift -= 4) *p++ = "0123456789ABCDEF"[(v >> shift) & 15];
}

// "Runtime error N at SSSS:OOOO." on standard output; a failure here is ignored,
// there is nothing left to report it to.
void WriteRuntimeError() {
  char text[40];
  char* p = text;
  for (const char* s = "Runtime error "; *s; ++s) *p++ = *s;
  char digits[3];
  int n = 0;
  uint8_t v = exitCode;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v = static_cast<uint8_t>(v / 10);
  } while (v);
  while (n) *p++ = digits[--n];
  for (const char* s = " at "; *s; ++s) *p++ = *s;
  AddHex4(p, errorAddress.segment);
  *p++ = ':';
  AddHex4(p, errorAddress.offset);
  *p++ = '.';
  *p++ = '\r';
  *p++ = '\n';
  WriteHandle1(text, static_cast<uint16_t>(p - text));
}
#ifdef DOS_STACK_REPORT
// On handle 2, so that it stays out of redirected output.
void ReportStack() {
  char text[] = "stack used: 00000 bytes\r\n";
  uint16_t v = dos::StackUsed();
  for (int i = 16; i >= 12; --i, v = static_cast<uint16_t>(v / 10)) text[i] = static_cast<char>('0' + v % 10);
  dos::BiosRegs r;
  dos::InitRegs(r);
  r.ah = 0x40;
  r.bx = 2;
  r.cx = sizeof text - 1;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
  dos::intcall(0x21, r, nullptr);
}
#endif
}  // namespace

namespace dos {

void ReadCommandLine() {
  uint8_t length = rdfar8(pspSegment, 0x80);
  if (length > 127) length = 127;
  for (uint8_t i = 0; i < length; ++i) tail[i] = static_cast<char>(rdfar8(pspSegment, 0x81 + i));
  tail[length] = 0;
  // Split in place at blanks and tabs; a CR (some callers count it) ends the tail.
  for (char* p = tail; *p && *p != '\r' && argCount < kMaxArgs;) {
    if (*p == ' ' || *p == '\t') {
      *p++ = 0;
      continue;
    }
    args[++argCount] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    if (*p == '\r') *p = 0;
  }

  // Environment strings, an empty one, a word (the count of strings that
  // follow, 1), then the full path of the program.
  uint16_t env = rdfar16(pspSegment, 0x2C);
  if (env) {
    uint16_t off = 0;
    while (off < 0x7F00 && rdfar8(env, off)) {
      while (off < 0x7F00 && rdfar8(env, off)) ++off;
      ++off;
    }
    off = static_cast<uint16_t>(off + 1);
    if (rdfar16(env, off) >= 1) {
      off = static_cast<uint16_t>(off + 2);
      for (unsigned i = 0; i + 1 < sizeof path; ++i) {
        char c = static_cast<char>(rdfar8(env, static_cast<uint16_t>(off + i)));
        if (!c) break;
        path[i] = c;
      }
    }
  }
  args[0] = path;
}

[[noreturn]] void RunErrorAt(uint8_t code, uint16_t segment, uint16_t offset) {
  errorAddress = {static_cast<uint16_t>(segment - loadSegment), offset};
  errorSet = true;
  Exit(code);
}

}  // namespace dos

const char* ProgramPath() { return path; }
int ArgCount() { return argCount; }
const char* Arg(int index) { return (index >= 0 && index <= argCount) ? args[index] : ""; }

void StdWrite(const char* data, uint16_t length) {
  // A zero-length write would truncate a redirected file.
  if (length && !WriteHandle1(data, length))
    dos::RunErrorAt(101, dos::cs(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0))));
}

ExitProc GetExitProc() { return exitProc; }
void SetExitProc(ExitProc proc) { exitProc = proc; }
uint8_t ExitCode() { return exitCode; }

bool ErrorAddressSet() { return errorSet; }
CodeAddress ErrorAddress() { return errorAddress; }
void ClearErrorAddress() { errorSet = false; }

void Exit(uint8_t code) {
  exitCode = code;
  while (ExitProc p = exitProc) {
    exitProc = nullptr;
    p();
  }
  if (errorSet) WriteRuntimeError();
#ifdef DOS_STACK_REPORT
  ReportStack();
#endif
  dos::RestoreVectors();
  Terminate(exitCode);
  for (;;) {
  }
}

void RunError(uint8_t code) {
  dos::RunErrorAt(code, dos::cs(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0))));
}

}  // namespace platform
