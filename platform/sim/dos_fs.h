// The simulated DOS's files, drives and directories: each drive is a host
// folder. Names are 8.3 and case-insensitive (a host entry whose name is not
// a valid 8.3 name, or that is a symbolic link or anything but a file or a
// folder, is not on the drive); longer names are cut to 8.3 as DOS cuts them,
// ".." above the root is the root, and a path never leads out of its drive's
// folder (the name rules are dos_names.h). DOS's devices are in every
// folder: CON is the console, NUL, AUX, PRN, COM1-4 and LPT1-3 lead nowhere
// on this PC. DOS never writes into a host file that has other links (a
// machine folder copied with hard links shares its files with the
// original): creating a file over it makes a new file, and opening it for
// writing first gives the name a copy of its own.
// Each service answers as INT 21h does, with DOS's error codes; the program's
// INT 23h and INT 24h handlers are called where DOS calls them. The fault
// plan (dos_faults.h) decides which calls fail, and how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/dos_faults.h"
#include "platform/sim/dos_names.h"

namespace sim {
// Receives the program's standard output; returns false when the write failed.
using StdoutSink = std::function<bool(const char* data, std::size_t length)>;
}  // namespace sim

namespace sim {

class DosFs {
 public:
  static constexpr char kDefaultLastDrive = 'E';  // DOS's LASTDRIVE without a CONFIG.SYS line
  static constexpr int kHandles = 20;             // the process's handle table; 0-4 are CON, AUX, PRN

  // The handlers a program installs (INT 23h, INT 24h) and DOS's own ending
  // of a program that aborts (no exit procedures). Unset, they act as DOS's
  // defaults do with nobody to answer: break and critical error abort.
  struct Handlers {
    std::function<uint8_t(uint8_t ah, uint8_t code)> critical;  // returns AL
    std::function<bool()> ctrlBreak;                            // true: the call goes on
    std::function<void(const std::string& why)> abort;          // does not return
    // The fault plan's power cut: the run ends at once, files as they are.
    std::function<void(const std::string& why)> powerCut;  // does not return
  };

  DosFs();
  ~DosFs();
  DosFs(const DosFs&) = delete;
  DosFs& operator=(const DosFs&) = delete;

  // ---- drives ----
  // False when folder is not a folder (a symbolic link is not one).
  bool Mount(char drive, const std::filesystem::path& folder);
  void Unmount(char drive);
  bool Mounted(char drive) const;
  void SetLastDrive(char letter);  // LASTDRIVE=
  // The drive letters DOS knows: LASTDRIVE, or more when more are mounted.
  uint8_t DriveLetters() const;

  // ---- the program ----
  // The current drive and that drive's directory ("\" or "\6X86"), as the
  // shell that starts the program has them.
  void StartProgram(char drive, const std::string& directory);
  void EndProgram();  // DOS closes what the program left open
  void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
  // Where handle 1 (standard output, perhaps redirected) writes; a sink that
  // fails stored nothing, which the program sees as a full disk.
  void SetStandardOutput(StdoutSink out) { stdout_ = std::move(out); }
  // Standard output not redirected is CON: with this on, what the program
  // writes there is on the screen too, as well as in the sink. Off, the
  // sink alone has it (a front end that shows the sink beside the screen).
  void SetStandardOutputIsConsole(bool on) { stdoutIsConsole_ = on; }
  bool StandardOutputIsConsole() const { return stdoutIsConsole_; }
  // Where CON writes: handles 0 and 2, and a file named CON.
  void SetConsoleOutput(std::function<void(const char*, std::size_t)> out) { console_ = std::move(out); }
  char CurrentDrive() const { return static_cast<char>('A' + current_); }
  std::string CurrentDirectory(char drive) const;
  int OpenFiles() const;  // files the program has open (not counting 0-4)

  // ---- paths, as the shell finds a program and a directory ----
  // Where DOS finds `path` from the current drive and directory: a file
  // (no device) or, with `directory`, a directory. error 0 and the full
  // path ("C:\6X86\KORVANE.EXE", "C:\6X86", "C:\"), or DOS's error: 15 no
  // such drive, 3 path not found, 2 file not found. badName: the last name
  // is none DOS can hold ("A*B"). Not a service call: nothing is logged.
  struct Resolved {
    uint16_t error = 0;
    std::string path;
    bool badName = false;
  };
  Resolved Resolve(const std::string& path, bool directory) const;

  // ---- INT 21h ----
  uint16_t Create(const char* path, uint8_t attr, uint16_t& handle);
  uint16_t Open(const char* path, uint8_t access, uint16_t& handle);
  uint16_t Close(uint16_t handle);
  uint16_t Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
  uint16_t Write(uint16_t handle, const void* data, uint16_t count, uint16_t& done);
  uint16_t Seek(uint16_t handle, uint8_t from, int32_t offset, uint32_t& position);
  uint16_t Delete(const char* path);
  uint16_t Rename(const char* from, const char* to);
  uint16_t MkDir(const char* path);
  // An empty directory removed; not its drive's current directory.
  uint16_t RmDir(const char* path);
  uint16_t ChDir(const char* path);
  uint16_t GetCurDir(uint8_t drive, char (&path)[64]);
  uint8_t GetDrive() const { return current_; }
  uint8_t SetDrive(uint8_t drive);
  uint16_t FindFirst(const char* pattern, uint8_t attr, platform::DosDta& dta);
  uint16_t FindNext(platform::DosDta& dta);
  bool GetVerify() const { return verify_; }
  void SetVerify(bool on) { verify_ = on; }
  uint16_t LargestBlock() const { return faults_.LargestBlock(); }
  // 48h with BX = FFFFh, as a program asks what it could have: the largest
  // free block in paragraphs (logged, and counted for LowMemory).
  uint16_t QueryLargestBlock();
  platform::DosExtError ExtendedError() const { return extError_; }

  // ---- faults ----
  DosFaultPlan& faults() { return faults_; }

  // ---- observation ----
  // One line per service call: "3Dh C:\X.TXT read -> error 2",
  // "3Fh 5 128 -> 128" (what it gave), "3Eh 5 -> ok". A run's log keeps its
  // last calls: when it reaches kLogLimit lines, the older half goes, and
  // LogDropped() counts what went since the last ClearLog.
  static constexpr size_t kLogLimit = size_t{1} << 16;
  const std::vector<std::string>& Log() const { return log_; }
  uint64_t LogDropped() const { return logDropped_; }
  void ClearLog() {
    log_.clear();
    logDropped_ = 0;
  }

 private:
  struct Drive {
    int fd = -1;                    // the folder, opened without following links
    std::vector<std::string> cwd;   // components of the current directory
  };
  struct Handle {
    enum class Kind : uint8_t { kFree, kStdout, kConsole, kNul, kFile } kind = Kind::kFree;
    int fd = -1;
    uint8_t access = 0;
    uint64_t position = 0;
    bool written = false;  // its close updates the directory
    std::string name;
  };
  struct Target;
  // The directory names of drive `letter` DOS knows, or nullptr.
  const std::vector<std::string>* DriveCwd(char letter) const;
  uint16_t Parse(const char* text, bool wildcards, DosPath& out) const;
  // A path that must end in a name: one that does not (or cannot be a DOS
  // name) is answered with `noName`, the service's own error.
  uint16_t ParseNamed(const char* text, uint16_t noName, DosPath& out, bool wildcards = false) const;
  uint16_t OpenDirectory(const DosPath& p, int& fd) const;
  // What the services that name a file begin with: the path parsed, a
  // device name told apart, its folder opened and the name looked up.
  uint16_t Locate(const char* text, uint16_t noName, Target& t) const;
  // What the fault plan makes of the call: 0, or its error. `writing`: the
  // call is a write as INT 24h sees it; `changes`: it changes the disk.
  uint16_t Faults(DosCall call, bool writing, bool changes);
  uint16_t Critical(uint8_t code, uint8_t allowed, unsigned tries, bool writing);
  uint16_t HostError(int err, bool writing, uint16_t notFound);
  [[noreturn]] void Abort(const std::string& why);
  // Logs the call: "line -> result", or "line -> error N".
  uint16_t Done(uint16_t error, const std::string& line, const std::string& result = "ok");
  void Record(std::string line);
  int FreeHandle() const;
  Handle* Valid(uint16_t handle);
  enum class Opening : uint8_t { kRead, kWrite, kTruncate, kNew };
  uint16_t OpenFile(const Target& t, const std::string& host, Opening how, uint8_t access, uint16_t& handle);
  uint16_t OpenDevice(const std::string& name, uint16_t& handle);
  uint16_t Search(platform::DosDta& dta);

  std::map<char, Drive> drives_;
  char lastDrive_ = kDefaultLastDrive;
  uint8_t current_ = 2;  // C:
  Handle handles_[kHandles];
  std::vector<std::pair<char, std::vector<std::string>>> searched_;  // directories FindFirst went through
  bool verify_ = false;
  platform::DosExtError extError_{};
  uint16_t critical_ = 0;  // the extended error behind a "fail" answer
  DosFaultPlan faults_;
  Handlers handlers_;
  StdoutSink stdout_;
  bool stdoutIsConsole_ = false;
  std::function<void(const char*, std::size_t)> console_;
  std::vector<std::string> log_;
  uint64_t logDropped_ = 0;
};

}  // namespace sim
