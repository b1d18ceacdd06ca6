// DOS's rules for names and paths, apart from any host folder: what an 8.3
// name may hold and how a longer one is cut, the 11-character form of a
// directory entry and a search pattern's match against it, the device names,
// and a path taken apart as DOS takes it (drive, "." and "..", the length of
// a directory path).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

// The name DOS makes of s: upper case, the name cut to 8 characters and the
// extension to 3. Empty when s cannot be a name (wildcards: "*" and "?" may
// stand in it).
std::string Dos83(const std::string& s, bool wildcards = false);

// A host entry's name is on a drive only when DOS could have given it.
bool VisibleOnDrive(const std::string& host);

// The 11 characters of a directory entry ("NAME    EXT"); in a pattern a
// "*" fills its part with "?".
std::string FcbName(const std::string& name);
bool FcbMatch(const std::string& pattern, const std::string& entry);  // both FcbName's

// CON, NUL, AUX, PRN, COM1-4, LPT1-3, with or without an extension: DOS's
// devices, in every directory.
bool DeviceName(const std::string& name);
bool ConsoleName(const std::string& name);  // CON, CON.anything

struct DosPath {
  char drive = 'C';
  std::vector<std::string> dirs;  // the directory, from the root
  std::string name;               // empty when the path names that directory itself

  // "C:\DIR\NAME" ("C:\" for the root itself).
  std::string Text() const;
};

// "C:\" and the directories between backslashes: what DOS limits to 66.
unsigned DirectoryPathLength(const std::vector<std::string>& dirs);
std::string JoinDirs(const std::vector<std::string>& dirs);  // "DIR\SUB"

// The error ParsePath gives for a path whose last name cannot be a DOS name:
// each service answers it with its own error (2 where it looks for a file,
// 3 where it makes one).
inline constexpr uint16_t kBadLastName = 0xFFFF;

// The current directory of a drive DOS has, or nullptr for a drive it has not.
using DriveDirectory = std::function<const std::vector<std::string>*(char drive)>;

// `text` as DOS takes a path from the current drive: a drive letter or the
// current one, from the root or from the drive's current directory, "." and
// ".." (above the root is the root), each name cut to 8.3. 0, or 3 (path not
// found: no such drive, an empty or bad directory name, longer than DOS
// takes) or kBadLastName.
uint16_t ParsePath(const char* text, bool wildcards, char currentDrive, const DriveDirectory& cwd, DosPath& out);

}  // namespace sim
