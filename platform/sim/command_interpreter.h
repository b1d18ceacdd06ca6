// The simulated command interpreter: a batch file run line by line as
// COMMAND.COM runs it, for the lines that matter to the package. Labels,
// ECHO (and "@"), REM, GOTO, PATH and SET PATH=, %NAME% and %0, and > or >>
// into a file or device are carried out; a program DOS finds (by its path,
// or by name in the current directory and then in PATH, .COM before .EXE
// before .BAT) runs when the shell can run it. Every other line is named
// in a note and not run. The batch is read through the simulated DOS one
// line at a time; a GOTO reads it again from the top, as DOS does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/sim/dos_fs.h"
#include "platform/sim/dos_text.h"
#include "platform/sim/machine.h"

namespace sim {

// What the interpreter needs from the PC besides DOS's files.
struct CommandShell {
  enum class Program : uint8_t { kUnknown, kLine, kFullScreen };
  // What the file DOS found ("C:\6X86\KORVANE.EXE") is: a program that
  // writes lines and runs here, one that owns the screen (not run), or none
  // this PC has.
  std::function<Program(const std::string& path)> programAt;
  // Whether a command as written ("korvane", "C:\X\korvane.exe") names one
  // of the programs that run here by its file name: not found, it is
  // "Bad command or file name" instead of a skipped line.
  std::function<bool(const std::string& name)> namesProgram;
  // Runs the program with its command tail from the current drive and its
  // directory; its standard output goes to `out`.
  std::function<RunResult(const std::string& path, const std::string& tail, char drive,
                          const std::string& directory, StdoutSink out)>
      run;
  // What DOS shows; false when it could not be written.
  std::function<bool(const std::string& text)> show;
  // A note about the run for the user, not DOS's own ("line 12 skipped: ...").
  std::function<void(const std::string& text)> note;
};

class CommandInterpreter {
 public:
  // The lines a batch runs at most: enough for any start-up file read once,
  // with its menus, and the end of a GOTO loop.
  static constexpr int kLineLimit = 1000;
  // COMMAND.COM reads a batch line into 128 bytes: 127 characters and the CR.
  static constexpr size_t kLineMax = 127;

  enum class End : uint8_t {
    kRanToEnd,
    kNoBatch,         // the batch file cannot be opened: BatchError()
    kBatchEnded,      // DOS ended the batch early: a GOTO found no label
    kLineLimit,       // kLineLimit lines have run
    kProgramStopped,  // a program was stopped: StopNote()
  };

  CommandInterpreter(DosFs& dos, CommandShell shell);

  // The environment the batch starts with (COMSPEC is there): CONFIG from
  // the start-up menu, for one.
  void SetVariable(const std::string& name, const std::string& value);

  End RunBatch(const std::string& path);
  uint16_t BatchError() const { return batchError_; }
  // Why a program stopped the batch, for after the screen is shown.
  const std::string& StopNote() const { return stopNote_; }

 private:
  struct Redirection;
  struct Command;
  struct Internal;
  static const Internal kInternal[];

  void Line(const std::string& raw, int number);
  std::string Expand(const std::string& line) const;
  std::string Prompt() const;
  void Echo(const std::string& arg, const Redirection& r, int number);
  void Goto(const std::string& tail, const Redirection& r, int number);
  void Path(const std::string& tail, const Redirection& r, int number);
  void SetPath(const std::string& tail, const Redirection& r, int number);
  std::optional<std::string> Search(const std::string& name) const;
  void Program(const Command& c, const Redirection& r, const std::string& line, int number);
  bool Ready(const Redirection& r);
  bool Append(const Redirection& r, const std::string& bytes);
  void Print(const std::string& text, const Redirection& r);
  void Skip(int number, const std::string& line, const std::string& why);

  DosFs& dos_;
  CommandShell shell_;
  std::string batch_;
  std::optional<DosTextLines> lines_;
  bool echo_ = true;
  std::map<std::string, std::string> env_{{"COMSPEC", "C:\\COMMAND.COM"}};
  std::optional<End> end_;
  uint16_t batchError_ = 0;
  std::string stopNote_;
};

}  // namespace sim
