// The DOS file layer over the INT 21h services of the platform: the I/O
// result, text files by line, untyped files in blocks, names, directories,
// drives, search, the verify flag and free memory.
#include "runtime/file.h"

#include "platform/platform.h"
#include "runtime/system.h"

namespace rt {

namespace {
// Tested only in Peek, so it ends text files; BlockRead hands the byte over like any other.
constexpr uint8_t kCtrlZ = 0x1A;

// DOS's extended errors 19-32 (write-protected ... sharing violation) are the
// critical errors 0-13, which the I/O result numbers from 150.
constexpr uint16_t kFirstCriticalDosError = platform::kDosWriteProtected;
constexpr uint16_t kLastCriticalDosError = 32;

constexpr uint16_t kNotAssigned = 102;
constexpr uint16_t kNotOpen = 103;
constexpr uint16_t kNotOpenForInput = 104;
constexpr uint16_t kNotOpenForOutput = 105;

// One result shared by all files and calls, not one per file: a failure on one file also holds up
// the reads and writes of the others until IOResult takes it.
uint16_t ioResult;

bool Pending() { return ioResult != 0; }

// The first failure stands until the program takes it.
void Fail(uint16_t result) {
  if (!ioResult) ioResult = result;
}

// A failed DOS call's code as an I/O result. "Failed through INT 24h" hides
// the critical error, which the extended error gives.
void FailDos(uint16_t error) {
  if (!error) return;
  // This comes before the range test because the real code may itself be a critical error that
  // needs renumbering. It also has to follow the failed call directly, since DOS describes only
  // its latest failure.
  if (error == platform::kDosFailOnInt24) error = platform::DosExtendedError().error;
  // With 19 as the first code and 150 as the first result, DOS error 28 becomes 28 - 19 + 150 =
  // 159.
  if (error >= kFirstCriticalDosError && error <= kLastCriticalDosError)
    error = static_cast<uint16_t>(error - kFirstCriticalDosError + kFirstCriticalError);
  Fail(error);
}

bool IsOpen(FileMode m) { return m == FileMode::kInput || m == FileMode::kOutput; }
// Any byte other than the three assigned modes counts as unassigned, so a zeroed variable is
// caught before its name or handle is used.
bool IsAssigned(FileMode m) { return m == FileMode::kClosed || IsOpen(m); }

template <typename F>
void AssignName(F& f, const char* name) {
  unsigned n = 0;
  while (name[n] && n < sizeof f.name - 1) {
    f.name[n] = name[n];
    ++n;
  }
  f.name[n] = 0;
  // Non-zero only when the loop stopped for lack of room: 79 characters fit with their terminator,
  // an 80th sets the flag. Assign itself reports nothing; ReadyToOpen turns the flag into a
  // result.
  f.nameTooLong = name[n] != 0;
  f.handle = 0;
  f.mode = FileMode::kClosed;
}

// May the file be opened anew? Closes it first when it is open, as a new
// Reset or Rewrite of the same variable means.
template <typename F>
bool ReadyToOpen(F& f) {
  if (Pending()) return false;
  if (!IsAssigned(f.mode)) {
    Fail(kNotAssigned);
    return false;
  }
  if (IsOpen(f.mode)) Close(f);
  // Close may have failed while writing the buffered bytes. The file is then closed but not opened
  // again, so a Rewrite can't truncate it before the program has seen the error.
  if (Pending()) return false;
  if (f.nameTooLong) {
    Fail(platform::kDosPathNotFound);
    return false;
  }
  return true;
}

// 102 or 103 for a file that cannot be read or written at all.
template <typename F>
bool CheckOpen(const F& f) {
  // The pending result is deliberately not looked at here: Close relies on this check and must
  // work while a failure stands. Callers that move data test Pending first.
  if (!IsAssigned(f.mode)) {
    Fail(kNotAssigned);
    return false;
  }
  if (!IsOpen(f.mode)) {
    Fail(kNotOpen);
    return false;
  }
  return true;
}

bool CheckText(const TextFile& f, FileMode wanted) {
  if (Pending() || !CheckOpen(f)) return false;
  if (f.mode != wanted) {
    Fail(wanted == FileMode::kInput ? kNotOpenForInput : kNotOpenForOutput);
    return false;
  }
  return true;
}

// ---- text files ----

// Nothing read ahead or waiting to be written, the end not seen.
void EmptyBuffer(TextFile& f) {
  f.pos = f.end = 0;
  f.atEof = false;
}

// Next byte of a file open for input, or -1 at its end (or a Ctrl-Z).
int Peek(TextFile& f) {
  // Refills only when every buffered byte is used, and doesn't advance pos; the caller does that
  // once it accepts the byte.
  if (f.pos == f.end) {
    if (f.atEof || Pending()) return -1;
    uint16_t done = 0;
    uint16_t error = platform::DosRead(f.handle, f.buf, sizeof f.buf, done);
    f.pos = 0;
    // At most 128 bytes are asked for, so the count fits in eight bits.
    f.end = static_cast<uint8_t>(done);
    if (error) {
      FailDos(error);
      f.end = 0;
    }
    if (error || done == 0) {
      // Remembered so that later calls don't ask DOS again after the end or an error.
      f.atEof = true;
      return -1;
    }
  }
  uint8_t c = static_cast<uint8_t>(f.buf[f.pos]);
  // pos stays on the Ctrl-Z, so each further call reports the end again. The byte was made
  // unsigned above, so FFh comes back as 255 and can't be taken for -1.
  return c == kCtrlZ ? -1 : c;
}

// Writes the buffered bytes (also while a result is pending: they were
// written before it).
void Flush(TextFile& f) {
  if (f.end == 0) return;
  uint16_t done = 0;
  uint16_t error = platform::DosWrite(f.handle, f.buf, f.end, done);
  if (error)
    FailDos(error);
  else if (done < f.end)
    Fail(kDiskWriteError);
  // Emptied even after a failure, so Close doesn't write the same bytes a second time.
  f.end = 0;
}
}  // namespace

uint16_t IOResult() {
  uint16_t r = ioResult;
  ioResult = 0;
  return r;
}

void Assign(TextFile& f, const char* name) {
  AssignName(f, name);
  EmptyBuffer(f);
}

void Reset(TextFile& f) {
  if (!ReadyToOpen(f)) return;
  uint16_t error = platform::DosOpen(f.name, platform::kDosOpenRead, f.handle);
  if (error) return FailDos(error);
  // Set only after DOS has opened the file; after a failure the mode stays kClosed and a later
  // read gives 103.
  f.mode = FileMode::kInput;
  EmptyBuffer(f);
}

void Rewrite(TextFile& f) {
  if (!ReadyToOpen(f)) return;
  uint16_t error = platform::DosCreate(f.name, 0, f.handle);
  if (error) return FailDos(error);
  f.mode = FileMode::kOutput;
  EmptyBuffer(f);
}

// An empty line and the end of the file both return 0, so callers tell them apart with Eof
// beforehand. No terminating zero is stored. With cap 1, the line "AB" keeps "A" and the next call
// starts at the following line.
uint8_t ReadLn(TextFile& f, char* line, uint8_t cap) {
  if (!CheckText(f, FileMode::kInput) || Peek(f) < 0) return 0;
  uint8_t kept = 0;
  for (int c; (c = Peek(f)) >= 0;) {
    ++f.pos;
    if (c == '\n') break;
    if (c == '\r') {
      // The LF may be the first byte of the next block, in which case this Peek reads it in. A
      // lone CR still ends the line, and the byte after it is left for the next call.
      if (Peek(f) == '\n') ++f.pos;
      break;
    }
    if (kept < cap) line[kept++] = static_cast<char>(c);
  }
  return kept;
}

bool Eof(TextFile& f) {
  // True on a wrong mode or a pending failure as well, so a loop that reads until Eof ends instead
  // of spinning.
  if (!CheckText(f, FileMode::kInput)) return true;
  return Peek(f) < 0;
}

void Write(TextFile& f, const char* data, uint16_t length) {
  if (!CheckText(f, FileMode::kOutput)) return;
  for (uint16_t i = 0; i < length && !Pending(); ++i) {
    f.buf[f.end++] = data[i];
    // Flushing as soon as the buffer is full keeps end below 128 on entry, so the store above
    // stays in bounds.
    if (f.end == sizeof f.buf) Flush(f);
  }
}

void WriteLn(TextFile& f, const char* data, uint16_t length) {
  Write(f, data, length);
  // If the text failed to go out, the pending result makes this call do nothing, and no stray line
  // end follows a cut line.
  Write(f, "\r\n", 2);
}

void Close(TextFile& f) {
  if (!CheckOpen(f)) return;
  // Must precede DosClose, which gives up the handle. If this write fails, its result stands over
  // any error from the close.
  if (f.mode == FileMode::kOutput) Flush(f);
  FailDos(platform::DosClose(f.handle));
  f.mode = FileMode::kClosed;
  f.pos = f.end = 0;
}

// ---- untyped files ----

void Assign(File& f, const char* name) { AssignName(f, name); }

void Reset(File& f, Access access) {
  if (!ReadyToOpen(f)) return;
  uint16_t error = platform::DosOpen(f.name, static_cast<uint8_t>(access), f.handle);
  if (error) return FailDos(error);
  f.mode = FileMode::kInput;
}

void Rewrite(File& f) {
  if (!ReadyToOpen(f)) return;
  uint16_t error = platform::DosCreate(f.name, 0, f.handle);
  if (error) return FailDos(error);
  f.mode = FileMode::kOutput;
}

uint16_t BlockRead(File& f, void* buffer, uint16_t count) {
  // A zero count is tested last, so an unassigned or closed file is reported even when nothing is
  // asked for.
  if (Pending() || !CheckOpen(f) || count == 0) return 0;
  uint16_t done = 0;
  uint16_t error = platform::DosRead(f.handle, buffer, count, done);
  if (error) {
    FailDos(error);
    return 0;
  }
  return done;
}

uint16_t BlockWrite(File& f, const void* buffer, uint16_t count) {
  if (Pending() || !CheckOpen(f) || count == 0) return 0;
  uint16_t done = 0;
  uint16_t error = platform::DosWrite(f.handle, buffer, count, done);
  if (error) {
    FailDos(error);
    return 0;
  }
  if (done < count) Fail(kDiskWriteError);
  return done;
}

uint32_t FileSize(File& f) {
  if (Pending() || !CheckOpen(f)) return 0;
  uint32_t here = 0, size = 0, back = 0;
  uint16_t error = platform::DosSeek(f.handle, platform::kDosSeekCurrent, 0, here);
  if (!error) error = platform::DosSeek(f.handle, platform::kDosSeekEnd, 0, size);
  // Puts the position back: at byte 512 of a 2000-byte file, here is 512, size is 2000, and the
  // next block read continues at 512. If this step fails, the size is withheld and 0 returned.
  if (!error) error = platform::DosSeek(f.handle, platform::kDosSeekStart, static_cast<int32_t>(here), back);
  if (error) {
    FailDos(error);
    return 0;
  }
  return size;
}

void Close(File& f) {
  if (!CheckOpen(f)) return;
  FailDos(platform::DosClose(f.handle));
  f.mode = FileMode::kClosed;
}

// ---- names, directories, drives ----

void Erase(const char* name) { FailDos(platform::DosDelete(name)); }
void Rename(const char* from, const char* to) { FailDos(platform::DosRename(from, to)); }
void MkDir(const char* path) { FailDos(platform::DosMkDir(path)); }
void RmDir(const char* path) { FailDos(platform::DosRmDir(path)); }

uint8_t GetDrive() { return platform::DosGetDrive(); }
uint8_t SetDrive(uint8_t drive) { return platform::DosSetDrive(drive); }

uint8_t GetDir(uint8_t drive, char* out, uint8_t cap) {
  char dir[64];
  uint16_t error = platform::DosGetCurDir(drive, dir);
  if (error) {
    FailDos(error);
    return 0;
  }
  // The request counts from 1 with 0 as the current drive, while the letter counts from 0: drive 3
  // gives 2, hence 'C'.
  uint8_t letter = drive ? static_cast<uint8_t>(drive - 1) : platform::DosGetDrive();
  const char head[3] = {static_cast<char>('A' + letter), ':', '\\'};
  uint8_t n = 0;
  for (char c : head)
    if (n < cap) out[n++] = c;
  // DOS gives the directory without its leading backslash, so a root adds nothing after "C:\". The
  // result has no terminating zero; the caller uses the returned length.
  for (unsigned i = 0; i < sizeof dir && dir[i] && n < cap; ++i) out[n++] = dir[i];
  return n;
}

void ChDir(const char* path) {
  bool withDrive = path[0] && path[1] == ':';
  uint8_t letter = static_cast<uint8_t>(path[0] & ~0x20);  // upper case
  if (withDrive && (letter < 'A' || letter > 'Z')) return Fail(platform::kDosInvalidDrive);
  uint8_t drive = static_cast<uint8_t>(letter - 'A');
  // For "D:" alone there is no directory to change. Otherwise the directory goes first, so a
  // failure returns before the current drive is touched.
  if (!withDrive || path[2]) {
    uint16_t error = platform::DosChDir(path);
    if (error) return FailDos(error);
  }
  if (withDrive) {
    platform::DosSetDrive(drive);
    // DosSetDrive returns a count of drive letters, not success, so the current drive is read back
    // to learn whether the change took.
    if (platform::DosGetDrive() != drive) Fail(platform::kDosInvalidDrive);
  }
}

// ---- search ----

namespace {
void FromDta(const platform::DosDta& dta, SearchRec& s) {
  for (unsigned i = 0; i < sizeof s.reserved; ++i) s.reserved[i] = dta.reserved[i];
  s.attr = dta.attr;
  s.time = static_cast<uint16_t>(dta.time[0] | dta.time[1] << 8);
  s.date = static_cast<uint16_t>(dta.date[0] | dta.date[1] << 8);
  // DOS stores the low byte first: the bytes 00h 02h 00h 00h give 512.
  s.size = static_cast<uint32_t>(dta.size[0]) | static_cast<uint32_t>(dta.size[1]) << 8 |
           static_cast<uint32_t>(dta.size[2]) << 16 | static_cast<uint32_t>(dta.size[3]) << 24;
  unsigned i = 0;
  for (; i < sizeof s.name - 1 && dta.name[i]; ++i) s.name[i] = dta.name[i];
  s.name[i] = 0;
}
}  // namespace

void FindFirst(const char* pattern, uint8_t attr, SearchRec& s) {
  platform::DosDta dta{};
  uint16_t error = platform::DosFindFirst(pattern, attr, dta);
  if (error) return FailDos(error);
  FromDta(dta, s);
}

void FindNext(SearchRec& s) {
  platform::DosDta dta{};
  // The saved search state goes into a fresh DTA, so each SearchRec carries its own search and
  // several can be interleaved. On a failure the record keeps its previous entry.
  for (unsigned i = 0; i < sizeof s.reserved; ++i) dta.reserved[i] = s.reserved[i];
  uint16_t error = platform::DosFindNext(dta);
  if (error) return FailDos(error);
  FromDta(dta, s);
}

// ---- verify flag, memory ----

bool GetVerify() { return platform::DosGetVerify(); }
void SetVerify(bool on) { platform::DosSetVerify(on); }

// DOS counts in paragraphs of 16 bytes; widening first keeps the product whole, as 1000h
// paragraphs already make 65536 bytes.
uint32_t MaxAvail() { return static_cast<uint32_t>(platform::DosLargestBlock()) * 16; }

}  // namespace rt
