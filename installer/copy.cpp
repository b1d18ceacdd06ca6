#include "installer/copy.h"

#include "hwlib/cfgfile.h"
#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "installer/ui.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/file.h"
#include "runtime/system.h"

namespace installer {

const char* const kStepVerbs[kCopySteps] = {"", "opening ", "opening ", "reading ", "writing ", "closing ", "closing "};

namespace {

using namespace colour;
using Path = Text<100>;

// The editor's field: row 4 of the work area, the drive letter at column 6,
// ":\" at 7-8, the directory from column 9 on.
constexpr uint8_t kFieldRow = 4;
constexpr uint8_t kDriveColumn = 6;
constexpr uint8_t kPathColumn = 9;
constexpr uint8_t kPathChars = 66;  // what the editor admits
constexpr int8_t kOnDrive = -2;     // the position while the cursor is on the drive letter

constexpr uint16_t kCopyBufferBytes = 2048;
constexpr uint8_t kPassesPerDot = 4;
constexpr uint8_t kCountColumn = 32;
constexpr uint8_t kCountWidth = 6;

uint8_t copyBuffer[kCopyBufferBytes];
rt::File source, destination;

struct PackageFile {
  const char* label;
  const char* name;  // for both the source and the destination
  bool optional;     // copied when INSTALL's directory has it, else passed over in silence
};
// palvern saves korvane.cfg into its own directory, and korvane -config reads
// it from its own: one saved beside the package goes along with it.
const PackageFile kPackage[] = {
    {"Copying korvane.EXE .", "korvane.exe", false}, {"Copying korvane.TXT .", "korvane.txt", false},
    {"Copying palvern.EXE .", "palvern.exe", false}, {"Copying palvern.TXT .", "palvern.TXT", false},
    {"Copying LUMIKET.EXE .", "lumiket.exe", false}, {"Copying INSTALL.EXE .", "INSTALL.EXE", false},
    {"Copying korvane.cfg .", hwlib::kConfigFileName, true},
};

const char* const kPathErrors[] = {"", "More than 8 characters in directory name", "Double slash",
                                   "More than 63 characters in path"};

// From the drive letter and from the path down to their labels.
const Stroke kEditorConnectors[] = {
    {6, 5, 1, '\xB3', true},   {8, 5, 1, '\xB3', true},   {6, 6, 1, '\xC0', false},
    {7, 6, 1, '\xC4', false},  {8, 6, 1, '\xC5', false},  {9, 6, 2, '\xC4', false},
    {8, 7, 1, '\xB3', true},   {8, 8, 1, '\xC0', false},  {9, 8, 2, '\xC4', false},
};

bool PathChar(char c) {
  return c == '!' || c == '"' || c == '#' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '\\' ||
         c == '_' || c == '~';
}

bool EndsWithBackslash(const Text<77>& t) { return t.Length() > 0 && t[t.Length() - 1] == '\\'; }

// A pause whose Esc ends the program.
void PauseOrQuit() {
  if (ReadInstallKey() == key::kEsc) Terminate(kExitCancelled);
}

// ---- the path editor ----------------------------------------------------------

struct Editor {
  int8_t p;  // kOnDrive, or 1..67 in DirectoryPath
};

void DrawField() {
  rt::GotoXY(kDriveColumn, kFieldRow);
  rt::TextBackground(kBlue);
  Say(kLightCyan, state.driveLetter);
  Say(kLightCyan, ":\\");
  Say(kLightCyan, state.directoryPath);
  for (unsigned i = state.directoryPath.Length(); i < kPathChars; ++i) rt::WriteChar(' ');
  rt::TextBackground(kBlack);
}

void DrawEditor() {
  HelpBar(Help::PathEditor);
  ClearWorkArea();
  Heading(6, "ENTER THE DIRECTORY YOU WANT TO INSTALL TO:");
  rt::TextColor(kLightGreen);
  Draw(kEditorConnectors);
  rt::GotoXY(11, 6);
  Say(kYellow, "Drive letter");
  rt::GotoXY(11, 8);
  Say(kYellow, "Directory path");
  DrawField();
}

uint8_t CursorColumn(const Editor& e) {
  return e.p == kOnDrive ? kDriveColumn : static_cast<uint8_t>(e.p + kPathColumn - 1);
}

int8_t End() { return static_cast<int8_t>(state.directoryPath.Length() + 1); }

void Insert(Editor& e, char c) {
  Text<77>& d = state.directoryPath;
  unsigned n = d.Length();
  unsigned at = static_cast<unsigned>(e.p - 1);
  // The 66th character must be the closing backslash.
  bool refused = n >= kPathChars;
  if (n == kPathChars - 1) refused = !(at < n ? d[n - 1] == '\\' : c == '\\');
  if (refused) return Beep();
  Text<77> t;
  t.AddRange(d, 0, at).Add(c).AddRange(d, at, n);
  d = t;
  ++e.p;
}

void DeleteAt(unsigned at) {
  Text<77>& d = state.directoryPath;
  Text<77> t;
  t.AddRange(d, 0, at).AddRange(d, at + 1, d.Length());
  d = t;
}

// One key of the editor; true on Enter.
bool EditKey(Editor& e, char k) {
  Text<77>& d = state.directoryPath;
  switch (k) {
    case key::kEnter: return true;
    case key::kEsc: Terminate(kExitCancelled);
    case key::kBackspace:
      if (e.p == 1)
        e.p = kOnDrive;
      else if (e.p > 1)
        DeleteAt(static_cast<unsigned>(--e.p - 1));
      else
        Beep();
      break;
    case key::kDel:
      if (e.p == kOnDrive || e.p >= End())
        Beep();
      else
        DeleteAt(static_cast<unsigned>(e.p - 1));
      break;
    case key::kLeft:
      if (e.p == 1)
        e.p = kOnDrive;
      else if (e.p > 1)
        --e.p;
      break;
    case key::kRight:
      if (e.p == kOnDrive)
        e.p = 1;
      else if (e.p < kPathChars && e.p < End())
        ++e.p;
      break;
    case key::kHome: e.p = kOnDrive; break;
    case key::kEnd: e.p = End(); break;
    case key::kF5:
      state.driveLetter.Clear().Add(state.currentDirectory[0]);
      d.Clear().AddRange(state.currentDirectory, 3, state.currentDirectory.Length()).Add('\\');
      e.p = End();
      break;
    case key::kF6:
      state.driveLetter.Assign("C");
      d.Assign("DRIVERS\\6X86\\");
      e.p = End();
      break;
    default:
      if (!PathChar(k)) {
        Beep();
      } else if (e.p == kOnDrive) {
        if (k >= 'A' && k <= state.lastDrive)
          state.driveLetter.Clear().Add(k);
        else
          Beep();
      } else {
        Insert(e, k);
      }
      break;
  }
  return false;
}

// The package's directory (INSTALL's own) and the name.
Path SourcePath(const char* name) {
  Path from;
  from.Add(state.packageDirectory).Add(name);
  return from;
}

// Only DOS's answer that there is no such file passes a file over; any other
// failure shows when the copy opens it.
bool InPackageDirectory(const char* name) {
  uint16_t io = SearchResult(DosName(SourcePath(name)).s);
  return io != platform::kDosFileNotFound && io != platform::kDosNoMoreFiles;
}

// The package's directory itself: creating a destination file there would
// empty the source before it is read.
bool IsPackageDirectory() {
  Path start = SourcePath("");
  Path target;
  target.Add(state.driveLetter).Add(":\\").Add(state.directoryPath);
  DosName a(start), b(target);
  return hwlib::SameIgnoringCase(a.s, b.s);
}

// ---- directories ------------------------------------------------------------------

Path Components(unsigned count);

// The directories this run made of the install path, the first and how
// many: a path that cannot be finished leaves none of them behind.
unsigned madeFirst = 0, madeCount = 0;

[[noreturn]] void CreationFailed(uint16_t code) {
  for (unsigned n = madeFirst + madeCount; madeCount > 0; --madeCount) {
    rt::RmDir(DosName(Components(--n)).s);
    rt::IOResult();
  }
  Text<80> m("Error creating install path: ");
  m.Add(hwlib::DosErrorWithNumber(code));
  FatalErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitNoDirectory);
}

// "C:" for a root, else the directory without its final backslash: 0 when
// it is a directory, else why not (15 for a drive that is not there).
uint16_t DirectoryError(const Path& path) {
  if (path.Length() <= 3) {
    char dir[80];
    rt::GetDir(static_cast<uint8_t>(path[0] - 'A' + 1), dir, sizeof dir - 1);
    return rt::IOResult();
  }
  rt::SearchRec found;
  uint16_t io = SearchResult(DosName(path).s, platform::kDosAttrDirectory, found);
  // A search that failed (a drive not ready) does not say the directory is missing.
  if (io && !rt::NotThere(io)) CreationFailed(io);
  if (io) return io;
  return (found.attr & platform::kDosAttrDirectory) ? 0 : platform::kDosPathNotFound;
}

bool DirectoryExists(const Path& path) { return DirectoryError(path) == 0; }

Path DriveRoot() {
  Path p;
  p.Add(state.driveLetter).Add(":\\");
  return p;
}

// The install path without its final backslash ("C:" for a root).
Path InstallDirectory() {
  Path p;
  p.AddRange(state.installPath, 0, state.installPath.Length() - 1);
  return p;
}

// The first `count` components of DirectoryPath after the drive's root,
// without a final backslash.
Path Components(unsigned count) {
  Path p = DriveRoot();
  const Text<77>& d = state.directoryPath;
  unsigned seen = 0;
  for (unsigned i = 0; i < d.Length(); ++i) {
    if (d[i] == '\\' && ++seen == count) break;
    p.Add(d[i]);
  }
  return p;
}

unsigned ComponentCount() {
  unsigned n = 0;
  for (unsigned i = 0; i < state.directoryPath.Length(); ++i)
    if (state.directoryPath[i] == '\\') ++n;
  return n;
}

void ExistenceCheck() {
  HelpBar(Help::PathEditor);
  ClearWorkArea();
  Heading(6, "INSTALLING FILES TO NEW DIRECTORY:");
  SubWindow();
  Say(kLightCyan, "Checking existance of Install Path...");
  if (DirectoryExists(InstallDirectory())) {
    Say(kYellow, " OK");
    NewLine();
    NewLine();
    SayOnBlue(kYellow, "  Press any key to continue with Copy.  ");
    PauseOrQuit();
    NewLine();
    return;
  }
  NewLine();
  Say(kLightRed, "Does not exist, create it? ");
  const Choice create = {kYesNoWords, 2, "YN", nullptr, rt::WhereX(), 0};
  HelpBar(Help::Action);
  uint8_t answer = ChoicePrompt(create);
  HelpBar(Help::None);
  if (answer == 1)
    ErrorBox("You not approving the creation of a new path leads to Termination", BoxPrompt::Exit,
             BoxRows::Upper, kExitCancelled);
  NewLine();
  CreateInstallPath();
}

void CopyFailed(const char* name, const CopyOutcome& o) {
  uint8_t step = static_cast<uint8_t>(o.step);
  Text<90> m("Error ");
  m.Add(kStepVerbs[step]).Add(step % 2 ? "Source " : "Destination ").Add(name).Add(": ");
  m.Add(hwlib::DosErrorText(o.code)).Add(" (").Add(hwlib::IntToText(step)).Add(", ");
  m.Add(hwlib::IntToText(o.code)).Add(')');
  ErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
}

// Closes what is open after a failed step; its own result no longer counts.
void CloseBoth() {
  if (source.mode == rt::FileMode::kInput) rt::Close(source);
  rt::IOResult();
  if (destination.mode == rt::FileMode::kOutput) rt::Close(destination);
  rt::IOResult();
}

CopyOutcome Failed(CopyStep step, uint16_t code, uint32_t total) {
  CloseBoth();
  return {step, code, total};
}

}  // namespace

// ---- the path editor ----------------------------------------------------------

PathCheck CheckPath(const Text<77>& directoryPath) {
  if (directoryPath.Length() > 0 && directoryPath[0] == '\\') return {PathError::kDoubleSlash, 1};
  Text<77> t = directoryPath;
  unsigned consumed = 0;
  for (;;) {
    int slash = t.Find('\\');
    unsigned k = slash < 0 ? 0 : static_cast<unsigned>(slash + 1);
    // A name of more than 8 characters before its backslash.
    if (k > 9) return {PathError::kLongName, static_cast<uint8_t>(consumed + 9)};
    Text<77> rest;
    rest.AddRange(t, k, t.Length());
    t = rest;
    consumed += k;
    if (t.Length() > 0 && t[0] == '\\') return {PathError::kDoubleSlash, static_cast<uint8_t>(consumed + 1)};
    if (k == 0) break;
  }
  // The closing backslash is not part of the directory's name.
  unsigned length = directoryPath.Length();
  if (length > 0 && directoryPath[length - 1] == '\\') --length;
  if (length > kDosDirectoryChars) return {PathError::kLongPath, static_cast<uint8_t>(kDosDirectoryChars + 1)};
  return {PathError::kNone, 0};
}

PathError ValidatePath() {
  PathCheck c = CheckPath(state.directoryPath);
  if (c.error == PathError::kNone) return c.error;
  uint8_t column = static_cast<uint8_t>(c.position + kPathColumn - 1);
  WorkArea();
  rt::GotoXY(column, kFieldRow);
  rt::TextBackground(kBlue);
  Say(kLightRed, &state.directoryPath[c.position - 1], 1);
  rt::TextBackground(kBlack);
  uint8_t number = static_cast<uint8_t>(c.error);
  Text<76> m("Path Error: ");
  m.Add(kPathErrors[number]).Add(" (").Add(hwlib::IntToText(number)).Add(')');
  DrawErrorBox(m.Data(), m.Length(), BoxPrompt::Return, BoxRows::Lower);
  WorkArea();
  rt::GotoXY(column, kFieldRow);
  ShowCursor();
  WaitForKey();
  HideCursor();
  return c.error;
}

void PathEditor() {
  DrawEditor();
  Editor e{static_cast<int8_t>(state.directoryPath.Length() + 1)};
  for (;;) {
    rt::GotoXY(CursorColumn(e), kFieldRow);
    ShowCursor();
    char k = ReadInstallKey();
    HideCursor();
    bool enter = EditKey(e, k);
    DrawField();
    if (!enter) continue;
    if (state.directoryPath.Length() > 0 && !EndsWithBackslash(state.directoryPath)) state.directoryPath.Add('\\');
    DrawEditor();
    bool refused = ValidatePath() != PathError::kNone;
    if (!refused && IsPackageDirectory()) {
      ErrorBox("Path Error: The package files are already in this directory", BoxPrompt::Return,
               BoxRows::Lower, 0);
      refused = true;
    }
    if (!refused) return;
    DrawEditor();
    e.p = End();
  }
}

// ---- directories and files ------------------------------------------------------

void CreateInstallPath() {
  unsigned count = ComponentCount();
  unsigned first = 1;
  while (first <= count && DirectoryExists(Components(first))) ++first;
  uint16_t failure = 0;
  madeFirst = first;
  madeCount = 0;
  for (unsigned n = first; n <= count; ++n) {
    Path dir = Components(n);
    Say(kLightCyan, "Creating ");
    Say(kLightGreen, dir);
    Say(kLightCyan, " ...");
    rt::MkDir(DosName(dir).s);
    failure = rt::IOResult();
    if (!failure) {
      Say(kYellow, " OK");
      ++madeCount;
    }
    NewLine();
    if (failure) break;
  }
  // A directory that is there anyway will do. With nothing to make, the
  // root of a drive that is not there is missing: nothing was made.
  bool made = first <= count && !failure;
  if (!made) {
    uint16_t missing = DirectoryError(InstallDirectory());
    if (!failure) failure = missing;
    if (missing) CreationFailed(failure);
  }
  NewLine();
  SayOnBlue(kYellow, "  MkDir succesful! Press any key to continue with Copy.  ");
  PauseOrQuit();
  NewLine();
}

void RequireCopyBuffer() {
  if (rt::MaxAvail() < kCopyBufferBytes)
    ErrorBox("Not enough memory for Copy buffer! Must terminate.", BoxPrompt::Exit, BoxRows::Upper,
             kExitCancelled);
}

CopyOutcome CopyBytes(const char* from, const char* to, bool dots) {
  rt::Assign(source, from);
  rt::Reset(source, rt::Access::kRead);
  if (uint16_t io = rt::IOResult()) return Failed(CopyStep::kOpenSource, io, 0);
  rt::Assign(destination, to);
  rt::Rewrite(destination);
  if (uint16_t io = rt::IOResult()) return Failed(CopyStep::kOpenDestination, io, 0);
  uint32_t total = 0;
  uint16_t passes = 0;
  for (;;) {
    uint16_t got = rt::BlockRead(source, copyBuffer, kCopyBufferBytes);
    if (uint16_t io = rt::IOResult()) return Failed(CopyStep::kRead, io, total);
    uint16_t stored = rt::BlockWrite(destination, copyBuffer, got);
    if (uint16_t io = rt::IOResult()) return Failed(CopyStep::kWrite, io, total);
    // Fewer bytes stored than read is a full disk, never a complete copy.
    if (stored != got) return Failed(CopyStep::kWrite, rt::kDiskWriteError, total);
    total += got;
    if (dots && ++passes % kPassesPerDot == 0) rt::WriteChar('.');
    if (got == 0) break;
  }
  rt::Close(source);
  if (uint16_t io = rt::IOResult()) return Failed(CopyStep::kCloseSource, io, total);
  rt::Close(destination);
  if (uint16_t io = rt::IOResult()) return Failed(CopyStep::kCloseDestination, io, total);
  return {CopyStep::kDone, 0, total};
}

uint32_t CopyPackageFile(const char* name) {
  Path to = DriveRoot();
  to.Add(state.directoryPath).Add(name);
  RequireCopyBuffer();
  CopyOutcome o = CopyBytes(DosName(SourcePath(name)).s, DosName(to).s, true);
  if (o.step != CopyStep::kDone) CopyFailed(name, o);
  return o.total;
}

void CopyPackage() {
  NewLine();
  Say(kLightCyan, "Starting to copy files...");
  NewLine();
  for (const PackageFile& f : kPackage) {
    if (f.optional && !InPackageDirectory(f.name)) continue;
    Say(kLightCyan, f.label);
    uint32_t total = CopyPackageFile(f.name);
    Text<12> digits;
    hwlib::AddDec(digits, static_cast<int32_t>(total));
    Text<40> line(" ");
    for (unsigned i = digits.Length(); i < kCountWidth; ++i) line.Add(' ');
    line.Add(digits).Add(" bytes copied OK");
    rt::GotoXY(kCountColumn, rt::WhereY());
    Say(kYellow, line);
    NewLine();
  }
  NewLine();
  SayOnBlue(kYellow, "  File transfer complete. Press any key to continue.  ");
  PauseOrQuit();
}

void CopyPackageToNewDirectory() {
  state.driveLetter.Assign("C");
  state.directoryPath.Assign("DRIVERS\\6x86\\");
  PathEditor();
  state.installPath.Clear().Add(state.driveLetter).Add(":\\").Add(state.directoryPath);
  ExistenceCheck();
  CopyPackage();
}

}  // namespace installer
