#include "simpc/machine_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <random>
#include <system_error>

#include "platform/sim/text.h"
#include "simpc/errors.h"
#include "simpc/state_file.h"

namespace simpc {

namespace {

constexpr const char* kTempPrefix = "machine.json.tmp-";

// A state file simpc writes is a few KB.
constexpr off_t kStateLimit = 1 << 20;
constexpr const char* kTooLarge = "the state file is larger than 1 MB; simpc does not write such a file";

std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}

std::string Why(int err) { return std::strerror(err); }

bool IsLink(const fs::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The entry of `dir` whose name is `name` in any case, as DOS sees it.
std::optional<fs::path> AnyCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (sim::SameIgnoringCase(e.path().filename().string(), name)) return e.path();
  return std::nullopt;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

mode_t FolderMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

int OpenFolder(const fs::path& root) {
  return open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool SameFile(int fd, const fs::path& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a new machine for `root` is made: ".NAME.new-" and mkdtemp's six
// letters and digits, beside it.
std::string NewFolderPrefix(const fs::path& root) { return "." + root.filename().string() + ".new-"; }

bool IsNewFolderName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

// The folders of first runs that were killed before their machine was
// moved into place. A live run holds its folder's lock from the moment the
// folder is made until it has been moved (NewMachine): a folder that can be
// locked at once, still under its name, is a dead run's.
void RemoveDeadNewFolders(const fs::path& root) {
  fs::path parent = root.parent_path();
  if (parent.empty()) parent = ".";
  const std::string prefix = NewFolderPrefix(root);
  std::error_code ec;
  std::vector<fs::path> found;
  for (const fs::directory_entry& e : fs::directory_iterator(parent, ec))
    if (IsNewFolderName(e.path().filename().string(), prefix)) found.push_back(e.path());
  for (const fs::path& p : found) {
    int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, p)) fs::remove_all(p, ec);
    close(fd);
  }
}
}  // namespace

bool LockedMachine::Lock(int fd, Access access, const fs::path& root) {
  int op = access == Access::Write ? LOCK_EX : LOCK_SH;
  if (flock(fd, op | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return false;
  // Someone at a terminal may have a full-screen program open on it.
  if (isatty(STDERR_FILENO)) std::cerr << "simpc: waiting for the run that uses " << Printable(root.string()) << "\n";
  while (flock(fd, op) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::unique_ptr<LockedMachine> LockedMachine::Open(const fs::path& root, Access access) {
  RemoveDeadNewFolders(root);
  for (;;) {
    int fd = OpenFolder(root);
    if (fd < 0) {
      if (errno == ENOENT) return nullptr;
      throw UsageError{root.string() + ": cannot open the machine folder: " + Why(errno)};
    }
    if (!Lock(fd, access, root)) {
      int err = errno;
      close(fd);
      throw UsageError{root.string() + ": cannot lock the machine folder: " + Why(err)};
    }
    // The folder may have been replaced while this run waited: lock the
    // one that is there now.
    if (SameFile(fd, root)) {
      std::unique_ptr<LockedMachine> m(new LockedMachine(root, fd));
      m->RemoveStaleTemporaries();
      return m;
    }
    close(fd);
  }
}

LockedMachine::~LockedMachine() {
  DropTemporary();
  if (fd_ >= 0) close(fd_);  // releases the lock
}

void LockedMachine::RefuseLinks() const {
  auto refuse = [](const fs::path& p, const char* what) {
    throw UsageError{p.string() + ": " + what +
                     " is a symbolic link; simpc keeps a machine's state file, C/ and C/6X86 inside its folder"};
  };
  if (IsLink(StateFile())) refuse(StateFile(), "the state file");
  fs::path c = root_ / "C";
  if (IsLink(c)) refuse(c, "drive C:");
  if (auto package = AnyCase(c, "6X86"); package && IsLink(*package)) refuse(*package, "the package folder");
}

bool LockedMachine::HasState() const {
  struct stat st;
  return fstatat(fd_, kStateName, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

sim::CpuState LockedMachine::LoadState() const {
  // A device is not even opened (an open may act on it); without O_NONBLOCK
  // the open of a FIFO put there meanwhile would wait for a writer, while
  // this run holds the lock all others wait for.
  struct stat st;
  if (fstatat(fd_, kStateName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    throw UsageError{StateFile().string() + ": the state file is not a regular file but " + FileKind(st.st_mode)};
  int fd = openat(fd_, kStateName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP)
      throw UsageError{StateFile().string() + ": the state file is a symbolic link; simpc does not follow it"};
    throw UsageError{StateFile().string() + ": cannot read the state file: " + Why(errno)};
  }
  auto fail = [&](const std::string& why) {
    close(fd);
    return UsageError{StateFile().string() + ": " + why};
  };
  if (fstat(fd, &st) != 0) throw fail("cannot read the state file: " + Why(errno));
  if (!S_ISREG(st.st_mode)) throw fail("the state file is not a regular file but " + FileKind(st.st_mode));
  if (st.st_size > kStateLimit) throw fail(kTooLarge);
  // Read to the limit only: the file may grow while it is read.
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fail("cannot read the state file: " + Why(errno));
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > static_cast<size_t>(kStateLimit)) throw fail(kTooLarge);
  }
  close(fd);
  return ParseStateFile(text, StateFile());
}

void LockedMachine::RemoveStaleTemporaries() const {
  // A run writes its temporary only while it holds the write lock: under
  // either lock, one found is left from a run that was killed.
  int dup = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dup < 0) return;
  DIR* dir = fdopendir(dup);
  if (!dir) {
    close(dup);
    return;
  }
  std::vector<std::string> stale;
  while (dirent* e = readdir(dir))
    if (std::strncmp(e->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0) stale.emplace_back(e->d_name);
  closedir(dir);
  for (const std::string& name : stale) unlinkat(fd_, name.c_str(), 0);
}

void LockedMachine::SaveFailed(const std::string& why) {
  DropTemporary();
  throw UsageError{StateFile().string() + ": cannot save the machine's state: " + why};
}

void LockedMachine::DropTemporary() {
  if (tempFd_ < 0) return;
  close(tempFd_);
  unlinkat(fd_, tempName_.c_str(), 0);
  tempFd_ = -1;
}

void LockedMachine::PrepareSave(const sim::CpuState& state) {
  DropTemporary();
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; tempFd_ < 0; ++attempt) {
    tempName_ = kTempPrefix + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000);
    // O_EXCL and O_NOFOLLOW: a name planted in the folder is never followed.
    tempFd_ = openat(fd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (tempFd_ < 0 && (errno != EEXIST || attempt > 100)) {
      int err = errno;
      tempFd_ = -1;
      throw UsageError{StateFile().string() + ": cannot save the machine's state: " + Why(err)};
    }
  }
  std::string text = StateFileText(state);
  if (!WriteAll(tempFd_, text)) SaveFailed(Why(errno));
}

void LockedMachine::CommitSave(const sim::CpuState& state) {
  if (tempFd_ < 0) return Save(state);
  std::string text = StateFileText(state);
  if (ftruncate(tempFd_, 0) != 0 || !WriteAll(tempFd_, text)) SaveFailed(Why(errno));
  RenameIntoPlace();
}

void LockedMachine::RenameIntoPlace() {
  // No fsync: it costs a run up to tens of milliseconds on a busy disk, and
  // the rename already gives other runs the old state or the new one. After
  // a crash of the host a file left empty is reported as corrupt, never
  // taken for a new machine, and simpc reset brings it back.
  // The close may report a write the kernel took but could not make.
  int closed = close(tempFd_);
  tempFd_ = -1;
  if ((closed != 0 && errno != EINTR) || renameat(fd_, tempName_.c_str(), fd_, kStateName) != 0) {
    int err = errno;
    unlinkat(fd_, tempName_.c_str(), 0);
    SaveFailed(Why(err));
  }
}

NewMachine::NewMachine(const fs::path& root) : root_(root) {
  fs::path parent = root.parent_path();
  if (parent.empty()) parent = ".";
  for (fs::path p = parent; !p.empty() && !fs::exists(p); p = p.parent_path()) {
    madeParents_.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = madeParents_.rbegin(); it != madeParents_.rend(); ++it) {
    if (mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
      throw UsageError{root.string() + ": cannot make the machine folder: " + Why(errno)};
  }
  // Until it is locked, another run may take the folder for a dead run's
  // and remove it: then it is made anew.
  for (int attempt = 0;; ++attempt) {
    std::string name = (parent / (NewFolderPrefix(root) + "XXXXXX")).string();
    if (!mkdtemp(name.data())) throw UsageError{root.string() + ": cannot make the machine folder: " + Why(errno)};
    chmod(name.c_str(), FolderMode());  // as mkdir would have made it, not mkdtemp's 0700
    int fd = OpenFolder(name);
    bool gone = fd < 0 && errno == ENOENT;
    if (!gone && (fd < 0 || flock(fd, LOCK_EX) != 0)) {
      int err = errno;
      if (fd >= 0) close(fd);
      rmdir(name.c_str());
      throw UsageError{root.string() + ": cannot make the machine folder: " + Why(err)};
    }
    if (!gone && SameFile(fd, name)) {
      folder_.reset(new LockedMachine(name, fd));
      return;
    }
    if (fd >= 0) close(fd);
    if (attempt == 5) throw UsageError{root.string() + ": the machine folder keeps changing; try again"};
  }
}

NewMachine::~NewMachine() {
  if (folder_) {
    fs::path made = folder_->Root();
    folder_.reset();
    std::error_code ec;
    fs::remove_all(made, ec);
  }
  for (const fs::path& p : madeParents_) rmdir(p.c_str());  // only while empty
}

std::unique_ptr<LockedMachine> NewMachine::Commit() {
  // RENAME_NOREPLACE: a folder that appeared meanwhile, even an empty one
  // another run has locked, is never replaced.
  if (renameat2(AT_FDCWD, folder_->Root().c_str(), AT_FDCWD, root_.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST || errno == ENOTEMPTY) return nullptr;
    throw UsageError{root_.string() + ": cannot make the machine folder: " + Why(errno)};
  }
  folder_->root_ = root_;
  madeParents_.clear();
  return std::move(folder_);
}

}  // namespace simpc
