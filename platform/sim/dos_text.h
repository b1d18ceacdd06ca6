// A DOS text file read one line at a time through the simulated DOS, as
// COMMAND.COM reads a batch file and DOS its CONFIG.SYS: the file is opened
// for each line and read from where the last one ended, so a program that
// runs between two lines (DOS closes what it leaves open) does not disturb
// it, and only one line is held however long the file. CR LF, LF or CR ends
// a line, Ctrl-Z ends the file, a last line without a line end counts, and
// a line keeps its first `keep` characters.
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

  // The next line, or nullopt at the end of the file (or where DOS could
  // not read on: Error()).
  std::optional<std::string> Next();
  // DOS's error that ended the file early; 0 at its true end.
  uint16_t Error() const { return error_; }
  int LineNumber() const { return number_; }  // of the line Next gave last, from 1
  void Rewind();  // back before the first line

 private:
  DosFs& dos_;
  std::string path_;
  size_t keep_;
  uint32_t position_ = 0;  // where the next line starts, but for an LF after a CR
  bool afterCr_ = false;
  bool ended_ = false;
  uint16_t error_ = 0;
  int number_ = 0;
};

}  // namespace sim
