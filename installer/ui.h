// The installer's screen frame and the user-interface routines every step
// shares: key reading, help bar, prompts, error boxes, the way out.
#pragma once

#include <cstdint>

#include "hwlib/colours.h"
#include "hwlib/conio.h"
#include "hwlib/text.h"
#include "runtime/file.h"

namespace installer {

namespace colour = hwlib::colour;

namespace key = hwlib::key;

// INSTALL's keys: Esc comes as key::kEsc; F5, F6, End and Del are named.
inline char ReadInstallKey() { return hwlib::ReadCommandKey(hwlib::KeySet::Editing); }
// A pause: any key, Esc included, goes on.
void WaitForKey();
void Beep();
void ShowCursor();  // the shape saved at start-up
void HideCursor();

// Output at the cursor of the current window.
using hwlib::Say;
void SayNumber(uint8_t colour, int32_t n);  // IntToText
// Text on a blue background; the rest of the line stays black.
void SayOnBlue(uint8_t colour, const char* s);
void NewLine();
// A found line on its own line: a double quote, its first 70 characters and
// a double quote.
void QuoteLine(int16_t i);

void DrawScreen();

// Line drawings: runs of one character, across or down, from (x, y) of the
// current window.
struct Stroke {
  uint8_t x, y, length;
  char c;
  bool down;
};
void Draw(const Stroke* strokes, unsigned count);
template <unsigned N>
void Draw(const Stroke (&strokes)[N]) {
  Draw(strokes, N);
}
void WorkArea();  // selects the work area window
void ClearWorkArea();
void SubWindow();  // step-by-step output below the heading
void Heading(uint8_t x, const char* text);  // yellow, on row 2 of the work area

enum class Help : uint8_t {
  None,
  Action,
  InstallBoxes,
  RemoveBoxes,
  Parameters,
  ValueField,
  KillbufField,
  PathEditor,
};
// Redraws the help bar; the current window, cursor and colours stay.
void HelpBar(Help help);

// A word chosen in place at `column` of the current row.
struct Choice {
  const char* const* words;
  uint8_t count;
  const char* letters;  // one per word, 0 for none
  const char* after;    // light cyan text after the word, or nullptr
  uint8_t column;
  uint8_t initial;
};
uint8_t ChoicePrompt(const Choice& c);
// The words of a yes-or-no question, "Yes" first.
extern const char* const kYesNoWords[2];

enum class BoxPrompt : uint8_t { Exit, Quit, Return };
enum class BoxRows : uint8_t { Upper, Lower };  // rows 10-13 or 11-14
// Shows the message in a red box and waits for a key; an Exit or Quit box
// then ends the program with `code`, a Return box returns.
void ErrorBox(const char* message, unsigned length, BoxPrompt prompt, BoxRows rows, uint8_t code);
template <unsigned N>
void ErrorBox(const hwlib::Text<N>& message, BoxPrompt prompt, BoxRows rows, uint8_t code) {
  ErrorBox(message.Data(), message.Length(), prompt, rows, code);
}
void ErrorBox(const char* message, BoxPrompt prompt, BoxRows rows, uint8_t code);
// The box alone, for a caller that reads the key itself; the box's window
// stays selected.
void DrawErrorBox(const char* message, unsigned length, BoxPrompt prompt, BoxRows rows);
// An Exit or Quit box, for a caller that must not go on.
[[noreturn]] void FatalErrorBox(const char* message, unsigned length, BoxPrompt prompt, BoxRows rows, uint8_t code);
template <unsigned N>
[[noreturn]] void FatalErrorBox(const hwlib::Text<N>& message, BoxPrompt prompt, BoxRows rows, uint8_t code) {
  FatalErrorBox(message.Data(), message.Length(), prompt, rows, code);
}

// Every file but directories and volume labels.
constexpr uint8_t kAnyFileAttributes =
    platform::kDosAttrReadOnly | platform::kDosAttrHidden | platform::kDosAttrSystem | platform::kDosAttrArchive;
// FindFirst of `pattern`; its I/O result.
uint16_t SearchResult(const char* pattern, uint8_t attributes, rt::SearchRec& found);
uint16_t SearchResult(const char* pattern);  // kAnyFileAttributes
// Whether the file is there. Missing only when the search says so: after a
// search that failed otherwise (a drive not ready) the program ends with a
// box that names it ("AUTOEXEC.BAT: "), as a new file could be written over
// the one that is there.
bool Found(const char* path, const char* name);

// Back to the drive and directory of start-up; a failure is a run-time error.
void ChangeBackToStartDirectory();

// Restores the cursor, the verify flag, the window, the drive and directory
// and the text attribute of start-up, then ends with `code`.
[[noreturn]] void Terminate(uint8_t code);

// The run-time error report in its red window, leaving through Terminate.
void InstallErrorReport();

}  // namespace installer
