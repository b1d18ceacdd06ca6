#include "simpc/tui.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/sim/keyboard.h"
#include "platform/sim/screen.h"
#include "simpc/terminal.h"

namespace simpc {

// ---- keys ------------------------------------------------------------------

namespace {
struct CursesKey {
  int code;
  uint16_t key;
};
// Shift+Tab: Tab's scan code, no character.
constexpr uint16_t kShiftTab = sim::KeyWord(sim::BiosKey("Tab") >> 8, 0);
// The keys of a PC keyboard that terminals report as key codes.
const CursesKey kCursesKeys[] = {
    {KEY_UP, sim::BiosKey("Up")}, {KEY_DOWN, sim::BiosKey("Down")}, {KEY_LEFT, sim::BiosKey("Left")},
    {KEY_RIGHT, sim::BiosKey("Right")}, {KEY_HOME, sim::BiosKey("Home")}, {KEY_END, sim::BiosKey("End")},
    {KEY_PPAGE, sim::BiosKey("PgUp")}, {KEY_NPAGE, sim::BiosKey("PgDn")}, {KEY_IC, sim::BiosKey("Ins")},
    {KEY_DC, sim::BiosKey("Del")}, {KEY_BACKSPACE, sim::BiosKey("Backspace")}, {KEY_ENTER, sim::BiosKey("Enter")},
    {KEY_BTAB, kShiftTab}, {KEY_A1, sim::BiosKey("Home")}, {KEY_A3, sim::BiosKey("PgUp")},
    {KEY_C1, sim::BiosKey("End")}, {KEY_C3, sim::BiosKey("PgDn")}, {KEY_SLEFT, sim::BiosKey("Left")},
    {KEY_SRIGHT, sim::BiosKey("Right")}, {KEY_SR, sim::BiosKey("Up")}, {KEY_SF, sim::BiosKey("Down")},
    {KEY_SHOME, sim::BiosKey("Home")}, {KEY_SEND, sim::BiosKey("End")}, {KEY_SPREVIOUS, sim::BiosKey("PgUp")},
    {KEY_SNEXT, sim::BiosKey("PgDn")}, {KEY_SIC, sim::BiosKey("Ins")}, {KEY_SDC, sim::BiosKey("Del")},
};

// Function keys as terminfo numbers them: F1-F12, then the same with Shift
// (13-24), Ctrl (25-36), Ctrl+Shift (37-48) and Alt (49-60). The BIOS read
// function reports F1-F10 plain, with Shift, Ctrl and Alt.
struct FunctionKeyGroup {
  int first;          // terminfo number of F1 in the group
  uint8_t scanOfF1;   // BIOS scan code of F1 in the group
};
constexpr FunctionKeyGroup kFunctionKeyGroups[] = {{1, sim::BiosKey("F1") >> 8}, {13, 0x54}, {25, 0x5E}, {49, 0x68}};

// Ctrl with \ ] 6 - gives the four control codes after Ctrl+Z.
constexpr uint16_t kCtrlPunctuation[4] = {0x2B1C, 0x1B1D, 0x071E, 0x0C1F};

}  // namespace

std::optional<uint16_t> BiosKeyForCurses(int value, bool isKeyCode) {
  if (isKeyCode) {
    for (const CursesKey& k : kCursesKeys)
      if (k.code == value) return k.key;
    for (const FunctionKeyGroup& g : kFunctionKeyGroups)
      if (value >= KEY_F(g.first) && value < KEY_F(g.first + 10))
        return sim::KeyWord(static_cast<uint8_t>(g.scanOfF1 + value - KEY_F(g.first)), 0);
    return std::nullopt;
  }
  switch (value) {
    case 0x1B: return sim::BiosKey("Esc");
    case '\r': case '\n': return sim::BiosKey("Enter");
    case '\t': return sim::BiosKey("Tab");
    case 0x7F: case 0x08: return sim::BiosKey("Backspace");
    default: break;
  }
  if (value >= 1 && value <= 26)  // Ctrl+letter: the letter's key, the control code
    return sim::KeyWord(static_cast<uint8_t>(*sim::KeyForCharacter(static_cast<uint8_t>('a' + value - 1)) >> 8),
                        static_cast<uint8_t>(value));
  if (value >= 0x1C && value <= 0x1F) return kCtrlPunctuation[value - 0x1C];
  if (value >= 0x20 && value < 0x7F) return sim::KeyForCharacter(static_cast<uint8_t>(value));
  if (value >= 0x80)
    if (std::optional<uint8_t> c = sim::UnicodeToCp437(static_cast<char32_t>(value)))
      return sim::KeyForCharacter(*c);
  return std::nullopt;
}

// ---- the terminal as it was, on every way out ------------------------------

namespace {
// What a signal handler needs to give the terminal back: async-signal-safe
// calls only (write, tcsetattr), so the bytes are made beforehand.
struct Restorer {
  bool active = false;
  int outFd = -1, inFd = -1;
  bool outSaved = false, inSaved = false;
  termios out{}, in{};
  char bytes[256] = {};
  size_t length = 0;
};
Restorer restorer;

// Set by the first Ctrl-C while the front end catches it.
volatile std::sig_atomic_t interrupted = 0;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGILL};

void RestoreNow() {
  if (!restorer.active) return;
  restorer.active = false;
  if (restorer.length) {
    ssize_t ignored = write(restorer.outFd, restorer.bytes, restorer.length);
    (void)ignored;
  }
  if (restorer.outSaved) tcsetattr(restorer.outFd, TCSANOW, &restorer.out);
  if (restorer.inSaved) tcsetattr(restorer.inFd, TCSANOW, &restorer.in);
}

extern "C" void ViewRestoreAndDie(int sig) {
  RestoreNow();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void AddCapability(const char* name) {
  char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(s);
  if (restorer.length + n > sizeof restorer.bytes) return;
  std::memcpy(restorer.bytes + restorer.length, s, n);
  restorer.length += n;
}

// Wide characters need a UTF-8 locale; the terminal is taken to speak UTF-8
// as the screen text on standard error does.
void UseUtf8() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// CGA colour numbers in the order of the terminal's (ANSI) colours.
constexpr short kAnsiOfCga[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int kBlinkBit = 0x80;

struct SequenceKey {
  const char* sequence;
  int code;
};
const SequenceKey kNormalModeKeys[] = {
    {"\x1b[A", KEY_UP},   {"\x1b[B", KEY_DOWN}, {"\x1b[C", KEY_RIGHT},
    {"\x1b[D", KEY_LEFT}, {"\x1b[H", KEY_HOME}, {"\x1b[F", KEY_END},
};
}  // namespace

struct TerminalView::Impl {
  SCREEN* screen = nullptr;
  int colours = 0;  // 16, 8 (bright as bold) or 0 (no colour)
  int firstPair = 1;
  struct sigaction previous[std::size(kFatalSignals)] = {};
};

std::unique_ptr<TerminalView> TerminalView::Open(std::FILE* out, std::FILE* in, const char* term) {
  std::unique_ptr<TerminalView> v(new TerminalView);
  v->impl_ = std::make_unique<Impl>();
  Impl& impl = *v->impl_;
  UseUtf8();

  restorer = Restorer{};
  restorer.outFd = fileno(out);
  restorer.inFd = fileno(in);
  restorer.outSaved = tcgetattr(restorer.outFd, &restorer.out) == 0;
  restorer.inSaved = tcgetattr(restorer.inFd, &restorer.in) == 0;
  struct sigaction sa {};
  sa.sa_handler = ViewRestoreAndDie;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &sa, &impl.previous[i]);

  impl.screen = newterm(term, out, in);
  if (!impl.screen) {
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &impl.previous[i], nullptr);
    return nullptr;
  }
  set_term(impl.screen);
  AddCapability("sgr0");
  AddCapability("cnorm");
  AddCapability("rmkx");
  AddCapability("rmcup");
  restorer.active = true;

  cbreak();  // Ctrl-C stays a signal: the way out of simpc
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(50);  // Esc alone, not the start of a key's sequence
  // Terminals that ignore the keypad mode send the cursor keys as in the normal mode.
  for (const auto& [sequence, code] : kNormalModeKeys) define_key(sequence, code);
  curs_set(0);
  // One colour pair per attribute's colours, numbered as the attribute
  // (background * colours + foreground) plus one; pair 0 keeps the
  // terminal's own colours for what lies beside the PC screen. With too few
  // pairs, black on black (blank) shares pair 0.
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 128)
      impl.colours = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
      impl.colours = 8;  // bright foregrounds as bold
    if (impl.colours) {
      use_default_colors();
      impl.firstPair = COLOR_PAIRS > 8 * impl.colours ? 1 : 0;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < impl.colours; ++fg)
          if (int pair = impl.firstPair + bg * impl.colours + fg)
            init_pair(static_cast<short>(pair), static_cast<short>(kAnsiOfCga[fg & 7] + (fg & 8)), kAnsiOfCga[bg]);
    }
  }
  return v;
}

TerminalView::~TerminalView() {
  if (!impl_ || !impl_->screen) return;
  set_term(impl_->screen);
  endwin();
  std::fflush(nullptr);
  delscreen(impl_->screen);
  restorer.active = false;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &impl_->previous[i], nullptr);
}

void TerminalView::DrawCell(int x, int y, const ScreenCell& c) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  int fg = c.attr & 0x0F, bg = c.attr >> 4 & 0x07;
  if (impl_->colours == 16) {
    pair = static_cast<short>(impl_->firstPair + bg * 16 + fg);
  } else if (impl_->colours == 8) {
    pair = static_cast<short>(impl_->firstPair + bg * 8 + (fg & 7));
    if (fg & 8) attrs |= A_BOLD;
  } else {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
  }
  if (c.attr & kBlinkBit) attrs |= A_BLINK;
  wchar_t text[2] = {static_cast<wchar_t>(sim::Cp437ToUnicode(c.ch)), 0};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, y - 1, x - 1, &cc);  // the bottom-right cell reports ERR yet is drawn
}

void TerminalView::Show(const ScreenImage& screen) {
  wanted_ = screen;
  Redraw();
}

void TerminalView::Redraw() {
  set_term(impl_->screen);
  const ScreenImage& s = wanted_;
  if (LINES < s.rows || COLS < ScreenImage::kCols) {
    if (!tooSmall_) {
      tooSmall_ = true;
      wattrset(stdscr, A_NORMAL);
      werase(stdscr);
      std::string size = std::to_string(COLS) + "x" + std::to_string(LINES);
      mvwaddstr(stdscr, 0, 0, ("simpc: the terminal has " + size + " characters,").c_str());
      mvwaddstr(stdscr, 1, 0, ("the PC screen needs 80x" + std::to_string(s.rows) + ".").c_str());
      mvwaddstr(stdscr, 2, 0, "Please enlarge the terminal.");
      curs_set(0);
      wnoutrefresh(stdscr);
      doupdate();
    }
    shown_.reset();
    return;
  }
  if (tooSmall_) {
    tooSmall_ = false;
    werase(stdscr);
  }
  bool all = !shown_ || shown_->rows != s.rows;
  for (int y = 1; y <= s.rows; ++y)
    for (int x = 1; x <= ScreenImage::kCols; ++x)
      if (all || !(shown_->At(x, y) == s.At(x, y))) DrawCell(x, y, s.At(x, y));
  if (s.CursorShown()) {
    wmove(stdscr, s.cursorY - 1, s.cursorX - 1);
    curs_set(1);
  } else {
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
  shown_ = s;
}

void TerminalView::Bell() {
  set_term(impl_->screen);
  beep();
}

std::optional<uint16_t> TerminalView::NextKey(bool wait, int patienceMs) {
  set_term(impl_->screen);
  wtimeout(stdscr, wait ? -1 : patienceMs);
  for (;;) {
    wint_t ch = 0;
    errno = 0;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) {
      if (wait && errno == EINTR && !interrupted) continue;
      return std::nullopt;  // none now, or (waiting) the input has ended
    }
    wtimeout(stdscr, wait ? -1 : 0);  // after a resize or a byte that is no key: no second wait
    if (r == KEY_CODE_YES && ch == KEY_RESIZE) {
      tooSmall_ = false;
      shown_.reset();
      clearok(curscr, TRUE);
      Redraw();
      continue;
    }
    if (std::optional<uint16_t> key = BiosKeyForCurses(static_cast<int>(ch), r == KEY_CODE_YES)) return key;
  }
}

// ---- one run ---------------------------------------------------------------

namespace {
// While the program reads keys from the terminal, the first Ctrl-C stops the
// run at its next look for a key, so that it ends as the other endings do
// (the terminal given back, the last screen as text, the state saved); a
// second one ends simpc at once, through the handler that was there before.
struct sigaction beforeCatch {};
bool catching = false;

extern "C" void CatchInterrupt(int sig) {
  if (!interrupted) {
    interrupted = 1;
    return;
  }
  sigaction(sig, &beforeCatch, nullptr);
  std::raise(sig);  // delivered when this handler returns
}

void CatchInterrupts() {
  if (catching) return;
  struct sigaction sa {};
  sa.sa_handler = CatchInterrupt;
  sigemptyset(&sa.sa_mask);
  catching = sigaction(SIGINT, &sa, &beforeCatch) == 0;
}

void StopCatching() {
  if (catching) sigaction(SIGINT, &beforeCatch, nullptr);
  catching = false;
}

// A program that looks for a key again and again, none there, is waiting
// for one; looked at as fast as the host can, it would take a whole CPU.
// So a look that follows an empty one within kBusyLookWindow waits up to
// kLookPatience for a key on the host, as a real PC's key test takes time
// too, and that time passes on the machine's clock. A key typed meanwhile
// ends the wait at once. Scripted runs never come here.
constexpr auto kBusyLookWindow = std::chrono::milliseconds(50);
constexpr int kLookPatienceMs = 10;
}  // namespace

TerminalFrontEnd::TerminalFrontEnd(sim::Machine& m, Options options) : m_(m), o_(options) {
  if (isatty(STDERR_FILENO) == 1) m_.speaker().OnSound([this] { Ring(); });
  if (!o_.liveKeys || !TerminalKeys::Available()) return;
  viewAllowed_ = o_.fullScreenProgram && isatty(STDERR_FILENO) == 1;
  m_.keyboard().SetLiveKeys([this](bool wait) { return LiveKey(wait); });
}

TerminalFrontEnd::~TerminalFrontEnd() {
  StopCatching();
  m_.speaker().OnSound(nullptr);
  m_.keyboard().SetLiveKeys(nullptr);
  view_.reset();
  keys_.reset();
  if (!held_.empty()) std::fwrite(held_.data(), 1, held_.size(), stdout);
  std::fflush(stdout);
}

void TerminalFrontEnd::Ring() {
  if (ended_) return;
  if (view_) {
    view_->Bell();
    return;
  }
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

std::optional<uint16_t> TerminalFrontEnd::LiveKey(bool wait) {
  using Clock = std::chrono::steady_clock;
  if (wait) {
    emptyLook_.reset();
    std::optional<uint16_t> key = TakeKey(true, 0);
    if (interrupted) m_.Stop(kInterruptedReason);
    return key;
  }
  Clock::time_point start = Clock::now();
  bool busy = emptyLook_ && start - *emptyLook_ < kBusyLookWindow;
  std::optional<uint16_t> key = TakeKey(false, busy ? kLookPatienceMs : 0);
  if (interrupted) m_.Stop(kInterruptedReason);
  Clock::time_point end = Clock::now();
  if (busy) m_.AdvanceMicroseconds(std::chrono::duration<double, std::micro>(end - start).count());
  if (key)
    emptyLook_.reset();
  else
    emptyLook_ = end;
  return key;
}

std::optional<uint16_t> TerminalFrontEnd::TakeKey(bool wait, int patienceMs) {
  if (viewAllowed_ && !view_) {
    std::fflush(stdout);
    view_ = TerminalView::Open(stderr, stdin);
    if (view_)
      viewUsed_ = true;
    else
      viewAllowed_ = false;  // the line view, then
  }
  // The terminal goes raw only for a program that asks for keys.
  if (!view_ && !keys_) keys_ = std::make_unique<TerminalKeys>();
  CatchInterrupts();  // after the terminal's own handlers, which it falls back on
  if (view_) {
    view_->Show(CaptureScreen(m_));
    if (wait && keyWait_) keyWait_();
    return view_->NextKey(wait, patienceMs);
  }
  if (wait) {
    std::fflush(stdout);
    ShowScreenText();
    if (keyWait_) keyWait_();
  }
  return keys_->Next(wait, patienceMs);
}

sim::StdoutSink TerminalFrontEnd::ReportStream() {
  bool toTerminal = isatty(STDOUT_FILENO) == 1;
  return [this, toTerminal](const char* data, std::size_t n) {
    if (view_ && toTerminal) {  // drawn over by the view otherwise
      held_.append(data, n);
      return true;
    }
    bool ok = std::fwrite(data, 1, n, stdout) == n;
    return std::fflush(stdout) == 0 && ok;
  };
}

void TerminalFrontEnd::ShowScreenText() {
  if (!o_.screenText) return;
  std::string text = ScreenText(CaptureScreen(m_));
  if (text == shownText_) return;
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  shownText_ = text;
}

void TerminalFrontEnd::End() {
  if (ended_) return;
  ended_ = true;
  StopCatching();
  view_.reset();
  keys_.reset();
  if (!held_.empty()) {
    std::fwrite(held_.data(), 1, held_.size(), stdout);
    held_.clear();
  }
  std::fflush(stdout);
  // The view's pictures left with the alternate screen: the last one stays as text.
  if (viewUsed_) shownText_.clear();
  ShowScreenText();
}

}  // namespace simpc
