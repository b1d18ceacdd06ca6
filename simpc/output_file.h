// A file simpc writes for the user (--screens): every write and the close
// checked, so that a full disk is an error and not a file cut short.
#pragma once

#include <string>
#include <string_view>

namespace simpc {

class OutputFile {
 public:
  // Opens (truncating) `path`; throws UsageError "<what> <path>: cannot
  // write the file: <why>".
  OutputFile(std::string what, const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with Error() set, when this write or an earlier one failed.
  bool Write(std::string_view bytes);
  // False when a write or the close failed.
  bool Close();
  // "<what> <path>: cannot write the file: No space left on device"
  const std::string& Error() const { return error_; }

 private:
  void Failed(int err);

  std::string what_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace simpc
