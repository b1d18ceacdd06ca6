// The DOS file, drive and directory services of the host build: each forwards
// to the simulated DOS of the machine the program runs on and counts as one
// operation of the run. Also the program's INT 23h and INT 24h handlers, as
// the DOS build's start-up installs them (platform/dos/traps.cpp).
#include "platform/platform.h"
#include "platform/sim/machine.h"

namespace sim {

void InstallProgramDosHandlers(Machine& m, StdoutSink out) {
  DosFs::Handlers h;
  // "Fail" where DOS allows it; else the program ends through its exit
  // procedures.
  h.critical = [&m](uint8_t ah, uint8_t code) -> uint8_t {
    if (ah & kCritFailAllowed) return kCritFail;
    m.Trap(platform::kIntCriticalError, code);
  };
  h.ctrlBreak = [] { return true; };  // ignored: the call goes on
  h.abort = [&m](const std::string& why) { m.Stop("DOS ended the program (" + why + ")"); };
  // A power cut: the run ends where it is, as the machine stops it.
  h.powerCut = [&m](const std::string& why) { m.Stop(why); };
  m.dos().SetHandlers(std::move(h));
  // Handle 1 is the run's standard output (none: NUL); the console is the
  // BIOS teletype.
  m.dos().SetStandardOutput(std::move(out));
  m.dos().SetConsoleOutput([&m](const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) m.video().Teletype(static_cast<uint8_t>(data[i]));
  });
}

}  // namespace sim

namespace platform {

namespace {
sim::DosFs& D() { return sim::Machine::ForOperation().dos(); }
}  // namespace

uint16_t DosCreate(const char* path, uint8_t attr, uint16_t& handle) { return D().Create(path, attr, handle); }
uint16_t DosOpen(const char* path, uint8_t access, uint16_t& handle) { return D().Open(path, access, handle); }
uint16_t DosClose(uint16_t handle) { return D().Close(handle); }
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  return D().Read(handle, buffer, count, done);
}
uint16_t DosWrite(uint16_t handle, const void* data, uint16_t length, uint16_t& written) {
  return D().Write(handle, data, length, written);
}
uint16_t DosSeek(uint16_t handle, uint8_t from, int32_t offset, uint32_t& position) {
  return D().Seek(handle, from, offset, position);
}
uint16_t DosDelete(const char* path) { return D().Delete(path); }
uint16_t DosRename(const char* from, const char* to) { return D().Rename(from, to); }
uint16_t DosMkDir(const char* path) { return D().MkDir(path); }
uint16_t DosRmDir(const char* path) { return D().RmDir(path); }
uint16_t DosChDir(const char* path) { return D().ChDir(path); }
uint16_t DosGetCurDir(uint8_t drive, char (&path)[64]) { return D().GetCurDir(drive, path); }
uint8_t DosGetDrive() { return D().GetDrive(); }
uint8_t DosSetDrive(uint8_t drive) { return D().SetDrive(drive); }
uint16_t DosFindFirst(const char* pattern, uint8_t attr, DosDta& dta) { return D().FindFirst(pattern, attr, dta); }
uint16_t DosFindNext(DosDta& dta) { return D().FindNext(dta); }
bool DosGetVerify() { return D().GetVerify(); }
void DosSetVerify(bool on) { D().SetVerify(on); }
uint16_t DosLargestBlock() { return D().QueryLargestBlock(); }
DosExtError DosExtendedError() { return D().ExtendedError(); }

}  // namespace platform
