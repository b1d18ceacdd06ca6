// The fault walk: a program's path is run once on a clean simulated PC to
// learn its DOS calls, then once more for every call with that call failing
// (each kind of fault that applies to it), and every run is held to the same
// rules: the failure is shown with its exact message and exit code, success
// never, the files are whole, no file is left open, and the calls before the
// fault are those of the clean run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/dos_fs.h"

namespace fault_walk {

// One DOS call of a run, read from the simulated DOS's log.
struct Call {
  sim::DosCall service = sim::DosCall::kAny;
  size_t index = 0;      // its place in the log
  unsigned nth = 0;      // among the run's calls of that service, from 1
  std::string line;      // as logged
  std::string file;      // the path it names, or the one its handle was opened on; "" for DOS's own handles
  // The call that opened the handle (its own service for a call that names
  // a path) and how many times that service had met the path then, this
  // one included: reads of C:\AUTOEXEC.BAT via its 2nd open.
  sim::DosCall via = sim::DosCall::kAny;
  unsigned ordinal = 0;
  uint16_t count = 0;    // the bytes a read or write asked for
  uint64_t grown = 0;    // bytes the run's files had grown by before this call
};

std::vector<Call> Calls(const std::vector<std::string>& log);

enum class Kind : uint8_t {
  kError,           // the call fails with a DOS error
  kCritical,        // a critical error, answered "fail"
  kCriticalNoFail,  // a critical error where "fail" is not allowed: a run-time error
  kDiskFull,        // the disk fills in the middle of this write
  kLowMemory,       // from this query of free memory on, too little
  // Faults that stay: every later call meets them too, the program's own
  // clean-up after the first failure included.
  kWriteProtectedFrom,  // from this call that writes on, the disk is write-protected
  kReadsFailFrom,       // from this read on, every read of a file fails
};
inline constexpr Kind kKinds[] = {Kind::kError,     Kind::kCritical,           Kind::kCriticalNoFail,
                                  Kind::kDiskFull,  Kind::kLowMemory,          Kind::kWriteProtectedFrom,
                                  Kind::kReadsFailFrom};
bool Persistent(Kind k);
const char* KindName(Kind k);

struct Fault {
  Kind kind;
  Call at;
  uint16_t value = 0;  // the DOS error, the critical-error code, or the paragraphs left
  uint64_t bytes = 0;  // disk full: the bytes that still fit
  // The number the program must report: the I/O result, or the run-time
  // error; 0 for too little memory.
  uint16_t Result() const;
  std::string Name() const;  // "create C:\AUTOEXEC.$$$ (3Ch #2): error 5"
};

// The faults of `kind` that apply to the calls of a run.
std::vector<Fault> FaultsOf(const std::vector<Call>& calls, Kind kind);
void Arm(sim::DosFs& dos, const Fault& f);

// DOS's texts for the numbers the walk makes the programs report.
std::string ErrorText(uint16_t n);
// A message template with {text} and {n}: "Error (1, {n})" -> "Error (1, 5)".
std::string Fill(const std::string& pattern, uint16_t n);

// What a run of a path showed and left.
struct Outcome {
  int exitCode = -1;
  bool stopped = false;
  std::string stopReason;
  std::string failure;     // the failure the program reported ("" none)
  bool succeeded = false;  // it reported success
  std::vector<std::string> log;
  std::vector<size_t> waits;  // at each wait for a key: the number of DOS calls made
  std::map<std::string, std::string> files;  // the files it left: path -> bytes
  std::string invariant;   // "" or what is wrong with the files and registers it left
};

struct Expected {
  std::string message;
  int exitCode;
  unsigned waits;  // keys the program waits for after the fault
  // A call whose failure does not touch what the path is for (a scratch
  // file left to be removed later): the run ends as the clean one.
  bool ridesOut = false;
};

// One path through a program's file operations.
struct Path {
  const char* name;
  std::vector<Kind> kinds;  // the faults its calls can meet
  // Runs the path on a new PC with the fault armed (none: the clean run);
  // `clean` is the clean run's outcome once there is one.
  std::function<Outcome(const Fault* fault, const Outcome* clean)> run;
  // The message and exit code for that fault.
  std::function<Expected(const Fault&)> expect;
  // The run killed at that call, as by a power cut, then a second run of
  // the path as its user would go on: what is wrong with the files it
  // leaves and what it showed ("" nothing). Unset: the path has no such walk.
  std::function<std::string(const Call& at, const Outcome& clean)> killed = nullptr;
};

// Files opened (3Ch, 3Dh) and not closed (3Eh) again.
int LeftOpen(const std::vector<std::string>& log);

// Runs the whole walk of one kind over a path, with gtest assertions.
void Walk(const Path& path, Kind kind);
// Kills the path's run at each of its calls in turn, then runs it again.
void WalkKills(const Path& path);

}  // namespace fault_walk
