// DOS files, drives and directories. Every operation sets the I/O result:
// 0, a DOS error number (2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 6 invalid handle, 12 invalid access code, 15 invalid
// drive, 17 not the same drive, 18 no more files), 101 disk write error (a
// write that stores fewer bytes: the disk is full), 102 file not assigned,
// 103 file not open, 104 not open for input, 105 not open for output, or
// 150-162 for a critical error (150 + the critical-error code; 163 sharing
// violation). IOResult() returns it and clears it.
//
// The first failure stands: while a result is pending, a later failure does
// not replace it, and the reads and writes of files (Reset, Rewrite, ReadLn,
// Write, WriteLn, BlockRead, BlockWrite, FileSize) do nothing, so a file
// written is always a prefix of what the program wrote, and Eof is true.
// Close always closes the handle (a file never stays open behind the
// program's back), writing what is buffered; the other operations (names,
// directories, drives, search) always run.
//
// Names are DOS paths as the user or the program gives them (at most 79
// characters: a longer one gives 3, path not found, rather than opening a
// shorter name); nothing here adds or interprets wildcards except FindFirst.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace rt {

uint16_t IOResult();

// The results that say a name is not there (any other failure of a search
// says nothing about it).
inline constexpr bool NotThere(uint16_t result) {
  return result == platform::kDosFileNotFound || result == platform::kDosPathNotFound ||
         result == platform::kDosNoMoreFiles;
}

// A file variable that was never assigned is zero (kUnassigned) or holds
// anything but these values: 102.
enum class FileMode : uint8_t { kUnassigned = 0, kClosed = 0xB0, kInput = 0xB1, kOutput = 0xB2 };

// A text file read or written line by line. Lines are written with CR LF;
// a line read ends at CR LF, LF or CR; a Ctrl-Z (1Ah) ends the file.
struct TextFile {
  char name[80];
  bool nameTooLong;
  uint16_t handle;
  FileMode mode;
  uint8_t pos, end;  // unread bytes of buf while reading; used bytes while writing
  bool atEof;
  char buf[128];
};

void Assign(TextFile& f, const char* name);
void Reset(TextFile& f);    // open an existing file for reading
void Rewrite(TextFile& f);  // create or truncate, for writing
// Reads one line: keeps its first `cap` characters and skips the rest of it.
// Returns the number kept. At the end of the file returns 0 and sets nothing.
uint8_t ReadLn(TextFile& f, char* line, uint8_t cap);
// No more characters before the end (or Ctrl-Z); may read the next block.
bool Eof(TextFile& f);
void Write(TextFile& f, const char* data, uint16_t length);
void WriteLn(TextFile& f, const char* data, uint16_t length);  // then CR LF
// Writes what is buffered, then closes; a write error of the buffered bytes
// shows here.
void Close(TextFile& f);

// An untyped file read and written in blocks of bytes.
struct File {
  char name[80];
  bool nameTooLong;
  uint16_t handle;
  FileMode mode;  // kInput after Reset; kOutput after Rewrite (both allow both)
};

// What Reset asks DOS for; a read-only file opens only with kRead.
enum class Access : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

void Assign(File& f, const char* name);
void Reset(File& f, Access access = Access::kReadWrite);  // open an existing file
void Rewrite(File& f);  // create or truncate
// Return the bytes actually moved; fewer than asked is not an error for a
// read (end of file), but a write that stores fewer is 101. A write of 0
// bytes does nothing (DOS would cut the file there).
uint16_t BlockRead(File& f, void* buffer, uint16_t count);
uint16_t BlockWrite(File& f, const void* buffer, uint16_t count);
uint32_t FileSize(File& f);  // keeps the file position
void Close(File& f);

void Erase(const char* name);
void Rename(const char* from, const char* to);

// Drives are 0 = A:, 1 = B:, 2 = C:, ...
uint8_t GetDrive();
// Makes the drive current (where it exists); returns the number of drive
// letters DOS knows (LASTDRIVE), as INT 21h 0Eh does.
uint8_t SetDrive(uint8_t drive);
// "C:\PKG" ("C:\" for a root) for drive 0 = current, 1 = A:, 2 = B:, 3 = C:,
// ...; the I/O result is 15 for a drive that does not exist, and nothing is
// written. Returns the length written (at most cap).
uint8_t GetDir(uint8_t drive, char* out, uint8_t cap);
// A drive letter in front also makes that drive current, once the directory
// change has worked ("D:" alone changes the drive only; 15 if it does not
// exist). A failed change changes nothing.
void ChDir(const char* path);
void MkDir(const char* path);
void RmDir(const char* path);

struct SearchRec {
  uint8_t reserved[21];  // DOS's search state (the DTA)
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
  char name[13];  // "NAME.EXT"
};
// Files always match; folders (with "." and ".." below a root) only with
// platform::kDosAttrDirectory in attr. The I/O result is 18 (no more files) when nothing
// (more) matches, 3 when the folder is not there. DOS gives the entries in
// the folder's own order.
void FindFirst(const char* pattern, uint8_t attr, SearchRec& s);
void FindNext(SearchRec& s);

bool GetVerify();
void SetVerify(bool on);

// The largest block of conventional memory DOS could still give, in bytes.
uint32_t MaxAvail();

}  // namespace rt
