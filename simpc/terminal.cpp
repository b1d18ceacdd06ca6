/*
 * Switches standard input to raw mode and turns the bytes typed there into BIOS key words. Next
 * takes keys from the front of pending_ through DecodeTerminalKey and calls Fill when it needs
 * more bytes. The saved terminal settings are file-wide so that the signal handler can reach them
 * as well as the destructor; they serve one TerminalKeys object at a time.
 */
#include "simpc/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/sim/keyboard.h"

namespace simpc {

namespace {
struct Sequence {
  const char* bytes;
  uint16_t key;
};
// What xterm-like terminals send for the keys a PC keyboard has.
const Sequence kSequences[] = {
    {"\x1b[A", 0x4800},   {"\x1b[B", 0x5000},   {"\x1b[C", 0x4D00},   {"\x1b[D", 0x4B00},
    {"\x1bOA", 0x4800},   {"\x1bOB", 0x5000},   {"\x1bOC", 0x4D00},   {"\x1bOD", 0x4B00},
    {"\x1b[H", 0x4700},   {"\x1bOH", 0x4700},   {"\x1b[1~", 0x4700},  {"\x1b[7~", 0x4700},
    {"\x1b[F", 0x4F00},   {"\x1bOF", 0x4F00},   {"\x1b[4~", 0x4F00},  {"\x1b[8~", 0x4F00},
    {"\x1b[5~", 0x4900},  {"\x1b[6~", 0x5100},  {"\x1b[2~", 0x5200},  {"\x1b[3~", 0x5300},
    {"\x1bOP", 0x3B00},   {"\x1bOQ", 0x3C00},   {"\x1bOR", 0x3D00},   {"\x1bOS", 0x3E00},
    {"\x1b[11~", 0x3B00}, {"\x1b[12~", 0x3C00}, {"\x1b[13~", 0x3D00}, {"\x1b[14~", 0x3E00},
    {"\x1b[15~", 0x3F00}, {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100}, {"\x1b[19~", 0x4200},
    {"\x1b[20~", 0x4300}, {"\x1b[21~", 0x4400},
};

// Holds settings worth restoring only while raw is true.
termios saved;
bool raw = false;

void Restore() {
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  raw = false;
}

extern "C" void RestoreAndDie(int sig) {
  Restore();
  // With the default action back, raising the signal again ends the process as that signal
  // normally would.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
}  // namespace

// ESC [ A gives 4800h with 3 bytes used. ESC [ alone is incomplete while more may come; otherwise
// it gives Esc with 1 byte used, and the [ is decoded next as a character.
TerminalKey DecodeTerminalKey(std::string_view bytes, bool moreMayCome) {
  TerminalKey k;
  if (bytes.empty()) return {std::nullopt, 0, false};
  unsigned char c = static_cast<unsigned char>(bytes[0]);
  if (c == 0x1B) {
    bool prefixOfOne = false;
    for (const Sequence& s : kSequences) {
      std::string_view seq(s.bytes);
      if (bytes.substr(0, seq.size()) == seq) return {s.key, seq.size(), true};
      if (seq.substr(0, bytes.size()) == bytes) prefixOfOne = true;
    }
    if (prefixOfOne && moreMayCome) return {std::nullopt, 0, false};
    return {0x011B, 1, true};  // Esc itself
  }
  // One byte is used even when it yields no key, so the caller moves past it.
  k.used = 1;
  switch (c) {
    case '\r': case '\n': k.key = 0x1C0D; break;
    case '\t': k.key = 0x0F09; break;
    case 0x7F: case 0x08: k.key = 0x0E08; break;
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
  // ISIG stays set, which is what keeps Ctrl-C a signal.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
  // Set only after the change succeeded, so Restore does nothing if the constructor returned
  // early.
  raw = true;
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGABRT, SIGSEGV}) std::signal(sig, RestoreAndDie);
}

TerminalKeys::~TerminalKeys() { Restore(); }

// A timeout also returns true, so callers compare pending_ to learn whether bytes arrived.
bool TerminalKeys::Fill(int timeoutMs) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int n = poll(&p, 1, timeoutMs);
  if (n <= 0) return true;  // nothing yet (or interrupted): not the end
  char buf[64];
  ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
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
        // Silence for 50 ms settles it as Esc. If bytes came or the input ended, k stays
        // incomplete and the loop decodes again with the new pending_ or ended_.
        if (Fill(50) && pending_.size() == before) k = DecodeTerminalKey(pending_, false);
        if (!k.complete) continue;
      }
      pending_.erase(0, k.used);
      if (k.key) return k.key;
      continue;
    }
    if (ended_) return std::nullopt;
    if (!Fill(wait ? -1 : patienceMs) && pending_.empty()) return std::nullopt;
    // When waiting, an interrupted poll gets past this line and the loop polls again.
    if (!wait && pending_.empty()) return std::nullopt;
    patienceMs = 0;  // what was typed meanwhile is decoded without waiting again
  }
}

}  // namespace simpc
