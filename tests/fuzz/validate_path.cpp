// INSTALL's path editor and its validation: the install flow with only
// "Copy files to a new directory" checked, the input typed into the path
// editor, then Enter, then Esc until the program ends. Input: the editor's
// keys, a byte each: a printable character is typed as itself; 01h-08h are
// Backspace, Del, Left, Right, Home, End, F5 and F6; other bytes are not
// typed.
//
// What must hold: the run ends with exit code 1 (the Esc) and nothing on
// drive C: changed; the path the editor handed to the validation holds at
// most 66 characters and the closing backslash, only the characters the
// editor admits, on a drive from A to the last one; the validation refuses
// it exactly when one of its names has more than 8 characters or two
// backslashes meet (or it begins with one), or it holds more than the 63
// characters DOS keeps of a directory, showing "Path Error: " and the
// reason with its number, the refused character marked in light red on its
// place in the field; a path it accepts goes on to the existence check, or
// is refused as the directory the package is copied from.
#include <string>
#include <vector>

#include "installer/installer.h"
#include "installer/state.h"
#include "platform/sim/keyboard.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr size_t kMaxKeys = 90;
constexpr uint16_t kEnter = sim::KeyWord(0x1C, 0x0D), kEsc = sim::KeyWord(0x01, 0x1B),
                   kSpace = sim::KeyWord(0x39, 0x20);
// By input byte 01h-08h.
constexpr uint16_t kEditKeys[] = {
    sim::KeyWord(0x0E, 0x08),  // Backspace
    sim::KeyWord(0x53, 0x00),  // Del
    sim::KeyWord(0x4B, 0x00),  // Left
    sim::KeyWord(0x4D, 0x00),  // Right
    sim::KeyWord(0x47, 0x00),  // Home
    sim::KeyWord(0x4F, 0x00),  // End
    sim::KeyWord(0x3F, 0x00),  // F5
    sim::KeyWord(0x40, 0x00),  // F6
};
constexpr uint8_t kLightRedOnBlue = 0x1C;
constexpr int kFieldRow = 9;      // row 4 of the work area
constexpr int kFieldColumn = 10;  // the path's first character, column 9 of the work area
constexpr int kMessageRow = 12;   // row 2 of a box on rows 11-14
constexpr unsigned kEditorLimit = 66;
constexpr char kLastDrive = 'C';  // only C: is there

bool Admitted(char c) {
  return c == '!' || c == '"' || c == '#' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '\\' ||
         c == '_' || c == '~';
}

struct Refusal {
  int error;          // 0 none, 1 a long name, 2 a double backslash, 3 a path too long
  unsigned position;  // 1-based
};

// Every name that a backslash follows, in order: an empty one is a second
// backslash (or the first character), a long one is refused at its 9th.
Refusal Expected(const std::string& path) {
  size_t start = 0;
  for (size_t slash; (slash = path.find('\\', start)) != std::string::npos; start = slash + 1) {
    size_t length = slash - start;
    if (length == 0) return {2, static_cast<unsigned>(start + 1)};
    if (length > 8) return {1, static_cast<unsigned>(start + 9)};
  }
  size_t directory = path.size() - (!path.empty() && path.back() == '\\' ? 1 : 0);
  if (directory > 63) return {3, 64};
  return {0, 0};
}

struct Seen {
  size_t keyAfterEnter;  // the screen is read when that key is wanted
  std::vector<std::string> rows;
  uint8_t markAttr = 0;
  char markChar = 0;
} seen;

void Look(sim::Machine& m) {
  for (int y = 1; y <= 25; ++y) seen.rows.push_back(m.screen().RowText(y));
  const installer::InstallerState& s = installer::state;
  if (Refusal r = Expected(std::string(s.directoryPath.Data(), s.directoryPath.Length())); r.error) {
    sim::TextScreen::Cell c = m.screen().At(kFieldColumn + static_cast<int>(r.position) - 1, kFieldRow);
    seen.markAttr = c.attr;
    seen.markChar = static_cast<char>(c.ch);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Run run;
  // Install; "Copy files to a new directory" and nothing else.
  run.keys = {kEnter, kSpace, kEnter};
  for (size_t i = 0; i < size && run.keys.size() < 3 + kMaxKeys; ++i) {
    uint8_t b = data[i];
    if (b >= 1 && b <= 8)
      run.keys.push_back(kEditKeys[b - 1]);
    else if (b >= 0x20 && b < 0x7F)
      run.keys.push_back(*sim::KeyForCharacter(b));
  }
  run.keys.push_back(kEnter);
  seen = Seen{};
  seen.keyAfterEnter = run.keys.size() + 1;
  run.keys.insert(run.keys.end(), {kEsc, kEsc});

  sim::Machine m("6x86");
  // The keys as a user types them, looking at the screen once the
  // validation has answered.
  std::vector<uint16_t> keys = std::move(run.keys);
  size_t typed = 0;
  run.user = [&keys, &typed](sim::Machine& machine) -> std::optional<uint16_t> {
    if (typed >= keys.size()) return std::nullopt;
    if (++typed == seen.keyAfterEnter) Look(machine);
    return keys[typed - 1];
  };
  run.program = fuzz::PackageProgram(installer::Main, "INSTALL.EXE", "");
  run.mountDrive = true;
  run.drive = {
      {"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n"}, {"C:\\CONFIG.SYS", "FILES=30\r\n"}, {"C:\\6X86\\INSTALL.EXE", "MZ"}};
  fuzz::Expect expect;
  expect.exitCodes = {installer::kExitCancelled};
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);
  fuzz::Require(o.drive == run.drive && o.folders == fuzz::Folders{"C:\\6X86"}, "drive C: changed", o);

  const installer::InstallerState& s = installer::state;
  std::string path(s.directoryPath.Data(), s.directoryPath.Length());
  o.what += std::string(", the path ") + s.driveLetter[0] + ":\\" + fuzz::Printable(path);
  fuzz::Require(seen.rows.size() == 25, "no screen when the validation had answered", o);
  fuzz::Require(path.size() <= kEditorLimit + 1 && (path.empty() || path.back() == '\\'),
                "the editor gave a path of " + std::to_string(path.size()) + " characters", o);
  // The lower-case x of the path the editor starts with stays until edited.
  for (char c : path) fuzz::Require(Admitted(c) || c == 'x', "the editor took a character it does not admit", o);
  fuzz::Require(s.driveLetter[0] >= 'A' && s.driveLetter[0] <= kLastDrive, "a drive past the last one", o);

  auto shown = [&](const std::string& text) {
    for (const std::string& row : seen.rows)
      if (row.find(text) != std::string::npos) return true;
    return false;
  };
  static const char* const kReasons[] = {"", "More than 8 characters in directory name (1)", "Double slash (2)",
                                         "More than 63 characters in path (3)"};
  Refusal want = Expected(path);
  if (want.error) {
    std::string message = std::string(" Path Error: ") + kReasons[want.error];
    fuzz::Require(seen.rows[kMessageRow - 1].find(message) != std::string::npos,
                  "the box does not say \"" + message + "\"", o);
    fuzz::Require(seen.markChar == path[want.position - 1] && seen.markAttr == kLightRedOnBlue,
                  "character " + std::to_string(want.position) + " is not marked in light red", o);
    return 0;
  }
  fuzz::Require(!shown("Path Error: More") && !shown("Path Error: Double"), "a good path refused", o);
  // C:\6X86, where the package is copied from, in any case.
  bool startDir = s.driveLetter[0] == 'C' && path.size() == 5 && (path[1] | 0x20) == 'x' && path[0] == '6' &&
                  path.compare(2, 3, "86\\") == 0;
  if (startDir)
    fuzz::Require(shown("Path Error: The package files are already in this directory"),
                  "the start-up directory taken as the install directory", o);
  else
    fuzz::Require(shown("Checking existance of Install Path..."), "no existence check after a good path", o);
  return 0;
}
