// Runs the simpc executable for tests: exit code, standard output and
// standard error, with a machine folder of its own per test.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/host_files.h"

namespace simpc_test {

// Under the sanitizers their shadow memory comes on top of a run's own,
// so memory bounds are not held there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct SimpcResult {
  int exitCode = -1;
  std::string out;  // byte for byte
  std::string err;
  long maxResidentKb = 0;  // the peak resident memory of the run (of the prefix command, with one)
};

using Env = std::vector<std::pair<std::string, std::string>>;

struct Spawn {
  std::vector<std::string> prefix = {};  // runs simpc through this command ("prlimit", ...)
  std::string stdoutFile = {};           // standard output to this file instead ("/dev/full")
  std::string program = {};              // another simpc (an installed one)
};

// simpc with these arguments (no shell), standard input empty. SIMPC_HOME and
// SIMPC_DIST are removed from the environment before `env` is added. Safe to
// call from several threads at once. A run whose standard error lists
// protocol entries fails the current test unless it expects them
// (tests/support/checked_runs.h).
SimpcResult RunSimpc(const std::vector<std::string>& args, const Env& env = {}, const Spawn& spawn = {});
const char* SimpcPath();

// The names in a host folder, sorted ({} when it cannot be read).
std::vector<std::string> FolderEntries(const std::filesystem::path& dir);

// A temporary folder with a machine folder in it that does not exist yet
// (simpc makes it on first use) and a dist folder of placeholder package
// files (KORVANE.EXE, PALVERN.EXE, LUMIKET.EXE, INSTALL.EXE) for it.
class TempMachine {
 public:
  TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::filesystem::path& Dir() const { return machine_; }
  const std::filesystem::path& Dist() const { return dist_; }
  // The folder Dir() and Dist() are in.
  const std::filesystem::path& Base() const { return base_; }
  std::filesystem::path StateFile() const { return machine_ / "machine.json"; }
  // Host path of a DOS path on this machine, taken literally (upper case as
  // simpc makes its own folders): "C:\6X86\LUMIKET.EXE".
  std::filesystem::path Host(const std::string& dosPath) const;
  // Writes a file (folders included) at a DOS path.
  void WriteFile(const std::string& dosPath, const std::string& bytes) const;

  // simpc ARGS with SIMPC_HOME = Dir() and SIMPC_DIST = Dist().
  SimpcResult Simpc(const std::vector<std::string>& args, const Spawn& spawn = {}) const;
  // simpc run --machine Dir() ARGS.
  SimpcResult Run(const std::vector<std::string>& args) const;
  // simpc state --machine Dir() --json, its "cfg" value of one index ("E8").
  std::string Cfg(const std::string& index) const;
  std::string StateJson() const;

 private:
  sim_test::TempDir dir_;
  std::filesystem::path base_ = dir_.Path(), machine_ = base_ / "machine", dist_ = base_ / "dist";
};

// A test with a TempMachine.
class SimpcTest : public ::testing::Test {
 protected:
  TempMachine machine;
};

}  // namespace simpc_test
