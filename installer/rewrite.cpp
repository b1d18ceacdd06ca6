#include "installer/rewrite.h"

#include "hwlib/conio.h"
#include "installer/autoexec.h"
#include "installer/copy.h"
#include "installer/params.h"
#include "installer/state.h"
#include "installer/ui.h"
#include "runtime/crt.h"
#include "runtime/file.h"

namespace installer {

namespace {

using namespace colour;

constexpr const char kBackupPath[] = "C:\\AUTOEXEC.KRV";
// The new file while it is written; it becomes C:\AUTOEXEC.BAT when complete.
constexpr const char kNewPath[] = "C:\\AUTOEXEC.$$$";
// A copy while it is made; it takes the place of the backup, or of
// C:\AUTOEXEC.BAT when one is put back, only once it is complete.
constexpr const char kCopyPath[] = "C:\\AUTOEXEC.KR$";
// The step of a backup that failed taking the place of the older one.
constexpr uint8_t kReplaceBackupStep = 7;

rt::TextFile newAutoexec;
int16_t insertAt[kProgramCount];  // 0: not inserted

// "Error <verb>AUTOEXEC.<side><text> (<step>, <code>)".
void BackupFailed(const char* verb, const char* side, uint8_t step, uint16_t code) {
  Text<80> m("Error ");
  m.Add(verb).Add("AUTOEXEC.").Add(side);
  m.Add(hwlib::DosErrorText(code)).Add(" (").Add(hwlib::IntToText(step)).Add(", ");
  m.Add(hwlib::IntToText(code)).Add(')');
  ErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
}
void BackupFailed(const CopyOutcome& o) {
  uint8_t step = static_cast<uint8_t>(o.step);
  BackupFailed(kStepVerbs[step], step % 2 ? "BAT: " : "KRV: ", step, o.code);
}

void WriteFailed(uint16_t code) {
  Text<80> m("Error while ");
  m.Add("writing updated AUTOEXEC.BAT: ").Add(hwlib::DosErrorText(code)).Add(" (");
  m.Add(hwlib::IntToText(code)).Add(')');
  ErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
}

// The old file is gone and could not be put back: the user must know where
// it is.
void Lost(const char* from, uint16_t code) {
  Text<80> m("AUTOEXEC.BAT lost! Copy ");
  m.Add(from).Add(" back: ").Add(hwlib::DosErrorWithNumber(code));
  ErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
}

// A scratch file removed; that it may not be there is no failure.
void Drop(const char* path) {
  rt::Erase(path);
  rt::IOResult();
}
void DropNewFile() { Drop(kNewPath); }

// `from` copied to the scratch name and renamed into place as `to` (which
// is not there): `to` is never a part of `from`. 0, or the failed step's
// error.
uint16_t CopyIntoPlace(const char* from, const char* to) {
  CopyOutcome o = CopyBytes(from, kCopyPath, false);
  uint16_t io = o.code;
  if (o.step == CopyStep::kDone) {
    rt::Rename(kCopyPath, to);
    io = rt::IOResult();
  }
  if (io) Drop(kCopyPath);
  return io;
}

void BeginNewAutoexec() {
  rt::Assign(newAutoexec, kNewPath);
  rt::Rewrite(newAutoexec);
  if (uint16_t io = rt::IOResult()) WriteFailed(io);
}

// A write error shows when the file is closed, with the first error's code.
void FinishNewAutoexec() {
  rt::Close(newAutoexec);
  if (uint16_t io = rt::IOResult()) {
    DropNewFile();
    WriteFailed(io);
  }
  rt::Erase(kAutoexecPath);
  if (uint16_t io = rt::IOResult()) {
    DropNewFile();
    WriteFailed(io);
  }
  rt::Rename(kNewPath, kAutoexecPath);
  if (uint16_t io = rt::IOResult()) {
    // Between the two: the old file back in its place from the backup.
    uint16_t restored = CopyIntoPlace(kBackupPath, kAutoexecPath);
    DropNewFile();
    if (restored) Lost(kBackupPath, restored);
    WriteFailed(io);
  }
}

const char* const kPutBackWords[] = {"put it back.", "quit.       "};
const Choice kPutBack = {kPutBackWords, 2, "PQ", nullptr, 30, 0};

Line CallText(const ProgramEntry& p) {
  Line call;
  return call.Add(state.installPath).Add(p.file).Add(Managed(p).options);
}

void Emit(const char* s, uint16_t n) { rt::WriteLn(newAutoexec, s, n); }
void EmitLine(const Line& l) { Emit(l.Data(), static_cast<uint16_t>(l.Length())); }
void EmitPair(int n) {
  const ProgramEntry& p = kPrograms[n];
  Emit(p.marker, Length(p.marker));
  EmitLine(CallText(p));
}

// Every line but the installed calls being removed and their markers.
bool Removed(int16_t i) {
  for (const ManagedProgram& m : state.programs) {
    int16_t call = m.callLine;
    if (call <= 0) continue;
    if (i == call || (i == call - 1 && !m.foundBySearch)) return true;
  }
  return false;
}

void UpdatedSuccessfully() {
  NewLine();
  SayOnBlue(kYellow, "  AUTOEXEC.BAT updated succesfully  ");
  NewLine();
  SayOnBlue(kLightGreen, "  (Press any key to return to DOS)  ");
  WaitForKey();
}

int16_t InsertionPoint() {
  switch (state.insertPosition) {
    case InsertAt::Beginning: return static_cast<int16_t>(state.echoOffLine + 1);
    case InsertAt::Middle: return static_cast<int16_t>(state.lineCount / 2 + 1);
    case InsertAt::End: break;
  }
  return static_cast<int16_t>(state.lineCount + 1);
}

}  // namespace

void ReplaceCallOptions() {
  for (const ManagedProgram& m : state.programs) {
    int16_t i = m.callLine;
    if (i <= 0) continue;
    Line line = LineAsRead(i);
    const Text<77>& options = m.options;
    // The options start where ParseCallOptions found them; what follows
    // them (a redirection of the report, say) stays as it was.
    CallParts parts = SplitCallLine(line);
    Line replaced;
    if (parts.optionsFrom >= 0) {
      replaced.AddRange(line, 0, static_cast<unsigned>(parts.optionsFrom));  // up to and including the blank
    } else {
      if (options.Length() == 0) continue;
      unsigned end = parts.tailFrom;
      while (end > 0 && line[end - 1] == ' ') --end;
      replaced.AddRange(line, 0, end).Add(' ');
    }
    replaced.Add(options).AddRange(line, parts.tailFrom, line.Length());
    SetLine(i, replaced);
  }
}

void RequireShortCalls() {
  for (const ProgramEntry& p : kPrograms) {
    const ManagedProgram& m = Managed(p);
    unsigned length = 0;
    if (state.action == Action::Install && m.install) length = CallText(p).Length();
    if (state.action == Action::ChangeParameters && m.callLine > 0) length = LineAsRead(m.callLine).Length();
    if (length <= kBatchLineChars) continue;
    Text<80> message(p.name);
    message.Add(" call over 127 characters! Choose a shorter path or fewer options.");
    ErrorBox(message, BoxPrompt::Exit, BoxRows::Upper, kExitCancelled);
  }
}

void RequireRoomForCalls() {
  int16_t lines = 0;
  uint16_t bytes = 0;
  for (const ProgramEntry& p : kPrograms) {
    const ManagedProgram& m = Managed(p);
    if (!m.install) continue;
    // A pair written over a line takes one line more than that line.
    lines = static_cast<int16_t>(lines + (m.overwriteLine ? 1 : 2));
    bytes = static_cast<uint16_t>(bytes + Length(p.marker) + CallText(p).Length());
  }
  RequireReadableFile(lines, bytes);
}

void RequireRoomForOptions() { RequireReadableFile(0, 0); }

void BackupAutoexec() {
  Say(kLightCyan, "Backing up AUTOEXEC.BAT as AUTOEXEC.KRV ...");
  RequireCopyBuffer();
  // The older backup stays until the new one is complete.
  CopyOutcome o = CopyBytes(kAutoexecPath, kCopyPath, false);
  if (o.step != CopyStep::kDone) {
    Drop(kCopyPath);
    BackupFailed(o);
  }
  rt::Erase(kBackupPath);
  uint16_t io = rt::IOResult();
  if (rt::NotThere(io)) io = 0;
  if (!io) {
    rt::Rename(kCopyPath, kBackupPath);
    io = rt::IOResult();
  }
  if (io) {
    Drop(kCopyPath);
    BackupFailed("replacing ", "KRV: ", kReplaceBackupStep, io);
  }
  Say(kYellow, " OK");
  NewLine();
}

void WriteInstalledCalls() {
  for (int n = 0; n < kProgramCount; ++n) {
    ManagedProgram& m = state.programs[n];
    if (!m.install) m.overwriteLine = 0;
    insertAt[n] = m.install && m.overwriteLine == 0 ? InsertionPoint() : 0;
  }
  // A new pair never comes between the other program's marker and its call.
  for (int n = 0; n < kProgramCount; ++n) {
    int16_t at = insertAt[n];
    if (at > 1 && GetLine(static_cast<int16_t>(at - 1)).Equals(kPrograms[1 - n].marker)) insertAt[n] = ++at;
  }

  BeginNewAutoexec();
  for (int16_t i = 1; i <= state.lineCount; ++i) {
    for (int n = 0; n < kProgramCount; ++n)
      if (insertAt[n] == i) EmitPair(n);
    // Both programs may write over the same line: both pairs stand there.
    bool replaced = false;
    for (int n = 0; n < kProgramCount; ++n)
      if (state.programs[n].overwriteLine == i) {
        EmitPair(n);
        replaced = true;
      }
    if (!replaced) EmitLine(LineAsRead(i));
  }
  for (int n = 0; n < kProgramCount; ++n)
    if (insertAt[n] > state.lineCount) EmitPair(n);
  FinishNewAutoexec();

  NewLine();
  SayOnBlue(kYellow, "   AUTOEXEC.BAT updated succesfully   ");
  NewLine();
  if (state.copyFiles) {
    SayOnBlue(kLightCyan, "  Files copied to a new dir, you can  ");
    NewLine();
    SayOnBlue(kLightCyan, "   delete the korvane package files   ");
    NewLine();
    SayOnBlue(kLightCyan, "   located in the current directory   ");
    NewLine();
  }
  SayOnBlue(kLightGreen, "   (Press any key to return to DOS)   ");
  WaitForKey();
}

void RemoveCalls() {
  for (ManagedProgram& m : state.programs)
    if (!m.remove) m.callLine = 0;
  BeginNewAutoexec();
  for (int16_t i = 1; i <= state.lineCount; ++i)
    if (!Removed(i)) EmitLine(LineAsRead(i));
  FinishNewAutoexec();
  UpdatedSuccessfully();
}

void WriteUpdatedParameters() {
  BeginNewAutoexec();
  for (int16_t i = 1; i <= state.lineCount; ++i) EmitLine(LineAsRead(i));
  FinishNewAutoexec();
  UpdatedSuccessfully();
}

void RecoverInterruptedRun() {
  if (Found(kAutoexecPath, "AUTOEXEC.BAT: ")) return;
  // Missing after a run that stopped between removing the old file and
  // renaming the new one: the old one is the backup (or, without one, the
  // new one is whole beside it). A new AUTOEXEC.BAT now would be backed up
  // over the only copy.
  const char* from = Found(kBackupPath, "AUTOEXEC.KRV: ") ? kBackupPath
                     : Found(kNewPath, "AUTOEXEC.$$$: ") ? kNewPath
                                                         : nullptr;
  if (!from) return;
  ClearWorkArea();
  Heading(5, " AN EARLIER RUN OF INSTALL WAS INTERRUPTED!");
  rt::GotoXY(1, 4);
  Say(kLightRed, " AUTOEXEC.BAT file not found in C:\\ !");
  NewLine();
  Text<78> where(from == kBackupPath ? " The one before the interrupted change is " : " The changed one is ");
  Say(kLightCyan, where.Add(from).Add('.'));
  NewLine();
  Say(kLightCyan, " Before anything else, let's ");
  uint8_t answer = ChoicePrompt(kPutBack);
  NewLine();
  NewLine();
  if (answer == 1) Terminate(kExitCancelled);
  Text<60> doing(" Putting ");
  Say(kLightCyan, doing.Add(from).Add(" back as AUTOEXEC.BAT ..."));
  if (uint16_t io = CopyIntoPlace(from, kAutoexecPath)) Lost(from, io);
  DropNewFile();
  Say(kYellow, " OK");
  NewLine();
  NewLine();
  SayOnBlue(kYellow, "  Press any key to continue.  ");
  WaitForKey();
}

void BackupAndRewrite() {
  BackupAutoexec();
  switch (state.action) {
    case Action::Install: WriteInstalledCalls(); break;
    case Action::Uninstall: RemoveCalls(); break;
    case Action::ChangeParameters: WriteUpdatedParameters(); break;
  }
  Terminate(kExitDone);
}

}  // namespace installer
