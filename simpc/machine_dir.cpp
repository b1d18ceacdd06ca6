#include "simpc/machine_dir.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "simpc/errors.h"

namespace simpc {

namespace {
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A name DOS can hold in a directory entry: up to 8 characters, an optional
// extension of up to 3, no blanks, wildcards or reserved characters.
bool Valid83(const std::string& name) {
  auto dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (char c : base + ext) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || std::string("\"*+,./:;<=>?[\\]|").find(c) != std::string::npos) return false;
  }
  return true;
}

// The entry of dir whose 8.3 name is `name`, any case; symbolic links are
// not part of the drive.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::string entry = e.path().filename().string();
    if (!Valid83(entry) || Upper(entry) != Upper(name)) continue;
    if (e.is_symlink(ec)) continue;
    return e.path();
  }
  return std::nullopt;
}
}  // namespace

fs::path DefaultMachineDir() {
  if (const char* home = std::getenv("SIMPC_HOME"); home && *home) return home;
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw UsageError{"neither SIMPC_HOME nor HOME is set; give --machine DIR"};
  return fs::path(home) / ".simpc" / "default";
}

fs::path DistDir() {
  if (const char* dist = std::getenv("SIMPC_DIST"); dist && *dist) return dist;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "dist";
  return self.parent_path() / "dist";
}

std::string DosLocation::Path() const {
  std::string p = std::string(1, drive) + ":" + directory;
  if (!name.empty()) p += (directory == "\\" ? "" : "\\") + name;
  return p;
}

bool MachineDir::HasState() const {
  std::error_code ec;
  return fs::exists(StateFile(), ec);
}

void MachineDir::MakeFolders() const {
  std::error_code ec;
  fs::create_directories(root_ / "C", ec);
  if (ec) throw UsageError{root_.string() + ": cannot make the machine folder: " + ec.message()};
}

void MachineDir::AddPackageFiles(const fs::path& dist) const {
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) return;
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
    if (!Valid83(name) || FindEntry(packageDir, name)) continue;
    fs::copy_file(e.path(), packageDir / Upper(name), ec);
    if (ec) throw UsageError{(packageDir / Upper(name)).string() + ": " + ec.message()};
  }
}

std::optional<DosLocation> MachineDir::Resolve(const std::string& dosPath, char drive,
                                               const std::string& directory, bool wantDirectory) const {
  std::string rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(rest[0])))
      throw UsageError{dosPath + ": not a DOS path"};
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest = rest.substr(2);
  }
  std::error_code ec;
  fs::path driveRoot = root_ / std::string(1, drive);
  if (!fs::is_directory(driveRoot, ec)) throw UsageError{dosPath + ": drive " + drive + ": does not exist"};

  std::vector<std::string> parts;
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  auto split = [&parts, &dosPath](const std::string& s) {
    std::string part;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == '\\' || s[i] == '/') {
        if (part == "..") {
          if (parts.empty()) throw UsageError{dosPath + ": goes above the root directory"};
          parts.pop_back();
        } else if (!part.empty() && part != ".") {
          if (!Valid83(part)) throw UsageError{dosPath + ": \"" + part + "\" is not a DOS file name"};
          parts.push_back(part);
        }
        part.clear();
      } else {
        part += s[i];
      }
    }
  };
  if (!absolute) split(directory);
  split(rest);

  if (parts.empty() && !wantDirectory) return std::nullopt;
  DosLocation loc{drive, "", "", driveRoot};
  for (size_t i = 0; i < parts.size(); ++i) {
    auto entry = FindEntry(loc.host, parts[i]);
    if (!entry) return std::nullopt;
    bool last = i + 1 == parts.size();
    bool isDir = fs::is_directory(*entry, ec);
    if ((!last || wantDirectory) && !isDir) return std::nullopt;
    if (last && !wantDirectory && !fs::is_regular_file(*entry, ec)) return std::nullopt;
    loc.host = *entry;
    std::string name = Upper(entry->filename().string());
    if (last && !wantDirectory)
      loc.name = name;
    else
      loc.directory += "\\" + name;
  }
  if (loc.directory.empty()) loc.directory = "\\";
  return loc;
}

}  // namespace simpc
