// INSTALL over any C:\AUTOEXEC.BAT: the install, uninstall or change flow,
// answered by a user who reads each question off the screen and gives the
// answer the input picked for that kind of question (Enter for every other
// key). Input: a byte for the flow (bits 0-1: install, uninstall, change,
// install; bits 2-3: korvane, LUMIKET or both, to install or remove; bits
// 4-5: the calls at the beginning, in the middle or at the end), a byte
// for the answers (bits 0-1 "Do what with the line?": Leave it be, Write
// over, REM it out; bit 2 "No" to "Should the line be REM:ed out?"; bit 3
// "continue" at the multiple boot options; bit 4 "is not" for a possible
// call); then the file.
//
// What must hold: the run ends, by 0, 1 or 2, never waiting on; a file
// INSTALL refuses (a line of 255 characters or more, 250 lines or more) ends
// with 2 and the box that says which; with any code but 0, and when
// nothing was to be done, C:\AUTOEXEC.BAT is unchanged and no backup
// made; a rewrite leaves C:\AUTOEXEC.KRV a byte copy of the old file and
// C:\AUTOEXEC.BAT its lines (trailing blanks included) in order, each ended
// by CR LF, where only lines naming a program change: an install adds one
// marker and call pair per program installed, at its insertion point unless
// written over a line, and may put "REM " in front of a line naming it or
// write the pair over a line that calls it from the install directory; an
// uninstall leaves out exactly the last call of each program removed with
// its marker line, or without one the first line naming the program if the
// user accepts it, and rewrites nothing when there is none; a change
// replaces only the options of call lines below a marker line.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "installer/state.h"
#include "platform/sim/keyboard.h"
#include "tests/fuzz/harness.h"
#include "tests/support/host_files.h"

namespace {

constexpr uint16_t kEnter = sim::KeyWord(0x1C, 0x0D), kSpace = sim::KeyWord(0x39, 0x20),
                   kDown = sim::KeyWord(0x50, 0x00);
constexpr size_t kMaxKeys = 1200;  // two for each question a file of 249 lines can raise, and more
constexpr char kBat[] = "C:\\AUTOEXEC.BAT", kKrv[] = "C:\\AUTOEXEC.KRV", kNew[] = "C:\\AUTOEXEC.$$$";
constexpr char kInstallPath[] = "C:\\6X86\\";               // the start-up directory: nothing is copied
constexpr size_t kLineStore = 32768 - (4 * 250 + 2 * 255);  // what the line store takes of a file

struct Program {
  const char* marker;
  const char* word;
  const char* call;  // as installed with no options
};
const Program kPrograms[2] = {
    {"REM ** korvane call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!", "KORVANE", "C:\\6X86\\korvane.exe "},
    {"REM ** LUMIKET call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!", "LUMIKET", "C:\\6X86\\LUMIKET.exe "},
};

enum Flow { kInstall, kUninstall, kChange };

uint16_t KeyOf(char c) { return *sim::KeyForCharacter(static_cast<uint8_t>(c)); }

std::string Normalized(const std::string& s) {
  std::string u;
  for (size_t i = std::min(s.find_first_not_of(' '), s.size()); i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    u += b >= 'a' && b <= 'z' ? static_cast<char>(b - 32)
         : b == 0x86          ? '\x8F'
         : b == 0x84          ? '\x8E'
         : b == 0x94          ? '\x99'
                              : s[i];
  }
  return u;
}
bool Names(const std::string& line, const Program& p) {
  std::string s = Normalized(line);
  return s.rfind("REM ", 0) != 0 && s.find(p.word) != std::string::npos;
}

struct User {
  uint8_t flow, answers;
  bool programs[2];
  std::deque<uint16_t> pending;
  size_t typed = 0;
  std::vector<std::string> boxes;  // the messages of red boxes seen

  void Push(std::initializer_list<uint16_t> keys) { pending.insert(pending.end(), keys); }

  std::optional<uint16_t> Next(sim::Machine& m) {
    if (++typed > kMaxKeys) return std::nullopt;
    if (pending.empty()) Decide(m);
    uint16_t k = pending.front();
    pending.pop_front();
    return k;
  }

  void Decide(sim::Machine& m) {
    const sim::TextScreen& s = m.screen();
    std::string row = s.RowText(s.CursorY()), heading = s.RowText(7);
    for (int y = 11; y <= 12; ++y)
      if (s.At(40, y).attr >> 4 == 4) boxes.push_back(s.RowText(y));  // red
    auto has = [](const std::string& text, const char* what) { return text.find(what) != std::string::npos; };
    if (has(row, "Well, today we could")) {
      Push({KeyOf("IUCI"[flow & 3]), kEnter});
    } else if (has(heading, "CHECK THE BOXES YOU FEEL YOU WANT TO:")) {
      // From "Copy files": the two programs, then the three places.
      Push({kDown});
      if (programs[0]) Push({kSpace});
      Push({kDown});
      if (programs[1]) Push({kSpace});
      for (int i = 0; i <= ((flow >> 4) & 3) % 3; ++i) Push({kDown});
      Push({kSpace, kEnter});
    } else if (has(heading, "SELECT WHAT TO REMOVE FROM AUTOEXEC.BAT:")) {
      if (programs[0]) Push({kSpace});
      Push({kDown});
      if (programs[1]) Push({kSpace});
      Push({kEnter});
    } else if (has(row, "Do what with the line?")) {
      Push({KeyOf("LWRL"[answers & 3]), kEnter});
    } else if (has(row, "Should the line be REM:ed out? ")) {
      Push({KeyOf(answers & 4 ? 'N' : 'Y'), kEnter});
    } else if (has(row, "Having this in mind I have decided to ")) {
      Push({KeyOf(answers & 8 ? 'C' : 'Q'), kEnter});
    } else if (has(row, "the one I want to uninstall.")) {
      if (answers & 16) Push({kSpace});
      Push({kEnter});
    } else {
      Push({kEnter});
    }
  }
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Why INSTALL refuses the file, or 0.
int Refused(const std::vector<std::string>& lines) {
  size_t stored = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() >= 255) return 1;
    stored += lines[i].size();
    if (stored > kLineStore || i + 1 >= 250) return 2;
  }
  return 0;
}

// The new lines against the old, for an install: the pairs added, the lines
// put behind "REM " or written over. Empty when they agree.
// Where a new pair goes, before which old line (1-based; past the last at
// the end): at the beginning after a first ECHO OFF in the upper half (or
// on line 1 or 2), in the middle, at the end; never between the other
// program's marker line and its call.
size_t InsertionPoint(const std::vector<std::string>& old, int place, int n) {
  size_t echo = 0;
  for (size_t i = 0; i < old.size() && !echo; ++i) {
    std::string s = Normalized(old[i]);
    if (s == "ECHO OFF" || s == "@ECHO OFF") echo = i + 1;
  }
  if (echo > 2 && old.size() / 2 <= echo) echo = 0;
  size_t at = place == 0 ? echo + 1 : place == 1 ? old.size() / 2 + 1 : old.size() + 1;
  if (at > 1 && at - 2 < old.size() && old[at - 2] == kPrograms[1 - n].marker) ++at;
  return std::min(at, old.size() + 1);
}

// `old` as the analysis sees the lines (without trailing blanks), `asRead`
// as they were read.
std::string CheckInstall(const std::vector<std::string>& old, const std::vector<std::string>& asRead,
                         const std::vector<std::string>& now, const bool programs[2], int place) {
  std::string path = Normalized(kInstallPath);
  auto kept = [&](size_t k, size_t j) {
    bool named = (programs[0] && Names(old[j], kPrograms[0])) || (programs[1] && Names(old[j], kPrograms[1]));
    return now[k] == asRead[j] || (named && now[k] == "REM " + old[j].substr(0, 251));
  };
  int pairs[2] = {};
  size_t at[2] = {};
  bool overwritten = false;
  size_t j = 0;
  for (size_t k = 0; k < now.size();) {
    // The pairs that stand here, inserted or written over lines.
    bool group[2] = {};
    int count = 0;
    for (bool more = true; more;) {
      more = false;
      for (int n = 0; n < 2; ++n)
        if (programs[n] && k + 1 < now.size() && now[k] == kPrograms[n].marker && now[k + 1] == kPrograms[n].call) {
          ++pairs[n], ++count, k += 2;
          group[n] = more = true;
          at[n] = j + 1;
        }
    }
    // A line written over is gone where its pair stands: one that calls
    // the program from the install directory.
    for (int d = 0; d < count && j < old.size() && !(k < now.size() && kept(k, j)); ++d) {
      bool over = false;
      for (int n = 0; n < 2; ++n)
        over = over || (group[n] && Names(old[j], kPrograms[n]) &&
                        Normalized(old[j]).find(path + kPrograms[n].word) != std::string::npos);
      if (!over) break;
      ++j;
      overwritten = true;
    }
    if (k >= now.size()) break;
    if (j >= old.size()) return "line " + std::to_string(k + 1) + " \"" + now[k] + "\" was not in the file";
    if (kept(k, j)) {
      ++k, ++j;
      continue;
    }
    return "line " + std::to_string(k + 1) + " \"" + now[k] + "\" is not the old line " + std::to_string(j + 1) +
           " \"" + asRead[j] + "\"";
  }
  if (j < old.size()) return "the old line " + std::to_string(j + 1) + " \"" + old[j] + "\" is gone";
  for (int n = 0; n < 2; ++n)
    if (pairs[n] != (programs[n] ? 1 : 0))
      return std::to_string(pairs[n]) + " pairs of " + kPrograms[n].word + " written";
  // Where nothing was written over, every pair was inserted at its point.
  for (int n = 0; n < 2 && !overwritten; ++n)
    if (programs[n] && at[n] != InsertionPoint(old, place, n))
      return std::string(kPrograms[n].word) + " inserted before the old line " + std::to_string(at[n]) + ", not " +
             std::to_string(InsertionPoint(old, place, n));
  return "";
}

// For an uninstall: the lines the removal leaves out, by the rules of the
// scan: the last marker line of a program removed whose next line names it
// (LUMIKET's not behind REM) and that line; without one, the first line
// naming the program that the user accepts. None: nothing to do.
std::vector<bool> Removed(const std::vector<std::string>& old, const bool programs[2], bool acceptFound) {
  std::vector<bool> out(old.size());
  for (int n = 0; n < 2; ++n) {
    if (!programs[n]) continue;
    size_t call = 0;
    for (size_t i = 0; i + 1 < old.size(); ++i) {
      std::string s = Normalized(old[i + 1]);
      bool valid = s.find(kPrograms[n].word) != std::string::npos && !(n == 1 && s.rfind("REM ", 0) == 0);
      if (old[i] == kPrograms[n].marker && valid) call = i + 2;  // 1-based
    }
    if (call) {
      out[call - 1] = out[call - 2] = true;
      continue;
    }
    for (size_t i = 0; i < old.size() && acceptFound; ++i)
      if (Names(old[i], kPrograms[n])) {
        out[i] = true;
        break;
      }
  }
  return out;
}

// For a change: the same lines but the options of call lines below a marker.
std::string CheckChange(const std::vector<std::string>& old, const std::vector<std::string>& asRead,
                        const std::vector<std::string>& now) {
  if (now.size() != old.size()) return std::to_string(now.size()) + " lines, not " + std::to_string(old.size());
  for (size_t i = 0; i < old.size(); ++i) {
    if (now[i] == asRead[i]) continue;
    bool call = i > 0 && (old[i - 1] == kPrograms[0].marker || old[i - 1] == kPrograms[1].marker);
    size_t lead = std::min(old[i].find_first_not_of(' '), old[i].size());
    size_t k = old[i].find(" -", lead);
    std::string kept = k == std::string::npos ? old[i] : old[i].substr(0, k);
    if (!call || now[i].compare(0, kept.size(), kept) != 0)
      return "line " + std::to_string(i + 1) + " \"" + now[i] + "\" is not \"" + asRead[i] + "\" with new options";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  User user{};
  user.flow = in.Byte();
  user.answers = in.Byte();
  int which = (user.flow >> 2) & 3;
  user.programs[0] = which != 1;
  user.programs[1] = which != 0;
  Flow flow = (user.flow & 3) == 1 ? kUninstall : (user.flow & 3) == 2 ? kChange : kInstall;
  std::string bytes = in.Rest();

  sim::Machine m("6x86");
  fuzz::Run run;
  run.program = fuzz::PackageProgram(installer::Main, "INSTALL.EXE", "");
  run.mountDrive = true;
  run.drive = {{kBat, bytes},
               {"C:\\CONFIG.SYS", "FILES=30\r\n"},
               {"C:\\6X86\\INSTALL.EXE", "MZ"},
               {"C:\\6X86\\KORVANE.EXE", "MZ"},
               {"C:\\6X86\\LUMIKET.EXE", "MZ"}};
  run.user = [&user](sim::Machine& machine) { return user.Next(machine); };
  fuzz::Expect expect;
  expect.exitCodes = {installer::kExitDone, installer::kExitCancelled, installer::kExitFileError};
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);
  o.what += flow == kInstall ? ", install" : flow == kUninstall ? ", uninstall" : ", change";

  const std::vector<std::string> asRead = fuzz::TextLines(bytes);
  std::vector<std::string> old = asRead;
  int refused = Refused(old);
  for (std::string& l : old) l = Trimmed(l);
  fuzz::Require(!o.drive.count(kNew), "C:\\AUTOEXEC.$$$ left behind", o);
  const std::string& now = o.drive.at(kBat);
  bool rewritten = o.drive.count(kKrv) != 0;
  if (refused) {
    std::string box =
        std::string(" v0.78 error: AUTOEXEC.BAT ") + (refused == 1 ? "line too long (1)" : "file too long (2)");
    bool shown = std::any_of(user.boxes.begin(), user.boxes.end(),
                             [&box](const std::string& b) { return b.find(box) != std::string::npos; });
    fuzz::Require(o.result.exitCode == installer::kExitFileError && shown, "no \"" + box + "\" and exit code 2", o);
  }
  if (flow == kUninstall && !refused && o.result.exitCode == installer::kExitDone) {
    std::vector<bool> removed = Removed(old, user.programs, !(user.answers & 16));
    bool some = std::count(removed.begin(), removed.end(), true) > 0;
    fuzz::Require(some == rewritten, some ? "calls to remove, and no rewrite" : "a rewrite with nothing to remove", o);
  }
  if (o.result.exitCode != installer::kExitDone || !rewritten) {
    fuzz::Require(now == bytes && !rewritten, "AUTOEXEC.BAT changed, or a backup made, without a rewrite", o);
    return 0;
  }
  fuzz::Require(o.drive.at(kKrv) == bytes, "AUTOEXEC.KRV is not a byte copy of the old file", o);
  std::vector<std::string> lines = fuzz::TextLines(now);
  fuzz::Require(sim_test::JoinCrLf(lines) == now, "the new file is not lines ended by CR LF", o);
  if (flow == kUninstall) {
    std::vector<bool> removed = Removed(old, user.programs, !(user.answers & 16));
    std::vector<std::string> kept;
    for (size_t i = 0; i < old.size(); ++i)
      if (!removed[i]) kept.push_back(asRead[i]);
    fuzz::Require(lines == kept, "the lines left are not the old ones but the calls removed", o);
    return 0;
  }
  std::string bad =
      flow == kInstall ? CheckInstall(old, asRead, lines, user.programs, ((user.flow >> 4) & 3) % 3)
                        : CheckChange(old, asRead, lines);
  fuzz::Require(bad.empty(), bad, o);
  return 0;
}
