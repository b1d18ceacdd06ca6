#include "simpc/boot.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "simpc/machine_dir.h"
#include "simpc/program_run.h"
#include "simpc/programs.h"
#include "simpc/tui.h"

namespace simpc {

namespace {

constexpr const char* kAutoexec = "C:\\AUTOEXEC.BAT";
constexpr char kCtrlZ = '\x1A';  // the end of a DOS text file
// COMMAND.COM reads a batch line into 128 bytes: 127 characters and the CR.
constexpr size_t kBatchLineMax = 127;
// DOS compares the first 8 characters of a label.
constexpr size_t kLabelSignificant = 8;
constexpr uint16_t kWriteChunk = 32768;

// DOS's own messages.
constexpr const char* kBadCommand = "Bad command or file name";
constexpr const char* kLabelNotFound = "Label not found";
constexpr const char* kFileCreationError = "File creation error";
constexpr const char* kEchoIsOn = "ECHO is on";
constexpr const char* kEchoIsOff = "ECHO is off";
constexpr const char* kNoPath = "No Path";

// What DOS tries for a command without extension, in this order, in each
// directory it searches.
constexpr const char* kRunnable[] = {"COM", "EXE", "BAT"};

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Where COMMAND.COM ends a command name (and a label or GOTO's word).
bool EndsName(char c) {
  return Blank(c) || c == ',' || c == ';' || c == '=' || c == '/' || c == '<' || c == '>' || c == '|';
}

size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && Blank(s[i])) ++i;
  return i;
}

std::string TrimBlanks(const std::string& s) {
  size_t first = SkipBlanks(s, 0), last = s.size();
  while (last > first && Blank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// The word at i up to its end, as a name.
std::string WordAt(const std::string& s, size_t i) {
  size_t end = i;
  while (end < s.size() && !EndsName(s[end])) ++end;
  return s.substr(i, end - i);
}

// The lines of a batch file as DOS reads them: CR LF, LF or CR ends a line,
// Ctrl-Z ends the file, a last line without a line end counts, and a line
// keeps its first 127 characters.
std::vector<std::string> BatchLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool begun = false;
  for (size_t i = 0; i < bytes.size() && bytes[i] != kCtrlZ; ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      begun = false;
      continue;
    }
    if (line.size() < kBatchLineMax) line += c;
    begun = true;
  }
  if (begun) lines.push_back(line);
  return lines;
}

// Where standard output of one command goes.
struct Redirection {
  bool output = false;  // > or >>
  bool append = false;  // >>
  std::string target;   // the file or device
  bool other = false;   // a pipe or an input file: not run here
};

// The line without its redirections, as COMMAND.COM takes them out before
// it runs the command; the last > or >> counts.
std::string TakeRedirections(const std::string& line, Redirection& r) {
  std::string rest;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == '|') r.other = true;
    if (c != '>' && c != '<') {
      rest += c;
      ++i;
      continue;
    }
    ++i;
    bool append = c == '>' && i < line.size() && line[i] == '>';
    if (append) ++i;
    i = SkipBlanks(line, i);
    size_t start = i;
    while (i < line.size() && !Blank(line[i]) && line[i] != '<' && line[i] != '>' && line[i] != '|') ++i;
    if (c == '<') {
      r.other = true;
      continue;
    }
    r.output = true;
    r.append = append;
    r.target = line.substr(start, i - start);
  }
  return rest;
}

struct Command {
  std::string name;  // as written: "C:\DRIVERS\6X86\korvane.exe", "echo."
  std::string tail;  // what follows it, from its delimiter on: " -c"
};

Command SplitCommand(const std::string& line) {
  size_t start = SkipBlanks(line, 0);
  std::string name = WordAt(line, start);
  return {name, line.substr(start + name.size())};
}

// The line program a call names, by its file name (korvane or lumiket,
// with .EXE or no extension), whether or not DOS finds it.
const ProgramEntry* LineProgramNamed(const std::string& name) {
  size_t slash = name.find_last_of(":\\/");
  std::string base = sim::AsciiUpper(slash == std::string::npos ? name : name.substr(slash + 1));
  size_t dot = base.find('.');
  if (dot != std::string::npos && base.substr(dot) != ".EXE") return nullptr;
  const ProgramEntry* entry = FindProgram(base.substr(0, dot) + ".EXE");
  return entry && !entry->fullScreen ? entry : nullptr;
}

class BatchRun {
 public:
  BatchRun(sim::Machine& m, std::vector<std::string> lines) : m_(m), lines_(std::move(lines)) {}

  // Why a program stopped the boot, for after the screen is shown.
  const std::string& StopNote() const { return stopNote_; }

  BootEnd Run() {
    int run = 0;
    while (next_ < lines_.size() && !end_) {
      size_t i = next_++;
      if (run == kBootLineLimit) {
        Note("the boot stops at line " + std::to_string(i + 1) + ": " + std::to_string(kBootLineLimit) +
             " lines of " + kAutoexec + " have run (a GOTO loop?)");
        return BootEnd::kLineLimit;
      }
      ++run;
      Line(lines_[i], static_cast<int>(i + 1));
    }
    if (end_ == BootEnd::kProgramStopped) return *end_;
    // The batch is over: DOS waits at its prompt.
    Out("\r\n" + Prompt() + "\r\n");
    return end_.value_or(BootEnd::kRanToEnd);
  }

 private:
  // One line, as COMMAND.COM takes it: labels are never shown, variables
  // are replaced, "@" keeps the line from being echoed.
  void Line(const std::string& raw, int number) {
    size_t at = SkipBlanks(raw, 0);
    if (at < raw.size() && raw[at] == ':') return;
    std::string line = Expand(raw);
    at = SkipBlanks(line, 0);
    bool quiet = at < line.size() && line[at] == '@';
    if (quiet) at = SkipBlanks(line, at + 1);
    line.erase(0, at);
    if (echo_ && !quiet) Out("\r\n" + Prompt() + line + "\r\n");
    if (TrimBlanks(line).empty()) return;
    if (sim::AsciiUpper(SplitCommand(line).name) == "REM") return;

    Redirection r;
    Command c = SplitCommand(TakeRedirections(line, r));
    if (r.other) return Skip(number, line, " (a pipe or an input file)");
    for (const Internal& command : kInternal) {
      // A built-in name ends at a dot too: "echo." is ECHO with ".".
      std::string name = sim::AsciiUpper(c.name.substr(0, c.name.find('.')));
      if (name != command.name || (command.applies && !command.applies(c.tail))) continue;
      std::string tail = c.name.substr(name.size()) + c.tail;
      if (Ready(r)) (this->*command.run)(tail, r, number);
      return;
    }
    Program(c, r, line, number);
  }

  // The commands DOS has built in that the boot carries out, with what
  // follows their name; the rest of SET is skipped like other commands.
  struct Internal {
    const char* name;
    bool (*applies)(const std::string& tail);  // nullptr: always
    void (BatchRun::*run)(const std::string& tail, const Redirection& r, int number);
  };
  static const Internal kInternal[4];

  // %NAME% from the environment (nothing when it is not set), %0 the batch
  // file, %1-%9 nothing (AUTOEXEC.BAT has no parameters), %% one %; a %
  // with no partner is dropped.
  std::string Expand(const std::string& line) const {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '%') {
        out += line[i];
        continue;
      }
      if (i + 1 == line.size()) break;
      char next = line[i + 1];
      if (next == '%' || (next >= '0' && next <= '9')) {
        out += next == '%' ? "%" : next == '0' ? kAutoexec : "";
        ++i;
        continue;
      }
      size_t close = line.find('%', i + 1);
      if (close == std::string::npos) continue;
      auto it = env_.find(sim::AsciiUpper(line.substr(i + 1, close - i - 1)));
      if (it != env_.end()) out += it->second;
      i = close;
    }
    return out;
  }

  std::string Prompt() const {
    char drive = m_.dos().CurrentDrive();
    return std::string(1, drive) + ":" + m_.dos().CurrentDirectory(drive) + ">";
  }

  // ECHO's argument is what follows the word: "." or one delimiter, then
  // the text as it stands.
  void Echo(const std::string& arg, const Redirection& r, int) {
    if (TrimBlanks(arg).empty()) return Print(echo_ ? kEchoIsOn : kEchoIsOff, r);
    std::string text = arg.substr(1);
    std::string word = sim::AsciiUpper(TrimBlanks(text));
    if (arg[0] != '.' && (word == "ON" || word == "OFF")) {
      echo_ = word == "ON";
      return;
    }
    Print(text, r);
  }

  void Goto(const std::string& tail, const Redirection&, int number) {
    size_t at = 0;
    while (at < tail.size() && EndsName(tail[at])) ++at;
    if (at < tail.size() && tail[at] == ':') ++at;
    std::string label = WordAt(tail, at);
    if (!label.empty()) {
      for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        size_t colon = SkipBlanks(line, 0);
        if (colon < line.size() && line[colon] == ':' && SameLabel(WordAt(line, colon + 1), label)) {
          next_ = i + 1;
          return;
        }
      }
    }
    Out(std::string(kLabelNotFound) + "\r\n");
    Note("line " + std::to_string(number) + ": " +
         (label.empty() ? std::string("GOTO without a label (a variable that is not set?)")
                        : "no label " + label + " in " + kAutoexec) +
         "; DOS ends the batch there");
    end_ = BootEnd::kBatchEnded;
  }

  static bool SameLabel(const std::string& a, const std::string& b) {
    return sim::SameIgnoringCase(a.substr(0, kLabelSignificant), b.substr(0, kLabelSignificant));
  }

  // PATH shows the search path, PATH ; clears it, PATH DIR;DIR sets it
  // (in upper case, as DOS keeps it).
  void Path(const std::string& tail, const Redirection& r, int) {
    size_t at = 0;
    while (at < tail.size() && (Blank(tail[at]) || tail[at] == '=')) ++at;
    std::string value = TrimBlanks(tail.substr(at));
    if (value.empty()) {
      auto it = env_.find("PATH");
      return Print(it == env_.end() ? kNoPath : "PATH=" + it->second, r);
    }
    SetEnv("PATH", value == ";" ? "" : sim::AsciiUpper(value));
  }

  // SET PATH=VALUE; SET of any other variable is not carried out.
  static bool SetsPath(const std::string& tail) {
    size_t at = SkipBlanks(tail, 0);
    size_t eq = tail.find('=', at);
    return eq != std::string::npos && sim::AsciiUpper(tail.substr(at, eq - at)) == "PATH";
  }
  void SetPath(const std::string& tail, const Redirection&, int) { SetEnv("PATH", tail.substr(tail.find('=') + 1)); }

  void SetEnv(const std::string& name, const std::string& value) {
    if (value.empty())
      env_.erase(name);
    else
      env_[name] = value;
  }

  // The program file DOS would start for `name`: a name with a drive or a
  // directory only there, any other in the current directory and then in
  // each directory of PATH.
  std::optional<DosLocation> Search(const std::string& name) const {
    size_t slash = name.find_last_of(":\\/");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return std::nullopt;
    std::vector<std::string> candidates;
    if (size_t dot = base.find('.'); dot != std::string::npos) {
      std::string ext = sim::AsciiUpper(base.substr(dot + 1));
      bool runnable = false;
      for (const char* e : kRunnable) runnable = runnable || ext == e;
      if (!runnable) return std::nullopt;
      candidates.push_back(name);
    } else {
      for (const char* e : kRunnable) candidates.push_back(name + "." + e);
    }
    std::vector<std::string> dirs = {""};
    if (auto path = env_.find("PATH"); slash == std::string::npos && path != env_.end()) {
      const std::string& list = path->second;
      for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string d = TrimBlanks(list.substr(start, end - start));
        if (!d.empty()) dirs.push_back(d.back() == '\\' || d.back() == '/' || d.back() == ':' ? d : d + "\\");
        start = end + 1;
      }
    }
    for (const std::string& d : dirs) {
      for (const std::string& c : candidates) {
        sim::DosFs::Resolved found = m_.dos().Resolve(d + c, false);
        if (found.error == 0) return DosLocation::Of(found.path, false);
      }
    }
    return std::nullopt;
  }

  void Program(const Command& c, const Redirection& r, const std::string& line, int number) {
    std::optional<DosLocation> file = Search(c.name);
    const ProgramEntry* entry = file ? FindProgram(file->name) : nullptr;
    if (!file && LineProgramNamed(c.name)) {
      Out(std::string(kBadCommand) + "\r\n");
      return;
    }
    if (!entry) return Skip(number, line, "");
    if (entry->fullScreen) return Skip(number, line, " (a full-screen program)");
    if (!Ready(r)) return;

    std::string report;
    char drive = m_.dos().CurrentDrive();
    ProgramStart start{entry, file->Path(), c.tail, drive, m_.dos().CurrentDirectory(drive)};
    ProgramEnd end = RunProgram(m_, start, [this, &r, &report](const char* data, std::size_t n) {
      if (r.output) {
        report.append(data, n);
        return true;
      }
      return Out(std::string(data, n));
    });
    WriteProtocol(end.protocol);
    const sim::RunResult& result = end.result;
    if (r.output && !Append(r, report))
      Note("line " + std::to_string(number) + ": " + r.target + " holds only part of the report");
    std::string at = "line " + std::to_string(number) + ": " + start.path;
    if (result.stopped) {
      stopNote_ = at + " stopped: " + result.stopReason + "; the boot ends here";
      end_ = BootEnd::kProgramStopped;
    } else if (result.exitCode != 0) {
      Note(at + " ended with exit code " + std::to_string(result.exitCode));
    }
  }

  // The file a > or >> names, made (or, for >>, found) before the command
  // runs; DOS's message and false when it cannot be.
  bool Ready(const Redirection& r) {
    if (!r.output) return true;
    sim::DosFs& dos = m_.dos();
    uint16_t handle = 0;
    uint16_t error =
        r.append ? dos.Open(r.target.c_str(), platform::kDosOpenWrite, handle) : uint16_t{platform::kDosFileNotFound};
    if (error) error = dos.Create(r.target.c_str(), 0, handle);
    if (error) {
      Out(std::string(kFileCreationError) + "\r\n");
      return false;
    }
    dos.Close(handle);
    return true;
  }

  // Adds bytes at the end of the target; false when not all were stored.
  bool Append(const Redirection& r, const std::string& bytes) {
    sim::DosFs& dos = m_.dos();
    dos.SetConsoleOutput([this](const char* data, std::size_t n) { Out(std::string(data, n)); });
    uint16_t handle = 0;
    uint32_t position = 0;
    if (dos.Open(r.target.c_str(), platform::kDosOpenWrite, handle)) return false;
    bool stored = dos.Seek(handle, platform::kDosSeekEnd, 0, position) == 0;
    for (size_t at = 0; stored && at < bytes.size();) {
      uint16_t count = static_cast<uint16_t>(std::min<size_t>(bytes.size() - at, kWriteChunk)), done = 0;
      stored = dos.Write(handle, bytes.data() + at, count, done) == 0 && done == count;
      at += done;
    }
    return dos.Close(handle) == 0 && stored;
  }

  // A line of text from ECHO or PATH, where its output goes.
  void Print(const std::string& text, const Redirection& r) {
    if (!r.output) {
      Out(text + "\r\n");
    } else if (!Append(r, text + "\r\n")) {
      Note(r.target + " holds only part of the output");
    }
  }

  // What DOS shows: simpc's standard output, at once.
  bool Out(const std::string& s) {
    bool ok = std::fwrite(s.data(), 1, s.size(), stdout) == s.size();
    return std::fflush(stdout) == 0 && ok;
  }

  static void Note(const std::string& s) {
    std::fflush(stdout);
    std::cerr << "simpc: " << s << "\n";
  }

  void Skip(int number, const std::string& line, const std::string& why) {
    Note("line " + std::to_string(number) + " skipped" + why + ": " + line);
  }

  sim::Machine& m_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
  bool echo_ = true;
  std::map<std::string, std::string> env_{{"COMSPEC", "C:\\COMMAND.COM"}};
  std::optional<BootEnd> end_;
  std::string stopNote_;
};

const BatchRun::Internal BatchRun::kInternal[4] = {
    {"ECHO", nullptr, &BatchRun::Echo},
    {"GOTO", nullptr, &BatchRun::Goto},
    {"PATH", nullptr, &BatchRun::Path},
    {"SET", &BatchRun::SetsPath, &BatchRun::SetPath},
};

// C:\AUTOEXEC.BAT read through DOS; 0 or DOS's error code.
uint16_t ReadAutoexec(sim::DosFs& dos, std::string& bytes) {
  uint16_t handle = 0;
  if (uint16_t error = dos.Open(kAutoexec, platform::kDosOpenRead, handle)) return error;
  char buffer[4096];
  uint16_t error = 0, done = 0;
  while ((error = dos.Read(handle, buffer, sizeof buffer, done)) == 0 && done > 0) bytes.append(buffer, done);
  dos.Close(handle);
  return error;
}

}  // namespace

BootEnd Boot(LockedMachine& folder, const sim::CpuState& powerOn) {
  folder.PrepareSave(powerOn);
  sim::Machine m;
  m.Load(powerOn);
  MountDrives(m.dos(), folder.Root());
  // The screen is shown on standard error, as in a run, when a program
  // waits for a key and at the end, if a program wrote on it.
  TerminalFrontEnd front(m, {.liveKeys = true, .fullScreenProgram = false, .screenText = true});

  BootEnd end = BootEnd::kNoAutoexec;
  std::string bytes, stopNote;
  if (uint16_t error = ReadAutoexec(m.dos(), bytes)) {
    std::fflush(stdout);
    if (error == platform::kDosFileNotFound || error == platform::kDosPathNotFound ||
        error == platform::kDosInvalidDrive)
      std::cerr << "simpc: there is no " << kAutoexec << ": DOS starts without it, at its prompt\n";
    else
      std::cerr << "simpc: " << kAutoexec << " cannot be read (DOS error " << error
                << "): DOS starts without it, at its prompt\n";
  } else {
    BatchRun batch(m, BatchLines(bytes));
    end = batch.Run();
    stopNote = batch.StopNote();
  }
  front.End();
  if (!stopNote.empty()) std::cerr << "simpc: " << stopNote << "\n";
  folder.CommitSave(m.Save());
  return end;
}

std::string BootHelp() {
  return std::string("A power-on reset of the processor (as simpc reset does), then C:\\AUTOEXEC.BAT\n"
         "line by line as DOS runs it. The calls of korvane and lumiket run (by full\n"
         "path, by a path from the current directory, or by name, found in the current\n"
         "directory and then in PATH), with their directory as their own; ECHO, REM,\n"
         "labels (::), GOTO, PATH and SET PATH=, variables (%NAME%) and > or >> work as\n"
         "in DOS. Any other line is named on standard error (\"skipped\") and not run.\n"
         "Standard output is what DOS shows: the command echo with the prompt while\n"
         "ECHO is on, the programs' reports byte for byte, DOS's messages, and the\n"
         "prompt DOS waits at when the batch is over. The machine's state is saved once,\n"
         "at the end.\n\n"
         "Exit codes:\n"
         "  0    the batch ran to its end\n"
         "  2    simpc could not do what was asked: bad arguments, no machine there, a\n"
         "       machine folder it cannot use or save, an output it cannot write\n"
         "  3    there is no C:\\AUTOEXEC.BAT (DOS starts without it)\n"
         "  4    DOS ended the batch early: a GOTO found no label (\"Label not found\")\n"
         "  5    stopped after ") + std::to_string(kBootLineLimit) + " lines: the batch loops\n"
         "  125  a program waits for a key but none can come (standard input is no\n"
         "       terminal); the boot ends there";
}

}  // namespace simpc
