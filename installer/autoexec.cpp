#include "installer/autoexec.h"

#include "hwlib/conio.h"
#include "installer/ui.h"
#include "runtime/file.h"

namespace installer {

InstallerState state;
LineStore BatchLines;

const ProgramEntry kPrograms[kProgramCount] = {
    {kOptimizer, "korvane", "KORVANE", "REM ** korvane call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!",
     "korvane.exe "},
    {kToggler, "LUMIKET", "LUMIKET", "REM ** LUMIKET call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!",
     "LUMIKET.exe "},
};

namespace {

using namespace colour;

const char kAnalysisHeading[] = "CHECKING CURRENT AUTOEXEC.BAT FILE:";

const char* const kDoWhatWords[] = {"Leave it be", "Write over ", "REM it out "};
const Choice kDoWhat = {kDoWhatWords, 3, "LWR", nullptr, 24, 0};
const Choice kRemIt = {kYesNoWords, 2, "YN", nullptr, 36, 0};
const char* const kBootWords[] = {"continue", "quit    "};
const Choice kBootOptions = {kBootWords, 2, "CQ", nullptr, 39, 1};
const char* const kIsWords[] = {"is ", "is not "};
const Choice kIsTheOne = {kIsWords, 2, nullptr, "the one I want to uninstall.    ", 11, 0};

enum DoWhat : uint8_t { kLeaveIt = 0, kWriteOver = 1, kRemOut = 2 };
enum : uint8_t { kLineTooLong = 1, kFileTooLong = 2 };
const char* const kLimitReasons[] = {"", "AUTOEXEC.BAT line too long", "AUTOEXEC.BAT file too long"};

rt::TextFile autoexec;

[[noreturn]] void ReadFailed(uint16_t code) {
  rt::Close(autoexec);  // not left open behind the box
  rt::IOResult();
  Text<80> m("Error while ");
  m.Add("reading AUTOEXEC.BAT: ").Add(hwlib::DosErrorWithNumber(code));
  FatalErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
}

[[noreturn]] void TooLong(uint8_t reason) {
  rt::Close(autoexec);
  rt::IOResult();
  Text<80> m("v0.78 error: ");
  m.Add(kLimitReasons[reason]).Add(" (").Add(hwlib::IntToText(reason)).Add(')');
  FatalErrorBox(m, BoxPrompt::Quit, BoxRows::Lower, kExitFileError);
}

void RemInFront(int16_t i) {
  // A line turned into a comment is written anew: its trailing blanks go.
  Line line = GetLine(i);
  // Once is enough when both programs' questions put it there.
  if (BeginsWithRem(line)) return;
  Line remmed("REM ");
  SetLine(i, remmed.Add(line));
}

[[noreturn]] void AlreadyInstalled(const ProgramEntry& p) {
  Say(kLightRed, p.name);
  Say(kLightRed, " already installed!");
  NewLine();
  Say(kLightRed, "You can only ");
  Say(kLightCyan, "uninstall ");
  Say(kLightRed, "or ");
  Say(kLightCyan, "change the parameters ");
  Say(kLightRed, "on installed components!");
  NewLine();
  NewLine();
  SayOnBlue(kYellow, "  Press any key to Quit  ");
  WaitForKey();
  Terminate(kExitCancelled);
}

// Waits in a prompt with the help bar of the questions, cleared after.
uint8_t Ask(const Choice& c) {
  HelpBar(Help::Action);
  uint8_t answer = ChoicePrompt(c);
  HelpBar(Help::None);
  NewLine();
  return answer;
}

// "<head><name><tail><line number>", the line quoted, then the question.
void FoundLine(const char* head, const ProgramEntry& p, const char* tail, int16_t i, const char* question) {
  Text<60> m(head);
  m.Add(p.name).Add(tail);
  Say(kLightRed, m);
  SayNumber(kYellow, i);
  NewLine();
  QuoteLine(i);
  Say(kLightCyan, question);
}

void PreviousCall(const ProgramEntry& p, int16_t i) {
  FoundLine("Found previous ", p, " call to same path on line: ", i, "Do what with the line?");
  switch (Ask(kDoWhat)) {
    case kWriteOver: Managed(p).overwriteLine = i; break;
    case kRemOut: RemInFront(i); break;
    default: break;
  }
  NewLine();
  NewLine();
}

void SuspectedCall(const ProgramEntry& p, int16_t i) {
  FoundLine("Suspected ", p, " call on line: ", i, "Should the line be REM:ed out? ");
  if (Ask(kRemIt) == 0) RemInFront(i);
  NewLine();
  NewLine();
}

void MultipleBootOptions() {
  NewLine();
  Say(kLightRed, "This AUTOEXEC.BAT file might have multiple boot options, something this");
  NewLine();
  Say(kLightRed, "version of INSTALL doesn't appreciate (read: understand) that much.");
  NewLine();
  NewLine();
  Say(kLightCyan, "Having this in mind I have decided to ");
  // This question leaves the help bar as it is.
  uint8_t answer = ChoicePrompt(kBootOptions);
  NewLine();
  if (answer == 1) Terminate(kExitCancelled);
}

}  // namespace

void StartAnalysisScreen() {
  HelpBar(Help::None);
  ClearWorkArea();
  Heading(6, kAnalysisHeading);
  SubWindow();
}

// ---- the line store ---------------------------------------------------------

void ClearLines() {
  state.lineCount = 0;
  BatchLines.start[1] = 0;
}

bool AddLine(const char* text, uint8_t length) {
  int16_t i = static_cast<int16_t>(state.lineCount + 1);
  if (i > kLineSlots) return false;
  uint16_t at = BatchLines.start[i];
  if (static_cast<uint32_t>(at) + length > kLineStoreBytes - kLineEditReserve) return false;
  for (uint8_t k = 0; k < length; ++k) BatchLines.bytes[at + k] = text[k];
  BatchLines.start[i + 1] = static_cast<uint16_t>(at + length);
  state.lineCount = i;
  return true;
}

Line LineAsRead(int16_t i) {
  Line line;
  if (i < 1 || i > state.lineCount) return line;
  uint16_t from = BatchLines.start[i];
  line.Add(BatchLines.bytes + from, static_cast<unsigned>(BatchLines.start[i + 1] - from));
  return line;
}

Line GetLine(int16_t i) {
  Line line = LineAsRead(i);
  unsigned n = line.Length();
  while (n > 0 && line[n - 1] == ' ') --n;
  Line trimmed;
  return trimmed.AddRange(line, 0, n);
}

void SetLine(int16_t i, const Line& text) {
  if (i < 1 || i > state.lineCount) return;
  uint16_t from = BatchLines.start[i];
  uint16_t oldEnd = BatchLines.start[i + 1];
  uint16_t end = BatchLines.start[state.lineCount + 1];
  int32_t delta = static_cast<int32_t>(text.Length()) - (oldEnd - from);
  if (end + delta > kLineStoreBytes) return;  // the edit reserve keeps this from happening
  char* b = BatchLines.bytes;
  if (delta > 0) {
    for (int32_t k = end - 1; k >= oldEnd; --k) b[k + delta] = b[k];
  } else if (delta < 0) {
    for (int32_t k = oldEnd; k < end; ++k) b[k + delta] = b[k];
  }
  for (unsigned k = 0; k < text.Length(); ++k) b[from + k] = text[k];
  for (int16_t j = static_cast<int16_t>(i + 1); j <= state.lineCount + 1; ++j)
    BatchLines.start[j] = static_cast<uint16_t>(BatchLines.start[j] + delta);
}

void RequireReadableFile(int16_t lines, uint16_t bytes) {
  for (int16_t i = 1; i <= state.lineCount; ++i)
    if (BatchLines.start[i + 1] - BatchLines.start[i] >= kLineLimit) TooLong(kLineTooLong);
  uint32_t text = static_cast<uint32_t>(BatchLines.start[state.lineCount + 1]) + bytes;
  if (state.lineCount + lines >= kLineSlots || text > kLineStoreBytes - kLineEditReserve) TooLong(kFileTooLong);
}

// ---- searching --------------------------------------------------------------

Line NormalizeLine(const Line& line) {
  unsigned i = 0;
  while (i < line.Length() && line[i] == ' ') ++i;
  Line s;
  for (; i < line.Length(); ++i) s.Add(hwlib::UpCaseCp437(line[i]));
  return s;
}

bool Contains(const Line& s, const char* word, unsigned n) {
  if (n > s.Length()) return false;
  for (unsigned at = 0; at + n <= s.Length(); ++at) {
    unsigned k = 0;
    while (k < n && s[at + k] == word[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

bool BeginsWithRem(const Line& s) {
  return s.Length() >= 4 && s[0] == 'R' && s[1] == 'E' && s[2] == 'M' && s[3] == ' ';
}

// ---- the analyses -------------------------------------------------------------

void ReadAutoexec() {
  rt::Assign(autoexec, kAutoexecPath);
  rt::Reset(autoexec);
  if (uint16_t io = rt::IOResult()) ReadFailed(io);
  ClearLines();
  char text[kLineLimit];
  int16_t slot = 1;
  for (;;) {
    bool atEnd = rt::Eof(autoexec);
    if (uint16_t io = rt::IOResult()) ReadFailed(io);
    if (atEnd) break;
    uint8_t n = rt::ReadLn(autoexec, text, kLineLimit);
    if (uint16_t io = rt::IOResult()) ReadFailed(io);
    if (n == kLineLimit) TooLong(kLineTooLong);
    if (!AddLine(text, n)) TooLong(kFileTooLong);
    if (++slot > kLineSlots) TooLong(kFileTooLong);
  }
  rt::Close(autoexec);
  if (uint16_t io = rt::IOResult()) ReadFailed(io);
}

void InstallCheck() {
  StartAnalysisScreen();
  for (int16_t i = 1; i <= state.lineCount; ++i) {
    Line line = GetLine(i);
    for (const ProgramEntry& p : kPrograms)
      if (Managed(p).install && line.Equals(p.marker)) AlreadyInstalled(p);
  }

  // DOS paths are not case-sensitive: the path is compared in the form the
  // line is searched in.
  Line path = NormalizeLine(Line().Add(state.installPath));
  bool labels = false;
  for (int16_t i = 1; i <= state.lineCount; ++i) {
    Line s = NormalizeLine(GetLine(i));
    if (s.Length() > 0 && s[0] == ':') labels = true;
    if (state.echoOffLine == 0 && (s.Equals("ECHO OFF") || s.Equals("@ECHO OFF"))) state.echoOffLine = i;
    if (BeginsWithRem(s)) continue;
    for (const ProgramEntry& p : kPrograms) {
      if (!Managed(p).install) continue;
      Line call = path;
      call.Add(p.word);
      if (Contains(s, call.Data(), call.Length()))
        PreviousCall(p, i);
      else if (Contains(s, p.word, Length(p.word)))
        SuspectedCall(p, i);
    }
  }
  if (state.echoOffLine > 2 && state.lineCount / 2 <= state.echoOffLine) state.echoOffLine = 0;
  if (labels) MultipleBootOptions();
  NewLine();
}

void InstalledCallScan() {
  StartAnalysisScreen();
  for (ManagedProgram& managed : state.programs) managed.foundBySearch = false;
  for (int16_t i = 1; i < state.lineCount; ++i) {
    Line line = GetLine(i);
    for (const ProgramEntry& p : kPrograms) {
      if (!line.Equals(p.marker)) continue;
      ManagedProgram& managed = Managed(p);
      Line s = NormalizeLine(GetLine(static_cast<int16_t>(i + 1)));
      bool valid = Contains(s, p.word, Length(p.word));
      // A toggler call turned into a comment no longer runs.
      if (p.id == kToggler && BeginsWithRem(s)) valid = false;
      bool tell = managed.remove;
      if (valid) {
        if (tell) {
          Text<50> m("installed ");
          m.Add(p.name).Add(" call on line: ");
          if (managed.callLine == 0) {
            Say(kLightCyan, "Found ");
            Say(kLightCyan, m);
            SayNumber(kYellow, i + 1);
          } else {
            Say(kLightCyan, "Found ");
            Say(kLightRed, "another ");
            Say(kLightCyan, m);
            SayNumber(kYellow, i + 1);
            Say(kLightCyan, ", previous ignored!");
          }
          NewLine();
        }
        managed.callLine = static_cast<int16_t>(i + 1);
      } else if (tell) {
        Text<60> m("Found installed but corrupt ");
        m.Add(p.name).Add(" call on line: ");
        Say(kLightRed, m);
        SayNumber(kYellow, i);
        NewLine();
      }
    }
  }
  NewLine();
  for (const ProgramEntry& p : kPrograms) {
    ManagedProgram& managed = Managed(p);
    if (!managed.remove || managed.callLine != 0) continue;
    Text<50> m("INSTALL installed ");
    m.Add(p.name).Add(" call line not found!");
    Say(kLightRed, m);
    NewLine();
    Say(kLightCyan, "Searching for others...");
    NewLine();
    managed.callLine = PossibleCallSearch(p);
    if (managed.callLine > 0) {
      managed.foundBySearch = true;
      Say(kLightCyan, "OK, line will be removed from AUTOEXEC.BAT");
    } else {
      Say(kLightRed, "No other calls found/accepted.");
    }
    NewLine();
    NewLine();
  }
}

int16_t PossibleCallSearch(const ProgramEntry& p) {
  unsigned wordLength = Length(p.word);
  for (int16_t i = 1; i <= state.lineCount; ++i) {
    Line s = NormalizeLine(GetLine(i));
    if (BeginsWithRem(s) || !Contains(s, p.word, wordLength)) continue;
    Text<50> m("Possible ");
    m.Add(p.name).Add(" call found on line: ");
    Say(kLightCyan, m);
    SayNumber(kYellow, i);
    NewLine();
    QuoteLine(i);
    NewLine();
    Say(kLightCyan, "This line ");
    if (Ask(kIsTheOne) == 0) return i;
    NewLine();
  }
  return 0;
}

}  // namespace installer
