// A machine folder held by this process. Runs on one folder exclude each
// other through a lock on the folder itself; the state file is read and
// replaced through the folder's descriptor, never through a link.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/profiles.h"

namespace simpc {

namespace fs = std::filesystem;

class LockedMachine {
 public:
  enum class Access { Read, Write };  // a shared or an exclusive lock

  // The folder, locked (waiting while another run holds it); nullptr when
  // there is no folder at `root`.
  static std::unique_ptr<LockedMachine> Open(const fs::path& root, Access access);
  ~LockedMachine();
  LockedMachine(const LockedMachine&) = delete;
  LockedMachine& operator=(const LockedMachine&) = delete;

  const fs::path& Root() const { return root_; }
  fs::path StateFile() const { return root_ / kStateName; }

  // Throws UsageError when the state file, C/ or C/6X86 is a symbolic link:
  // what simpc writes stays inside the machine folder.
  void RefuseLinks() const;
  bool HasState() const;
  // Throws UsageError for a state file that cannot be read or is corrupt.
  sim::CpuState LoadState() const;

  // Writes the state to a new file of its own (opened without following
  // links), so a run that could not save is found out before it starts.
  void PrepareSave(const sim::CpuState& state);
  // Writes the final state into that file and renames it over the state
  // file: a reader sees the old state or the new one, never a part.
  void CommitSave(const sim::CpuState& state);
  // The state written once and renamed into place.
  void Save(const sim::CpuState& state) {
    PrepareSave(state);
    RenameIntoPlace();
  }

  static constexpr const char* kStateName = "machine.json";

 private:
  friend class NewMachine;
  LockedMachine(fs::path root, int fd) : root_(std::move(root)), fd_(fd) {}
  static bool Lock(int fd, Access access, const fs::path& root);
  void RemoveStaleTemporaries() const;
  void DropTemporary();
  void RenameIntoPlace();
  [[noreturn]] void SaveFailed(const std::string& why);

  fs::path root_;
  int fd_ = -1;
  int tempFd_ = -1;
  std::string tempName_;
};

// A machine made whole in a folder beside its place and moved there in one
// rename, so a command that fails leaves no machine behind and a run that
// waits for the lock never finds half a machine.
class NewMachine {
 public:
  // Makes the folder (and the parents of `root` that are missing).
  explicit NewMachine(const fs::path& root);
  ~NewMachine();  // removes what was made unless it was moved into place
  NewMachine(const NewMachine&) = delete;
  NewMachine& operator=(const NewMachine&) = delete;

  // The folder being made, locked for writing.
  LockedMachine& Folder() { return *folder_; }
  // Moves the folder to `root`; nullptr (and nothing moved) when a machine
  // folder appeared there meanwhile.
  std::unique_ptr<LockedMachine> Commit();

 private:
  fs::path root_;
  std::vector<fs::path> madeParents_;
  std::unique_ptr<LockedMachine> folder_;
};

}  // namespace simpc
