// The call lines INSTALL finds and reads back: an AUTOEXEC.BAT holding the
// marker lines of korvane and LUMIKET, each with a fuzzed call line below
// it, through the change of parameters with Enter for every key (the
// options as read back), then once more over the file that made. Input:
// the korvane call line, a LF, the LUMIKET call line; a byte before them
// whose bit 0 leaves korvane's pair out and bit 1 LUMIKET's.
//
// What must hold: a call line counts as installed when it names its
// program (LUMIKET's when not turned into a comment); the options read back
// and composed again are those the call line's tokens give, in the order of
// the parameter screen; the call line becomes its text up to the first
// " -" after its leading blanks with those options after it and its tail
// (a redirection, the words without a minus that end it) after them, every
// other line stays as it was, byte for byte, the backup is the old file
// (unless a call line would be longer than the 127 characters DOS reads:
// then exit code 1 and nothing written); and a second change gives the
// same lines again (trailing blanks aside) where the first left the call
// lines as calls.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "installer/state.h"
#include "platform/sim/keyboard.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr uint16_t kEnter = sim::KeyWord(0x1C, 0x0D), kC = sim::KeyWord(0x2E, 'c');
constexpr size_t kMaxKeys = 40;
constexpr char kBat[] = "C:\\AUTOEXEC.BAT", kKrv[] = "C:\\AUTOEXEC.KRV";

struct Program {
  const char* marker;
  const char* word;
  bool toggler;
};
const Program kPrograms[2] = {
    {"REM ** korvane call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!", "KORVANE", false},
    {"REM ** LUMIKET call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!", "LUMIKET", true},
};

// The parameter screen's boxes in their order: the forms read back, the text composed.
struct Box {
  const char* forms[2];
  const char* composed;  // nullptr: -manbuf, -killbuf
  bool toggler;
};
const Box kBoxes[] = {
    {{"-c", "-config"}, "-c ", false},  {{"-x", nullptr}, "-x ", false},     {{"-F", "-FLOP"}, "-F ", false},
    {{"-s", "-susphlt"}, "-s ", false}, {{"-S", "-SADS"}, "-S ", false},     {{"-M", "-MMXPLUS"}, "-M ", false},
    {{"-l", "-linbuf"}, "-l ", false},  {{"-m", "-manbuf"}, nullptr, false}, {{"-k", "-killbuf"}, nullptr, false},
    {{"-j", "-justbuf"}, "-j ", false}, {{"-n", "-nowb"}, "-n ", false},     {{"-d", "-defbtb"}, "-d ", false},
    {{"-A", "-ARR0+1"}, "-A ", false},  {{"-v", "-verbose"}, "-v ", false},  {{"-p", "-peek"}, "-p ", false},
    {{"-f", "-force"}, "-f ", false},   {{"-s", "-set"}, "-s ", true},       {{"-u", "-unset"}, "-u ", true},
    {{"-f", "-force"}, "-f ", true},
};
constexpr size_t kManbuf = 7, kKillbuf = 8;

std::string Upper(const std::string& s) {
  std::string u;
  for (char c : s) {
    unsigned char b = static_cast<unsigned char>(c);
    // a-z and the code-page-437 a-ring, a-umlaut and o-umlaut
    u += b >= 'a' && b <= 'z' ? static_cast<char>(b - 32)
         : b == 0x86          ? '\x8F'
         : b == 0x84          ? '\x8E'
         : b == 0x94          ? '\x99'
                              : c;
  }
  return u;
}
std::string Normalized(const std::string& s) { return Upper(s.substr(std::min(s.find_first_not_of(' '), s.size()))); }

bool Installed(const Program& p, const std::string& call) {
  std::string s = Normalized(call);
  return s.find(p.word) != std::string::npos && !(p.toggler && s.rfind("REM ", 0) == 0);
}

// Where a call line's options start (npos: none) and where its tail does:
// the first redirection, or the words without a minus the options end with.
struct Parts {
  size_t from, tail;
};
Parts Split(const std::string& call) {
  size_t lead = std::min(call.find_first_not_of(' '), call.size());
  size_t cut = std::min(call.find_first_of("<>|", lead), call.size());
  size_t k = call.find(" -", lead);
  if (k == std::string::npos || k + 1 >= cut) return {std::string::npos, cut};
  std::string rest = call.substr(k + 1, cut - k - 1);
  for (;;) {
    size_t blank = rest.find(' ');
    rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
    if (rest.find('-') == std::string::npos) return {k + 1, cut - rest.size()};
  }
}

// The options a call line gives back, composed again.
std::string Options(const Program& p, const std::string& call) {
  bool checked[std::size(kBoxes)] = {};
  std::string start = "0000", size = "0000", kill = "AUTO";
  Parts parts = Split(call);
  if (parts.from != std::string::npos) {
    std::string rest = call.substr(parts.from, parts.tail - parts.from);
    for (;;) {
      size_t blank = rest.find(' ');
      std::string token = rest.substr(0, blank).substr(0, 20);
      rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
      std::string head = token.substr(0, token.find(':'));
      for (size_t b = 0; b < std::size(kBoxes); ++b) {
        const Box& box = kBoxes[b];
        if (box.toggler != p.toggler) continue;
        bool form = false;
        for (const char* f : box.forms) form = form || (f && (b == kManbuf || b == kKillbuf ? head : token) == f);
        if (!form) continue;
        checked[b] = true;
        size_t colon = token.find(':'), comma = token.find(',');
        if (b == kManbuf && colon != std::string::npos && comma != std::string::npos) {
          start = token.substr(colon + 1, comma - colon - 1).substr(0, 4);
          size = token.substr(comma + 1).substr(0, 4);
        }
        if (b == kKillbuf) kill = colon == std::string::npos ? "AUTO" : token.substr(colon + 1).substr(0, 4);
        break;
      }
      if (rest.find('-') == std::string::npos) break;
    }
  }
  std::string options;
  for (size_t b = 0; b < std::size(kBoxes); ++b) {
    if (!checked[b]) continue;
    if (b == kManbuf)
      options += "-m:" + start + "," + size + " ";
    else if (b == kKillbuf)
      options += "-k:" + kill + " ";
    else
      options += kBoxes[b].composed;
  }
  return options.substr(0, 77);
}

// The line up to the first " -" after its leading blanks, then the
// options, then its tail; without options before, the options after its
// text and a blank.
std::string WithOptions(const std::string& call, const std::string& options) {
  Parts parts = Split(call);
  std::string head = call.substr(0, parts.from == std::string::npos ? parts.tail : parts.from);
  if (parts.from == std::string::npos) {
    if (options.empty()) return call;
    while (!head.empty() && head.back() == ' ') head.pop_back();
    head += ' ';
  }
  return (head + options + call.substr(parts.tail)).substr(0, 255);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

fuzz::Outcome Change(const std::string& bat) {
  sim::Machine m("6x86");
  fuzz::Run run;
  run.program = fuzz::PackageProgram(installer::Main, "INSTALL.EXE", "");
  run.mountDrive = true;
  run.drive = {{kBat, bat}, {"C:\\CONFIG.SYS", "FILES=30\r\n"}, {"C:\\6X86\\INSTALL.EXE", "MZ"}};
  size_t typed = 0;
  run.user = [&typed](sim::Machine&) -> std::optional<uint16_t> {
    if (typed >= kMaxKeys) return std::nullopt;
    return ++typed == 1 ? kC : kEnter;  // "change the parameters of", then Enter
  };
  fuzz::Expect expect;
  expect.exitCodes = {installer::kExitDone, installer::kExitCancelled, installer::kExitFileError};
  return fuzz::RunChecked(m, run, expect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  uint8_t leaveOut = in.Byte();
  std::string calls[2];
  calls[0] = in.Line(300);
  calls[1] = in.Line(300);
  // Lines as the file holds them: a CR or a Ctrl-Z would end them there.
  for (std::string& c : calls)
    for (char& ch : c)
      if (ch == '\r' || ch == '\x1A') ch = ' ';

  std::vector<std::string> lines = {"@ECHO OFF"};
  for (int n = 0; n < 2; ++n)
    if (!(leaveOut & (1 << n))) lines.insert(lines.end(), {kPrograms[n].marker, calls[n]});
  lines.push_back("PATH C:\\DOS");
  std::string bat;
  for (const std::string& l : lines) bat += l + "\r\n";

  fuzz::Outcome o = Change(bat);
  bool tooLong = false;
  for (const std::string& l : lines) tooLong = tooLong || l.size() >= 255;
  // The last pair of each program whose call line names it is the one found.
  size_t callLine[2] = {};
  for (size_t i = 1; i + 1 < lines.size(); ++i)
    for (int n = 0; n < 2; ++n)
      if (lines[i] == kPrograms[n].marker && Installed(kPrograms[n], Trimmed(lines[i + 1]))) callLine[n] = i + 1;
  bool any = callLine[0] || callLine[1];
  auto bat1 = o.drive.find(kBat);
  if (tooLong || !any) {
    fuzz::Require(o.result.exitCode == (tooLong ? installer::kExitFileError : installer::kExitCancelled),
                  "exit code " + std::to_string(o.result.exitCode) +
                      (tooLong ? " for a line too long" : " with no installed call"),
                  o);
    fuzz::Require(bat1 != o.drive.end() && bat1->second == bat && !o.drive.count(kKrv), "AUTOEXEC.BAT changed", o);
    return 0;
  }
  std::string want;
  bool overlong = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    for (int n = 0; n < 2; ++n)
      if (i == callLine[n]) {
        line = WithOptions(line, Options(kPrograms[n], line));
        overlong = overlong || line.size() > installer::kBatchLineChars;
      }
    want += line + "\r\n";
  }
  // A call line longer than DOS reads is refused.
  if (overlong) {
    fuzz::Require(o.result.exitCode == installer::kExitCancelled,
                  "exit code " + std::to_string(o.result.exitCode) + " for a call line over 127 characters", o);
    fuzz::Require(bat1 != o.drive.end() && bat1->second == bat && !o.drive.count(kKrv), "AUTOEXEC.BAT changed", o);
    return 0;
  }
  fuzz::Require(o.result.exitCode == installer::kExitDone, "exit code " + std::to_string(o.result.exitCode), o);
  fuzz::Require(o.drive.count(kKrv) && o.drive.at(kKrv) == bat, "AUTOEXEC.KRV is not the old file", o);
  fuzz::Require(bat1->second == want,
                "AUTOEXEC.BAT is \"" + fuzz::Printable(bat1->second) + "\", not \"" + fuzz::Printable(want) + "\"", o);

  // Read back and composed again, the options are the same. Not where the
  // first change cut off the only place that named the program (it stood
  // among the options): such a line no longer counts as a call.
  std::vector<std::string> written = fuzz::TextLines(want);
  for (int n = 0; n < 2; ++n)
    if (callLine[n] && !Installed(kPrograms[n], Trimmed(written[callLine[n]]))) return 0;
  fuzz::Outcome again = Change(want);
  // Trailing blanks aside: a line left without options keeps the blank
  // before them the first time, and is read back without it.
  std::vector<std::string> first = fuzz::TextLines(want), second = fuzz::TextLines(again.drive.at(kBat));
  for (std::string& l : first) l = Trimmed(l);
  for (std::string& l : second) l = Trimmed(l);
  fuzz::Require(again.result.exitCode == installer::kExitDone && second == first,
                "the second change gave \"" + fuzz::Printable(again.drive.at(kBat)) + "\"", again);
  return 0;
}
