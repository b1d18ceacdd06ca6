/*
 * Turns the bytes a terminal sends on standard input into BIOS key words. A TerminalKeys object
 * changes the terminal's modes when made and puts them back when destroyed, or when a signal it
 * catches ends the process. In between, Next decodes from the front of pending_ and has Fill read
 * more when that is empty or holds an unfinished escape sequence. The saved modes are shared by
 * the whole process, so one such object may live at a time.
 */
#include "simpc/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <utility>

#include "platform/sim/keyboard.h"

namespace simpc {

namespace {
struct Sequence {
  const char* bytes;
  uint16_t key;
};
// What xterm-like terminals send for the keys a PC keyboard has.
const Sequence kSequences[] = {
    {"\x1b[A", sim::BiosKey("Up")}, {"\x1b[B", sim::BiosKey("Down")}, {"\x1b[C", sim::BiosKey("Right")},
    {"\x1b[D", sim::BiosKey("Left")}, {"\x1bOA", sim::BiosKey("Up")}, {"\x1bOB", sim::BiosKey("Down")},
    {"\x1bOC", sim::BiosKey("Right")}, {"\x1bOD", sim::BiosKey("Left")}, {"\x1b[H", sim::BiosKey("Home")},
    {"\x1bOH", sim::BiosKey("Home")}, {"\x1b[1~", sim::BiosKey("Home")}, {"\x1b[7~", sim::BiosKey("Home")},
    {"\x1b[F", sim::BiosKey("End")}, {"\x1bOF", sim::BiosKey("End")}, {"\x1b[4~", sim::BiosKey("End")},
    {"\x1b[8~", sim::BiosKey("End")}, {"\x1b[5~", sim::BiosKey("PgUp")}, {"\x1b[6~", sim::BiosKey("PgDn")},
    {"\x1b[2~", sim::BiosKey("Ins")}, {"\x1b[3~", sim::BiosKey("Del")}, {"\x1bOP", sim::BiosKey("F1")},
    {"\x1bOQ", sim::BiosKey("F2")}, {"\x1bOR", sim::BiosKey("F3")}, {"\x1bOS", sim::BiosKey("F4")},
    {"\x1b[11~", sim::BiosKey("F1")}, {"\x1b[12~", sim::BiosKey("F2")}, {"\x1b[13~", sim::BiosKey("F3")},
    {"\x1b[14~", sim::BiosKey("F4")}, {"\x1b[15~", sim::BiosKey("F5")}, {"\x1b[17~", sim::BiosKey("F6")},
    {"\x1b[18~", sim::BiosKey("F7")}, {"\x1b[19~", sim::BiosKey("F8")}, {"\x1b[20~", sim::BiosKey("F9")},
    {"\x1b[21~", sim::BiosKey("F10")},
};

termios saved;
// True while saved holds modes still to be put back, so a second Restore does nothing.
bool raw = false;

void Restore() {
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  raw = false;
}

extern "C" void RestoreAndDie(int sig) {
  Restore();
  // Without the default action back, the raised signal would enter this handler again instead of
  // ending the process.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
}  // namespace

TerminalKey DecodeTerminalKey(std::string_view bytes, bool moreMayCome) {
  TerminalKey k;
  if (bytes.empty()) return {std::nullopt, 0, false};
  unsigned char c = static_cast<unsigned char>(bytes[0]);
  if (c == 0x1B) {
    bool prefixOfOne = false;
    for (const Sequence& s : kSequences) {
      std::string_view seq(s.bytes);
      if (bytes.substr(0, seq.size()) == seq) return {s.key, seq.size(), true};
      // ESC [ 1 could still become ESC [ 1 ~ (Home) or ESC [ 1 1 ~ (F1), so it stays undecided
      // with no bytes used. Once no more may come it gives Esc, using one byte, and [ and 1 follow
      // as plain characters.
      if (seq.substr(0, bytes.size()) == bytes) prefixOfOne = true;
    }
    if (prefixOfOne && moreMayCome) return {std::nullopt, 0, false};
    return {sim::BiosKey("Esc"), 1, true};  // Esc itself
  }
  k.used = 1;
  switch (c) {
    case '\r': case '\n': k.key = sim::BiosKey("Enter"); break;
    case '\t': k.key = sim::BiosKey("Tab"); break;
    case 0x7F: case 0x08: k.key = sim::BiosKey("Backspace"); break;
    default:
      if (c >= 0x20 && c < 0x7F) k.key = sim::KeyForCharacter(c);
      break;  // other bytes (UTF-8 and controls) are no PC key
  }
  return k;
}

bool TerminalKeys::Available() { return isatty(STDIN_FILENO) == 1; }

TerminalKeys::TerminalKeys() {
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios t = saved;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  // A read returns as soon as one byte is there, with no timer; the waiting time is set by poll in
  // Fill.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
  raw = true;
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGABRT, SIGSEGV}) std::signal(sig, RestoreAndDie);
}

TerminalKeys::~TerminalKeys() { Restore(); }

bool TerminalKeys::Fill(int timeoutMs) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int n = poll(&p, 1, timeoutMs);
  if (n < 0 && errno == EINTR) signalled_ = true;
  if (n <= 0) return true;  // nothing yet (or interrupted): not the end
  char buf[64];
  ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
  // A read error counts as the end of input too.
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  pending_.append(buf, static_cast<std::size_t>(got));
  return true;
}

std::optional<uint16_t> TerminalKeys::Next(bool wait, int patienceMs) {
  for (;;) {
    if (!pending_.empty()) {
      TerminalKey k = DecodeTerminalKey(pending_, !ended_);
      if (!k.complete) {
        // The rest of an escape sequence follows at once, or Esc was pressed.
        std::size_t before = pending_.size();
        // An unchanged size after 50 ms means nothing followed, so the bytes are decoded as they
        // stand. If the input ended instead, the next pass does that, as ended_ is then set.
        if (Fill(50) && pending_.size() == before) k = DecodeTerminalKey(pending_, false);
        if (!k.complete) continue;
      }
      pending_.erase(0, k.used);
      if (k.key) return k.key;
      continue;
    }
    if (ended_) return std::nullopt;
    if (!Fill(wait ? -1 : patienceMs) && pending_.empty()) return std::nullopt;
    // Clearing the flag here lets a later call wait again.
    if (std::exchange(signalled_, false) && pending_.empty()) return std::nullopt;  // the caller looks why
    if (!wait && pending_.empty()) return std::nullopt;
    patienceMs = 0;  // what was typed meanwhile is decoded without waiting again
  }
}

}  // namespace simpc
