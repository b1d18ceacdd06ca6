// Host files for the tests: a temporary folder, whole files read and
// written, the host path of a DOS path on a drive folder, CR LF lines.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim_test {

// A temporary host folder for a test, removed with everything in it (also
// what a test made read-only).
class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "k6x86-XXXXXX").string();
    if (!::mkdtemp(t.data())) throw std::runtime_error("cannot make a temporary folder " + t);
    path_ = t;
  }
  ~TempDir() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file; "" when it cannot be read.
inline std::string ReadHost(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folders it needs are made.
inline void WriteHost(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The host path of a DOS path ("C:\6X86\KORVANE.EXE") on the folder of its
// drive, taken literally: each name between backslashes as it is written.
inline std::filesystem::path HostPathOnDrive(const std::filesystem::path& drive, const std::string& dosPath) {
  std::filesystem::path p = drive;
  std::string part;
  for (size_t i = 2; i <= dosPath.size(); ++i) {
    if (i == dosPath.size() || dosPath[i] == '\\') {
      if (!part.empty()) p /= part;
      part.clear();
    } else {
      part += dosPath[i];
    }
  }
  return p;
}
// The same below a folder that holds one folder per drive letter ("C").
inline std::filesystem::path HostPath(const std::filesystem::path& drives, const std::string& dosPath) {
  return HostPathOnDrive(drives / std::string(1, dosPath.at(0)), dosPath);
}

// The lines of a text with CR LF line ends; a last line without one counts.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines, each ended by CR LF.
inline std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace sim_test
