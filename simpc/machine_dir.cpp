/*
 * Finds the machine folder and the package files, fills drive C of a machine, and splits full DOS
 * paths into drive, directory and name. The package source is an explicit setting or the first
 * existing candidate folder, and an empty path stands for none, which the copying step accepts as
 * nothing to do. Copying matches names as DOS would, ignoring case, so host files that differ only
 * in case count as one.
 */
#include "simpc/machine_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/sim/text.h"
#include "simpc/errors.h"

namespace simpc {

namespace {
using sim::AsciiUpper;

// A name DOS can hold in a directory entry: up to 8 characters, an optional
// extension of up to 3, no blanks, wildcards or reserved characters.
bool Valid83(const std::string& name) {
  auto dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // A trailing dot is refused here; a second dot lands in ext and fails the character check below,
  // as in "A.B.C" with ext "B.C".
  if (dot != std::string::npos && ext.empty()) return false;
  for (char c : base + ext) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || std::string("\"*+,./:;<=>?[\\]|").find(c) != std::string::npos) return false;
  }
  return true;
}

// The entry of dir whose 8.3 name is `name`, any case; symbolic links are
// not part of the drive. Of two, the first in byte order, as DOS sees it.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  std::optional<fs::path> found;
  // With ec given, a folder that cannot be opened yields an empty loop, so the result is "not
  // found" rather than an exception.
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::string entry = e.path().filename().string();
    if (!Valid83(entry) || AsciiUpper(entry) != AsciiUpper(name)) continue;
    if (e.is_symlink(ec)) continue;
    // Directory iteration has no fixed order; keeping the smallest name makes the choice stable:
    // "README.TXT" wins over "readme.txt".
    if (!found || entry < found->filename().string()) found = e.path();
  }
  return found;
}
}  // namespace

fs::path DefaultMachineDir() {
  if (const char* home = std::getenv("SIMPC_HOME"); home && *home) return home;
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw UsageError{"neither SIMPC_HOME nor HOME is set; give --machine DIR"};
  return fs::path(home) / ".simpc" / "default";
}

namespace {
fs::path SelfDir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

// Beside the executable in the build tree; <prefix>/share/... when installed.
std::vector<fs::path> PackagePlaces() {
  fs::path self = SelfDir();
  // Without the executable's path, dist is looked up relative to the current directory.
  if (self.empty()) return {"dist"};
  return {self / "dist", (self / SIMPC_INSTALLED_DIST).lexically_normal()};
}
}  // namespace

fs::path DistDir() {
  std::error_code ec;
  if (const char* dist = std::getenv("SIMPC_DIST"); dist && *dist) {
    // A set but wrong SIMPC_DIST is an error; it never falls back to the other places.
    if (!fs::is_directory(dist, ec)) throw UsageError{std::string("SIMPC_DIST=") + dist + ": no such folder"};
    return dist;
  }
  for (const fs::path& p : PackagePlaces())
    if (fs::is_directory(p, ec)) return p;
  return {};
}

std::string DistPlaces() {
  std::string places = "SIMPC_DIST is not set and there is no ";
  std::vector<fs::path> p = PackagePlaces();
  for (size_t i = 0; i < p.size(); ++i) places += (i ? " or " : "") + p[i].string();
  return places;
}

DosLocation DosLocation::Of(const std::string& fullPath, bool directory) {
  if (directory) return {fullPath[0], fullPath.substr(2), ""};
  size_t slash = fullPath.rfind('\\');
  // For "C:\6X86\LUMIKET.EXE" slash is 7, giving "\6X86" and "LUMIKET.EXE". In the root slash is 2
  // and the substring would be empty, hence the explicit "\".
  return {fullPath[0], slash == 2 ? "\\" : fullPath.substr(2, slash - 2), fullPath.substr(slash + 1)};
}

std::string DosLocation::Path() const {
  std::string p = std::string(1, drive) + ":" + directory;
  if (!name.empty()) p += (directory == "\\" ? "" : "\\") + name;
  return p;
}

void MachineDir::MakeFolders() const {
  std::error_code ec;
  // An existing C folder is no error, but root_ itself must already exist.
  fs::create_directory(root_ / "C", ec);
  if (ec) throw UsageError{root_.string() + ": cannot make drive C: " + ec.message()};
}

void MachineDir::AddPackageFiles(const fs::path& dist) const {
  std::error_code ec;
  if (dist.empty() || !fs::is_directory(dist, ec)) return;
  fs::path packageDir;
  if (auto found = FindEntry(root_ / "C", "6X86")) {
    packageDir = *found;
  } else {
    packageDir = root_ / "C" / "6X86";
    fs::create_directory(packageDir, ec);
    if (ec) throw UsageError{packageDir.string() + ": " + ec.message()};
  }
  for (const fs::directory_entry& e : fs::directory_iterator(dist, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    // The lookup also sees files copied earlier in this loop, so of two dist names differing only
    // in case, one is copied.
    if (!Valid83(name) || FindEntry(packageDir, name)) continue;
    // Never through a link planted under the name: copy_file would follow it.
    fs::path to = packageDir / AsciiUpper(name);
    if (fs::is_symlink(fs::symlink_status(to, ec))) continue;
    fs::copy_file(e.path(), to, ec);
    if (ec) throw UsageError{to.string() + ": " + ec.message()};
  }
}

}  // namespace simpc
