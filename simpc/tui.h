// The PC's screen on the terminal simpc runs in.
//
// A full-screen program (palvern, INSTALL) run with keys from the terminal
// gets the full-screen view: the first time it asks for a key, the terminal
// switches to its alternate screen and shows the video memory cell by cell
// in its colours, and the keys typed there go to the program as BIOS keys.
// The view stays until the program ends; then the terminal is as it was and
// the last screen follows as text on standard error.
//
// The PC's beep (the BIOS bell, or a tone a program plays) rings the bell
// of the terminal on standard error, in either view.
//
// Every other run keeps the line view: the screen as text on standard error
// when a person at the terminal is asked for a key and at the end, and the
// report stream on standard output, as a line program (korvane, lumiket)
// writes them in turn.
//
// The view draws on standard error (the PC's screen in both views), so it
// needs standard input and standard error on a terminal. While it is up, a
// report stream on a terminal is held and written when the view closes, so
// it is neither lost nor drawn over.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sim/machine.h"
#include "simpc/screen_image.h"

namespace simpc {

class TerminalKeys;

// The BIOS key word (scan code high, character low) of what ncurses read:
// a key code (KEY_F(2), KEY_UP ...) when `isKeyCode`, else a character.
// nullopt for what no PC key types.
std::optional<uint16_t> BiosKeyForCurses(int value, bool isKeyCode);

// The full-screen view on one terminal (ncurses, wide characters).
class TerminalView {
 public:
  // Takes over the terminal: draws on `out`, reads keys from `in`. `term`
  // nullptr means $TERM. nullptr when the terminal cannot be used.
  static std::unique_ptr<TerminalView> Open(std::FILE* out, std::FILE* in, const char* term = nullptr);
  ~TerminalView();  // normal screen, cursor shown, modes as they were
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  // Sends what changed since the last picture; a terminal smaller than the
  // screen gets a message instead until it is large enough.
  void Show(const ScreenImage& screen);
  // The next key; with wait false only one already typed or typed within
  // patienceMs. nullopt while waiting means the input has ended.
  std::optional<uint16_t> NextKey(bool wait, int patienceMs = 0);
  bool TooSmall() const { return tooSmall_; }
  // The terminal's bell (or its flash, where it has no bell).
  void Bell();

 private:
  TerminalView() = default;
  void Redraw();
  void DrawCell(int x, int y, const ScreenCell& c);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::optional<ScreenImage> shown_;  // what the terminal has
  ScreenImage wanted_;
  bool tooSmall_ = false;
};

// Why the machine stopped a program at Ctrl-C typed while it read the
// terminal's keys.
inline constexpr char kInterruptedReason[] = "interrupted by Ctrl-C";

// How one run meets the terminal: which view, where keys come from, the
// report stream. Made before the run, ended after it.
class TerminalFrontEnd {
 public:
  struct Options {
    bool liveKeys = false;       // no key script: a person types
    bool fullScreenProgram = false;
    bool screenText = true;      // the screen as text on standard error (no --screens)
  };
  TerminalFrontEnd(sim::Machine& m, Options options);
  ~TerminalFrontEnd();
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  // Called each time the program blocks for a key from the terminal.
  void OnKeyWait(std::function<void()> f) { keyWait_ = std::move(f); }
  // The program's standard output.
  sim::StdoutSink ReportStream();
  // After the run: the terminal as it was, the held report written, the
  // screen as text on standard error.
  void End();

 private:
  void Ring();
  std::optional<uint16_t> LiveKey(bool wait);
  std::optional<uint16_t> TakeKey(bool wait, int patienceMs);
  void ShowScreenText();

  sim::Machine& m_;
  Options o_;
  bool viewAllowed_ = false;
  bool viewUsed_ = false;
  std::unique_ptr<TerminalView> view_;
  std::unique_ptr<TerminalKeys> keys_;
  std::string held_;  // report bytes while the view is up
  std::string shownText_;
  std::function<void()> keyWait_;
  bool ended_ = false;
  // When the program last looked for a key and found none.
  std::optional<std::chrono::steady_clock::time_point> emptyLook_;
};

}  // namespace simpc
