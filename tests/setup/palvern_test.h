// palvern run on a simulated PC built in the test, driven by a key script:
// the screen (characters and attributes) as each key was typed and at the
// end, the register operations in order, the exit code and the checker.
#pragma once

#include <array>
#include <initializer_list>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/access_log.h"
#include "platform/sim/machine.h"
#include "platform/sim/profiles.h"
#include "platform/sim/vbe.h"
#include "runtime/system.h"
#include "setup/palvern.h"
#include "tests/support/sim_pc.h"

namespace palvern_test {

inline constexpr const char* kPath = "C:\\6X86\\PALVERN.EXE";
// Cursor shapes: the one DOS leaves, and none.
inline constexpr uint16_t kDosCursor = 0x0607, kHidden = 0x2000;

// Attributes: background in the high nibble.
inline constexpr uint8_t Attr(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>(bg << 4 | fg); }

// An 80x25 screen as it was at one moment.
struct Screen {
  std::array<sim::TextScreen::Cell, 80 * 25> cells{};

  const sim::TextScreen::Cell& At(int x, int y) const { return cells[(y - 1) * 80 + (x - 1)]; }
  uint8_t AttrAt(int x, int y) const { return At(x, y).attr; }
  // n characters from column x of row y, code page 437 bytes as they are.
  std::string Text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n && x + i <= 80; ++i) s += static_cast<char>(At(x + i, y).ch);
    return s;
  }
  // The row, trailing blanks removed.
  std::string Row(int y) const {
    std::string s = Text(1, y, 80);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The content area's row (columns 2-79), trailing blanks removed.
  std::string Content(int y) const {
    std::string s = Text(2, y, 78);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Where `text` starts on row y (1-based column), 0 if it is not there.
  int Find(int y, const std::string& text) const {
    size_t p = Text(1, y, 80).find(text);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
  }
};

inline Screen Capture(const sim::TextScreen& s) {
  Screen shot;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) shot.cells[(y - 1) * 80 + (x - 1)] = s.At(x, y);
  return shot;
}

inline std::string Hex(uint32_t v, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// Register operations: "rd C1=82", "wr C1=92" (an index write with its one
// data access), "rd cr0=00000010", "wr cr0=...", "wr tr1=...", "rd tr2=...",
// "wr tr2=...", "cpuid", and "in PP"/"out PP=VV" for other ports.
template <class Log>  // a sim::AccessLog, or a copy of one
std::vector<std::string> Operations(const Log& log, size_t from, size_t to) {
  std::vector<std::string> ops;
  for (size_t i = from; i < to && i < log.size(); ++i) {
    const sim::Access& a = log[i];
    switch (a.kind) {
      case sim::AccessKind::Out:
        if (a.port == 0x22 && i + 1 < to && i + 1 < log.size() && log[i + 1].port == 0x23 &&
            (log[i + 1].kind == sim::AccessKind::In || log[i + 1].kind == sim::AccessKind::Out)) {
          const sim::Access& d = log[++i];
          ops.push_back(std::string(d.kind == sim::AccessKind::In ? "rd " : "wr ") + Hex(a.value, 2) + "=" +
                        Hex(d.value, 2));
        } else {
          ops.push_back("out " + Hex(a.port, 2) + "=" + Hex(a.value, 2));
        }
        break;
      case sim::AccessKind::In: ops.push_back("in " + Hex(a.port, 2)); break;
      case sim::AccessKind::ReadCr0: ops.push_back("rd cr0=" + Hex(a.value, 8)); break;
      case sim::AccessKind::WriteCr0: ops.push_back("wr cr0=" + Hex(a.value, 8)); break;
      case sim::AccessKind::WriteTr1: ops.push_back("wr tr1=" + Hex(a.value, 8)); break;
      case sim::AccessKind::ReadTr2: ops.push_back("rd tr2=" + Hex(a.value, 8)); break;
      case sim::AccessKind::WriteTr2: ops.push_back("wr tr2=" + Hex(a.value, 8)); break;
      case sim::AccessKind::Cpuid: ops.push_back("cpuid"); break;
    }
  }
  return ops;
}

// Only the writes ("wr ...") of a list of operations.
inline std::vector<std::string> Writes(const std::vector<std::string>& ops) {
  std::vector<std::string> w;
  for (const std::string& op : ops)
    if (op.rfind("wr ", 0) == 0) w.push_back(op);
  return w;
}

struct Outcome : sim_test::ProgramRun {
  std::vector<Screen> atKey;        // the screen when key k (1-based: atKey[k-1]) was typed
  std::vector<size_t> logAtKey;     // the access log's length then
  Screen last;                      // the screen at the end
  uint16_t cursorShape = 0;         // at the end
  std::vector<uint16_t> cursorAtKey;
  std::vector<std::pair<int, int>> cursorPosAtKey;  // screen column and row

  // The screen as key k was typed (k = keys + 1: at the end).
  const Screen& Before(size_t k) const { return k <= atKey.size() ? atKey[k - 1] : last; }
  // What the program did after key k was typed and before the next key.
  std::vector<std::string> OpsAfterKey(size_t k) const {
    size_t from = logAtKey.at(k - 1);
    size_t to = k < logAtKey.size() ? logAtKey[k] : log.size();
    return Operations(log, from, to);
  }
};

class Pc : public sim_test::PcOf<Pc> {
 public:
  explicit Pc(const char* profile = "6x86") : PcOf(profile) {}

  Pc& Set(uint8_t index, uint8_t value) {
    m_.regs()->Set(index, value);
    return *this;
  }
  Pc& Mhz(unsigned mhz) {
    m_.clock().SetMhz(mhz);
    return *this;
  }
  Pc& CmosKb(uint16_t kb) {
    sim::BiosSettings b = m_.Bios();
    b.extMemKb = kb;
    m_.SetBios(b);
    return *this;
  }

  // After key `key` of the script was typed, the next access to `port`
  // raises run-time error `code`, as a divide error there would.
  Pc& FailAt(size_t key, uint16_t port, uint8_t code) {
    failKey_ = key, failPort_ = port, failCode_ = code;
    return *this;
  }

  // Where palvern is started from: its path, and the current directory of
  // drive C: (default C:\6X86\PALVERN.EXE in C:\6X86).
  Pc& From(std::string path, std::string directory) {
    path_ = std::move(path), directory_ = std::move(directory);
    return *this;
  }

  // Something the machine does as key `key` of the script is typed (before
  // the program reads it).
  Pc& AtKey(size_t key, std::function<void(sim::Machine&)> action) {
    atKey_.emplace_back(key, std::move(action));
    return *this;
  }

  // Runs palvern with the key script (as simpc --keys takes it).
  Outcome Run(const std::string& keys, const std::string& args = "") {
    sim::KeyScript script = sim::ParseKeyScript(keys);
    EXPECT_EQ(script.error, "") << keys;
    Outcome o;
    m_.keyboard().SetScript(script.keys);
    m_.keyboard().BeforeTyping([&](size_t) {
      o.atKey.push_back(Capture(m_.screen()));
      o.logAtKey.push_back(m_.bus().Log().size());
      o.cursorAtKey.push_back(m_.video().CursorShape());
      o.cursorPosAtKey.emplace_back(m_.screen().CursorX(), m_.screen().CursorY());
      for (auto& [key, action] : atKey_)
        if (key == o.atKey.size()) action(m_);
    });
    m_.bus().OnAccess([&](const sim::Access& a) {
      if (failCode_ && o.logAtKey.size() >= failKey_ && a.port == failPort_) {
        uint8_t code = failCode_;
        failCode_ = 0;
        rt::RunErrorAt(code, m_.CodeAddress().segment, m_.CodeAddress().offset);
      }
    });
    sim_test::RunProgram(m_, {&setup::Main, path_, args, 'C', directory_}, o);
    m_.keyboard().BeforeTyping(nullptr);
    m_.bus().OnAccess(nullptr);
    o.last = Capture(m_.screen());
    o.cursorShape = m_.video().CursorShape();
    return o;
  }

 private:
  size_t failKey_ = 0;
  uint16_t failPort_ = 0;
  uint8_t failCode_ = 0;
  std::string path_ = kPath, directory_ = "\\6X86";
  std::vector<std::pair<size_t, std::function<void(sim::Machine&)>>> atKey_;
};

// An 80-column row made of texts at their columns, blanks elsewhere,
// trailing blanks removed (as Screen::Row gives it).
inline std::string RowOf(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  for (const auto& [x, t] : texts) row.replace(static_cast<size_t>(x - 1), t.size(), t);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

using sim_test::Card;

}  // namespace palvern_test
