// The full-screen view on a terminal made of a file (what ncurses sends) and
// a pipe (what the keyboard sends): keys as BIOS words, the screen's bytes,
// and what a small change costs.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/sim/screen.h"
#include "simpc/tui.h"

namespace {

using simpc::BiosKeyForCurses;
using simpc::ScreenImage;
using simpc::TerminalView;

TEST(CursesKeys, PcKeysForKeyCodesAndCharacters) {
  struct Case {
    const char* name;
    int value;
    bool keyCode;
    std::optional<uint16_t> key;
  };
  const Case cases[] = {
      {"F1", KEY_F(1), true, 0x3B00},        {"F10", KEY_F(10), true, 0x4400},
      {"F11 (no key of INT 16h 00h)", KEY_F(11), true, std::nullopt},
      {"Shift-F1", KEY_F(13), true, 0x5400}, {"Shift-F10", KEY_F(22), true, 0x5D00},
      {"Ctrl-F2", KEY_F(26), true, 0x5F00},  {"Alt-F10", KEY_F(58), true, 0x7100},
      {"Up", KEY_UP, true, 0x4800},          {"Down", KEY_DOWN, true, 0x5000},
      {"Left", KEY_LEFT, true, 0x4B00},      {"Right", KEY_RIGHT, true, 0x4D00},
      {"Home", KEY_HOME, true, 0x4700},      {"End", KEY_END, true, 0x4F00},
      {"PgUp", KEY_PPAGE, true, 0x4900},     {"PgDn", KEY_NPAGE, true, 0x5100},
      {"Ins", KEY_IC, true, 0x5200},         {"Del", KEY_DC, true, 0x5300},
      {"Backspace key", KEY_BACKSPACE, true, 0x0E08}, {"keypad Enter", KEY_ENTER, true, 0x1C0D},
      {"Shift-Tab", KEY_BTAB, true, 0x0F00}, {"mouse", KEY_MOUSE, true, std::nullopt},
      {"Esc", 0x1B, false, 0x011B},          {"Enter", '\r', false, 0x1C0D},
      {"Enter as LF", '\n', false, 0x1C0D},  {"Tab", '\t', false, 0x0F09},
      {"DEL byte", 0x7F, false, 0x0E08},     {"a", 'a', false, 0x1E61},
      {"D", 'D', false, 0x2044},             {"7", '7', false, 0x0837},
      {"Space", ' ', false, 0x3920},         {"Ctrl-A", 0x01, false, 0x1E01},
      {"Ctrl-Z", 0x1A, false, 0x2C1A},       {"Ctrl-]", 0x1D, false, 0x1B1D},
      {"e acute (code page 82h)", 0xE9, false, 0x0082},
      {"euro sign (not in the code page)", 0x20AC, false, std::nullopt},
      {"NUL", 0x00, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BiosKeyForCurses(c.value, c.keyCode), c.key) << c.name;
}

// A terminal of the given type and size: ncurses writes into a file and
// reads what the test puts into a pipe.
class FakeTerminal : public ::testing::Test {
 protected:
  void Open(const char* term, int cols, int lines) {
    setenv("COLUMNS", std::to_string(cols).c_str(), 1);
    setenv("LINES", std::to_string(lines).c_str(), 1);
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    keysIn_ = fdopen(fds[0], "r");
    keysFd_ = fds[1];
    view_ = TerminalView::Open(out_, keysIn_, term);
    ASSERT_NE(view_, nullptr);
    Sent();  // what opening the terminal sent
  }
  void TearDown() override {
    view_.reset();
    if (keysFd_ >= 0) close(keysFd_);
    if (keysIn_) std::fclose(keysIn_);
    if (out_) std::fclose(out_);
    unsetenv("COLUMNS");
    unsetenv("LINES");
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(keysFd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void EndInput() {
    close(keysFd_);
    keysFd_ = -1;
  }
  // The bytes sent to the terminal since the last call.
  std::string Sent() {
    int fd = fileno(out_);
    off_t end = lseek(fd, 0, SEEK_END);
    std::string s(static_cast<size_t>(end - read_), '\0');
    if (!s.empty()) {
      EXPECT_EQ(pread(fd, s.data(), s.size(), read_), static_cast<ssize_t>(s.size()));
    }
    read_ = end;
    return s;
  }

  std::FILE* out_ = nullptr;
  std::FILE* keysIn_ = nullptr;
  int keysFd_ = -1;
  off_t read_ = 0;
  std::unique_ptr<TerminalView> view_;
};

// The parameters of the SGR sequences (ESC [ ... m) right before `text`.
std::set<int> ColoursBefore(const std::string& sent, const std::string& text) {
  size_t end = sent.find(text);
  std::set<int> params;
  if (end == std::string::npos) return params;
  // Walk back over the colour and character set sequences that directly precede the text.
  size_t at = end;
  for (;;) {
    size_t esc = sent.rfind('\x1b', at == 0 ? 0 : at - 1);
    if (esc == std::string::npos || at == 0) break;
    std::string seq = sent.substr(esc, at - esc);
    bool charset = seq == "\x1b(B";
    bool sgr = seq.size() >= 3 && seq[1] == '[' && seq.back() == 'm' &&
               seq.find_first_not_of("0123456789;", 2) == seq.size() - 1;
    if (!charset && !sgr) break;
    if (seq[1] == '[' && seq.back() == 'm') {
      std::string body = seq.substr(2, seq.size() - 3);
      size_t i = 0;
      while (i <= body.size()) {
        size_t semi = body.find(';', i);
        if (semi == std::string::npos) semi = body.size();
        params.insert(semi == i ? 0 : std::stoi(body.substr(i, semi - i)));
        i = semi + 1;
      }
    }
    at = esc;
  }
  return params;
}

std::string Utf8(uint8_t cp437) {
  std::string s;
  sim::AppendUtf8(s, sim::Cp437ToUnicode(cp437));
  return s;
}

void Put(ScreenImage& s, int x, int y, const std::string& text, uint8_t attr) {
  for (char c : text) s.At(x++, y) = {static_cast<uint8_t>(c), attr};
}

// A screen as a setup program draws one: blue, a white double frame, text.
ScreenImage FramedScreen() {
  ScreenImage s;
  for (auto& c : s.cells) c = {' ', 0x1F};
  Put(s, 1, 1, std::string("\xC9") + std::string(78, '\xCD') + "\xBB", 0x1F);
  for (int y = 2; y < 20; ++y) s.At(1, y) = s.At(80, y) = {0xBA, 0x1F};
  Put(s, 1, 20, std::string("\xC8") + std::string(78, '\xCD') + "\xBC", 0x1F);
  Put(s, 6, 7, " reg index C0h: Configuration Control Register 0 (CCR0) ", 0x1E);
  Put(s, 10, 10, "Bit 1: NC1       current 0   set value 0 clear", 0x07);
  s.cursorShape = 0x2000;
  return s;
}

TEST_F(FakeTerminal, KeysAsTheTerminalSendsThem) {
  Open("xterm-256color", 80, 25);
  Type("\x1bOA" "\x1b[A" "\x1bOQ" "\x1b[6~" "\x1b[3~" "x" "\xc3\xa9" "\t" "\r" "\x7f" "\x1b[1;2P");
  const uint16_t expected[] = {0x4800, 0x4800, 0x3C00, 0x5100, 0x5300, 0x2D78, 0x0082, 0x0F09, 0x1C0D, 0x0E08, 0x5400};
  for (uint16_t key : expected) EXPECT_EQ(view_->NextKey(false), key);
  EXPECT_EQ(view_->NextKey(false), std::nullopt);  // nothing typed: no key
  Type("\x1b");  // Esc alone: taken once no sequence follows
  EXPECT_EQ(view_->NextKey(true), 0x011B);
  EndInput();
  EXPECT_EQ(view_->NextKey(true), std::nullopt);  // waiting, and no key will come
}

TEST_F(FakeTerminal, TheScreenInUtf8ThenOnlyWhatChanged) {
  Open("xterm-256color", 100, 30);
  ScreenImage s = FramedScreen();
  view_->Show(s);
  std::string first = Sent();
  EXPECT_NE(first.find(Utf8(0xC9) + Utf8(0xCD) + Utf8(0xCD)), std::string::npos);
  EXPECT_NE(first.find("Configuration Control Register 0 (CCR0)"), std::string::npos);
  EXPECT_EQ(ColoursBefore(first, " reg index C0h"), (std::set<int>{93, 44}));  // yellow on blue
  EXPECT_EQ(ColoursBefore(first, "Bit 1: NC1"), (std::set<int>{37, 40}));     // light grey on black

  view_->Show(s);
  EXPECT_EQ(Sent(), "");  // nothing changed, nothing sent

  s.At(38, 10).ch = '1';
  view_->Show(s);
  std::string step = Sent();
  EXPECT_NE(step.find('1'), std::string::npos);
  EXPECT_EQ(step.find("CCR0"), std::string::npos);
  EXPECT_EQ(step.find(Utf8(0xCD)), std::string::npos);

  s.cursorShape = 0x0607;  // the cursor appears at its cell
  s.cursorX = 20, s.cursorY = 12;
  view_->Show(s);
  std::string shown = Sent();
  EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\x1b[12;20H"), std::string::npos) << shown;
  s.cursorShape = 0x2000;
  view_->Show(s);
  EXPECT_NE(Sent().find("\x1b[?25l"), std::string::npos);
}

// At most twice what a minimal update takes: per run of changed cells on a
// row a cursor move (ESC [ row ; col H) and the characters, one colour
// change (ESC [ fg ; bg m) per attribute met.
TEST_F(FakeTerminal, AFewChangedCellsCostAtMostTwiceAMinimalUpdate) {
  Open("xterm-256color", 80, 25);
  ScreenImage before = FramedScreen();
  view_->Show(before);
  Sent();
  ScreenImage after = before;
  Put(after, 38, 10, "1", 0x07);       // the set value
  Put(after, 42, 10, "set  ", 0x07);   // its word
  Put(after, 20, 14, "\x10", 0x1E);    // a marker in another colour
  view_->Show(after);
  std::string update = Sent();

  size_t minimal = 0;
  int lastAttr = -1;
  for (int y = 1; y <= after.rows; ++y)
    for (int x = 1; x <= ScreenImage::kCols; ++x) {
      if (after.At(x, y) == before.At(x, y)) continue;
      if (x == 1 || after.At(x - 1, y) == before.At(x - 1, y))
        minimal += ("\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H").size();
      if (after.At(x, y).attr != lastAttr) minimal += std::string("\x1b[37;40m").size();
      lastAttr = after.At(x, y).attr;
      minimal += Utf8(after.At(x, y).ch).size();
    }
  EXPECT_LE(update.size(), 2 * minimal) << "update of " << update.size() << " bytes, minimal " << minimal;
  std::printf("7 cells changed: %zu bytes sent, a minimal update takes %zu\n", update.size(), minimal);
}

TEST_F(FakeTerminal, ASmallTerminalGetsAMessageNotTheScreen) {
  Open("xterm-256color", 60, 20);
  view_->Show(FramedScreen());
  std::string sent = Sent();
  EXPECT_TRUE(view_->TooSmall());
  for (const char* line :
       {"simpc: the terminal has 60x20 characters,", "the PC screen needs 80x25.", "Please enlarge the terminal."})
    EXPECT_NE(sent.find(line), std::string::npos) << sent;
  EXPECT_EQ(sent.find("CCR0"), std::string::npos);
}

TEST_F(FakeTerminal, FiftyRowsNeedFiftyLines) {
  Open("xterm-256color", 80, 49);
  ScreenImage s(50);
  Put(s, 1, 50, "last row", 0x07);
  view_->Show(s);
  std::string sent = Sent();
  EXPECT_NE(sent.find("the PC screen needs 80x50"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("last row"), std::string::npos);
}

TEST_F(FakeTerminal, EightColourTerminalsShowBrightColoursBold) {
  Open("xterm", 80, 25);  // 8 colours
  ScreenImage s;
  Put(s, 1, 1, "yellow", 0x1E);
  view_->Show(s);
  std::string sent = Sent();
  EXPECT_EQ(ColoursBefore(sent, "yellow"), (std::set<int>{0, 1, 33, 44})) << sent;  // bold brown on blue
}

}  // namespace
