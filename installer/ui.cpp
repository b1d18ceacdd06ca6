/*
 * Draws INSTALL's text screen, asks its in-place questions, shows its error boxes and leads the
 * program out. The current window, cursor and colours are shared by everything that prints here: a
 * routine that selects a window leaves it selected, except HelpBar, which puts back what it found.
 * Error boxes and Esc at a prompt leave through Terminate, which restores what the start-up saved
 * in the state. The cursor shape, verify flag, text attribute and current directory must therefore
 * be stored there before the first of these routines can end the program.
 */
#include "installer/ui.h"

#include "hwlib/conio.h"
#include "installer/state.h"
#include "runtime/crt.h"
#include "runtime/file.h"
#include "runtime/system.h"

namespace installer {

namespace {

using namespace colour;

// The work area and the output below its heading, absolute corners.
constexpr uint8_t kWorkLeft = 2, kWorkTop = 6, kWorkRight = 79, kWorkBottom = 19;
constexpr uint8_t kSubLeft = 3, kSubTop = 9, kSubRight = 79, kSubBottom = 18;
// Three rows, 22 to 24, one for each line of a HelpRows entry.
constexpr uint8_t kHelpLeft = 2, kHelpTop = 22, kHelpRight = 79, kHelpBottom = 24;
constexpr unsigned kWidestMessage = 78;

struct HelpLine {
  const char* key;
  const char* text;
};
struct HelpRows {
  HelpLine line[3];
};
const char kUpDown[] = "    \x18\x19: ";
const char kFourArrows[] = "  \x1B\x1A\x18\x19: ";
const HelpLine kEnterLine = {" Enter: ", "When ready"};
// By Help, None excluded.
const HelpRows kHelpRows[] = {
    {{{kUpDown, "Change action"}, {"", ""}, kEnterLine}},
    {{{kUpDown, "Change box"}, {" Space: ", "Check/Uncheck/Select box"}, kEnterLine}},
    {{{kUpDown, "Change box"}, {" Space: ", "Check/Uncheck box"}, kEnterLine}},
    {{{kFourArrows, "Change box"}, {" Space: ", "Check/Uncheck box"}, kEnterLine}},
    {{{kFourArrows, "Change box"}, {"   0-9: ", "Alter the value"}, kEnterLine}},
    {{{kFourArrows, "Change box"}, {"   0-9: ", "Alter the value"}, kEnterLine}},
    {{{"    F5: ", "Current directory"}, {"    F6: ", "Default directory"}, kEnterLine}},
};

// Indexed by BoxPrompt, so the order must stay that of the enum.
const char* const kBoxPrompts[] = {"(Press any key to exit)", "(Press any key to quit)",
                                   "(Press any key to return)"};

struct WindowState {
  uint8_t x1, y1, x2, y2, x, y, attr;
};
WindowState Current() {
  return {rt::WindowLeft(), rt::WindowTop(), rt::WindowRight(), rt::WindowBottom(),
          rt::WhereX(),     rt::WhereY(),    rt::TextAttr()};
}
// The window goes first because cursor positions count from its corner; the saved x and y would
// land elsewhere under another window.
void Restore(const WindowState& w) {
  rt::Window(w.x1, w.y1, w.x2, w.y2);
  rt::GotoXY(w.x, w.y);
  rt::SetTextAttr(w.attr);
}

// Handed to the run-time error report by InstallErrorReport, so that such an error leaves through
// Terminate too.
void QuitRoutine(uint8_t code) { Terminate(code); }

}  // namespace

void WaitForKey() { ReadInstallKey(); }

// Keys still waiting after the tone are read and dropped, so that a key typed ahead cannot answer
// the next question.
void Beep() {
  rt::Sound(50);
  rt::Delay(50);
  rt::NoSound();
  while (rt::KeyPressed()) rt::ReadKey();
}

void ShowCursor() { hwlib::SetCursorShape(state.savedCursorShape); }
void HideCursor() { hwlib::SetCursorShape(hwlib::kHiddenCursor); }

void SayNumber(uint8_t c, int32_t n) { Say(c, hwlib::IntToText(n)); }

// The background ends up black whatever it was before, so this suits only text on a black area.
void SayOnBlue(uint8_t c, const char* s) {
  rt::TextBackground(kBlue);
  Say(c, s);
  rt::TextBackground(kBlack);
}

void NewLine() { rt::Write("\r\n", 2); }

void QuoteLine(int16_t i) {
  Line line = GetLine(i);
  // 72 holds the 70 characters quoted at most and the two quotes.
  Text<72> q("\"");
  q.AddRange(line, 0, 70).Add('"');
  Say(kWhite, q);
  NewLine();
}

void WorkArea() {
  rt::Window(kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
  rt::TextBackground(kBlack);
}

void ClearWorkArea() {
  WorkArea();
  rt::ClrScr();
}

void SubWindow() {
  rt::Window(kSubLeft, kSubTop, kSubRight, kSubBottom);
  rt::TextBackground(kBlack);
}

void Heading(uint8_t x, const char* text) {
  rt::GotoXY(x, 2);
  Say(kYellow, text);
}

void DrawScreen() {
  rt::Window(1, 1, 80, 25);
  rt::TextBackground(kBlue);
  rt::ClrScr();
  hwlib::DrawScreenFrame();

  rt::Window(2, 2, 79, 4);
  Say(kLightCyan, " ");
  Say(kLightCyan, "       -= korvane INSTALL utility v0.78");
  Say(kLightCyan, " =-");
  rt::GotoXY(1, 2);
  Say(kYellow, "           This program installs korvane and LUMIKET on your system");

  ClearWorkArea();
}

// Sets no colour of its own; the caller chooses it first. Each character gets its own GotoXY,
// which lets one loop serve both directions.
void Draw(const Stroke* strokes, unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    const Stroke& r = strokes[k];
    for (uint8_t i = 0; i < r.length; ++i) {
      if (r.down)
        rt::GotoXY(r.x, static_cast<uint8_t>(r.y + i));
      else
        rt::GotoXY(static_cast<uint8_t>(r.x + i), r.y);
      rt::WriteChar(r.c);
    }
  }
}

void HelpBar(Help help) {
  WindowState saved = Current();
  rt::Window(kHelpLeft, kHelpTop, kHelpRight, kHelpBottom);
  rt::TextBackground(kBlue);
  rt::ClrScr();
  if (help != Help::None) {
    // None has no row, hence the 1 taken off: Help::Action, value 1, uses row 0. A new Help value
    // needs its row at the same place in the table.
    const HelpRows& rows = kHelpRows[static_cast<uint8_t>(help) - 1];
    for (uint8_t i = 0; i < 3; ++i) {
      rt::GotoXY(1, static_cast<uint8_t>(i + 1));
      Say(kYellow, rows.line[i].key);
      Say(kLightCyan, rows.line[i].text);
    }
    if (help == Help::KillbufField) {
      // The second help row starts at column 2 with 8 characters of key and 15 of text, so it ends
      // at column 24. The addition from column 28 on that same screen row leaves it whole.
      rt::Window(28, 23, kHelpRight, kHelpBottom);
      Say(kYellow, "A: ");
      Say(kLightCyan, "AUTO");
    }
  }
  Restore(saved);
}

// "No " is padded to three characters so that it covers a "Yes" drawn before it. ChoicePrompt
// erases nothing, so words that share a prompt need equal widths.
const char* const kYesNoWords[2] = {"Yes", "No "};

// Returns the index of the word showing when Enter is pressed; Esc ends the program instead of
// returning. The row is taken from the cursor at entry, so the caller must already be on the right
// one.
uint8_t ChoicePrompt(const Choice& c) {
  uint8_t row = rt::WhereY();
  uint8_t word = c.initial;
  for (;;) {
    rt::GotoXY(c.column, row);
    Say(kLightGreen, c.words[word]);
    if (c.after) Say(kLightCyan, c.after);
    rt::GotoXY(c.column, row);
    ShowCursor();
    char k = ReadInstallKey();
    HideCursor();
    if (k == key::kEnter) break;
    if (k == key::kEsc) Terminate(kExitCancelled);
    if (k == key::kSpace || k == key::kDown) {
      word = static_cast<uint8_t>((word + 1) % c.count);
    } else if (k == key::kUp) {
      // The count is added before the 1 is taken off: with 3 words, Up from word 0 gives (0 + 3 -
      // 1) % 3 = 2. Without it the result would be -1, which becomes 255 as a byte and points
      // outside the words.
      word = static_cast<uint8_t>((word + c.count - 1) % c.count);
    } else if (c.letters) {
      // A letter only moves the choice to its word; Enter is still needed to accept it.
      for (uint8_t i = 0; i < c.count; ++i)
        if (c.letters[i] && c.letters[i] == k) word = i;
    }
  }
  // Past the prompt, where the caller goes on.
  rt::GotoXY(c.column, row);
  Say(kLightGreen, c.words[word]);
  if (c.after) Say(kLightCyan, c.after);
  return word;
}

void DrawErrorBox(const char* message, unsigned n, BoxPrompt prompt, BoxRows rows) {
  // The box must fit on the screen: 78 characters make it 80 columns wide,
  // longer messages are cut.
  if (n > kWidestMessage) n = kWidestMessage;
  uint8_t top = rows == BoxRows::Upper ? 10 : 11;
  // The box is two columns wider than the message. With n = 20 it spans columns 30 to 51, and with
  // the widest, 78, columns 1 to 80.
  rt::Window(static_cast<uint8_t>(40 - n / 2), top, static_cast<uint8_t>(41 + (n + 1) / 2),
             static_cast<uint8_t>(top + 3));
  rt::TextBackground(kRed);
  rt::ClrScr();
  rt::GotoXY(1, 2);
  Say(kYellow, " ");
  Say(kYellow, message, n);
  // Centres the prompt, which is 23 characters long, or 25 for Return. With n = 40 an Exit prompt
  // starts at column 10 of the 42. A short message can bring this below 1, and the next line holds
  // it at 1 before the cast to a byte.
  int column = static_cast<int>((n + 1) / 2) - (prompt == BoxPrompt::Return ? 11 : 10);
  rt::GotoXY(static_cast<uint8_t>(column < 1 ? 1 : column), 3);
  Say(kLightCyan, kBoxPrompts[static_cast<uint8_t>(prompt)]);
}

void ErrorBox(const char* message, unsigned n, BoxPrompt prompt, BoxRows rows, uint8_t code) {
  DrawErrorBox(message, n, prompt, rows);
  WaitForKey();
  if (prompt != BoxPrompt::Return) Terminate(code);
  // Only the window changes back; the box stays on the screen until the caller clears or redraws
  // it.
  WorkArea();
}

void ErrorBox(const char* message, BoxPrompt prompt, BoxRows rows, uint8_t code) {
  ErrorBox(message, Length(message), prompt, rows, code);
}

// Ends the program whatever the prompt says: here it selects just the wording.
void FatalErrorBox(const char* message, unsigned n, BoxPrompt prompt, BoxRows rows, uint8_t code) {
  DrawErrorBox(message, n, prompt, rows);
  WaitForKey();
  Terminate(code);
}

uint16_t SearchResult(const char* pattern, uint8_t attributes, rt::SearchRec& found) {
  rt::FindFirst(pattern, attributes, found);
  return rt::IOResult();
}

uint16_t SearchResult(const char* pattern) {
  rt::SearchRec found;
  return SearchResult(pattern, kAnyFileAttributes, found);
}

bool Found(const char* path, const char* name) {
  uint16_t io = SearchResult(path);
  if (io && !rt::NotThere(io)) {
    Text<80> m("Error while searching for ");
    m.Add(name).Add(hwlib::DosErrorWithNumber(io));
    ErrorBox(m, BoxPrompt::Exit, BoxRows::Upper, kExitFileError);
  }
  // A nonzero result reaches this point only when the search said the file is not there, since the
  // Exit box above does not return.
  return io == 0;
}

void ChangeBackToStartDirectory() {
  rt::ChDir(DosName(state.currentDirectory).s);
  if (uint16_t io = rt::IOResult()) rt::RunError(static_cast<uint8_t>(io));
}

void Terminate(uint8_t code) {
  hwlib::SetCursorShape(state.savedCursorShape);
  rt::SetVerify(state.savedVerifyFlag);
  // The full screen is selected before the GotoXY, because 80, 25 counts from the window's corner.
  rt::Window(1, 1, 80, 25);
  rt::GotoXY(80, 25);
  // A failure to get back is a run-time error, whose report comes back here.
  if (!state.terminating) {
    // Set before the directory change, not after it: a failing change raises a run-time error,
    // whose report calls Terminate again. That second pass must skip the change, or the two would
    // call each other without end.
    state.terminating = true;
    ChangeBackToStartDirectory();
  }
  rt::SetTextAttr(state.savedTextAttr);
  rt::Halt(code);
}

void InstallErrorReport() { hwlib::InstallWindowErrorExit(QuitRoutine); }

}  // namespace installer
