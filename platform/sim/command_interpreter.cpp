#include "platform/sim/command_interpreter.h"

#include <algorithm>

#include "platform/sim/text.h"

namespace sim {

namespace {

// DOS compares the first 8 characters of a label.
constexpr size_t kLabelSignificant = 8;
constexpr uint16_t kWriteChunk = 32768;

// DOS's own messages.
constexpr const char* kBadCommand = "Bad command or file name";
constexpr const char* kLabelNotFound = "Label not found";
constexpr const char* kFileCreationError = "File creation error";
constexpr const char* kBatchFileMissing = "Batch file missing";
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

bool SameLabel(const std::string& a, const std::string& b) {
  return SameIgnoringCase(a.substr(0, kLabelSignificant), b.substr(0, kLabelSignificant));
}

}  // namespace

// Where standard output of one command goes.
struct CommandInterpreter::Redirection {
  bool output = false;  // > or >>
  bool append = false;  // >>
  std::string target;   // the file or device
  bool other = false;   // a pipe or an input file: not run here
};

struct CommandInterpreter::Command {
  std::string name;  // as written: "C:\DRIVERS\6X86\korvane.exe", "echo."
  std::string tail;  // what follows it, from its delimiter on: " -c"
};

// The commands DOS has built in that the interpreter carries out, with what
// follows their name; the rest of SET is skipped like other commands.
struct CommandInterpreter::Internal {
  const char* name;
  bool (*applies)(const std::string& tail);  // nullptr: always
  void (CommandInterpreter::*run)(const std::string& tail, const Redirection& r, int number);
};

namespace {

// The line without its redirections, as COMMAND.COM takes them out before
// it runs the command; the last > or >> counts.
template <typename Redirection>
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

template <typename Command>
Command SplitCommand(const std::string& line) {
  size_t start = SkipBlanks(line, 0);
  std::string name = WordAt(line, start);
  return {name, line.substr(start + name.size())};
}

// SET PATH=VALUE; SET of any other variable is not carried out.
bool SetsPath(const std::string& tail) {
  size_t at = SkipBlanks(tail, 0);
  size_t eq = tail.find('=', at);
  return eq != std::string::npos && AsciiUpper(tail.substr(at, eq - at)) == "PATH";
}

}  // namespace

const CommandInterpreter::Internal CommandInterpreter::kInternal[] = {
    {"ECHO", nullptr, &CommandInterpreter::Echo},
    {"GOTO", nullptr, &CommandInterpreter::Goto},
    {"PATH", nullptr, &CommandInterpreter::Path},
    {"SET", &SetsPath, &CommandInterpreter::SetPath},
};

CommandInterpreter::CommandInterpreter(DosFs& dos, CommandShell shell) : dos_(dos), shell_(std::move(shell)) {}

void CommandInterpreter::SetVariable(const std::string& name, const std::string& value) {
  if (value.empty())
    env_.erase(AsciiUpper(name));
  else
    env_[AsciiUpper(name)] = value;
}

CommandInterpreter::End CommandInterpreter::RunBatch(const std::string& path) {
  batch_ = path;
  lines_.emplace(dos_, path, kLineMax);
  end_.reset();
  int run = 0;
  std::optional<std::string> line;
  bool first = true;
  while (!end_ && (line = lines_->Next())) {
    first = false;
    int number = lines_->LineNumber();
    if (run == kLineLimit) {
      shell_.note("the boot stops at line " + std::to_string(number) + ": " + std::to_string(kLineLimit) +
                  " lines of " + batch_ + " have run (a GOTO loop?)");
      lines_->Release();
      return End::kLineLimit;
    }
    ++run;
    // The command may run a program or write the batch: the file is read
    // anew from here after it.
    lines_->Release();
    Line(*line, number);
  }
  if (end_ == End::kProgramStopped) return *end_;
  if (!end_ && lines_->Error()) {
    // Not there at all: DOS starts without it. Gone or unreadable later: the
    // batch ends where it could not be read on.
    if (first) {
      batchError_ = lines_->Error();
      return End::kNoBatch;
    }
    shell_.show(std::string(kBatchFileMissing) + "\r\n");
    shell_.note("line " + std::to_string(lines_->LineNumber() + 1) + ": " + batch_ +
                " cannot be read on (DOS error " + std::to_string(lines_->Error()) + "); DOS ends the batch there");
    end_ = End::kBatchEnded;
  }
  // The batch is over: DOS waits at its prompt.
  shell_.show("\r\n" + Prompt() + "\r\n");
  return end_.value_or(End::kRanToEnd);
}

// One line, as COMMAND.COM takes it: labels are never shown, variables are
// replaced, "@" keeps the line from being echoed.
void CommandInterpreter::Line(const std::string& raw, int number) {
  size_t at = SkipBlanks(raw, 0);
  if (at < raw.size() && raw[at] == ':') return;
  std::string line = Expand(raw);
  at = SkipBlanks(line, 0);
  bool quiet = at < line.size() && line[at] == '@';
  if (quiet) at = SkipBlanks(line, at + 1);
  line.erase(0, at);
  if (echo_ && !quiet) shell_.show("\r\n" + Prompt() + line + "\r\n");
  if (TrimBlanks(line).empty()) return;
  if (AsciiUpper(SplitCommand<Command>(line).name) == "REM") return;

  Redirection r;
  Command c = SplitCommand<Command>(TakeRedirections(line, r));
  if (r.other) return Skip(number, line, " (a pipe or an input file)");
  for (const Internal& command : kInternal) {
    // A built-in name ends at a dot too: "echo." is ECHO with ".".
    std::string name = AsciiUpper(c.name.substr(0, c.name.find('.')));
    if (name != command.name || (command.applies && !command.applies(c.tail))) continue;
    std::string tail = c.name.substr(name.size()) + c.tail;
    if (Ready(r)) (this->*command.run)(tail, r, number);
    return;
  }
  Program(c, r, line, number);
}

// %NAME% from the environment (nothing when it is not set), %0 the batch
// file, %1-%9 nothing (the batch has no parameters), %% one %; a % with no
// partner is dropped.
std::string CommandInterpreter::Expand(const std::string& line) const {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (i + 1 == line.size()) break;
    char next = line[i + 1];
    if (next == '%' || (next >= '0' && next <= '9')) {
      out += next == '%' ? "%" : next == '0' ? batch_ : "";
      ++i;
      continue;
    }
    size_t close = line.find('%', i + 1);
    if (close == std::string::npos) continue;
    auto it = env_.find(AsciiUpper(line.substr(i + 1, close - i - 1)));
    if (it != env_.end()) out += it->second;
    i = close;
  }
  return out;
}

std::string CommandInterpreter::Prompt() const {
  char drive = dos_.CurrentDrive();
  return std::string(1, drive) + ":" + dos_.CurrentDirectory(drive) + ">";
}

// ECHO's argument is what follows the word: "." or one delimiter, then the
// text as it stands.
void CommandInterpreter::Echo(const std::string& arg, const Redirection& r, int) {
  if (TrimBlanks(arg).empty()) return Print(echo_ ? kEchoIsOn : kEchoIsOff, r);
  std::string text = arg.substr(1);
  std::string word = AsciiUpper(TrimBlanks(text));
  if (arg[0] != '.' && (word == "ON" || word == "OFF")) {
    echo_ = word == "ON";
    return;
  }
  Print(text, r);
}

// The batch is read again from the top for the label; the line after it
// runs next.
void CommandInterpreter::Goto(const std::string& tail, const Redirection&, int number) {
  size_t at = 0;
  while (at < tail.size() && EndsName(tail[at])) ++at;
  if (at < tail.size() && tail[at] == ':') ++at;
  std::string label = WordAt(tail, at);
  if (!label.empty()) {
    lines_->Rewind();
    while (std::optional<std::string> line = lines_->Next()) {
      size_t colon = SkipBlanks(*line, 0);
      if (colon < line->size() && (*line)[colon] == ':' && SameLabel(WordAt(*line, colon + 1), label)) return;
    }
  }
  shell_.show(std::string(kLabelNotFound) + "\r\n");
  shell_.note("line " + std::to_string(number) + ": " +
              (label.empty() ? std::string("GOTO without a label (a variable that is not set?)")
                             : "no label " + label + " in " + batch_) +
              "; DOS ends the batch there");
  end_ = End::kBatchEnded;
}

// PATH shows the search path, PATH ; clears it, PATH DIR;DIR sets it (in
// upper case, as DOS keeps it).
void CommandInterpreter::Path(const std::string& tail, const Redirection& r, int) {
  size_t at = 0;
  while (at < tail.size() && (Blank(tail[at]) || tail[at] == '=')) ++at;
  std::string value = TrimBlanks(tail.substr(at));
  if (value.empty()) {
    auto it = env_.find("PATH");
    return Print(it == env_.end() ? kNoPath : "PATH=" + it->second, r);
  }
  SetVariable("PATH", value == ";" ? "" : AsciiUpper(value));
}

void CommandInterpreter::SetPath(const std::string& tail, const Redirection&, int) {
  SetVariable("PATH", tail.substr(tail.find('=') + 1));
}

// The program file DOS would start for `name`: a name with a drive or a
// directory only there, any other in the current directory and then in each
// directory of PATH. Its full path.
std::optional<std::string> CommandInterpreter::Search(const std::string& name) const {
  size_t slash = name.find_last_of(":\\/");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return std::nullopt;
  std::vector<std::string> candidates;
  if (size_t dot = base.find('.'); dot != std::string::npos) {
    std::string ext = AsciiUpper(base.substr(dot + 1));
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
      DosFs::Resolved found = dos_.Resolve(d + c, false);
      if (found.error == 0) return found.path;
    }
  }
  return std::nullopt;
}

void CommandInterpreter::Program(const Command& c, const Redirection& r, const std::string& line, int number) {
  std::optional<std::string> file = Search(c.name);
  CommandShell::Program kind = file ? shell_.programAt(*file) : CommandShell::Program::kUnknown;
  if (!file && shell_.namesProgram(c.name)) {
    shell_.show(std::string(kBadCommand) + "\r\n");
    return;
  }
  if (kind == CommandShell::Program::kUnknown) return Skip(number, line, "");
  if (kind == CommandShell::Program::kFullScreen) return Skip(number, line, " (a full-screen program)");
  if (!Ready(r)) return;

  std::string report;
  char drive = dos_.CurrentDrive();
  RunResult result = shell_.run(*file, c.tail, drive, dos_.CurrentDirectory(drive),
                                [this, &r, &report](const char* data, std::size_t n) {
                                  if (r.output) {
                                    report.append(data, n);
                                    return true;
                                  }
                                  return shell_.show(std::string(data, n));
                                });
  if (r.output && !Append(r, report))
    shell_.note("line " + std::to_string(number) + ": " + r.target + " holds only part of the report");
  std::string at = "line " + std::to_string(number) + ": " + *file;
  if (result.stopped) {
    stopNote_ = at + " stopped: " + result.stopReason + "; the boot ends here";
    end_ = End::kProgramStopped;
  } else if (result.exitCode != 0) {
    shell_.note(at + " ended with exit code " + std::to_string(result.exitCode));
  }
}

// The file a > or >> names, made (or, for >>, found) before the command
// runs; DOS's message and false when it cannot be.
bool CommandInterpreter::Ready(const Redirection& r) {
  if (!r.output) return true;
  uint16_t handle = 0;
  uint16_t error = r.append ? dos_.Open(r.target.c_str(), platform::kDosOpenWrite, handle)
                            : uint16_t{platform::kDosFileNotFound};
  if (error) error = dos_.Create(r.target.c_str(), 0, handle);
  if (error) {
    shell_.show(std::string(kFileCreationError) + "\r\n");
    return false;
  }
  dos_.Close(handle);
  return true;
}

// Adds bytes at the end of the target; false when not all were stored.
bool CommandInterpreter::Append(const Redirection& r, const std::string& bytes) {
  dos_.SetConsoleOutput([this](const char* data, std::size_t n) { shell_.show(std::string(data, n)); });
  uint16_t handle = 0;
  uint32_t position = 0;
  if (dos_.Open(r.target.c_str(), platform::kDosOpenWrite, handle)) return false;
  bool stored = dos_.Seek(handle, platform::kDosSeekEnd, 0, position) == 0;
  for (size_t at = 0; stored && at < bytes.size();) {
    uint16_t count = static_cast<uint16_t>(std::min<size_t>(bytes.size() - at, kWriteChunk)), done = 0;
    stored = dos_.Write(handle, bytes.data() + at, count, done) == 0 && done == count;
    at += done;
  }
  return dos_.Close(handle) == 0 && stored;
}

// A line of text from ECHO or PATH, where its output goes.
void CommandInterpreter::Print(const std::string& text, const Redirection& r) {
  if (!r.output) {
    shell_.show(text + "\r\n");
  } else if (!Append(r, text + "\r\n")) {
    shell_.note(r.target + " holds only part of the output");
  }
}

void CommandInterpreter::Skip(int number, const std::string& line, const std::string& why) {
  shell_.note("line " + std::to_string(number) + " skipped" + why + ": " + line);
}

}  // namespace sim
