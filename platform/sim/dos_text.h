// A DOS text file read one line at a time through the simulated DOS, as
// COMMAND.COM reads a batch file and DOS its CONFIG.SYS: only one line and
// one block of the file are held however long it is. Release() closes the
// file; the next line opens it again and reads from where the last one
// ended, so a command that runs between two lines (a program, whose end
// closes every handle, or one that writes the file) does not disturb it.
// CR LF, LF or CR ends a line, Ctrl-Z ends the file, a last line without a
// line end counts, and a line keeps its first `keep` characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/dos_fs.h"

namespace sim {

class DosTextLines {
 public:
  DosTextLines(DosFs& dos, std::string path, size_t keep) : dos_(dos), path_(std::move(path)), keep_(keep) {}
  ~DosTextLines() { Release(); }
  DosTextLines(const DosTextLines&) = delete;
  DosTextLines& operator=(const DosTextLines&) = delete;

  // The next line, or nullopt at the end of the file (or where DOS could
  // not read on: Error()).
  std::optional<std::string> Next();
  // DOS's error that ended the file early; 0 at its true end.
  uint16_t Error() const { return error_; }
  int LineNumber() const { return number_; }  // of the line Next gave last, from 1
  void Rewind();  // back before the first line
  void Release();  // closes the file until the next line

 private:
  DosFs& dos_;
  std::string path_;
  size_t keep_;
  static constexpr uint16_t kBlock = 16384;
  bool open_ = false;
  uint16_t handle_ = 0;
  char block_[kBlock];
  uint16_t have_ = 0, at_ = 0;  // the bytes in block_, and the next one to take
  uint32_t position_ = 0;       // in the file, of that next byte
  bool afterCr_ = false;
  bool ended_ = false;
  uint16_t error_ = 0;
  int number_ = 0;
};

}  // namespace sim
