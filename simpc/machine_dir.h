// A machine folder: its state file and one folder per drive (C/ at least),
// and DOS paths resolved onto those folders.
#pragma once

#include <filesystem>
#include <optional>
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

struct DosLocation {
  char drive;             // 'C'
  std::string directory;  // "\6X86" (root: "\")
  std::string name;       // file name, empty for a directory
  fs::path host;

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

  // Resolves a DOS path (drive optional; "\" or "/" separators; "." and "..")
  // against the current drive and directory. Every name is matched
  // case-insensitively among the 8.3 names of the drive's folder; the result
  // never leaves that folder. Throws UsageError on a malformed path; nullopt
  // when a part does not exist or is not of the kind asked for.
  std::optional<DosLocation> Resolve(const std::string& dosPath, char drive, const std::string& directory,
                                     bool wantDirectory) const;

 private:
  fs::path root_;
};

}  // namespace simpc
