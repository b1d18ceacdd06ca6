// The installer's run state, the lines of C:\AUTOEXEC.BAT in memory, and
// the table of the two programs whose calls it manages.
#pragma once

#include <cstdint>

#include "hwlib/conio.h"
#include "hwlib/text.h"

namespace installer {

using hwlib::Text;
using Line = Text<255>;

enum class Action : uint8_t { Install = 0, Uninstall = 1, ChangeParameters = 2 };
enum class InsertAt : uint8_t { Beginning = 0, Middle = 1, End = 2 };

// Exit codes.
constexpr uint8_t kExitDone = 0;
constexpr uint8_t kExitCancelled = 1;   // Esc, "quit", a refusal, already installed
constexpr uint8_t kExitFileError = 2;   // a file error, AUTOEXEC.BAT too long
constexpr uint8_t kExitNoDirectory = 3; // the install directory could not be made

// The lines of C:\AUTOEXEC.BAT.
constexpr int16_t kLineSlots = 250;  // a file that fills every slot is refused
constexpr uint8_t kLineLimit = 255;  // a line that fills its text is refused
// DOS reads the first 127 characters of a batch line and drops the rest.
constexpr unsigned kBatchLineChars = 127;
// The line texts share one store: the small model has one 64 KB segment for
// data and stack together, so 250 full-length texts cannot all be kept.
// Some of it stays free for what the analysis and the option replacement add
// to lines ("REM " in front, new options), so those always fit.
constexpr uint16_t kLineStoreBytes = 32768;
constexpr uint16_t kLineEditReserve = 4 * kLineSlots + 2 * kLineLimit;

// optionBoxes items 1..23 (20 does not exist).
constexpr uint8_t kOptionItems = 23;

// The optimizer and the toggler: their places in the tables below.
constexpr int kProgramCount = 2;
constexpr uint8_t kOptimizer = 0;
constexpr uint8_t kToggler = 1;

// What the run decided for one of the two programs whose calls it manages.
struct ManagedProgram {
  bool install;           // its install check box
  bool remove;            // its uninstall check box
  bool foundBySearch;     // the call line was accepted in the search: no marker line above it
  bool disabled;          // its half of the parameter screen is dimmed
  int16_t overwriteLine;  // the line chosen to "Write over", 0 none
  int16_t callLine;       // the installed call line found, 0 none
  Text<77> options;       // after the program in its call line
};

struct InstallerState {
  Action action;
  bool copyFiles;
  InsertAt insertPosition;
  ManagedProgram programs[kProgramCount];  // by kOptimizer, kToggler
  bool optionBoxes[kOptionItems + 1];
  Text<4> manbufStart, manbufSize, killbufValue;
  Text<1> driveLetter;
  Text<77> directoryPath;
  Text<78> currentDirectory;  // "C:\PKG"
  // INSTALL's own directory, with its backslash ("A:\"): the package is
  // beside INSTALL.EXE, wherever it was started from.
  Text<78> packageDirectory;
  char lastDrive;
  uint16_t savedCursorShape;
  bool savedVerifyFlag;
  uint8_t savedTextAttr;
  bool terminating;  // Terminate is on its way out
  Text<77> installPath;  // ends with a backslash
  int16_t lineCount;
  int16_t echoOffLine;  // 0 none, or too far down to count as the beginning
};

extern InstallerState state;

using hwlib::Length;

// A text as the file layer takes names: ended by a zero byte. A name longer
// than the file layer takes reaches it too long, so it is refused there
// rather than cut to another name.
struct DosName {
  char s[81];
  template <unsigned N>
  explicit DosName(const Text<N>& t) {
    unsigned n = 0;
    for (; n < t.Length() && n < sizeof s - 1; ++n) s[n] = t[n];
    s[n] = 0;
  }
};

// Line i (1-based) starts at start[i] in bytes; start[lineCount + 1] is the
// end of the last line.
struct LineStore {
  uint16_t start[kLineSlots + 2];
  char bytes[kLineStoreBytes];
};
extern LineStore BatchLines;

void ClearLines();
// False when the store has no room for it (the file is too long).
bool AddLine(const char* text, uint8_t length);
// Line i as the analysis sees it: without its trailing blanks.
Line GetLine(int16_t i);
// Line i as it was read, trailing blanks and all: what is written back of
// a line INSTALL does not change.
Line LineAsRead(int16_t i);
void SetLine(int16_t i, const Line& text);  // room is kept free for edits

// The optimizer and the toggler, as the installer handles them.
struct ProgramEntry {
  uint8_t id;          // kOptimizer or kToggler
  const char* name;    // "korvane", "LUMIKET": as the messages write it
  const char* word;    // searched for in normalized lines
  const char* marker;  // the marker line above an installed call
  const char* file;    // after the install path in the call line
};
extern const ProgramEntry kPrograms[kProgramCount];
inline const ProgramEntry& Optimizer() { return kPrograms[kOptimizer]; }
inline const ProgramEntry& Toggler() { return kPrograms[kToggler]; }
// The run's decisions for that program.
inline ManagedProgram& Managed(const ProgramEntry& p) { return state.programs[p.id]; }

}  // namespace installer
