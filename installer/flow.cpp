// Start-up, the action menu, the start-up file check, the check-box screens
// and the order of the three actions.
#include "hwlib/conio.h"
#include "installer/autoexec.h"
#include "installer/copy.h"
#include "installer/installer.h"
#include "installer/params.h"
#include "installer/rewrite.h"
#include "installer/state.h"
#include "installer/ui.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/file.h"
#include "runtime/system.h"

namespace installer {

const platform::StartTexts kStartTexts = {
    platform::StartOutput::Console,
    "\r\nkorvane INSTALL program v0.78\r\n",
    hwlib::kNotDetectedM1M2,
    "\r\nThis program takes no parameters\r\nFor help, see the file korvane.txt\r\n",
};

namespace {

using namespace colour;

// Drive numbers count from 0 here, A being 0 and Z 25, so 'A' + d gives the letter.
constexpr uint8_t kDriveZ = 25;

// Asked in two places: it lights the radio buttons while boxes are being chosen, and it lets
// InstallFlow stop after the copy when no call is wanted.
bool AnyToInstall() {
  for (const ManagedProgram& m : state.programs)
    if (m.install) return true;
  return false;
}

void WriteLine(const char* s) {
  hwlib::ConPut(s);
  NewLine();
}

// Assigns into the existing state object instead of replacing it, so the addresses held in
// kInstallBoxes and kRemoveBoxes stay good. Whatever was stored in state before the call is lost.
void ResetState() {
  state = InstallerState{};
  ClearLines();
}

// ---- start-up ---------------------------------------------------------------

void StartUp() {
  // Has to come first: the text attribute, cursor shape and verify flag saved below live in state
  // and would be wiped by a later reset.
  ResetState();
  state.savedTextAttr = rt::TextAttr();
  // Given a parameter (nothing changed yet) or below a 386 it ends there.
  hwlib::StartProgram(kStartTexts);
  WriteLine("Initializing...");
  WriteLine("Making Window...");
  DrawScreen();
  rt::TextColor(kLightCyan);
  NewLine();

  WriteLine("Checking Cursor...");
  // The shape must be read before HideCursor changes it.
  state.savedCursorShape = hwlib::GetCursorShape();
  HideCursor();

  WriteLine("Checking Verify Flag....");
  // The user's setting is kept before the flag is turned on, which makes DOS verify its disk
  // writes during this run.
  state.savedVerifyFlag = rt::GetVerify();
  rt::SetVerify(true);

  WriteLine("Checking Current Path...");
  // Holds 78 characters and the closing zero, which is why 78 is the limit passed along. Drive 0
  // means the current one.
  char dir[79];
  uint8_t n = rt::GetDir(0, dir, 78);
  if (uint16_t io = rt::IOResult()) rt::RunError(static_cast<uint8_t>(io));
  state.currentDirectory.Clear().Add(dir, n);
  char own[79];
  // ProgramDir returns the length it stored; 0 means that it found no directory and leads to the
  // fallback below.
  state.packageDirectory.Clear().Add(own, rt::ProgramDir(own, 78));
  if (state.packageDirectory.Length() == 0) {
    // A DOS that does not say where the program is: the usual start, from its directory.
    state.packageDirectory = state.currentDirectory;
    // Package file names are appended to this directory with nothing in between, so it must end
    // with a backslash. A root such as "C:\" already does, while "C:\TOOLS" gets one added.
    unsigned length = state.packageDirectory.Length();
    if (length == 0 || state.packageDirectory[length - 1] != '\\') state.packageDirectory.Add('\\');
  }

  WriteLine("Checking Lastdrive...");
  state.lastDrive = 'A';
  // Selects each drive from Z downward and asks DOS which one is current; a drive that does not
  // exist leaves the selection elsewhere. If 25 down to 5 are refused and 4 holds, the last drive
  // is 'E'. If none holds, 'A' stands. The path editor accepts letters only up to this one.
  for (int d = kDriveZ; d >= 0; --d) {
    rt::SetDrive(static_cast<uint8_t>(d));
    if (rt::GetDrive() == d) {
      state.lastDrive = static_cast<char>('A' + d);
      break;
    }
  }
  // The probing above has changed the current drive, so the start directory must be selected
  // again.
  ChangeBackToStartDirectory();

  state.manbufStart.Assign("0000");
  state.manbufSize.Assign("0000");
  state.killbufValue.Assign("AUTO");
  ClearWorkArea();
}

// ---- the action menu ------------------------------------------------------------

const char* const kActionWords[] = {"install", "uninstall", "change the parameters of"};
// The answer's index is cast straight to Action, so the words and their key letters must stay in
// the order of that enum's values. The prompt text fills 25 columns of its row; column 27 leaves
// one blank after it.
const Choice kActionChoice = {kActionWords, 3, "IUC", " korvane/LUMIKET                 ", 27, 0};

// From the prompt down to the hint and on toward the help bar.
const Stroke kMenuDrawing[] = {
    {30, 5, 2, '\xB3', true},   {9, 7, 1, '\xDA', false},  {10, 7, 61, '\xC4', false},
    {30, 7, 1, '\xC1', false},  {71, 7, 1, '\xBF', false}, {9, 8, 1, '\xB3', false},
    {71, 8, 1, '\xB3', false},  {9, 9, 1, '\xC0', false},  {10, 9, 61, '\xC4', false},
    {40, 9, 1, '\xC2', false},  {71, 9, 1, '\xD9', false}, {40, 10, 5, '\xB3', true},
};

Action ActionMenu() {
  HelpBar(Help::Action);
  ClearWorkArea();
  Heading(5, " NOW WHAT SHOULD WE DO TODAY?");
  rt::GotoXY(1, 4);
  Say(kLightCyan, "     Well, today we could");
  rt::TextColor(kYellow);
  Draw(kMenuDrawing);
  rt::GotoXY(10, 8);
  Say(kLightRed, " Throghout this nice program, browse the bottom box for keys ");
  // Drawing the box left the cursor on row 8; the choice belongs on row 4, behind the sentence.
  rt::GotoXY(1, 4);
  return static_cast<Action>(ChoicePrompt(kActionChoice));
}

// ---- the start-up files ------------------------------------------------------------

const char* const kMakeWords[] = {"make one.", "quit.    "};
// The column follows the lead-in in StartupFile::need: that text is 56 characters long, so the
// choice starts at 57. Rewording it means changing this number too.
const Choice kMakeAutoexec = {kMakeWords, 2, "MQ", nullptr, 57, 0};
// The lead-in for CONFIG.SYS is 48 characters long, hence column 49.
const Choice kMakeConfig = {kMakeWords, 2, "MQ", nullptr, 49, 0};

struct StartupFile {
  const char* path;
  // Where it is written; it takes its name only when complete, so a run
  // stopped midway leaves none rather than one cut short.
  const char* scratch;
  const char* name;  // in the error message
  const char* line;  // what a new one holds
  // Number of the opening step in the error message, to which the index into kSteps is added.
  // AUTOEXEC.BAT uses 1 to 3 and CONFIG.SYS 4 to 6, so a failed write of CONFIG.SYS is shown as
  // step 5.
  uint8_t firstStep;
  const char* notFound;  // when it is missing: the first line, the question's lead-in
  const char* need;
  const Choice& make;
};
const StartupFile kAutoexecFile = {"C:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.MK$", "AUTOEXEC.BAT: ", "@echo off", 1,
                                   " AUTOEXEC.BAT file not found in C:\\ !",
                                   " INSTALL naturally needs an AUTOEXEC.BAT file, so let's ", kMakeAutoexec};
const StartupFile kConfigFile = {"C:\\CONFIG.SYS", "C:\\CONFIG.MK$", "CONFIG.SYS: ", "[common]", 4,
                                 " CONFIG.SYS file not found in C:\\ !",
                                 " To execute AUTOEXEC.BAT it is needed, so let's ", kMakeConfig};
const char* const kSteps[] = {"opening ", "writing ", "closing "};

bool Present(const StartupFile& f) { return Found(f.path, f.name); }

rt::TextFile newFile;

// Takes the step as an index into kSteps. Create has no return after calling this, so it depends
// on the Exit box ending the program.
void CreateFailed(const StartupFile& f, uint8_t step, uint16_t io) {
  // When opening failed there is no scratch file of ours to remove. After a later step it is
  // erased, and the result of the erase is read and dropped so that the message still reports the
  // original error in io.
  if (step > 0) {
    rt::Erase(f.scratch);
    rt::IOResult();
  }
  Text<80> m("Error ");
  m.Add(kSteps[step]).Add("new ").Add(f.name).Add(hwlib::DosErrorText(io)).Add(" (");
  m.Add(hwlib::IntToText(f.firstStep + step)).Add(", ").Add(hwlib::IntToText(io)).Add(')');
  ErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
}

// The closing step ends with the rename into place.
void Create(const StartupFile& f) {
  rt::Assign(newFile, f.scratch);
  rt::Rewrite(newFile);
  if (uint16_t io = rt::IOResult()) CreateFailed(f, 0, io);
  rt::WriteLn(newFile, f.line, Length(f.line));
  if (uint16_t io = rt::IOResult()) {
    // The file is still open after a failed write and must be closed before CreateFailed erases
    // it. The result of this close is discarded, since the write error is the one to report.
    rt::Close(newFile);
    rt::IOResult();
    CreateFailed(f, 1, io);
  }
  rt::Close(newFile);
  if (uint16_t io = rt::IOResult()) CreateFailed(f, 2, io);
  // Both names are in the root of C:, so the rename only changes the directory entry. A failure
  // here is reported as the closing step.
  rt::Rename(f.scratch, f.path);
  if (uint16_t io = rt::IOResult()) CreateFailed(f, 2, io);
}

// Asks to make the missing file (" either" when the other one is missing
// too); quit ends the program.
void MakeMissing(const StartupFile& f, bool either) {
  Say(kLightRed, f.notFound);
  NewLine();
  Say(kLightCyan, " This means that it really doesn't exist");
  if (either) Say(kLightCyan, " either");
  Say(kLightCyan, ", or INSTALL is confused.");
  NewLine();
  Say(kLightCyan, f.need);
  uint8_t answer = ChoicePrompt(f.make);
  NewLine();
  NewLine();
  NewLine();
  // Answer 1 is the second word, "quit."; nothing has been created for this file yet.
  if (answer == 1) Terminate(kExitCancelled);
  Create(f);
}

void StartupFileCheck() {
  ClearWorkArea();
  Heading(5, " CHECKING PRESENCE OF AUTOEXEC.BAT AND CONFIG.SYS");
  NewLine();
  NewLine();
  // Remembered before the file is made: asking again afterwards would find the new AUTOEXEC.BAT,
  // and the CONFIG.SYS message would lose its " either".
  bool autoexecMissing = !Present(kAutoexecFile);
  if (autoexecMissing) MakeMissing(kAutoexecFile, false);
  if (!Present(kConfigFile)) MakeMissing(kConfigFile, autoexecMissing);
}

// ---- the check-box screens -----------------------------------------------------------

struct BoxRow {
  uint8_t row;
  const char* label;
};
const BoxRow kInstallRows[] = {
    {4, "     [ ]  Copy files to a new directory"},
    {5, "     [ ]  Install korvane in AUTOEXEC.BAT"},
    {6, "     [ ]  Install LUMIKET in AUTOEXEC.BAT"},
    {8, "     [ ]  Insert calls at the beginning of AUTOEXEC.BAT"},
    {9, "     [ ]  Insert calls somewhere in the middle"},
    {10, "     [ ]  Insert calls at the end"},
};
// Runs parallel to the first three entries of kInstallRows: box i is shown on row i, so both
// tables must be kept in the same order.
bool* const kInstallBoxes[] = {&state.copyFiles, &state.programs[kOptimizer].install,
                               &state.programs[kToggler].install};
const BoxRow kRemoveRows[] = {{4, "     [ ]  korvane"}, {5, "     [ ]  LUMIKET"}};
bool* const kRemoveBoxes[] = {&state.programs[kOptimizer].remove, &state.programs[kToggler].remove};
// The labels begin with five blanks and "[", which puts the space between the brackets in column
// 7.
constexpr uint8_t kMarkColumn = 7;

// A screen of check boxes (the first `checks` rows) and, below them, the
// radio buttons of where the calls go, lit while a call is to be installed.
struct BoxScreen {
  Help help;
  const char* heading;
  const BoxRow* rows;
  uint8_t count;
  bool* const* boxes;
  // Also the index of the first radio button: a row i at or beyond it stands for the InsertAt
  // value i - checks.
  uint8_t checks;
};
const BoxScreen kInstallScreen = {Help::InstallBoxes, " CHECK THE BOXES YOU FEEL YOU WANT TO:", kInstallRows, 6,
                                  kInstallBoxes, 3};
// All of its rows are check boxes, so the radio button code is never reached for this screen.
const BoxScreen kRemoveScreen = {Help::RemoveBoxes, " SELECT WHAT TO REMOVE FROM AUTOEXEC.BAT:", kRemoveRows, 2,
                                 kRemoveBoxes, 2};

void DrawBoxScreen(const BoxScreen& s) {
  HelpBar(s.help);
  ClearWorkArea();
  Heading(5, s.heading);
  for (uint8_t i = 0; i < s.count; ++i) {
    rt::GotoXY(1, s.rows[i].row);
    Say(kLightCyan, s.rows[i].label);
  }
}

// Writes a blank when off, which wipes a mark left from an earlier pass.
void Mark(uint8_t row, bool on, uint8_t c, char glyph) {
  rt::GotoXY(kMarkColumn, row);
  char s[2] = {on ? glyph : ' ', 0};
  Say(c, s);
}

void NothingChosen() {
  ErrorBox("Nothing chosen! Use the <Esc> key to quit.", BoxPrompt::Return, BoxRows::Upper, 0);
}

// Until Enter with a box checked; Esc ends the program.
void ChooseBoxes(const BoxScreen& s) {
  DrawBoxScreen(s);
  uint8_t item = 0;
  for (;;) {
    // Every mark is drawn again before each key, so the key handling below only has to change
    // state. The radio colour follows at once when an install box is switched.
    for (uint8_t i = 0; i < s.checks; ++i) Mark(s.rows[i].row, *s.boxes[i], kLightGreen, 'X');
    uint8_t radio = AnyToInstall() ? kLightGreen : kLightBlue;
    // With three check boxes, an insertPosition of 1 matches i = 4, the "somewhere in the middle"
    // row.
    for (uint8_t i = s.checks; i < s.count; ++i)
      Mark(s.rows[i].row, static_cast<uint8_t>(state.insertPosition) == i - s.checks, radio, '\xFE');
    rt::GotoXY(kMarkColumn, s.rows[item].row);
    ShowCursor();
    char k = ReadInstallKey();
    HideCursor();
    switch (k) {
      // Adding count - 1 instead of subtracting 1 keeps the value from going negative: from item 0
      // of 6, (0 + 5) % 6 gives 5, the last row.
      case key::kUp: item = static_cast<uint8_t>((item + s.count - 1) % s.count); break;
      case key::kDown:
      case key::kTab: item = static_cast<uint8_t>((item + 1) % s.count); break;
      case key::kSpace:
      case 'X':
        if (item < s.checks)
          *s.boxes[item] = !*s.boxes[item];
        else
          state.insertPosition = static_cast<InsertAt>(item - s.checks);
        break;
      case key::kEsc: Terminate(kExitCancelled);
      case key::kEnter:
        // Only check boxes count as a choice; moving the radio button alone does not let Enter
        // through.
        for (uint8_t i = 0; i < s.checks; ++i)
          if (*s.boxes[i]) return;
        NothingChosen();
        // The error box was drawn over the screen. The marks need no call here, as the loop's next
        // pass puts them back.
        DrawBoxScreen(s);
        break;
      default: break;
    }
  }
}

// ---- the three actions ---------------------------------------------------------------

// A call names its program by the install path: the file must be there, or
// DOS answers "Bad command or file name" at every boot.
void RequireProgramFiles() {
  for (const ProgramEntry& p : kPrograms) {
    if (!Managed(p).install) continue;
    Text<14> name;
    name.Add(p.file, Length(p.file) - 1);  // without the blank the options follow
    Text<90> path;
    // installPath ends with a backslash whether it came from the package directory or from the
    // path editor, so the name can follow directly.
    path.Add(state.installPath).Add(name);
    Text<16> shown;
    shown.Add(name).Add(": ");
    if (Found(DosName(path).s, DosName(shown).s)) continue;
    Text<80> m("File ");
    m.Add(name).Add(" not found in the install directory! Must terminate.");
    ErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
  }
}

// Enter goes on; any other key ends the program with nothing written.
void Confirm(const char* before, const char* after) {
  SayOnBlue(kYellow, before);
  SayOnBlue(kLightCyan, "<Enter> ");
  SayOnBlue(kYellow, after);
  if (ReadInstallKey() != key::kEnter) Terminate(kExitCancelled);
  NewLine();
  NewLine();
  NewLine();
}

// Questions and checks come first and the rewrite of AUTOEXEC.BAT last, after the final
// confirmation. The file copy, however, is done early and is not undone if the user aborts later.
void InstallFlow() {
  StartupFileCheck();
  ChooseBoxes(kInstallScreen);
  // The default when nothing is copied: the calls then point at the package's own directory.
  // CopyPackageToNewDirectory replaces it with the path the user entered.
  state.installPath.Clear().Add(state.packageDirectory);
  if (state.copyFiles) CopyPackageToNewDirectory();
  // With only the copy box checked the work is finished, and Main ends the program normally.
  if (!AnyToInstall()) return;
  RequireProgramFiles();
  ReadAutoexec();
  InstallCheck();
  SayOnBlue(kYellow, "  BAT check OK. Press any key for Parameter Screen.  ");
  WaitForKey();
  for (ManagedProgram& m : state.programs) m.disabled = !m.install;
  ParameterScreen();
  // These two run after the parameter screen, when the options are settled, and before the
  // confirmation, so if they end the program AUTOEXEC.BAT has not been rewritten.
  RequireShortCalls();
  RequireRoomForCalls();
  ClearWorkArea();
  Heading(5, "COMMENCING FINAL INSTALLATION PROCEDURES:");
  SubWindow();
  Confirm("  The Final Confirmation. Press ", "to install, any other to abort!  ");
  BackupAndRewrite();
}

void UninstallFlow() {
  ReadAutoexec();
  ChooseBoxes(kRemoveScreen);
  InstalledCallScan();
  bool toRemove = false;
  // A program counts only if its box was checked and the scan found a call; callLine is above 0
  // only for a call that was found.
  for (const ManagedProgram& m : state.programs) toRemove |= m.remove && m.callLine > 0;
  if (toRemove) {
    Confirm("  BAT check OK. Press ", "to uninstall now, any other to abort!  ");
    // Expected to end the program itself: a return would run on into the "nothing to do" message,
    // which is meant for the case where no chosen call was found.
    BackupAndRewrite();
  }
  SayOnBlue(kYellow, "  BAT check OK, nothing to do however.  ");
  NewLine();
  NewLine();
  SayOnBlue(kLightGreen, "    (Press any key to return to DOS)    ");
  WaitForKey();
  Terminate(kExitDone);
}

void ChangeParametersFlow() {
  ReadAutoexec();
  InstalledCallScan();
  bool found = false;
  // One installed program is enough to go on.
  for (const ManagedProgram& m : state.programs) found |= m.callLine > 0;
  if (!found) {
    SayOnBlue(kLightRed, "   NO INSTALLED COMPONENTS FOUND!   ");
    NewLine();
    NewLine();
    SayOnBlue(kLightGreen, "  (Press any key to return to DOS)  ");
    WaitForKey();
    Terminate(kExitCancelled);
  }
  // The order matters: the options are taken from the calls found, edited on the screen and put
  // back into the lines, and only then are the results checked for length and room.
  ParseCallOptions();
  ParameterScreen();
  ReplaceCallOptions();
  RequireShortCalls();
  RequireRoomForOptions();
  ClearWorkArea();
  Heading(5, "UPDATING PARAMETERS IN AUTOEXEC.BAT:");
  SubWindow();
  Confirm("  Go for it! Press ", "to update parameters, any other to abort!  ");
  BackupAndRewrite();
}

}  // namespace

void Main() {
  StartUp();
  InstallErrorReport();
  // Runs before the menu, and so before any action looks for the start-up files or reads
  // AUTOEXEC.BAT.
  RecoverInterruptedRun();
  state.action = ActionMenu();
  switch (state.action) {
    case Action::Install: InstallFlow(); break;
    case Action::Uninstall: UninstallFlow(); break;
    case Action::ChangeParameters: ChangeParametersFlow(); break;
  }
  Terminate(kExitDone);
}

}  // namespace installer
