// The harness of the fuzz targets: program logic on a fresh simulated
// machine per input, bounded, with the protocol checker on. A check that
// fails prints what the run gave and aborts, which the fuzzer reports as a
// crash (and the corpus replay of the plain build as a failed test).
//
// A target is LLVMFuzzerTestOneInput: it reads its input with Input, makes
// a Machine, describes the run and what may come of it, and calls
// RunChecked; a few more checks of its own may follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "tests/support/host_files.h"

namespace fuzz {

// An input taken from the front.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte();                 // 0 once the input is used up
  std::string Bytes(size_t n);    // at most n
  std::string Line(size_t max);   // up to a LF (taken, not returned), at most max bytes
  std::string Rest();
  bool Empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// One of every processor profile, by a byte of the input.
const sim::Profile& PickProfile(uint8_t b);

// The package programs as simpc runs them from C:\6X86.
sim::Program PackageProgram(void (*main)(), const char* fileName, const std::string& tail);

// Words of a command tail as DOS hands it over and the run-time library
// splits it: at most 126 bytes (`keep`), up to a NUL or CR, at blanks and
// tabs, at most 64 words.
std::vector<std::string> TailWords(const std::string& tail, size_t keep = 126);

// Files of drive C: by DOS path in upper case (C:\AUTOEXEC.BAT), and its
// folders apart: a file may hold any bytes.
using Files = std::map<std::string, std::string>;
using Folders = std::set<std::string>;

// A user at the keyboard, asked for a key each time the program waits for
// one, with the machine as it is then (the screen says what is asked).
// nullopt: the user types no more.
using User = std::function<std::optional<uint16_t>(sim::Machine&)>;

// The lines of a text file as DOS text reading gives them, whole: each
// ends at CR LF, LF or CR; a Ctrl-Z (1Ah) ends the file, as does its last
// byte.
std::vector<std::string> TextLines(const std::string& bytes);

struct Run {
  sim::Program program;
  std::vector<uint16_t> keys;  // typed when the program waits for a key
  User user;                   // instead of `keys`
  uint8_t shift = 0;           // the BIOS shift byte at 0040:0017
  // A drive C: of its own for the run, holding `drive` and the package
  // folder C:\6X86 that the programs start in.
  bool mountDrive = false;
  Files drive;
  Folders folders;  // made before the files; C:\6X86 always is
};

struct Expect {
  std::vector<int> exitCodes;   // what a run may end with
  bool faults = false;          // a forced run on the wrong processor may fault (216)
  bool keysMayRunOut = false;   // a wait after the last key is a normal end of the run
};

struct Outcome {
  sim::RunResult result;
  std::string out;                   // standard output
  std::vector<std::string> entries;  // the checker's
  std::string what;                  // the run, for the failure report
  Files drive;                       // drive C: after the run (with Run::mountDrive)
  Folders folders;
};

// The folder of drive C:, one per process, emptied for every run that
// mounts it, so that no input sees what an earlier one left.
class Drive {
 public:
  static Drive& Get();
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  void Fill(const Files& files, const Folders& folders);  // empties the folder first
  void Contents(Files& files, Folders& folders) const;

 private:
  Drive() = default;
  sim_test::TempDir folder_;
};

// Platform operations a run may make before the watchdog stops it; the
// longest runs of the package (palvern through a long key script) stay far
// below.
inline constexpr uint64_t kOperationLimit = 2'000'000;

// Runs `run` on `m` and checks: the run ended within the operation limit,
// by one of the exit codes, not stopped (but by the end of the keys where
// that is allowed); the checker recorded nothing (faults of a forced run
// aside), and a normal end left MAPEN closed.
Outcome RunChecked(sim::Machine& m, const Run& run, const Expect& expect);

[[noreturn]] void Fail(const std::string& why, const Outcome& o);
// Bytes as C would write them, for failure reports.
std::string Printable(const std::string& s);
inline void Require(bool ok, const std::string& why, const Outcome& o) {
  if (!ok) Fail(why, o);
}

// The registers the run may not have changed: every configuration register
// (CCR3's MAPEN nibble aside, and `except` bits of one index), CR0 and the
// TR2 words. TR1 only selects the word that TR2 reaches, so reading one
// changes it.
void RequireUnchanged(const sim::CpuState& before, const sim::CpuState& after, const Outcome& o,
                      int exceptIndex = -1, uint8_t exceptBits = 0);

}  // namespace fuzz
