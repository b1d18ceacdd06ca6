// The BIOS keyboard: the queue of (scan code, ASCII) words that INT 16h
// reads (00h waits for one, 01h tells whether one waits), and the key script
// that types for a user in a scripted run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/memory.h"

namespace sim {

// A key as INT 16h 00h returns it: scan code high, ASCII low.
inline constexpr uint16_t KeyWord(uint8_t scan, uint8_t ascii) {
  return static_cast<uint16_t>(scan << 8 | ascii);
}

// The keys with names, as INT 16h 00h returns them: one table for the key
// script, the terminal's key decoders and the help texts. A key's first
// name is its own; other names of the same key follow it.
struct NamedKey {
  const char* name;
  uint16_t key;
};
inline constexpr NamedKey kNamedKeys[] = {
    {"F1", 0x3B00},     {"F2", 0x3C00},     {"F3", 0x3D00},        {"F4", 0x3E00},
    {"F5", 0x3F00},     {"F6", 0x4000},     {"F7", 0x4100},        {"F8", 0x4200},
    {"F9", 0x4300},     {"F10", 0x4400},    {"Up", 0x4800},        {"Down", 0x5000},
    {"Left", 0x4B00},   {"Right", 0x4D00},  {"Home", 0x4700},      {"End", 0x4F00},
    {"PgUp", 0x4900},   {"PageUp", 0x4900}, {"PgDn", 0x5100},      {"PageDown", 0x5100},
    {"Ins", 0x5200},    {"Insert", 0x5200}, {"Del", 0x5300},       {"Delete", 0x5300},
    {"Enter", 0x1C0D},  {"Return", 0x1C0D}, {"Esc", 0x011B},       {"Escape", 0x011B},
    {"Tab", 0x0F09},    {"Space", 0x3920},  {"Backspace", 0x0E08}, {"BS", 0x0E08},
};

// The word of the key of that name, at compile time: BiosKey("PgDn"). A
// name not in the table does not compile.
consteval uint16_t BiosKey(std::string_view name) {
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.key;
  throw "no key has this name";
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

// A pause of the scripted user: key number `beforeKey` (0-based; the
// number of keys, for after the last) comes `seconds` of the PC's time
// after the program starts to look for it.
struct ScriptWait {
  size_t beforeKey;
  double seconds;
  bool operator==(const ScriptWait&) const = default;
};

// Items separated by blanks: key names, single characters that stand for
// their own key, quoted text ("abc" or 'abc') typed one character at a
// time, and wait:SECONDS (a pause before the next key, or at the end
// before the script counts as ended). On a bad script `error` says why and
// `keys` and `waits` are empty.
struct KeyScript {
  std::vector<uint16_t> keys;
  std::vector<ScriptWait> waits;  // in order, one at most before each key
  std::string error;
};
inline constexpr double kMaxScriptWaitSeconds = 1e6;
KeyScript ParseKeyScript(const std::string& script);

class Keyboard {
 public:
  static constexpr size_t kQueueSize = 15;  // the BIOS buffer holds 16 words, one kept free

  // The shift flags live in the BIOS data area.
  explicit Keyboard(Memory& memory) : memory_(memory) {}
  uint8_t ShiftState() const { return memory_.FarPeek(platform::kBiosDataSegment, platform::kBdaShiftState); }
  void SetShiftState(uint8_t flags) { memory_.FarPoke(platform::kBiosDataSegment, platform::kBdaShiftState, flags); }

  // The BIOS queue (INT 16h 05h stores, 00h reads).
  bool Store(uint16_t key);  // false when the queue is full
  bool QueueEmpty() const { return queue_.empty(); }
  size_t QueueLength() const { return queue_.size(); }

  // Scripted typing: the next key of the script is typed when the program
  // waits for one: a key read finding nothing to read, or a key test that
  // already found nothing once since the last key. `beforeTyping` is told
  // the number (1-based) of the key about to be typed.
  void SetScript(std::vector<uint16_t> keys, std::vector<ScriptWait> waits = {});
  // The PC's time in picoseconds, and how the keyboard lets it pass to a
  // moment while the program blocks for a key during a pause of the
  // script. Without a clock, pauses take no time.
  void SetClock(std::function<uint64_t()> now, std::function<void(uint64_t)> idleUntil) {
    now_ = std::move(now);
    idleUntil_ = std::move(idleUntil);
  }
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
  bool Pausing(bool idle);
  bool TypeNext(bool idle);
  bool TakeLive(bool wait);

  Memory& memory_;
  std::deque<uint16_t> queue_;
  bool scripted_ = false;
  std::vector<uint16_t> script_;
  size_t next_ = 0;
  std::vector<ScriptWait> waits_;
  size_t nextWait_ = 0;
  std::optional<uint64_t> pauseEnds_;  // the pause before key next_ has begun
  std::function<uint64_t()> now_;
  std::function<void(uint64_t)> idleUntil_;
  bool polledEmpty_ = false;
  unsigned emptyPolls_ = 0;  // key tests that found nothing since the last key
  std::function<void(size_t)> beforeTyping_;
  LiveKeys live_;
  bool liveEnded_ = false;
};

}  // namespace sim
