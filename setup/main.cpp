// Start-up, the fixed screen, navigation over the screen sets, the key
// dispatch, the about box and the one way out.
#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/ident.h"
#include "hwlib/start.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "setup/config.h"
#include "setup/keys.h"
#include "setup/palvern.h"
#include "setup/setup.h"
#include "setup/setvalues.h"

namespace setup {

// The one shared record: the handlers take no arguments and find the key, the screen and the
// processor data here.
SetupState state;

const platform::StartTexts kStartTexts = {
    platform::StartOutput::Console,
    "\r\nCyrix/IBM/ST 6x86 (M1) Setup program v0.78\r\n",
    hwlib::kNotDetectedM1,
    "\r\nThis program takes no parameters. See the file PALVERN.TXT for details.\r\n",
};

namespace {

constexpr uint8_t kScreenWidth = 80, kLastRow = 25;

// The screen sets: their sub-screen index (none for sets 0 and 1), how many
// screens they hold, the first of them and the draw operation.
struct [[gnu::packed]] ScreenSet {  // packed: rows of constant tables
  // Points to the member that holds the set's sub-screen index, so one pair of functions can step
  // through all sets that have one.
  uint8_t SetupState::*sub;
  uint8_t count;
  ScreenId first;
  void (*draw)(unsigned n);
};
// The row order is the order of the Up and Down keys. The screens of a set must have consecutive
// ScreenId values, because CurrentScreen adds the index to the first. The two lambdas only drop
// the argument that single screens don't need.
const ScreenSet kSets[kScreenSets] = {
    {nullptr, 1, ScreenId::Main, [](unsigned) { DrawMainScreen(); }},
    {nullptr, 1, ScreenId::CdNwBtb, [](unsigned) { DrawCdNwBtbScreen(); }},
    {&SetupState::ccrScreen, 6, ScreenId::Ccr0, DrawCcrScreen},
    {&SetupState::arrScreen, 8, ScreenId::Arr0, DrawArrScreen},
    {&SetupState::undocScreen, 6, ScreenId::Dbr0, DrawUndocScreen},
};

// ---- the fixed screen --------------------------------------------------------

const Piece kHeader[] = {
    At(2, 2, kLightCyan, " "),
    Then(kLightCyan, " -= Cyrix/IBM/ST 6x86 (M1) setup utility v0.78"),
    Then(kLightCyan, " =-"),
    At(2, 4, kLightRed, "      WARNING! You could crash your system by changing the "),
    Then(kLightRed, "\"wrong\""),
    Then(kLightRed, " bits!"),
};

const Piece kAboutBox[] = {
    At(15, 10, kLightRed, "      --===\x11 THE COMPULSORY ABOUT BOX \x10===--"),
    At(15, 11, kLightCyan, " "),
    Then(kLightCyan, "      palvern Register setup utility "),
    Then(kLightCyan, "v0.78"),
    At(15, 14, kLightGreen, "              Press a key to return"),
};

// ---- navigation and dispatch ---------------------------------------------------

const ScreenSet& CurrentSet() { return kSets[state.screenSet]; }

// The sub-screen indexes stay as they are, so a set opens again on the screen where it was left.
void GoHome() { state.screenSet = 0; }
void PreviousSet() { state.screenSet = state.screenSet ? state.screenSet - 1 : kScreenSets - 1; }
void NextSet() { state.screenSet = (state.screenSet + 1) % kScreenSets; }

void PreviousSub() {
  const ScreenSet& set = CurrentSet();
  // sub is null for the first two sets. Only the kSubScreenSets mask in the command table keeps
  // Left and Right from getting here on those.
  uint8_t& i = state.*set.sub;
  // Wraps at the start: from index 0 the eight ARR screens go on to 7.
  i = i ? i - 1 : set.count - 1;
}
void NextSub() {
  const ScreenSet& set = CurrentSet();
  uint8_t& i = state.*set.sub;
  i = (i + 1) % set.count;
}

// Reads the key from state because actions take no argument. Its table row admits '0' to '7', so
// the bit number is 0 to 7.
void Digit() { CycleBitSetValue(static_cast<uint8_t>(state.lastKey - '0')); }

void Escape() { QuitSetup(kExitOk); }

// The digits step bits where a screen shows bit rows with set values.
constexpr ScreenMask kDigitScreens = Only(ScreenId::CdNwBtb) | kCcrScreens | kArrScreens |
                                     Only(ScreenId::Dbr0) | Only(ScreenId::Idx34) | Only(ScreenId::Idx38);
// Must list just the sets whose row in kSets has a sub-screen index, as PreviousSub and NextSub
// use that pointer untested.
constexpr ScreenMask kSubScreenSets = kCcrScreens | kArrScreens | kUndocScreens;

constexpr Command On(char first, char last, ScreenMask screens, void (*act)()) { return {first, last, screens, act}; }
constexpr Command On(char key, ScreenMask screens, void (*act)()) { return {key, key, screens, act}; }

// The first row that matches acts; a key no row takes only redraws.
const Command kCommands[] = {
    On(key::kF1, kEveryScreen, ShowScreenHelp),
    On(key::kF2, kEveryScreen, SaveConfig),
    On(key::kF3, kEveryScreen, LoadConfig),
    On(key::kHome, kEveryScreen, GoHome),
    On(key::kUp, kEveryScreen, PreviousSet),
    On(key::kDown, kEveryScreen, NextSet),
    On(key::kLeft, kSubScreenSets, PreviousSub),
    On(key::kRight, kSubScreenSets, NextSub),
    On('0', '7', kDigitScreens, Digit),
    On(key::kPgUp, Only(ScreenId::Ccr4), IortUp),
    On(key::kPgDn, Only(ScreenId::Ccr4), IortDown),
    On('C', Only(ScreenId::CdNwBtb), StepCd),
    On('S', Only(ScreenId::CdNwBtb), StepNw),
    On('A', kArrScreens, EnterArrAddress),
    On('S', kArrScreens, SelectArrSize),
    On('I', kArrScreens, ToggleArrInclude),
    On('T', Only(ScreenId::Dir3), StepDir3High),
    On('F', Only(ScreenId::Dir3), StepDir3Low),
    On('C', Only(ScreenId::DorDbr), EnterPatchByte),
    On('1', '3', Only(ScreenId::DorDbr), EnterPatchByte),
    On('Z', Only(ScreenId::DorDbr), ZeroPatchBytes),
    On('P', Only(ScreenId::DorDbr), LoadPipeloop),
    On('0', '7', Only(ScreenId::Counter), ClearCounterValue),
    On('Z', Only(ScreenId::Counter), ClearCounterDefine),
    On('S', Only(ScreenId::Counter), EnterCounterDefine),
    On('D', kEveryScreen, [] { BulkCommand(Bulk::Defaults); }),
    On('X', kEveryScreen, [] { BulkCommand(Bulk::NoChange); }),
    On('M', kEveryScreen, [] { BulkCommand(Bulk::Current); }),
    On('W', kEveryScreen, [] { BulkCommand(Bulk::Write); }),
    On(key::kQuit, kEveryScreen, Escape),
};

// A letter may stand in several rows as long as their screens don't overlap: S steps NW on one
// screen and selects a size on the ARR screens.
void Dispatch(char key) {
  // Taken once before the search, since the action may move to another screen.
  ScreenMask here = Only(CurrentScreen());
  for (const Command& c : kCommands) {
    if (key >= c.first && key <= c.last && (c.screens & here)) {
      c.act();
      return;
    }
  }
}

// Leaves without QuitSetup because at this point Main has neither opened the registers nor saved
// and hidden the cursor.
[[noreturn]] void NotDetectedExit() {
  hwlib::PutNotDetected(kStartTexts, state.processor.cpuClass, state.processor.dir0);
  rt::Halt(kExitNotDetected);
}

}  // namespace

std::span<const Command> Commands() { return kCommands; }

ScreenId CurrentScreen() {
  const ScreenSet& set = CurrentSet();
  // With set 3 and arrScreen = 2 this is the third screen from Arr0.
  return Offset(set.first, set.sub ? state.*set.sub : 0);
}

void QuitSetup(uint8_t exitCode) {
  // Undoes the MapenOn of Main, so an exit that goes round this function would leave the registers
  // open.
  hwlib::MapenOff();
  hwlib::SetCursorShape(state.savedCursorShape);
  // The full window has to come first, as the cursor position below counts from the window's
  // corner.
  rt::Window(1, 1, kScreenWidth, rt::ScreenRows());
  rt::GotoXY(kScreenWidth, kLastRow);
  rt::Halt(exitCode);
}

void DrawFrame() {
  rt::ClrScr();
  hwlib::DrawScreenFrame();

  rt::Window(2, 2, 79, 4);
  DrawPieces(kHeader);
  // Gives the whole screen back, so that the small header window does not limit later drawing.
  rt::Window(1, 1, kScreenWidth, rt::ScreenRows());
}

// The window and the blue background stay set, and the callers draw their keys in them.
void ClearKeyBar(uint8_t right) {
  rt::Window(2, 22, right, 24);
  rt::TextBackground(kBlue);
  rt::ClrScr();
}

void DrawKeyBar() {
  ClearKeyBar();
  DrawPieces(KeyBar());
}

void RedrawScreen() {
  const ScreenSet& set = CurrentSet();
  set.draw(set.sub ? state.*set.sub : 0);
}

void ShowAboutBox() {
  rt::Window(15, 9, 64, 15);
  rt::TextBackground(kBlack);
  rt::ClrScr();
  DrawPieces(kAboutBox);
  // Leaves the box and its window in place; ShowPage then draws the help page over it.
  hwlib::ReadCommandKey();
}

void Main() {
  hwlib::StartProgram(kStartTexts);  // given a parameter or below a 386 it ends there
  char dir[255];
  // The directory goes in with its length, so the buffer needs no closing zero.
  state.programDir.Clear().Add(dir, rt::ProgramDir(dir, sizeof dir));

  hwlib::Identify(state.processor, hwlib::Accept::M1);
  // Tested before the screen is cleared for the program, so the message appears on an ordinary
  // screen.
  if (!state.processor.detected) NotDetectedExit();

  rt::ClrScr();
  rt::Window(1, 1, kScreenWidth, rt::ScreenRows());
  rt::TextBackground(kBlue);
  rt::ClrScr();
  InitSetValues();
  state.screenSet = state.ccrScreen = state.arrScreen = state.undocScreen = 0;
  state.memorySizeKb = 0;
  // Must be read before the cursor is hidden, or QuitSetup and EditHexField would bring back the
  // hidden shape.
  state.savedCursorShape = hwlib::GetCursorShape();
  hwlib::SetCursorShape(hwlib::kHiddenCursor);

  // Installed once savedCursorShape is filled, because QuitSetup uses it.
  hwlib::InstallWindowErrorExit(QuitSetup);
  DrawFrame();
  hwlib::MapenOn();  // open for the whole run; QuitSetup closes it
  DrawKeyBar();
  RedrawScreen();
  // Has no exit of its own; the program ends through rt::Halt in QuitSetup.
  for (;;) {
    // Stored before the dispatch because Digit reads it from there.
    state.lastKey = hwlib::ReadCommandKey();
    Dispatch(state.lastKey);
    // Runs even when no command took the key, which also clears away boxes and help pages.
    RedrawScreen();
  }
}

}  // namespace setup
