// DOS file, drive and directory services: one INT 21h call each, answered
// as DOS answers it.
#include <cstdint>

#include "platform/dos/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {
using dos::Call;
using dos::call;
using dos::Int21;
using dos::Near;

// Wraps DOS file, directory and drive calls over the one shared register frame. Each function
// starts with Call, which resets the frame, then sets its registers and runs Int21. Results must
// be taken from the frame before the next Call. Most functions return the DOS error code, 0 for
// success.
uint16_t PathCall(uint8_t ah, const char* path) {
  Call(ah);
  call.dx = Near(path);
  return Int21();
}

void SetDta(DosDta& dta) {
  Call(0x1A);
  call.dx = Near(&dta);
  Int21();
}
}  // namespace

uint16_t DosCreate(const char* path, uint8_t attr, uint16_t& handle) {
  Call(0x3C);
  call.cx = attr;
  call.dx = Near(path);
  uint16_t error = Int21();
  // On failure AX holds the error code, so the caller's handle is left as it was.
  if (!error) handle = call.ax;
  return error;
}

uint16_t DosOpen(const char* path, uint8_t access, uint16_t& handle) {
  Call(0x3D);
  call.al = access;
  call.dx = Near(path);
  uint16_t error = Int21();
  if (!error) handle = call.ax;
  return error;
}

uint16_t DosClose(uint16_t handle) {
  Call(0x3E);
  call.bx = handle;
  return Int21();
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  Call(0x3F);
  call.bx = handle;
  call.cx = count;
  call.dx = Near(buffer);
  uint16_t error = Int21();
  done = error ? 0 : call.ax;
  return error;
}

uint16_t DosSeek(uint16_t handle, uint8_t from, int32_t offset, uint32_t& position) {
  Call(0x42);
  call.al = from;
  call.bx = handle;
  // The signed offset is split over CX:DX, so -1 goes out as FFFFh:FFFFh and seeks backwards.
  call.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
  call.dx = static_cast<uint16_t>(offset);
  uint16_t error = Int21();
  if (!error) position = static_cast<uint32_t>(call.dx) << 16 | call.ax;
  return error;
}

uint16_t DosDelete(const char* path) { return PathCall(0x41, path); }

uint16_t DosRename(const char* from, const char* to) {
  Call(0x56);
  call.dx = Near(from);
  call.di = Near(to);  // ES:DI; ES is our data segment
  return Int21();
}

uint16_t DosMkDir(const char* path) { return PathCall(0x39, path); }
uint16_t DosRmDir(const char* path) { return PathCall(0x3A, path); }
uint16_t DosChDir(const char* path) { return PathCall(0x3B, path); }

// Drive 0 means the current drive and 1 is A here, while DosGetDrive and DosSetDrive count A as 0.
uint16_t DosGetCurDir(uint8_t drive, char (&path)[64]) {
  Call(0x47);
  call.dl = drive;
  call.si = Near(path);
  return Int21();
}

uint8_t DosGetDrive() {
  Call(0x19);
  Int21();
  return call.al;
}

uint8_t DosSetDrive(uint8_t drive) {
  Call(0x0E);
  call.dl = drive;
  Int21();
  return call.al;
}

uint16_t DosFindFirst(const char* pattern, uint8_t attr, DosDta& dta) {
  SetDta(dta);
  Call(0x4E);
  call.cx = attr;
  call.dx = Near(pattern);
  return Int21();
}

uint16_t DosFindNext(DosDta& dta) {
  // DOS keeps the search state in the DTA, so this must be the block DosFindFirst filled, and it
  // is set again in case another search moved it.
  SetDta(dta);
  Call(0x4F);
  return Int21();
}

bool DosGetVerify() {
  Call(0x54);
  Int21();
  return call.al != 0;
}

void DosSetVerify(bool on) {
  Call(0x2E);
  call.al = on ? 1 : 0;
  call.dl = 0;  // DOS before 3.0 wants DL 0
  Int21();
}

uint16_t DosLargestBlock() {
  Call(0x48);
  // Asks for more paragraphs than can be free, so the call fails and DOS leaves the size of the
  // largest block in BX.
  call.bx = 0xFFFF;
  if (!Int21()) {
    // More than 1 MB free cannot happen in real mode; give it back at once.
    uint16_t block = call.ax;
    Call(0x49);
    call.es = block;
    Int21();
    return 0xFFFF;
  }
  return call.bx;
}

DosExtError DosExtendedError() {
  Call(0x59);
  call.bx = 0;
  Int21();
  return {call.ax, call.bh, call.bl, call.ch};
}

}  // namespace platform
