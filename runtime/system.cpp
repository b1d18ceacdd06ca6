// For now the start-up data and the exit chain forward to the backend's;
// they move here next.
#include "runtime/system.h"

#include "platform/platform.h"

namespace rt {

int ParamCount() { return platform::ArgCount(); }
const char* ParamStr(int index) { return platform::Arg(index); }
const char* ProgramPath() { return platform::ProgramPath(); }
uint8_t ProgramDir(char* out, uint8_t cap) {
  const char* path = platform::ProgramPath();
  int end = 0;
  for (int i = 0; path[i]; ++i)
    if (path[i] == '\\') end = i + 1;
  uint8_t n = 0;
  for (; n < cap && n < end; ++n) out[n] = path[n];
  return n;
}

void StdWrite(const char* data, uint16_t length) { platform::StdWrite(data, length); }

ExitProc GetExitProc() { return platform::GetExitProc(); }
void SetExitProc(ExitProc proc) { platform::SetExitProc(proc); }
uint8_t ExitCode() { return platform::ExitCode(); }

bool ErrorAddrSet() { return platform::ErrorAddressSet(); }
CodeAddress ErrorAddr() {
  platform::CodeAddress a = platform::ErrorAddress();
  return {a.segment, a.offset};
}
void ClearErrorAddr() { platform::ClearErrorAddress(); }

void Halt(uint8_t code) { platform::Exit(code); }
void RunError(uint8_t code) { platform::RunError(code); }

}  // namespace rt
