// Start-up data, standard output, the exit chain and run-time errors, on the
// DOS services of the platform.
#include "runtime/system.h"

#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/format.h"

namespace rt {

namespace {
constexpr int kMaxParams = 64;
constexpr uint8_t kMaxTail = 127;
constexpr uint16_t kEnvironmentLimit = 0x7F00;  // past any environment DOS makes

struct System {
  char tail[kMaxTail + 1];  // the command tail, split in place
  char path[128];
  const char* params[kMaxParams + 1];
  int paramCount;

  ExitProc exitProc;
  uint8_t exitCode;
  bool errorSet;
  CodeAddress errorAddr;
} sys;

void ReadCommandTail(uint16_t psp) {
  uint8_t length = platform::FarRead8(psp, platform::kPspTail);
  if (length > kMaxTail) length = kMaxTail;
  for (uint8_t i = 0; i < length; ++i)
    sys.tail[i] = static_cast<char>(platform::FarRead8(psp, static_cast<uint16_t>(platform::kPspTail + 1 + i)));
  sys.tail[length] = 0;
  // Split in place at blanks and tabs; a CR (some callers count it) ends the tail.
  for (char* p = sys.tail; *p && *p != '\r' && sys.paramCount < kMaxParams;) {
    if (*p == ' ' || *p == '\t') {
      *p++ = 0;
      continue;
    }
    sys.params[++sys.paramCount] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    if (*p == '\r') *p = 0;
  }
}

// Environment strings, an empty one, a word (the count of strings that
// follow, 1), then the full path of the program.
void ReadProgramPath(uint16_t psp) {
  uint16_t env = platform::FarRead16(psp, platform::kPspEnvironment);
  if (!env) return;
  uint16_t off = 0;
  while (off < kEnvironmentLimit && platform::FarRead8(env, off)) {
    while (off < kEnvironmentLimit && platform::FarRead8(env, off)) ++off;
    ++off;
  }
  off = static_cast<uint16_t>(off + 1);
  if (platform::FarRead16(env, off) < 1) return;
  off = static_cast<uint16_t>(off + 2);
  for (unsigned i = 0; i + 1 < sizeof sys.path; ++i) {
    char c = static_cast<char>(platform::FarRead8(env, static_cast<uint16_t>(off + i)));
    if (!c) break;
    sys.path[i] = c;
  }
}

// Returns false on a DOS error or a short write.
bool WriteStdout(const char* data, uint16_t length) {
  uint16_t written = 0;
  return platform::DosWrite(platform::kStdOutput, data, length, written) == platform::kDosOk &&
         written == length;
}

// "Runtime error N at SSSS:OOOO." on standard output; a failure here is
// ignored, there is nothing left to report it to.
void WriteRunErrorLine() {
  char text[40];
  char* p = text;
  for (const char* s = "Runtime error "; *s; ++s) *p++ = *s;
  p = FormatDec(p, sys.exitCode);
  for (const char* s = " at "; *s; ++s) *p++ = *s;
  p = FormatHex(p, sys.errorAddr.segment, 4);
  *p++ = ':';
  p = FormatHex(p, sys.errorAddr.offset, 4);
  *p++ = '.';
  *p++ = '\r';
  *p++ = '\n';
  WriteStdout(text, static_cast<uint16_t>(p - text));
}

[[noreturn]] void RunErrorAtCode(uint8_t code, const void* returnAddress) {
  platform::FarPtr at = platform::CodeAddressOf(returnAddress);
  RunErrorAt(code, at.segment, at.offset);
}
}  // namespace

void Start() {
  sys = System{};
  uint16_t psp = platform::PspSegment();
  ReadCommandTail(psp);
  ReadProgramPath(psp);
  sys.params[0] = sys.path;
  InitConsole();
}

int ParamCount() { return sys.paramCount; }
const char* ParamStr(int index) { return (index >= 0 && index <= sys.paramCount) ? sys.params[index] : ""; }
const char* ProgramPath() { return sys.path; }

uint8_t ProgramDir(char* out, uint8_t cap) {
  int end = 0;
  for (int i = 0; sys.path[i]; ++i)
    if (sys.path[i] == '\\') end = i + 1;
  uint8_t n = 0;
  for (; n < cap && n < end; ++n) out[n] = sys.path[n];
  return n;
}

void StdWrite(const char* data, uint16_t length) {
  // A zero-length write would truncate a redirected file.
  if (length && !WriteStdout(data, length)) RunErrorAtCode(kDiskWriteError, __builtin_return_address(0));
}

ExitProc GetExitProc() { return sys.exitProc; }
void SetExitProc(ExitProc proc) { sys.exitProc = proc; }
uint8_t ExitCode() { return sys.exitCode; }

bool ErrorAddrSet() { return sys.errorSet; }
CodeAddress ErrorAddr() { return sys.errorAddr; }
void ClearErrorAddr() { sys.errorSet = false; }

// An exit procedure that halts again goes on with the rest of the chain
// under its own code.
void Halt(uint8_t code) {
  sys.exitCode = code;
  while (ExitProc p = sys.exitProc) {
    sys.exitProc = nullptr;
    p();
  }
  if (sys.errorSet) WriteRunErrorLine();
  platform::DosExit(sys.exitCode);
}

void RunError(uint8_t code) { RunErrorAtCode(code, __builtin_return_address(0)); }

void RunErrorAt(uint8_t code, uint16_t segment, uint16_t offset) {
  sys.errorAddr = {static_cast<uint16_t>(segment - platform::LoadSegment()), offset};
  sys.errorSet = true;
  Halt(code);
}

}  // namespace rt

// The entry points platform.h declares for the backends' start-up.
void platform::ProgramEntry(void (*main)()) {
  rt::Start();
  main();
  rt::Halt(0);
}

void platform::TrapEntry(uint8_t vector, uint8_t code, FarPtr at) {
  rt::RunErrorAt(rt::TrapError(vector, code), at.segment, at.offset);
}
