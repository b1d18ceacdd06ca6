// Real keys from the terminal simpc runs in, as the BIOS keyboard gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simpc {

// One key from the start of the bytes a terminal sent: the BIOS key word
// (scan code high, character low) and how many bytes it took. `complete`
// false means the bytes may be the start of an escape sequence: wait for
// more before deciding. Bytes that are no key are taken with no key.
struct TerminalKey {
  std::optional<uint16_t> key;
  std::size_t used = 0;
  bool complete = true;
};
TerminalKey DecodeTerminalKey(std::string_view bytes, bool moreMayCome);

// The terminal on standard input in raw mode (no echo, no line editing;
// Ctrl-C stays a signal) for as long as this object lives.
class TerminalKeys {
 public:
  static bool Available();  // standard input is a terminal
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // The next key; with wait false only one that is already there or comes
  // within patienceMs. nullopt when waiting means the input has ended, or
  // a signal that was caught (Ctrl-C) ended the wait.
  std::optional<uint16_t> Next(bool wait, int patienceMs = 0);

 private:
  bool Fill(int timeoutMs);  // false at the end of the input
  std::string pending_;
  bool ended_ = false;
  bool signalled_ = false;
};

}  // namespace simpc
