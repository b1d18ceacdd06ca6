// A machine folder: its state file and one folder per drive (C/ at least).
#pragma once

#include <filesystem>
#include <string>

namespace simpc {

namespace fs = std::filesystem;

// $SIMPC_HOME if set, else $HOME/.simpc/default.
fs::path DefaultMachineDir();
// Where the package files come from: $SIMPC_DIST if set (UsageError when
// it names no folder); else dist/ beside the simpc executable, as the build
// tree has it; else the package folder of an installed simpc. Empty when
// there is none.
fs::path DistDir();
// Where DistDir looks, for messages.
std::string DistPlaces();

// A full DOS path as the simulated DOS gives it (sim::DosFs::Resolve), split.
struct DosLocation {
  char drive;             // 'C'
  std::string directory;  // "\6X86" (root: "\")
  std::string name;       // file name, empty for a directory

  // "C:\6X86\LUMIKET.EXE"; with `directory`, "C:\6X86" is a directory.
  static DosLocation Of(const std::string& fullPath, bool directory);
  std::string Path() const;  // "C:\6X86\LUMIKET.EXE"
};

class MachineDir {
 public:
  explicit MachineDir(fs::path root) : root_(std::move(root)) {}

  const fs::path& Root() const { return root_; }
  // The folders of a new machine: drive C in the root.
  void MakeFolders() const;
  // Copies each file of dist that C:\6X86 lacks (case-insensitively); never
  // overwrites. A missing dist folder adds nothing.
  void AddPackageFiles(const fs::path& dist) const;

 private:
  fs::path root_;
};

}  // namespace simpc
