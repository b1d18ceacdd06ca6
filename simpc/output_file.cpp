/*
 * Sends bytes straight to a file descriptor and keeps the first failure as text. Once that text is
 * set, Write sends nothing more and Close still returns false, so a caller may check at the end
 * alone.
 */
#include "simpc/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "simpc/errors.h"

namespace simpc {

OutputFile::OutputFile(std::string what, const std::string& path) : what_(std::move(what) + " " + path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw UsageError{what_ + ": cannot write the file: " + std::strerror(errno)};
}

OutputFile::~OutputFile() { Close(); }

void OutputFile::Failed(int err) {
  if (error_.empty()) error_ = what_ + ": cannot write the file: " + std::strerror(err);
}

bool OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0 || !error_.empty()) return error_.empty();
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, so it counts as a full disk.
      Failed(n < 0 ? errno : ENOSPC);
      return false;
    }
    // The kernel may take only part: 10 of 30 bytes leaves 20 for the next round.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool OutputFile::Close() {
  if (fd_ >= 0) {
    // The error of a write the kernel took but could not make (NFS, a
    // quota) comes with the close.
    if (close(fd_) != 0 && errno != EINTR) Failed(errno);
    fd_ = -1;
  }
  return error_.empty();
}

}  // namespace simpc
