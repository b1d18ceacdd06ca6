// The faults a test aims at the simulated DOS: what becomes of each service
// call, counted as the calls come. A fault is aimed at the nth call of a
// service from the moment it is armed (1: the next one); kAny counts the
// calls of every service.
//   once:        a call fails with a DOS error; a critical error goes to the
//                program's INT 24h handler; Ctrl-Break is pressed before it;
//                from a query of the largest memory block on, little is free
//   from then on: the disk is write-protected (every call that writes meets
//                critical error 0); every read of a file fails (a read fault)
//   the end:     the run is killed at a call, as a power cut would end it:
//                the call is not made, no exit procedure runs, the files stay
//                as they are
//   resources:   the bytes the disk has free, the largest free memory block
// The plan only decides; DosFs carries the decision out (dos_fs.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The critical-error codes DOS hands INT 24h in the low byte of DI.
enum : uint8_t {
  kCritWriteProtect = 0,
  kCritUnknownUnit = 1,
  kCritNotReady = 2,
  kCritUnknownCommand = 3,
  kCritCrc = 4,
  kCritBadRequest = 5,
  kCritSeek = 6,
  kCritUnknownMedia = 7,
  kCritSectorNotFound = 8,
  kCritOutOfPaper = 9,
  kCritWriteFault = 10,
  kCritReadFault = 11,
  kCritGeneralFailure = 12,
};
// INT 24h: the bits of AH, and the answers in AL.
enum : uint8_t {
  kCritOnWrite = 0x01,
  kCritInData = 0x06,  // the disk area: files' data
  kCritFailAllowed = 0x08,
  kCritRetryAllowed = 0x10,
  kCritIgnoreAllowed = 0x20,
  kCritAllAllowed = kCritFailAllowed | kCritRetryAllowed | kCritIgnoreAllowed,
};
enum : uint8_t { kCritIgnore = 0, kCritRetry = 1, kCritAbort = 2, kCritFail = 3 };

// The services, as faults aim at them.
enum class DosCall : uint8_t {
  kAny,
  kCreate,
  kOpen,
  kClose,
  kRead,
  kWrite,
  kSeek,
  kDelete,
  kRename,
  kMkDir,
  kRmDir,
  kChDir,
  kGetCurDir,
  kFindFirst,
  kFindNext,
  kLargestBlock,  // 48h with BX = FFFFh; LowMemory, KillAt and the persistent faults aim at it
};

class DosFaultPlan {
 public:
  DosFaultPlan();

  // ---- one call ----
  // The call fails with `error` (kAny: any service but 48h).
  void FailCall(DosCall call, unsigned nth, uint16_t error);
  // A critical error: the program's INT 24h handler is asked with AH
  // `allowed` (plus the write and disk-area bits), `tries` times in a row if
  // it answers "retry" (kAny: any service but 48h).
  void CriticalError(DosCall call, unsigned nth, uint8_t code, uint8_t allowed = kCritAllAllowed,
                     unsigned tries = 1);
  // Ctrl-Break pressed before the call: the program's INT 23h handler runs.
  void CtrlBreak(DosCall call, unsigned nth);
  // From the nth query of the largest block on, only `paragraphs` are free.
  void LowMemory(unsigned nth, uint16_t paragraphs);

  // ---- from a call on ----
  // From that call on (it included), every call that writes to the disk
  // (create, write, delete, rename, mkdir, the close of a file written to)
  // meets critical error 0, "write-protected", each time.
  void WriteProtectedFrom(DosCall call, unsigned nth);
  // From that call on, every read of a file meets critical error `code`.
  void ReadsFailFrom(DosCall call, unsigned nth, uint8_t code = kCritReadFault);

  // ---- the end of the run ----
  // The run ends at that call as by a power cut; the call is not made.
  void KillAt(DosCall call, unsigned nth);

  // ---- resources ----
  // After this many more bytes, files cannot grow.
  void DiskFullAfter(uint64_t bytes) { freeBytes_ = bytes; }
  uint64_t FreeBytes() const { return freeBytes_; }
  void Grew(uint64_t bytes) { freeBytes_ -= bytes < freeBytes_ ? bytes : freeBytes_; }
  void SetLargestBlock(uint16_t paragraphs) { largestBlock_ = paragraphs; }
  uint16_t LargestBlock() const { return largestBlock_; }

  // Disarms every fault and gives the disk and memory back their room.
  void Clear();

  // What the plan makes of one call; deciding counts it.
  struct Decision {
    bool ctrlBreak = false;  // before the call, whatever follows
    bool killed = false;     // the run ends here; nothing else counts
    enum class Kind : uint8_t { kNone, kFail, kCritical } kind = Kind::kNone;
    uint16_t error = 0;  // kFail
    uint8_t code = 0, allowed = 0;
    unsigned tries = 1;  // kCritical; 0: no retry helps (a disk gone bad)
  };
  // `writes`: the call changes the disk.
  Decision Decide(DosCall call, bool writes);

 private:
  enum class Kind : uint8_t { kFail, kCritical, kBreak, kMemory, kWriteProtect, kReadFault, kKill };
  struct Fault {
    Kind kind;
    DosCall call;
    unsigned countdown;
    uint16_t value = 0;  // the error, or the paragraphs
    uint8_t code = 0, allowed = 0;
    unsigned tries = 1;
  };
  void Arm(Fault f);

  std::vector<Fault> armed_;
  bool writeProtected_ = false;
  bool readsFail_ = false;
  uint8_t readFault_ = kCritReadFault;
  uint64_t freeBytes_;
  uint16_t largestBlock_;
};

}  // namespace sim
