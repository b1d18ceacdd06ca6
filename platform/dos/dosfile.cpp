// DOS file, drive and directory services: one INT 21h call each, answered
// as DOS answers it.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {
using dos::Near;
using dos::Regs;
using dos::DosCall;

uint16_t PathCall(uint8_t ah, const char* path) {
  dos::BiosRegs r = Regs(ah);
  r.dx = Near(path);
  return DosCall(r);
}

void SetDta(DosDta& dta) {
  dos::BiosRegs r = Regs(0x1A);
  r.dx = Near(&dta);
  dos::intcall(0x21, r, nullptr);
}
}  // namespace

uint16_t DosCreate(const char* path, uint8_t attr, uint16_t& handle) {
  dos::BiosRegs r = Regs(0x3C);
  r.cx = attr;
  r.dx = Near(path);
  uint16_t error = DosCall(r);
  if (!error) handle = r.ax;
  return error;
}

uint16_t DosOpen(const char* path, uint8_t access, uint16_t& handle) {
  dos::BiosRegs r = Regs(0x3D);
  r.al = access;
  r.dx = Near(path);
  uint16_t error = DosCall(r);
  if (!error) handle = r.ax;
  return error;
}

uint16_t DosClose(uint16_t handle) {
  dos::BiosRegs r = Regs(0x3E);
  r.bx = handle;
  return DosCall(r);
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  dos::BiosRegs r = Regs(0x3F);
  r.bx = handle;
  r.cx = count;
  r.dx = Near(buffer);
  uint16_t error = DosCall(r);
  done = error ? 0 : r.ax;
  return error;
}

uint16_t DosSeek(uint16_t handle, uint8_t from, int32_t offset, uint32_t& position) {
  dos::BiosRegs r = Regs(0x42);
  r.al = from;
  r.bx = handle;
  r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
  r.dx = static_cast<uint16_t>(offset);
  uint16_t error = DosCall(r);
  if (!error) position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return error;
}

uint16_t DosDelete(const char* path) { return PathCall(0x41, path); }

uint16_t DosRename(const char* from, const char* to) {
  dos::BiosRegs r = Regs(0x56);
  r.dx = Near(from);
  r.di = Near(to);  // ES:DI; ES is our data segment
  return DosCall(r);
}

uint16_t DosMkDir(const char* path) { return PathCall(0x39, path); }
uint16_t DosRmDir(const char* path) { return PathCall(0x3A, path); }
uint16_t DosChDir(const char* path) { return PathCall(0x3B, path); }

uint16_t DosGetCurDir(uint8_t drive, char (&path)[64]) {
  dos::BiosRegs r = Regs(0x47);
  r.dl = drive;
  r.si = Near(path);
  return DosCall(r);
}

uint8_t DosGetDrive() {
  dos::BiosRegs r = Regs(0x19);
  dos::intcall(0x21, r, &r);
  return r.al;
}

uint8_t DosSetDrive(uint8_t drive) {
  dos::BiosRegs r = Regs(0x0E);
  r.dl = drive;
  dos::intcall(0x21, r, &r);
  return r.al;
}

uint16_t DosFindFirst(const char* pattern, uint8_t attr, DosDta& dta) {
  SetDta(dta);
  dos::BiosRegs r = Regs(0x4E);
  r.cx = attr;
  r.dx = Near(pattern);
  return DosCall(r);
}

uint16_t DosFindNext(DosDta& dta) {
  SetDta(dta);
  dos::BiosRegs r = Regs(0x4F);
  return DosCall(r);
}

bool DosGetVerify() {
  dos::BiosRegs r = Regs(0x54);
  dos::intcall(0x21, r, &r);
  return r.al != 0;
}

void DosSetVerify(bool on) {
  dos::BiosRegs r = Regs(0x2E);
  r.al = on ? 1 : 0;
  r.dl = 0;  // DOS before 3.0 wants DL 0
  dos::intcall(0x21, r, nullptr);
}

uint16_t DosLargestBlock() {
  dos::BiosRegs r = Regs(0x48);
  r.bx = 0xFFFF;
  if (!DosCall(r)) {
    // More than 1 MB free cannot happen in real mode; give it back at once.
    dos::BiosRegs f = Regs(0x49);
    f.es = r.ax;
    dos::intcall(0x21, f, nullptr);
    return 0xFFFF;
  }
  return r.bx;
}

DosExtError DosExtendedError() {
  dos::BiosRegs r = Regs(0x59);
  r.bx = 0;
  dos::intcall(0x21, r, &r);
  return {r.ax, r.bh, r.bl, r.ch};
}

}  // namespace platform
