/*
 * Carries out the simulated DOS's file services on host folders, one folder held open for each
 * mounted drive. A path goes through Parse and Locate, which walks the folders by descriptor and
 * fills a Target; OpenFile turns that into a slot of the handle table, on which Read, Write, Seek
 * and Close then work. A service asks Faults before it touches the host, since the plan may fail
 * the call or end the run, and leaves through Done, which logs it and keeps the extended error.
 * FindFirst must come before FindNext: the search lives in the DTA and in searched_.
 */
#include "platform/sim/dos_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/sim/guesses.h"
#include "platform/sim/text.h"

namespace sim {

namespace {

constexpr uint64_t kMaxPosition = 0xFFFFFFFFull;  // DOS's file pointer is 32 bits

// ---- host folders ----

struct UniqueFd {
  // -1 means nothing is held, and the destructor then closes nothing. Copies are forbidden because
  // two owners would close one number twice, the second time perhaps a descriptor opened in
  // between.
  int fd = -1;
  UniqueFd() = default;
  explicit UniqueFd(int f) : fd(f) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd >= 0) ::close(fd);
  }
};

// One file or folder as a drive shows it. `dos` is the upper-cased name that comparisons use;
// `host` keeps the spelling on disk, which the host calls need on a file system that tells case
// apart.
struct Entry {
  std::string dos, host;
  bool directory = false, readOnly = false;
  uint64_t size = 0;
  time_t mtime = 0;
};

// A name for a scratch file in a folder that no drive shows (no DOS name
// starts with a dot).
std::string ScratchName() {
  // The process id keeps two processes apart and the counter two calls of one process: process 812
  // gets ".dos-812-1", then ".dos-812-2".
  static unsigned counter = 0;
  return ".dos-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// A host file for writing that has no other link: one opened on a file that
// has others is swapped for a copy under the same name (the bytes copied
// unless it is to be cut to nothing), so that the other names keep the old
// file untouched. -1 and errno when it cannot be had.
int OwnFile(int dirfd, const std::string& host, bool truncate) {
  int fd = ::openat(dirfd, host.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISREG(st.st_mode) ? errno : EACCES;
    ::close(fd);
    // close may set errno itself, so the reason is put back for the caller, which hands errno to
    // HostError.
    errno = err;
    return -1;
  }
  // With a single link no other name can see the change, so the file is cut or written in place.
  if (st.st_nlink <= 1) {
    if (truncate && ::ftruncate(fd, 0) != 0) {
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    return fd;
  }
  std::string scratch = ScratchName();
  // The scratch file lies in the same folder, so the rename below stays within one file system and
  // replaces the name in one step. O_EXCL refuses a name that is already there; the permission
  // bits come from the old file.
  int own = ::openat(dirfd, scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
  bool ok = own >= 0;
  if (ok && !truncate) {
    char buffer[65536];
    // `at` is the count of bytes copied so far. An interrupted read is tried again, 0 bytes mean
    // the end of the file, and any other failure drops the copy.
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      // pwrite may store less than it was asked to, so the rest of the block is offered again
      // until it is all there; a write of nothing counts as a failure.
      for (ssize_t put = 0; ok && put < n;) {
        ssize_t w = ::pwrite(own, buffer + put, static_cast<size_t>(n - put), at + put);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) put += w;
      }
      if (!ok) break;
      at += n;
    }
  }
  // Up to here the old file still has its name, so a failure loses nothing. Afterwards the name
  // leads to the copy, and `own`, opened under the scratch name, is still the descriptor of that
  // same file.
  if (ok) ok = ::renameat(dirfd, scratch.c_str(), dirfd, host.c_str()) == 0;
  int err = errno;
  ::close(fd);
  if (!ok) {
    // If `own` is negative this call made no scratch file, and whatever bears that name must not
    // be removed.
    if (own >= 0) {
      ::close(own);
      ::unlinkat(dirfd, scratch.c_str(), 0);
    }
    errno = err;
    return -1;
  }
  return own;
}

// Describes one name of a folder; false if it is gone or is neither a file nor a folder. A
// symbolic link is judged as itself, not by what it points to, so links do not show on a drive.
bool EntryOf(int dirfd, const std::string& host, Entry& e) {
  struct stat st {};
  if (::fstatat(dirfd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;  // links, devices, pipes
  e.dos = AsciiUpper(host);
  e.host = host;
  e.directory = S_ISDIR(st.st_mode);
  // The owner's write permission stands for DOS's read-only attribute. Create sets mode 0444 for a
  // read-only file, which reads back here as readOnly.
  e.readOnly = !(st.st_mode & S_IWUSR);
  e.size = static_cast<uint64_t>(st.st_size);
  e.mtime = st.st_mtime;
  return true;
}

// The entries of a folder that are on the drive, by DOS name; of two host
// names for one DOS name the first in byte order counts.
std::vector<Entry> List(int dirfd) {
  // A folder that cannot be read gives an empty list, the same as one that holds nothing.
  std::vector<Entry> entries;
  // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
  // open. The two share one read position, hence the rewind: without it a second listing through
  // the same descriptor could start at the end.
  int copy = ::dup(dirfd);
  if (copy < 0) return entries;
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return entries;
  }
  ::rewinddir(d);
  while (dirent* de = ::readdir(d)) {
    Entry e;
    if (VisibleOnDrive(de->d_name) && EntryOf(dirfd, de->d_name, e)) entries.push_back(std::move(e));
  }
  ::closedir(d);
  // unique drops only neighbours, so equal DOS names must be sorted together first. With "a.txt"
  // and "A.TXT" on the host, both are A.TXT to DOS, and "A.TXT" stays because 'A' sorts before
  // 'a'. Search also relies on this order, since it resumes by index.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.dos != b.dos ? a.dos < b.dos : a.host < b.host; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Entry& a, const Entry& b) { return a.dos == b.dos; }),
                entries.end());
  return entries;
}

// Compares exactly, so `dos` must be in upper case already. Going through List makes an open pick
// the same host file that a search shows when two names collide. `found` is left alone when the
// answer is false.
bool Lookup(int dirfd, const std::string& dos, Entry& found) {
  for (Entry& e : List(dirfd))
    if (e.dos == dos) {
      found = std::move(e);
      return true;
    }
  return false;
}

// Host errors DOS would know under its own numbers.
uint16_t FromErrno(int err, uint16_t notFound) {
  switch (err) {
    // Only here does the answer depend on the call: the caller says whether a missing name means
    // "file not found" or "path not found".
    case ENOENT: return notFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return platform::kDosPathNotFound;
    case EMFILE:
    case ENFILE: return platform::kDosTooManyOpenFiles;
    default: return platform::kDosAccessDenied;  // EACCES, EPERM, EEXIST, EISDIR and whatever else
  }
}

// DOS's class, suggested action and locus of an error (INT 21h 59h).
platform::DosExtError Classify(uint16_t error) {
  enum : uint8_t { kOutOfResource = 1, kAuthorization = 3, kApplication = 7, kNotFound = 8, kMedia = 11, kUnknown = 13 };
  enum : uint8_t { kUserAction = 3, kAbort = 4, kRetryAfterUser = 7 };
  enum : uint8_t { kLocusUnknown = 1, kBlockDevice = 2, kMemory = 5 };
  switch (error) {
    case platform::kDosFileNotFound:
    case platform::kDosPathNotFound:
    case platform::kDosInvalidDrive:
    case platform::kDosNoMoreFiles: return {error, kNotFound, kUserAction, kBlockDevice};
    case platform::kDosTooManyOpenFiles: return {error, kOutOfResource, kAbort, kLocusUnknown};
    case platform::kDosAccessDenied: return {error, kAuthorization, kUserAction, kBlockDevice};
    case platform::kDosNotEnoughMemory: return {error, kOutOfResource, kAbort, kMemory};
    case platform::kDosNotSameDevice: return {error, kUnknown, kUserAction, kBlockDevice};
    default:
      // The errors of INT 24h lie in one row from kDosWriteProtected on, in the order of the
      // critical codes, so code 11 (a read fault) is kDosWriteProtected + 11. Critical adds them
      // up the same way.
      if (error >= platform::kDosWriteProtected &&
          error <= uint16_t{platform::kDosWriteProtected} + kCritGeneralFailure)
        return {error, kMedia, kRetryAfterUser, kBlockDevice};
      return {error, kApplication, kAbort, kLocusUnknown};
  }
}

std::string Hex(unsigned v) {
  // Callers pass 16 bits at most, so the longest text is like "FFFFh", six bytes with its
  // terminator.
  char b[8];
  std::snprintf(b, sizeof b, "%02Xh", v);
  return b;
}

void Put16(uint8_t* p, uint16_t v) {
  // Low byte first, as the PC stores words: 1234h becomes 34h, 12h. Writing single bytes works at
  // odd offsets, which the DTA's fields have, and whatever the host's byte order.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The directory a path names as a whole ("C:\6X86", "..", "C:"): 0 and p,
// or DOS's error.
uint16_t WholeDirectory(uint16_t e, DosPath& p) {
  // kBadLastName is Parse's own code and no DOS error, so it must be turned into one before a
  // program sees it.
  if (e == kBadLastName) return platform::kDosPathNotFound;
  if (e) return e;
  // The parser splits off the last name, but here that name is a folder too. Moved to the end of
  // dirs, it is walked by OpenDirectory like the others: "C:\6X86" leaves dirs {6X86} and no name.
  if (!p.name.empty()) p.dirs.push_back(p.name);
  p.name.clear();
  if (DirectoryPathLength(p.dirs) > guess::kDosMaxDirectoryPath) return platform::kDosPathNotFound;
  return 0;
}

// The DTA's reserved bytes as this DOS keeps them.
constexpr uint8_t kSearchMark = 0xD5;
// Offsets into the reserved bytes. The next index and the directory number take two bytes each, at
// 3 and 5; the pattern fills bytes 7 to 17. FindFirst writes this layout and Search reads it, so
// both must change together.
enum : unsigned { kDtaMark = 0, kDtaDrive = 1, kDtaAttr = 2, kDtaNext = 3, kDtaDir = 5, kDtaPattern = 7 };
static_assert(kDtaPattern + 11 <= sizeof(platform::DosDta::reserved));

}  // namespace

// What Locate finds out about a path. The folder stays open as long as the Target lives, so the
// host call that follows acts on the very folder that was looked into, by way of dir.fd.
struct DosFs::Target {
  DosPath path;
  bool device = false;  // one of DOS's devices: no folder is opened
  UniqueFd dir;         // the folder of path.dirs
  bool found = false;   // the folder holds path.name, as `entry`
  Entry entry;
};

// A fresh object is in the same state as after a program's end: the five standard handles and no
// files.
DosFs::DosFs() { EndProgram(); }

DosFs::~DosFs() {
  EndProgram();
  for (auto& [letter, d] : drives_)
    if (d.fd >= 0) ::close(d.fd);
}

// ---- drives ----

bool DosFs::Mount(char drive, const std::filesystem::path& folder) {
  drive = AsciiUpper(drive);
  if (drive < 'A' || drive > 'Z') return false;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // The old folder is given up only once the new one is open, so a mount that fails leaves the
  // drive as it was. The new entry starts in its root.
  Unmount(drive);
  drives_[drive].fd = fd;
  return true;
}

void DosFs::Unmount(char drive) {
  auto it = drives_.find(AsciiUpper(drive));
  if (it == drives_.end()) return;
  ::close(it->second.fd);
  // The drive's current directory goes with it. Files already open have descriptors of their own
  // and go on working.
  drives_.erase(it);
}

bool DosFs::Mounted(char drive) const { return drives_.count(AsciiUpper(drive)) != 0; }

void DosFs::SetLastDrive(char letter) {
  letter = AsciiUpper(letter);
  // Any other character is ignored and the earlier letter stays.
  if (letter >= 'A' && letter <= 'Z') lastDrive_ = letter;
}

uint8_t DosFs::DriveLetters() const {
  // The count reaches to the last drive letter set or the highest mounted drive, whichever is
  // later: E set and C mounted gives 5, and mounting G raises it to 7. Taking the last element
  // relies on drives_ being sorted by letter.
  char last = lastDrive_;
  if (!drives_.empty()) last = std::max(last, drives_.rbegin()->first);
  return static_cast<uint8_t>(last - 'A' + 1);
}

// ---- the program ----

void DosFs::StartProgram(char drive, const std::string& directory) {
  EndProgram();
  drive = AsciiUpper(drive);
  if (drive < 'A' || drive > 'Z') return;
  // The drive becomes current even when nothing is mounted there; calls on it then fail by
  // themselves.
  current_ = static_cast<uint8_t>(drive - 'A');
  auto it = drives_.find(drive);
  if (it == drives_.end()) return;
  // The shell's directory, where it exists; else the root.
  it->second.cwd.clear();
  DosPath p;
  // Parsed only after the drive is current and its directory cleared, so that a relative name
  // counts from this drive's root and not from where the last program stood.
  std::string full = directory.empty() ? "\\" : directory;
  if (Parse(full.c_str(), false, p) != 0) return;
  if (!p.name.empty()) p.dirs.push_back(p.name);
  int fd = -1;
  if (OpenDirectory(p, fd) != 0) return;
  ::close(fd);
  // Set only after the folder has been opened once; each earlier return leaves the root.
  it->second.cwd = p.dirs;
}

void DosFs::EndProgram() {
  // Closes the host files directly, past Close: no fault is counted and no line is logged for
  // files a program left open.
  for (int h = 0; h < kHandles; ++h) {
    Handle& x = handles_[h];
    if (x.fd >= 0) ::close(x.fd);
    x = Handle{};
  }
  // What a program gets from its shell: CON, standard output, CON, then AUX
  // and PRN, which lead nowhere on this PC.
  static const Handle::Kind kStandard[] = {Handle::Kind::kConsole, Handle::Kind::kStdout, Handle::Kind::kConsole,
                                           Handle::Kind::kNul, Handle::Kind::kNul};
  // Handles 0 to 4 are taken from the start, so the first file a program opens gets 5. OpenFiles
  // starts counting at 5 for that reason.
  for (int h = 0; h < 5; ++h) {
    handles_[h].kind = kStandard[h];
    handles_[h].access = platform::kDosOpenReadWrite;
    handles_[h].name = h < 3 ? "CON" : (h == 3 ? "AUX" : "PRN");
  }
}

std::string DosFs::CurrentDirectory(char drive) const {
  auto it = drives_.find(AsciiUpper(drive));
  // A drive that is not mounted answers like one that stands in its root.
  if (it == drives_.end()) return "\\";
  return "\\" + JoinDirs(it->second.cwd);
}

int DosFs::OpenFiles() const {
  int n = 0;
  for (int h = 5; h < kHandles; ++h) n += handles_[h].kind != Handle::Kind::kFree;
  return n;
}

// ---- paths ----

const std::vector<std::string>* DosFs::DriveCwd(char letter) const {
  // Null tells the parser that there is no such drive. The pointer leads into drives_ and holds
  // only until the drive is unmounted.
  auto it = drives_.find(letter);
  return it == drives_.end() ? nullptr : &it->second.cwd;
}

uint16_t DosFs::Parse(const char* text, bool wildcards, DosPath& out) const {
  return ParsePath(text, wildcards, CurrentDrive(), [this](char d) { return DriveCwd(d); }, out);
}

uint16_t DosFs::ParseNamed(const char* text, uint16_t noName, DosPath& out, bool wildcards) const {
  uint16_t e = Parse(text, wildcards, out);
  // A malformed last name and a path without one ("C:\") end in the same error, which the caller
  // picks because the services differ in it.
  return e == kBadLastName || (!e && out.name.empty()) ? noName : e;
}

uint16_t DosFs::Locate(const char* text, uint16_t noName, Target& t) const {
  if (uint16_t e = ParseNamed(text, noName, t.path)) return e;
  // Devices are tried before the folder is opened, so a device name counts even behind a folder
  // that does not exist.
  t.device = DeviceName(t.path.name);
  if (t.device) return 0;
  int fd = -1;
  if (uint16_t e = OpenDirectory(t.path, fd)) return e;
  t.dir.fd = fd;
  // A missing name is no error here. Create and MkDir want it missing; the others check t.found
  // and answer with their own error.
  t.found = Lookup(fd, t.path.name, t.entry);
  return 0;
}

// The folder of p.dirs, walked one name at a time without following links.
uint16_t DosFs::OpenDirectory(const DosPath& p, int& fd) const {
  // Opens the root anew instead of using the drive's descriptor, because the walk closes each
  // folder it leaves and the drive's own must stay open. p.drive must be mounted, or at() throws.
  UniqueFd dir(::openat(drives_.at(p.drive).fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return platform::kDosPathNotFound;
  for (const std::string& name : p.dirs) {
    Entry e;
    // Each name goes through Lookup, which turns DOS's upper case into the spelling on the host,
    // and a file in the middle of a path stops the walk.
    if (!Lookup(dir.fd, name, e) || !e.directory) return platform::kDosPathNotFound;
    int next = ::openat(dir.fd, e.host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return platform::kDosPathNotFound;
    ::close(dir.fd);
    dir.fd = next;
  }
  // The descriptor passes to the caller, who must close it; setting dir.fd to -1 keeps the
  // destructor from doing so first.
  fd = dir.fd;
  dir.fd = -1;
  return 0;
}

// ---- faults ----

// The plan decides; a power cut and a break that aborts do not return.
uint16_t DosFs::Faults(DosCall call, bool writing, bool changes) {
  // Deciding counts the call, so a service asks just once. `changes` tells the plan that the disk
  // is written to, while `writing` only sets the direction the INT 24h handler sees: output to the
  // console is writing without a change. A nonzero result means the service must not do its work.
  DosFaultPlan::Decision d = faults_.Decide(call, changes);
  if (d.killed) {
    if (handlers_.powerCut) handlers_.powerCut("the power went off");
    // Reached when no handler is set or the handler came back; either way the service must not go
    // on.
    throw std::runtime_error("the power went off");
  }
  if (d.ctrlBreak) {
    // Without a handler for INT 23h the break ends the program.
    bool goOn = handlers_.ctrlBreak ? handlers_.ctrlBreak() : false;
    if (!goOn) Abort("Ctrl-Break");
  }
  if (d.kind == DosFaultPlan::Decision::Kind::kFail) return d.error;
  if (d.kind == DosFaultPlan::Decision::Kind::kCritical) return Critical(d.code, d.allowed, d.tries, writing);
  return 0;
}

// Asks the program's INT 24h handler; DOS 3.1+ takes an answer it did not
// allow as the next harder one (ignore and retry as fail, fail as abort).
// "Ignore" and a retry that works let the call go on as if the error had
// not been; with `tries` 0 no retry works.
uint16_t DosFs::Critical(uint8_t code, uint8_t allowed, unsigned tries, bool writing) {
  // For example, with everything allowed (38h) the disk-area bits make it 3Eh for a read, and the
  // write bit 3Fh for a write.
  uint8_t ah = static_cast<uint8_t>(allowed | kCritInData | (writing ? kCritOnWrite : 0));
  for (;;) {
    // With no handler the answer is abort, which ends the program below.
    uint8_t al = handlers_.critical ? handlers_.critical(ah, code) : uint8_t{kCritAbort};
    if (al == kCritIgnore && (allowed & kCritIgnoreAllowed)) return 0;
    if (al == kCritRetry && (allowed & kCritRetryAllowed)) {
      // With `tries` 1 the first retry works; with 2 the handler is asked a second time before it
      // does. 0 is tested before it is counted down, so it stays 0 and the loop runs until the
      // handler gives another answer.
      if (tries && --tries == 0) return 0;  // this time it works
      continue;
    }
    if ((al == kCritFail || al == kCritIgnore || al == kCritRetry) && (allowed & kCritFailAllowed)) {
      // The program gets only "fail on INT 24h" as its error; the true one is kept here for Done,
      // which classifies it for the extended error.
      critical_ = static_cast<uint16_t>(platform::kDosWriteProtected + code);
      return platform::kDosFailOnInt24;
    }
    Abort("critical error " + std::to_string(code) + " ended in abort");
  }
}

// Host errors that a PC would meet as critical errors. The host call has
// failed already, so only "fail" is offered.
uint16_t DosFs::HostError(int err, bool writing, uint16_t notFound) {
  // As only "fail" is allowed, Critical either returns an error or ends the program. It cannot
  // return 0 here, so a host call that failed is not taken for one that worked.
  if (err == EROFS) return Critical(kCritWriteProtect, kCritFailAllowed, 1, writing);
  if (err == EIO) return Critical(writing ? kCritWriteFault : kCritReadFault, kCritFailAllowed, 1, writing);
  return FromErrno(err, notFound);
}

void DosFs::Abort(const std::string& why) {
  // The handler may leave by an exception of its own. If it returns, the throw below still ends
  // the call, and Critical's loop depends on that.
  if (handlers_.abort) handlers_.abort(why);
  throw std::runtime_error("DOS ended the program: " + why);
}

uint16_t DosFs::Done(uint16_t error, const std::string& line, const std::string& result) {
  // Only a failure changes the extended error; a call that works leaves the last one standing. It
  // must be set before the next critical error overwrites critical_.
  if (error) extError_ = Classify(error == platform::kDosFailOnInt24 ? critical_ : error);
  Record(line + " -> " + (error ? "error " + std::to_string(error) : result));
  return error;
}

void DosFs::Record(std::string line) {
  // Dropping half of the log at once keeps the costly shift to the front rare, where dropping one
  // line would repeat it for each new one. logDropped_ tells how many lines are gone.
  if (log_.size() >= kLogLimit) {
    log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
    logDropped_ += kLogLimit / 2;
  }
  log_.push_back(std::move(line));
}

// ---- handles ----

int DosFs::FreeHandle() const {
  // The lowest free number wins, as in DOS. Programs rely on it to redirect: close handle 1, open
  // a file, and the file becomes standard output. -1 means the table is full.
  for (int h = 0; h < kHandles; ++h)
    if (handles_[h].kind == Handle::Kind::kFree) return h;
  return -1;
}

DosFs::Handle* DosFs::Valid(uint16_t handle) {
  // The pointer leads into handles_, and the slot is free again after Close, so it must not be
  // kept beyond one call.
  if (handle >= kHandles || handles_[handle].kind == Handle::Kind::kFree) return nullptr;
  return &handles_[handle];
}

uint16_t DosFs::OpenFile(const Target& t, const std::string& host, Opening how, uint8_t access, uint16_t& handle) {
  // The slot is looked for before the host is touched; otherwise a full table would still create a
  // file or cut one to nothing.
  int h = FreeHandle();
  if (h < 0) return platform::kDosTooManyOpenFiles;
  int fd = -1;
  switch (how) {
    case Opening::kRead: fd = ::openat(t.dir.fd, host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); break;
    case Opening::kWrite:
    // Any opening that may write goes through OwnFile, so that other links to the same host file
    // keep their contents.
    case Opening::kTruncate: fd = OwnFile(t.dir.fd, host, how == Opening::kTruncate); break;
    case Opening::kNew:
      fd = ::openat(t.dir.fd, host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      break;
  }
  if (fd < 0) return HostError(errno, how != Opening::kRead, platform::kDosFileNotFound);
  Handle& x = handles_[h];
  x = Handle{};
  x.kind = Handle::Kind::kFile;
  x.fd = fd;
  // The descriptor of a writable file can read and write whatever was asked for. Read and Write
  // check this field to refuse the wrong direction.
  x.access = access;
  x.written = how == Opening::kTruncate || how == Opening::kNew;  // a new entry, or one cut to nothing
  x.name = t.path.Text();
  handle = static_cast<uint16_t>(h);
  return 0;
}

// ---- INT 21h ----

uint16_t DosFs::Create(const char* path, uint8_t attr, uint16_t& handle) {
  std::string line = "3Ch " + std::string(path);
  // Asked before the path is looked at, so an armed fault strikes even when the path is wrong.
  if (uint16_t e = Faults(DosCall::kCreate, true, true)) return Done(e, line);
  Target t;
  if (uint16_t e = Locate(path, platform::kDosPathNotFound, t)) return Done(e, line);
  if (t.device) return Done(OpenDevice(t.path.name, handle), line);
  uint16_t e = 0;
  // An existing file is cut to nothing under its host spelling and keeps its permissions; `attr`
  // counts only for a new file, which gets the DOS name in upper case.
  if (t.found) {
    if (t.entry.directory || t.entry.readOnly) return Done(platform::kDosAccessDenied, line);
    e = OpenFile(t, t.entry.host, Opening::kTruncate, platform::kDosOpenReadWrite, handle);
  } else {
    if (FreeHandle() < 0) return Done(platform::kDosTooManyOpenFiles, line);
    e = OpenFile(t, t.path.name, Opening::kNew, platform::kDosOpenReadWrite, handle);
    // The handle DOS gives for a new read-only file still writes.
    if (!e && (attr & platform::kDosAttrReadOnly)) ::fchmodat(t.dir.fd, t.path.name.c_str(), 0444, 0);
  }
  if (e) return Done(e, line);
  return Done(0, line, "handle " + std::to_string(handle));
}

uint16_t DosFs::OpenDevice(const std::string& name, uint16_t& handle) {
  int h = FreeHandle();
  if (h < 0) return platform::kDosTooManyOpenFiles;
  Handle& x = handles_[h];
  x = Handle{};
  // Devices other than the console swallow what is written. Reading from either kind gives 0
  // bytes, since Read serves files only.
  x.kind = ConsoleName(name) ? Handle::Kind::kConsole : Handle::Kind::kNul;
  x.access = platform::kDosOpenReadWrite;
  x.name = name;
  handle = static_cast<uint16_t>(h);
  return 0;
}

uint16_t DosFs::Open(const char* path, uint8_t access, uint16_t& handle) {
  static const char* const kAccess[] = {"read", "write", "read/write"};
  // The low three bits are the access; the sharing bits above them are ignored, so 42h opens for
  // read/write.
  uint8_t mode = access & 0x07;
  std::string line = "3Dh " + std::string(path) + " " + (mode <= 2 ? kAccess[mode] : Hex(access));
  // Opening for writing sets the direction for a critical error but does not count as a change, so
  // a write-protected disk is first met by the write itself.
  if (uint16_t e = Faults(DosCall::kOpen, mode != platform::kDosOpenRead, false)) return Done(e, line);
  if (mode > platform::kDosOpenReadWrite) return Done(platform::kDosInvalidAccessCode, line);
  Target t;
  if (uint16_t e = Locate(path, platform::kDosFileNotFound, t)) return Done(e, line);
  if (t.device) return Done(OpenDevice(t.path.name, handle), line);
  if (!t.found) return Done(platform::kDosFileNotFound, line);
  if (t.entry.directory) return Done(platform::kDosAccessDenied, line);
  if (t.entry.readOnly && mode != platform::kDosOpenRead) return Done(platform::kDosAccessDenied, line);
  Opening how = mode == platform::kDosOpenRead ? Opening::kRead : Opening::kWrite;
  if (uint16_t e = OpenFile(t, t.entry.host, how, mode, handle)) return Done(e, line);
  return Done(0, line, "handle " + std::to_string(handle));
}

uint16_t DosFs::Close(uint16_t handle) {
  std::string line = "3Eh " + std::to_string(handle);
  Handle* x = Valid(handle);
  if (!x) return Done(platform::kDosInvalidHandle, line);
  // Only a file that was written to has something left to store at its close, so only then does
  // the close count as a change and meet a write-protected disk.
  uint16_t e = Faults(DosCall::kClose, x->written, x->written);
  // Whatever the answer, the handle is given back.
  if (x->fd >= 0 && ::close(x->fd) != 0 && !e) e = HostError(errno, true, platform::kDosAccessDenied);
  *x = Handle{};
  return Done(e, line);
}

uint16_t DosFs::Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  std::string line = "3Fh " + std::to_string(handle) + " " + std::to_string(count);
  // Set first, so that a call that fails reports no bytes.
  done = 0;
  Handle* x = Valid(handle);
  if (!x) return Done(platform::kDosInvalidHandle, line);
  // A wrong handle or access is refused before the plan is asked, so such a call does not use up a
  // fault's count.
  if (x->access == platform::kDosOpenWrite) return Done(platform::kDosAccessDenied, line);
  if (uint16_t e = Faults(DosCall::kRead, false, false)) return Done(e, line);
  if (x->kind == Handle::Kind::kFile && count && x->position < kMaxPosition) {
    // The position lives in the handle and is passed along, so the host's own file position plays
    // no part. At or past the end pread gives 0 bytes, which is success with nothing read.
    ssize_t n = ::pread(x->fd, buffer, count, static_cast<off_t>(x->position));
    if (n < 0) return Done(HostError(errno, false, platform::kDosAccessDenied), line);
    done = static_cast<uint16_t>(n);
    x->position += done;
  }
  return Done(0, line, std::to_string(done));
}

uint16_t DosFs::Write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
  std::string line = "40h " + std::to_string(handle) + " " + std::to_string(count);
  done = 0;
  Handle* x = Valid(handle);
  if (!x) return Done(platform::kDosInvalidHandle, line);
  if (x->access == platform::kDosOpenRead) return Done(platform::kDosAccessDenied, line);
  // Output to a device is no change to the disk and goes through on a write-protected one.
  if (uint16_t e = Faults(DosCall::kWrite, true, x->kind == Handle::Kind::kFile)) return Done(e, line);
  if (x->kind == Handle::Kind::kStdout) {
    // The sink may refuse the bytes, which shows as a count of 0 and not as an error. With no
    // sink, or nothing to write, the full count is reported.
    done = (!stdout_ || !count || stdout_(static_cast<const char*>(data), count)) ? count : 0;
    if (stdoutIsConsole_ && console_ && count) console_(static_cast<const char*>(data), count);
  } else if (x->kind == Handle::Kind::kConsole) {
    if (console_ && count) console_(static_cast<const char*>(data), count);
    done = count;
  } else if (x->kind == Handle::Kind::kNul) {
    done = count;
  } else {
    struct stat st {};
    if (::fstat(x->fd, &st) != 0) return Done(HostError(errno, true, platform::kDosAccessDenied), line);
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // The file may grow by what the disk has free, and not past 4 GB.
    uint64_t limit = std::min(size + faults_.FreeBytes(), kMaxPosition);
    // With a file of 100 bytes, 50 free, position 120 and count 100, the limit is 150: 30 bytes
    // are stored, a short count without an error. A position at or past the limit stores nothing.
    uint64_t end = std::min<uint64_t>(x->position + count, limit);
    if (count == 0) {
      // DOS cuts the file at the position, or makes it that long.
      uint64_t to = std::min(x->position, limit);
      if (::ftruncate(x->fd, static_cast<off_t>(to)) != 0)
        return Done(HostError(errno, true, platform::kDosAccessDenied), line);
      // Only growth is charged; cutting a file gives the plan's disk no room back.
      if (to > size) faults_.Grew(to - size);
      x->written = true;
    } else if (end > x->position) {
      uint64_t want = end - x->position;
      uint64_t stored = 0;
      while (stored < want) {
        ssize_t n = ::pwrite(x->fd, static_cast<const char*>(data) + stored, want - stored,
                             static_cast<off_t>(x->position + stored));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOSPC) break;  // the host's disk is full: a short count, as DOS gives
        if (n < 0) return Done(HostError(errno, true, platform::kDosAccessDenied), line);
        if (n == 0) break;
        stored += static_cast<uint64_t>(n);
      }
      // Bytes written over old ones cost nothing, but a gap before the position does: a file of
      // 100 bytes written from 120 to 150 is charged 50.
      if (x->position + stored > size) faults_.Grew(x->position + stored - size);
      x->written = x->written || stored > 0;
      x->position += stored;
      done = static_cast<uint16_t>(stored);
    }
  }
  return Done(0, line, std::to_string(done));
}

uint16_t DosFs::Seek(uint16_t handle, uint8_t from, int32_t offset, uint32_t& position) {
  std::string line = "42h " + std::to_string(handle) + " " + std::to_string(from) + " " + std::to_string(offset);
  Handle* x = Valid(handle);
  if (!x) return Done(platform::kDosInvalidHandle, line);
  if (from > platform::kDosSeekEnd) return Done(platform::kDosInvalidFunction, line);
  if (uint16_t e = Faults(DosCall::kSeek, false, false)) return Done(e, line);
  // Stays 0 when seeking from the start, and for devices. The sum is cut to 32 bits, so an offset
  // of -1 from the start gives FFFFFFFFh, where Read and Write then move no bytes.
  uint64_t base = 0;
  if (x->kind == Handle::Kind::kFile) {
    if (from == platform::kDosSeekCurrent) base = x->position;
    if (from == platform::kDosSeekEnd) {
      struct stat st {};
      if (::fstat(x->fd, &st) != 0) return Done(HostError(errno, false, platform::kDosAccessDenied), line);
      base = static_cast<uint64_t>(st.st_size);
    }
    // DOS keeps any 32-bit value, one before the start too.
    x->position = (base + static_cast<uint64_t>(static_cast<int64_t>(offset))) & kMaxPosition;
  }
  position = static_cast<uint32_t>(x->position);
  return Done(0, line, std::to_string(position));
}

uint16_t DosFs::Delete(const char* path) {
  std::string line = "41h " + std::string(path);
  if (uint16_t e = Faults(DosCall::kDelete, true, true)) return Done(e, line);
  Target t;
  if (uint16_t e = Locate(path, platform::kDosFileNotFound, t)) return Done(e, line);
  if (t.device) return Done(platform::kDosAccessDenied, line);
  if (!t.found) return Done(platform::kDosFileNotFound, line);
  if (t.entry.directory || t.entry.readOnly) return Done(platform::kDosAccessDenied, line);
  // Takes away this one host name. Other links to the file keep it, and a handle still open on it
  // goes on working.
  if (::unlinkat(t.dir.fd, t.entry.host.c_str(), 0) != 0)
    return Done(HostError(errno, true, platform::kDosFileNotFound), line);
  return Done(0, line);
}

uint16_t DosFs::Rename(const char* from, const char* to) {
  std::string line = "56h " + std::string(from) + " " + std::string(to);
  if (uint16_t e = Faults(DosCall::kRename, true, true)) return Done(e, line);
  // Both names are parsed before either folder is looked at.
  DosPath pa, pb;
  uint16_t e = ParseNamed(from, platform::kDosFileNotFound, pa);
  if (e) return Done(e, line);
  e = ParseNamed(to, platform::kDosPathNotFound, pb);
  if (e) return Done(e, line);
  if (pa.drive != pb.drive) return Done(platform::kDosNotSameDevice, line);
  if (DeviceName(pa.name) || DeviceName(pb.name)) return Done(platform::kDosAccessDenied, line);
  Target a, b;
  if ((e = Locate(from, platform::kDosFileNotFound, a))) return Done(e, line);
  // A missing source is reported before the target's folder is opened, so with both wrong the
  // program hears of the file.
  if (!a.found) return Done(platform::kDosFileNotFound, line);
  if ((e = Locate(to, platform::kDosPathNotFound, b))) return Done(e, line);
  // The host's rename would silently replace the target, so an existing name must be stopped here.
  if (b.found) return Done(platform::kDosAccessDenied, line);
  if (a.entry.directory) {
    // A directory keeps its place, and no drive's current directory moves.
    if (pa.dirs != pb.dirs) return Done(platform::kDosAccessDenied, line);
    std::vector<std::string> full = pa.dirs;
    full.push_back(pa.name);
    const std::vector<std::string>& cwd = drives_.at(pa.drive).cwd;
    // Refuses the folder if the current directory is it or lies below it: with the current
    // directory GAMES\CHESS, GAMES cannot be renamed. Otherwise cwd would hold a name that is
    // gone.
    if (cwd.size() >= full.size() && std::equal(full.begin(), full.end(), cwd.begin()))
      return Done(platform::kDosAccessDenied, line);
    full.back() = pb.name;
    if (DirectoryPathLength(full) > guess::kDosMaxDirectoryPath) return Done(platform::kDosPathNotFound, line);
  }
  if (::renameat(a.dir.fd, a.entry.host.c_str(), b.dir.fd, pb.name.c_str()) != 0)
    return Done(HostError(errno, true, platform::kDosFileNotFound), line);
  return Done(0, line);
}

uint16_t DosFs::MkDir(const char* path) {
  std::string line = "39h " + std::string(path);
  if (uint16_t e = Faults(DosCall::kMkDir, true, true)) return Done(e, line);
  DosPath p;
  uint16_t e = ParseNamed(path, platform::kDosPathNotFound, p);
  if (e) return Done(e, line);
  if (DeviceName(p.name)) return Done(platform::kDosAccessDenied, line);
  std::vector<std::string> full = p.dirs;
  full.push_back(p.name);
  if (DirectoryPathLength(full) > guess::kDosMaxDirectoryPath) return Done(platform::kDosPathNotFound, line);
  Target t;
  if ((e = Locate(path, platform::kDosPathNotFound, t))) return Done(e, line);
  // A file of that name stands in the way just as a folder does.
  if (t.found) return Done(platform::kDosAccessDenied, line);
  if (::mkdirat(t.dir.fd, p.name.c_str(), 0755) != 0)
    return Done(HostError(errno, true, platform::kDosPathNotFound), line);
  return Done(0, line);
}

uint16_t DosFs::RmDir(const char* path) {
  std::string line = "3Ah " + std::string(path);
  if (uint16_t e = Faults(DosCall::kRmDir, true, true)) return Done(e, line);
  Target t;
  if (uint16_t e = Locate(path, platform::kDosPathNotFound, t)) return Done(e, line);
  // A file, a device or nothing by that name: DOS finds no such directory.
  if (t.device || !t.found || !t.entry.directory) return Done(platform::kDosPathNotFound, line);
  std::vector<std::string> full = t.path.dirs;
  full.push_back(t.path.name);
  // Only the current directory itself is checked. Its parents hold at least that folder, so the
  // host refuses to remove them as not empty, which becomes "access denied".
  if (drives_.at(t.path.drive).cwd == full) return Done(platform::kDosCurrentDirectory, line);
  // A directory that holds anything cannot go.
  if (::unlinkat(t.dir.fd, t.entry.host.c_str(), AT_REMOVEDIR) != 0)
    return Done(HostError(errno, true, platform::kDosAccessDenied), line);
  return Done(0, line);
}

uint16_t DosFs::ChDir(const char* path) {
  std::string line = "3Bh " + std::string(path);
  if (uint16_t e = Faults(DosCall::kChDir, false, false)) return Done(e, line);
  DosPath p;
  uint16_t e = WholeDirectory(Parse(path, false, p), p);
  if (e) return Done(e, line);
  int dirfd = -1;
  if ((e = OpenDirectory(p, dirfd))) return Done(e, line);
  ::close(dirfd);
  // Set only after the walk has worked. The current drive does not change: "D:\X" moves D's
  // directory, and SetDrive alone switches drives for a running program.
  drives_.at(p.drive).cwd = p.dirs;
  return Done(0, line);
}

DosFs::Resolved DosFs::Resolve(const std::string& path, bool directory) const {
  // Answers without asking the plan or writing to the log, so a lookup through here uses up no
  // fault.
  char drive = path.size() >= 2 && path[1] == ':' ? AsciiUpper(path[0]) : CurrentDrive();
  if (!Mounted(drive)) return {platform::kDosInvalidDrive, "", false};
  if (directory) {
    DosPath p;
    uint16_t e = Parse(path.c_str(), false, p);
    bool bad = e == kBadLastName;
    if ((e = WholeDirectory(e, p))) return {e, "", bad};
    int dirfd = -1;
    if ((e = OpenDirectory(p, dirfd))) return {e, "", false};
    ::close(dirfd);
    return {0, p.Text(), false};
  }
  Target t;
  uint16_t e = Locate(path.c_str(), platform::kDosFileNotFound, t);
  // Locate gives the same error for a missing file and a malformed last name, so the path is
  // parsed again to tell them apart in the last field.
  if (e == platform::kDosFileNotFound && Parse(path.c_str(), false, t.path) == kBadLastName)
    return {e, "", true};
  if (e) return {e, "", false};
  if (t.device || !t.found || t.entry.directory) return {platform::kDosFileNotFound, "", false};
  t.path.name = t.entry.dos;
  return {0, t.path.Text(), false};
}

uint16_t DosFs::GetCurDir(uint8_t drive, char (&path)[64]) {
  std::string line = "47h " + std::to_string(drive);
  if (uint16_t e = Faults(DosCall::kGetCurDir, false, false)) return Done(e, line);
  // 0 means the current drive, 1 is A, 2 is B and so on. Numbers past 26 lie beyond Z and are
  // refused below.
  char letter = static_cast<char>('A' + (drive ? drive - 1 : current_));
  auto it = drives_.find(letter);
  if (drive > 26 || it == drives_.end()) return Done(platform::kDosInvalidDrive, line);
  std::string dir = JoinDirs(it->second.cwd);
  // DOS gives the path without drive or leading backslash, so the root is an empty string and only
  // its terminator is copied. The log line adds the backslash.
  std::memcpy(path, dir.c_str(), std::min(dir.size() + 1, sizeof path));
  path[sizeof path - 1] = 0;
  return Done(0, line, "\\" + dir);
}

uint16_t DosFs::QueryLargestBlock() {
  // Called for its effects: it counts the query, may end the run, and lets a LowMemory fault take
  // hold. It must therefore come before LargestBlock is read.
  Faults(DosCall::kLargestBlock, false, false);
  Record("48h FFFFh -> " + Hex(faults_.LargestBlock()));
  return faults_.LargestBlock();
}

uint8_t DosFs::SetDrive(uint8_t drive) {
  // A drive that is not mounted is ignored without an error; the program gets the number of
  // letters either way and must ask for the current drive to find out.
  if (drive < DriveLetters() && Mounted(static_cast<char>('A' + drive))) current_ = drive;
  return DriveLetters();
}

// ---- search ----

uint16_t DosFs::FindFirst(const char* pattern, uint8_t attr, platform::DosDta& dta) {
  std::string line = "4Eh " + std::string(pattern) + " " + Hex(attr);
  if (uint16_t e = Faults(DosCall::kFindFirst, false, false)) return Done(e, line);
  DosPath p;
  uint16_t e = ParseNamed(pattern, platform::kDosPathNotFound, p, true);
  if (e) return Done(e, line);
  int dirfd = -1;
  // Opened once just to check it: a missing folder is an error of its own here, whereas Search
  // would only say "no more files".
  if ((e = OpenDirectory(p, dirfd))) return Done(e, line);
  ::close(dirfd);
  // Volume labels only: the simulated drives have none.
  if (attr == platform::kDosAttrVolume) return Done(platform::kDosNoMoreFiles, line);
  // The DTA has no room for a path, so it holds an index into searched_, and a folder searched
  // before gets its old index again. Programs may keep a DTA for long, so entries must not be
  // moved or removed while one is in use.
  auto known = std::find(searched_.begin(), searched_.end(), std::make_pair(p.drive, p.dirs));
  size_t id = static_cast<size_t>(known - searched_.begin());
  if (known == searched_.end()) searched_.emplace_back(p.drive, p.dirs);
  std::memset(dta.reserved, 0, sizeof dta.reserved);
  dta.reserved[kDtaMark] = kSearchMark;
  dta.reserved[kDtaDrive] = static_cast<uint8_t>(p.drive - 'A');
  dta.reserved[kDtaAttr] = attr;
  Put16(dta.reserved + kDtaNext, 0);
  Put16(dta.reserved + kDtaDir, static_cast<uint16_t>(id));
  std::string fcb = FcbName(p.name);
  std::memcpy(dta.reserved + kDtaPattern, fcb.data(), 11);
  e = Search(dta);
  return Done(e, line, dta.name);
}

uint16_t DosFs::FindNext(platform::DosDta& dta) {
  std::string line = "4Fh";
  if (uint16_t e = Faults(DosCall::kFindNext, false, false)) return Done(e, line);
  // The DTA holds all that the search needs, so a program can run several at once, each with a DTA
  // of its own.
  uint16_t e = Search(dta);
  return Done(e, line, dta.name);
}

// Goes on from the entry the DTA names: "." and ".." first in a directory
// below the root (directories asked for), then the entries by name.
uint16_t DosFs::Search(platform::DosDta& dta) {
  const uint8_t* r = dta.reserved;
  uint16_t id = Get16(r + kDtaDir);
  // A DTA that FindFirst did not fill, or that was overwritten, lacks the mark or names an unknown
  // folder. It ends the search instead of reaching past searched_.
  if (r[kDtaMark] != kSearchMark || id >= searched_.size()) return platform::kDosNoMoreFiles;
  DosPath p;
  p.drive = searched_[id].first;
  p.dirs = searched_[id].second;
  // The drive may have been unmounted since FindFirst, and OpenDirectory needs it mounted.
  if (!drives_.count(p.drive)) return platform::kDosNoMoreFiles;
  int dirfd = -1;
  if (OpenDirectory(p, dirfd)) return platform::kDosNoMoreFiles;
  UniqueFd dir(dirfd);
  std::vector<Entry> entries;
  uint8_t attr = r[kDtaAttr];
  if (!p.dirs.empty() && (attr & platform::kDosAttrDirectory)) {
    // The dots take indexes 0 and 1. As attr comes from the DTA, they are there in each call of
    // one search or in none, so the stored index keeps its meaning.
    for (const char* dot : {".", ".."}) {
      Entry e;
      e.dos = dot;
      e.directory = true;
      struct stat st {};
      if (::fstat(dir.fd, &st) == 0) e.mtime = st.st_mtime;
      entries.push_back(e);
    }
  }
  for (Entry& e : List(dir.fd)) entries.push_back(std::move(e));
  std::string pattern(reinterpret_cast<const char*>(r + kDtaPattern), 11);
  for (size_t i = Get16(r + kDtaNext); i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // Folders appear only if asked for; files always do, read-only ones included.
    if ((e.directory && !(attr & platform::kDosAttrDirectory)) || !FcbMatch(pattern, FcbName(e.dos))) continue;
    Put16(dta.reserved + kDtaNext, static_cast<uint16_t>(i + 1));
    dta.attr = e.directory
                   ? platform::kDosAttrDirectory
                   : static_cast<uint8_t>(platform::kDosAttrArchive | (e.readOnly ? platform::kDosAttrReadOnly : 0));
    std::tm t{};
    ::gmtime_r(&e.mtime, &t);
    // Without this a file from before 1980 would give a negative year, which does not fit the
    // seven bits of the date.
    if (t.tm_year < 80) {  // DOS's dates start in 1980
      t = std::tm{};
      t.tm_year = 80;
      t.tm_mday = 1;
    }
    // Hours, minutes and half seconds share 16 bits: 13:45:30 is 13, 45 and 15, or 6DAFh. An odd
    // second is rounded down.
    Put16(dta.time, static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2));
    // The year counts from 1980: 4 July 1996 is 16, 7 and 4, or 20E4h. tm_mon starts at 0, hence
    // the + 1.
    Put16(dta.date, static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday));
    // The field has 32 bits, so a larger host file shows as FFFFFFFFh and not as its size cut to
    // the low bits.
    uint32_t size = e.directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(e.size, kMaxPosition));
    for (int b = 0; b < 4; ++b) dta.size[b] = static_cast<uint8_t>(size >> (8 * b));
    std::memset(dta.name, 0, sizeof dta.name);
    // Copies one byte less than the field holds; the zeros set before then end the name.
    std::memcpy(dta.name, e.dos.c_str(), std::min(e.dos.size(), sizeof dta.name - 1));
    return 0;
  }
  // Leaves the index at the end, so asking again goes on giving "no more files" and does not start
  // over.
  Put16(dta.reserved + kDtaNext, static_cast<uint16_t>(entries.size()));
  return platform::kDosNoMoreFiles;
}

}  // namespace sim
