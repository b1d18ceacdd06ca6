// The BIOS keyboard: the queue of (scan code, ASCII) words that INT 16h
// reads (00h waits for one, 01h tells whether one waits), and the key script
// that types for a user in a scripted run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// A key as INT 16h 00h returns it: scan code high, ASCII low.
inline constexpr uint16_t KeyWord(uint8_t scan, uint8_t ascii) {
  return static_cast<uint16_t>(scan << 8 | ascii);
}

// The key of a character on a US keyboard (Shift where the character needs
// it); characters of code page 437 that have no key come with scan code 0,
// as typed on the numeric pad with Alt.
std::optional<uint16_t> KeyForCharacter(uint8_t c);
// "F2", "Enter", "PgDn" ... (any case); nullopt for an unknown name.
std::optional<uint16_t> KeyForName(const std::string& name);
// The names KeyForName takes, for help texts: one per key (its other
// names left out), the function keys as a range: "F1-F10, Up, ..., Backspace".
std::string KeyNameList();

// Items separated by blanks: key names, single characters that stand for
// their own key, and quoted text ("abc" or 'abc') typed one character at a
// time. On a bad script `error` says why and `keys` is empty.
struct KeyScript {
  std::vector<uint16_t> keys;
  std::string error;
};
KeyScript ParseKeyScript(const std::string& script);

class Keyboard {
 public:
  static constexpr size_t kQueueSize = 15;  // the BIOS buffer holds 16 words, one kept free

  // The BIOS queue (INT 16h 05h stores, 00h reads).
  bool Store(uint16_t key);  // false when the queue is full
  bool QueueEmpty() const { return queue_.empty(); }
  size_t QueueLength() const { return queue_.size(); }

  // Scripted typing: the next key of the script is typed when the program
  // waits for one: a key read finding nothing to read, or a key test that
  // already found nothing once since the last key. `beforeTyping` is told
  // the number (1-based) of the key about to be typed.
  void SetScript(std::vector<uint16_t> keys);
  bool Scripted() const { return scripted_; }
  size_t ScriptPosition() const { return next_; }  // keys typed so far
  size_t ScriptLength() const { return script_.size(); }
  void BeforeTyping(std::function<void(size_t)> f) { beforeTyping_ = std::move(f); }

  // A person at a real keyboard, when there is no script: asked for a key
  // when the queue is empty; `wait` says whether the program blocks for one
  // (a key read) or only looks (a key test). nullopt: no key now (or, when
  // waiting, none will come any more).
  using LiveKeys = std::function<std::optional<uint16_t>(bool wait)>;
  void SetLiveKeys(LiveKeys source) { live_ = std::move(source); }
  bool LiveEnded() const { return liveEnded_; }

  // INT 16h 01h: true while a key waits. 00h: the next key word; nullopt
  // when nothing waits and no script key is left to type: the program would
  // wait for ever.
  bool KeyWaiting();
  std::optional<uint16_t> ReadKey();
  // A program that keeps testing for a key when none can come any more is
  // waiting for one, not just looking.
  static constexpr unsigned kPollsBeforeGivingUp = 10000;
  bool WaitingInVain() const;

 private:
  bool TypeNext();
  bool TakeLive(bool wait);

  std::deque<uint16_t> queue_;
  bool scripted_ = false;
  std::vector<uint16_t> script_;
  size_t next_ = 0;
  bool polledEmpty_ = false;
  unsigned emptyPolls_ = 0;  // key tests that found nothing since the last key
  std::function<void(size_t)> beforeTyping_;
  LiveKeys live_;
  bool liveEnded_ = false;
};

}  // namespace sim
