/*
 * Turns key names, characters and script text into BIOS key words and feeds them to a program that
 * tests for or reads keys. ParseKeyScript produces the keys and pauses that SetScript takes; from
 * then on KeyWaiting and ReadKey pull script keys into the queue through TypeNext, one at a time
 * and only when the queue is empty. Without a script, TakeLive asks the live source instead. Both
 * ways reset the record of empty polls, which decides when a scripted key is typed and when
 * WaitingInVain gives up.
 */
#include "platform/sim/keyboard.h"

#include <algorithm>
#include <cctype>

#include "platform/sim/screen.h"
#include "platform/sim/text.h"

namespace sim {

namespace {
// Scan codes of the US keyboard for 20h-7Eh; the shifted character shares
// the key of the unshifted one.
constexpr uint8_t kUsScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// ASCII passes unchanged and the rest goes through code page 437: U+00E9 becomes 82h and so the
// key word 0082h. Control characters get no key, as KeyForCharacter refuses them.
std::optional<uint16_t> KeyForUnicode(char32_t u) {
  std::optional<uint8_t> c = u < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(u)) : UnicodeToCp437(u);
  if (!c) return std::nullopt;
  return KeyForCharacter(*c);
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Decimal seconds: digits, at most one point ("600", "0.5", "2.").
std::optional<double> ParseSeconds(const std::string& text) {
  double whole = 0, scale = 1;
  bool point = false, digit = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      // After the point each digit counts a tenth of the one before: "0.25" adds 2 * 0.1, then 5 *
      // 0.01.
      if (point)
        whole += (c - '0') * (scale /= 10);
      else
        whole = whole * 10 + (c - '0');
      if (whole > kMaxScriptWaitSeconds) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!digit || whole <= 0) return std::nullopt;
  return whole;
}
}  // namespace

std::optional<uint16_t> KeyForCharacter(uint8_t c) {
  // The table starts at 20h, so 'A' (41h) reads entry 21h, scan code 1Eh, and gives 1E41h; 'a'
  // gives 1E61h from the same key.
  if (c >= 0x20 && c <= 0x7E) return KeyWord(kUsScan[c - 0x20], c);
  if (c >= 0x80) return KeyWord(0, c);
  return std::nullopt;  // control characters come from named keys
}

std::optional<uint16_t> KeyForName(const std::string& name) {
  for (const NamedKey& k : kNamedKeys)
    if (SameIgnoringCase(name, k.name)) return k.key;
  return std::nullopt;
}

std::string KeyNameList() {
  auto functionKey = [](const char* name) { return name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1])); };
  std::string list;
  for (size_t i = 0; i < std::size(kNamedKeys); ++i) {
    // This compares neighbours only, so the names of one key must stand next to each other in
    // kNamedKeys.
    if (i > 0 && kNamedKeys[i].key == kNamedKeys[i - 1].key) continue;  // another name of the same key
    size_t last = i;
    while (functionKey(kNamedKeys[i].name) && last + 1 < std::size(kNamedKeys) && functionKey(kNamedKeys[last + 1].name))
      ++last;
    list += std::string(list.empty() ? "" : ", ") + kNamedKeys[i].name;
    if (last != i) list += std::string("-") + kNamedKeys[last].name;
    i = last;
  }
  return list;
}

// Reads the script item by item from left to right. For example, F2 "ab" wait:5 Enter gives the
// keys 3C00h, 1E61h, 3062h, 1C0Dh and one wait of 5 seconds with beforeKey 3, the number of keys
// read before it.
KeyScript ParseKeyScript(const std::string& script) {
  KeyScript r;
  auto fail = [&](std::string why) {
    r.keys.clear();
    r.waits.clear();
    r.error = std::move(why);
    return r;
  };
  size_t i = 0;
  while (i < script.size()) {
    if (Blank(script[i])) {
      ++i;
      continue;
    }
    char quote = script[i];
    if (quote == '"' || quote == '\'') {
      size_t end = script.find(quote, i + 1);
      if (end == std::string::npos)
        return fail("unterminated quoted text: " + script.substr(i));
      if (end + 1 < script.size() && !Blank(script[end + 1]))
        return fail("a blank must follow the quoted text " + script.substr(i, end + 1 - i));
      std::string text = script.substr(i + 1, end - i - 1);
      for (size_t k = 0; k < text.size();) {
        size_t at = k;
        std::optional<char32_t> u = NextUtf8(text, k);
        std::optional<uint16_t> key = u ? KeyForUnicode(*u) : std::nullopt;
        if (!key) {
          if (!u) return fail("the quoted text " + script.substr(i, end + 1 - i) + " is not UTF-8");
          return fail("no key types \"" + text.substr(at, k - at) + "\" in the quoted text " +
                      script.substr(i, end + 1 - i));
        }
        r.keys.push_back(*key);
      }
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < script.size() && !Blank(script[end])) ++end;
    std::string item = script.substr(i, end - i);
    i = end;
    if (std::optional<uint16_t> key = KeyForName(item)) {
      r.keys.push_back(*key);
      continue;
    }
    // A bare "wait:" is too short for this branch and ends as an unknown key.
    if (item.size() > 5 && SameIgnoringCase(item.substr(0, 5), "wait:")) {
      std::optional<double> seconds = ParseSeconds(item.substr(5));
      if (!seconds)
        return fail("bad wait \"" + item + "\" (wait:SECONDS, more than 0 and at most " +
                    std::to_string(static_cast<long>(kMaxScriptWaitSeconds)) + ", such as wait:600 or wait:0.5)");
      // Merging keeps one wait at most before each key. Pausing relies on that: it checks only the
      // wait at nextWait_, and a second one with the same beforeKey would hold the key back again.
      if (!r.waits.empty() && r.waits.back().beforeKey == r.keys.size())
        r.waits.back().seconds += *seconds;  // two in a row are one longer pause
      else
        r.waits.push_back({r.keys.size(), *seconds});
      continue;
    }
    size_t k = 0;
    std::optional<char32_t> u = NextUtf8(item, k);
    // The character must fill the whole item; "ab" without quotes is an error, not two keys.
    if (u && k == item.size()) {
      if (std::optional<uint16_t> key = KeyForUnicode(*u)) {
        r.keys.push_back(*key);
        continue;
      }
    }
    return fail("unknown key \"" + item + "\" (a key name such as F1, Enter or PgDn, one character, or quoted text)");
  }
  return r;
}

bool Keyboard::Store(uint16_t key) {
  if (queue_.size() >= kQueueSize) return false;
  queue_.push_back(key);
  return true;
}

void Keyboard::SetScript(std::vector<uint16_t> keys, std::vector<ScriptWait> waits) {
  script_ = std::move(keys);
  waits_ = std::move(waits);
  next_ = nextWait_ = 0;
  pauseEnds_.reset();
  scripted_ = true;
  polledEmpty_ = false;
}

// The pause before key next_: it begins at the first look for that key and
// holds the key back until the PC's clock reaches its end; a program that
// blocks for the key meanwhile (`idle`) lets the time pass at once.
bool Keyboard::Pausing(bool idle) {
  // Waits are in key order, so only the next one can apply. One after the last key has beforeKey
  // equal to the script's length and still matches once all keys are typed.
  if (nextWait_ >= waits_.size() || waits_[nextWait_].beforeKey != next_) return false;
  if (now_) {
    uint64_t now = now_();
    if (!pauseEnds_) pauseEnds_ = now + static_cast<uint64_t>(waits_[nextWait_].seconds * 1e12);
    // A key test returns here and finds the pause still running until the clock has passed its
    // end; a blocking read moves the clock there with idleUntil_ and goes on at once.
    if (now < *pauseEnds_) {
      if (!idle) return true;
      if (idleUntil_) idleUntil_(*pauseEnds_);
    }
  }
  pauseEnds_.reset();
  ++nextWait_;
  return false;
}

bool Keyboard::TypeNext(bool idle) {
  // Pausing comes first so that a wait after the last key is also used up; WaitingInVain stays
  // false until it is.
  if (Pausing(idle) || next_ >= script_.size()) return false;
  // Called before the key enters the queue, so the callback still sees the state the program
  // reached without it.
  if (beforeTyping_) beforeTyping_(next_ + 1);
  queue_.push_back(script_[next_++]);
  polledEmpty_ = false;
  emptyPolls_ = 0;
  return true;
}

bool Keyboard::TakeLive(bool wait) {
  if (scripted_ || !live_ || liveEnded_) return false;
  std::optional<uint16_t> key = live_(wait);
  if (!key) {
    // No key on a blocking read means that none will come any more, so the source is not asked
    // again. On a mere test it only means none yet.
    if (wait) liveEnded_ = true;
    return false;
  }
  queue_.push_back(*key);
  polledEmpty_ = false;
  emptyPolls_ = 0;
  return true;
}

bool Keyboard::KeyWaiting() {
  if (!queue_.empty()) return true;
  if (TakeLive(false)) return true;
  // A program that polls is waiting: the scripted user types at the second look.
  if (polledEmpty_ && TypeNext(false)) return true;
  polledEmpty_ = true;
  ++emptyPolls_;
  return false;
}

bool Keyboard::WaitingInVain() const {
  if (live_ && !scripted_ && !liveEnded_) return false;  // a person may still press one
  return queue_.empty() && next_ >= script_.size() && nextWait_ >= waits_.size() &&
         emptyPolls_ >= kPollsBeforeGivingUp;
}

std::optional<uint16_t> Keyboard::ReadKey() {
  // The order matters: a queued key goes first, then the script, then the live source, which may
  // block. If all three fail the queue is still empty, and front() must not be reached.
  if (queue_.empty() && !TypeNext(true) && !TakeLive(true)) return std::nullopt;
  uint16_t key = queue_.front();
  queue_.pop_front();
  polledEmpty_ = false;
  emptyPolls_ = 0;
  return key;
}

}  // namespace sim
