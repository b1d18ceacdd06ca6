// DOS files, drives and directories. Every operation sets the I/O result:
// 0, a DOS error number (2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, ...), 100 disk read error, 101 disk write error
// (also a short write: the disk is full), 102 file not assigned, 103 file not
// open, 104 not open for input, 105 not open for output, or 150-162 for a
// critical error (150 + the critical-error code). IOResult() returns it and
// clears it; while a result is pending, further file operations do nothing,
// so the result a program takes is that of the first failure.
//
// Names are DOS paths as the user or the program gives them (at most 79
// characters); nothing here adds or interprets wildcards except FindFirst.
#pragma once

#include <cstdint>

namespace rt {

uint16_t IOResult();

enum class FileMode : uint8_t { kClosed, kInput, kOutput };

// A text file read or written line by line. Lines are written with CR LF;
// a line read ends at CR LF, LF or CR; a Ctrl-Z (1Ah) ends the file.
struct TextFile {
  char name[80];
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
bool Eof(TextFile& f);  // no more characters before the end (or Ctrl-Z)
void Write(TextFile& f, const char* data, uint16_t length);
void WriteLn(TextFile& f, const char* data, uint16_t length);  // then CR LF
void Close(TextFile& f);  // writes what is buffered, then closes

// An untyped file read and written in blocks of bytes.
struct File {
  char name[80];
  uint16_t handle;
  FileMode mode;  // kInput after Reset; kOutput after Rewrite (both allow both)
};

void Assign(File& f, const char* name);
void Reset(File& f);    // open an existing file, read and write
void Rewrite(File& f);  // create or truncate
// Return the bytes actually moved; fewer than asked is not an error for a
// read (end of file), but a write that stores fewer is 101.
uint16_t BlockRead(File& f, void* buffer, uint16_t count);
uint16_t BlockWrite(File& f, const void* buffer, uint16_t count);
uint32_t FileSize(File& f);
void Close(File& f);

void Erase(const char* name);
void Rename(const char* from, const char* to);

// Drives are 0 = A:, 1 = B:, 2 = C:, ...
uint8_t GetDrive();
// Makes the drive current (where it exists); returns the number of drive
// letters DOS knows (LASTDRIVE), as INT 21h 0Eh does.
uint8_t SetDrive(uint8_t drive);
// "C:\PKG" for drive 0 = current, 1 = A:, 2 = B:, 3 = C:, ...; the I/O
// result is 15 for a drive that does not exist. Returns the length written.
uint8_t GetDir(uint8_t drive, char* out, uint8_t cap);
void ChDir(const char* path);  // a drive letter in front also changes the drive
void MkDir(const char* path);

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrAny = 0x3F,
};
struct SearchRec {
  uint8_t reserved[21];  // DOS's search state (the DTA)
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
  char name[13];  // "NAME.EXT"
};
// The I/O result is 18 (no more files) or 2/3 when nothing (more) matches.
void FindFirst(const char* pattern, uint8_t attr, SearchRec& s);
void FindNext(SearchRec& s);

bool GetVerify();
void SetVerify(bool on);

// The largest block of conventional memory DOS could still give, in bytes.
uint32_t MaxAvail();

}  // namespace rt
