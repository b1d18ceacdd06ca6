/*
 * Turns raw path and file-name text into 8.3 names and drive-rooted directory lists by string work
 * alone, without touching the host's files. Dos83 is the base: ParsePath passes path components
 * through it, and VisibleOnDrive compares a host name with its result. FcbName pads a name to 11
 * characters so that FcbMatch can compare position by position. The device checks compare exactly,
 * so they need names already in upper case. No state is kept; ParsePath learns current directories
 * through the callback it is given.
 */
#include "platform/sim/dos_names.h"

#include <cstring>

#include "platform/platform.h"
#include "platform/sim/guesses.h"
#include "platform/sim/text.h"

namespace sim {

namespace {

// Characters a DOS name may hold. Bytes above 7Eh would need a code page to
// become host names, so the simulated drives have none.
bool NameChar(char ch, bool wildcards) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c <= ' ' || c >= 0x7F) return false;
  if (c == '*' || c == '?') return wildcards;
  return !std::strchr("\"+,./:;<=>[\\]|", c);
}

std::string Base(const std::string& name) { return name.substr(0, name.find('.')); }

}  // namespace

// The split is at the first dot, so "A.B.C" is refused: its extension "B.C" holds a dot.
// Characters are checked before the cut, so a bad one beyond the eighth still refuses the name.
// "readme." becomes "README".
std::string Dos83(const std::string& s, bool wildcards) {
  size_t dot = s.find('.');
  std::string base = s.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (base.empty()) return "";
  for (char c : base + ext)
    if (!NameChar(c, wildcards)) return "";
  base = AsciiUpper(base.substr(0, 8));
  ext = AsciiUpper(ext.substr(0, 3));
  return ext.empty() ? base : base + "." + ext;
}

bool VisibleOnDrive(const std::string& host) {
  // "longfilename.text" would be cut to "LONGFILE.TEX", which differs, so such a host entry stays
  // hidden.
  return host != "." && host != ".." && AsciiUpper(host) == Dos83(host, false);
}

std::string FcbName(const std::string& name) {
  if (name == "." || name == "..") return name + std::string(11 - name.size(), ' ');
  size_t dot = name.find('.');
  auto field = [](const std::string& part, size_t width) {
    std::string f;
    for (char c : part) {
      if (f.size() == width) break;
      if (c == '*') {
        f.append(width - f.size(), '?');
        break;
      }
      f += c;
    }
    f.append(width - f.size(), ' ');
    return f;
  };
  return field(name.substr(0, dot), 8) + field(dot == std::string::npos ? "" : name.substr(dot + 1), 3);
}

bool FcbMatch(const std::string& pattern, const std::string& entry) {
  // Both strings must have 11 characters. "?" also matches padding, so "A?" finds "A".
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != entry[i]) return false;
  return true;
}

bool DeviceName(const std::string& name) {
  static const char* const kDevices[] = {"CON",  "NUL",  "AUX",  "PRN",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  std::string base = Base(name);
  for (const char* d : kDevices)
    if (base == d) return true;
  return false;
}

bool ConsoleName(const std::string& name) { return Base(name) == "CON"; }

std::string DosPath::Text() const {
  return std::string(1, drive) + ":\\" + JoinDirs(dirs) + (dirs.empty() || name.empty() ? "" : "\\") + name;
}

unsigned DirectoryPathLength(const std::vector<std::string>& dirs) {
  // For 6X86 and SAVE: 3 + 4 + (4 + 1) = 12, the length of "C:\6X86\SAVE".
  unsigned n = 3;  // "C:\"
  for (size_t i = 0; i < dirs.size(); ++i) n += static_cast<unsigned>(dirs[i].size() + (i ? 1 : 0));
  return n;
}

std::string JoinDirs(const std::vector<std::string>& dirs) {
  std::string s;
  for (size_t i = 0; i < dirs.size(); ++i) s += (i ? "\\" : "") + dirs[i];
  return s;
}

uint16_t ParsePath(const char* text, bool wildcards, char currentDrive, const DriveDirectory& cwd, DosPath& out) {
  // Looking one character past the limit is enough to tell that the text is too long.
  size_t length = ::strnlen(text, guess::kDosMaxPathArgument + 1);
  if (length > guess::kDosMaxPathArgument) return platform::kDosPathNotFound;
  std::string s(text, length);
  out = DosPath{};
  out.drive = currentDrive;
  if (s.size() >= 2 && s[1] == ':') {
    out.drive = AsciiUpper(s[0]);
    s = s.substr(2);
  }
  const std::vector<std::string>* current = cwd(out.drive);
  if (!current) return platform::kDosPathNotFound;
  bool absolute = !s.empty() && (s[0] == '\\' || s[0] == '/');
  if (absolute) s = s.substr(1);
  if (!absolute) out.dirs = *current;
  if (s.empty()) return 0;  // the directory itself: "C:", "C:\", ""

  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == '\\' || c == '/')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) return platform::kDosPathNotFound;  // two separators, or one at the end
    if (part == ".") continue;
    if (part == "..") {
      // From C:\6X86, "..\SAVE\A.DAT" empties dirs, then adds SAVE, and leaves A.DAT as the name.
      // Whether the directory left behind exists is not checked here.
      if (!out.dirs.empty()) out.dirs.pop_back();  // above the root is the root, as DOS has it
      continue;
    }
    std::string name = Dos83(part, last && wildcards);
    if (name.empty()) return last ? kBadLastName : uint16_t{platform::kDosPathNotFound};
    if (last)
      out.name = name;
    else
      out.dirs.push_back(name);
  }
  // Measured after ".." has been applied, and without the last name.
  if (DirectoryPathLength(out.dirs) > guess::kDosMaxDirectoryPath) return platform::kDosPathNotFound;
  return 0;
}

}  // namespace sim
