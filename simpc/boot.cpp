/*
 * Plays a PC's start-up batch by joining a locked machine folder, one sim::Machine and a command
 * interpreter. Boot sets them up in that order and hands the interpreter a table of callbacks,
 * through which it can classify a path, run a program, show text and pass on notes. Each program
 * run gets the same machine, whose state goes back to the folder after the batch. DOS's text goes
 * to standard output and simpc's own remarks to standard error, so standard output is flushed
 * before a remark to keep the two in order.
 */
#include "simpc/boot.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/sim/command_interpreter.h"
#include "platform/sim/dos_startup.h"
#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "simpc/errors.h"
#include "simpc/machine_dir.h"
#include "simpc/program_run.h"
#include "simpc/programs.h"
#include "simpc/tui.h"

namespace simpc {

namespace {

constexpr const char* kAutoexec = "C:\\AUTOEXEC.BAT";

void Note(const std::string& s) {
  std::fflush(stdout);
  std::cerr << "simpc: " << Printable(s) << "\n";  // the batch file's bytes shown, never acted on
}

// What DOS shows: simpc's standard output, at once.
bool Show(const std::string& s) {
  // An empty string counts as success, since 0 bytes written equals its size.
  bool ok = std::fwrite(s.data(), 1, s.size(), stdout) == s.size();
  // The flush stands left of && so that it runs even after a short write. A full disk may show up
  // only here, because fwrite can succeed into the buffer.
  return std::fflush(stdout) == 0 && ok;
}

// Only the file name decides, the directory is dropped. The result is null for a name that is no
// package program, which callers have to check.
const ProgramEntry* ProgramAt(const std::string& path) { return FindProgram(DosLocation::Of(path, false).name); }

// The line program a call names, by its file name (korvane or lumiket,
// with .EXE or no extension), whether or not DOS finds it.
bool NamesLineProgram(const std::string& name) {
  size_t slash = name.find_last_of(":\\/");
  std::string base = sim::AsciiUpper(slash == std::string::npos ? name : name.substr(slash + 1));
  // The first dot splits the name: "C:\6X86\lumiket.exe" gives LUMIKET and ".EXE", while
  // "LUMIKET.COM" and a bare trailing dot are refused. Without a dot, substr(0, npos) keeps the
  // whole name.
  size_t dot = base.find('.');
  if (dot != std::string::npos && base.substr(dot) != ".EXE") return false;
  const ProgramEntry* entry = FindProgram(base.substr(0, dot) + ".EXE");
  return entry && !entry->fullScreen;
}

// The interpreter's view of simpc: the package programs run as simpc run
// runs them (with `exe`, their files on the emulated core), with the
// checker's entries on standard error.
sim::CommandShell Shell(sim::Machine& m, bool exe, const fs::path& root) {
  sim::CommandShell shell;
  shell.programAt = [](const std::string& path) {
    const ProgramEntry* entry = ProgramAt(path);
    if (!entry) return sim::CommandShell::Program::kUnknown;
    return entry->fullScreen ? sim::CommandShell::Program::kFullScreen : sim::CommandShell::Program::kLine;
  };
  shell.namesProgram = NamesLineProgram;
  // The machine is held by reference and must outlive the interpreter that owns this callback;
  // `exe` and `root` are copies.
  shell.run = [&m, exe, root](const std::string& path, const std::string& tail, char drive,
                              const std::string& directory, sim::StdoutSink out) {
    ProgramStart start{ProgramAt(path), path, tail, drive, directory};
    if (exe) {
      // This second file system is mounted on the same root and lasts only for the read, so the
      // machine's own m.dos() takes no part in it.
      sim::DosFs files;  // DOS's loader reads the file, not the program
      MountDrives(files, root);
      start.emulated = true;
      start.executable = ReadExecutable(files, path);
    }
    ProgramEnd end = RunProgram(m, start, std::move(out));
    WriteEmuLog(end.emu);
    WriteProtocol(end.protocol);
    return end.result;
  };
  shell.show = Show;
  shell.note = Note;
  return shell;
}

// With no default case, a compiler can warn when the interpreter gains a new end. The last return
// covers a value outside the enumerators.
BootEnd EndOf(sim::CommandInterpreter::End end) {
  switch (end) {
    case sim::CommandInterpreter::End::kRanToEnd: return BootEnd::kRanToEnd;
    case sim::CommandInterpreter::End::kNoBatch: return BootEnd::kNoAutoexec;
    case sim::CommandInterpreter::End::kBatchEnded: return BootEnd::kBatchEnded;
    case sim::CommandInterpreter::End::kLineLimit: return BootEnd::kLineLimit;
    case sim::CommandInterpreter::End::kProgramStopped: return BootEnd::kProgramStopped;
  }
  return BootEnd::kRanToEnd;
}

}  // namespace

// The folder must be locked for writing: under a shared lock, another run opening it would remove
// the temporary file made here as stale.
BootEnd Boot(LockedMachine& folder, const sim::CpuState& powerOn, bool exe) {
  // The old state file stays in place until CommitSave. If something throws in between, the
  // folder's destructor drops the temporary and the old state remains.
  folder.PrepareSave(powerOn);
  sim::Machine m;
  m.Load(powerOn);
  // The drives must be mounted before the start-up menu and the batch are read through m.dos().
  MountDrives(m.dos(), folder.Root());
  // The screen is shown on standard error, as in a run, when a program
  // waits for a key and at the end, if a program wrote on it.
  TerminalFrontEnd front(m, {.liveKeys = true, .fullScreenProgram = false, .screenText = true});

  sim::CommandInterpreter command(m.dos(), Shell(m, exe, folder.Root()));
  // Set before the batch runs, so that its lines can already use %CONFIG%.
  command.SetVariable("CONFIG", sim::StartupMenuChoice(m.dos()));
  BootEnd end = EndOf(command.RunBatch(kAutoexec));
  if (end == BootEnd::kNoAutoexec) {
    uint16_t error = command.BatchError();
    std::fflush(stdout);
    // These three errors mean that no such file was found; others are reported by number. Both
    // messages leave `end` at kNoAutoexec, so the exit code is 3 either way.
    if (error == platform::kDosFileNotFound || error == platform::kDosPathNotFound ||
        error == platform::kDosInvalidDrive)
      std::cerr << "simpc: there is no " << kAutoexec << ": DOS starts without it, at its prompt\n";
    else
      std::cerr << "simpc: " << kAutoexec << " cannot be read (DOS error " << error
                << "): DOS starts without it, at its prompt\n";
  }
  front.End();
  if (!command.StopNote().empty()) std::cerr << "simpc: " << Printable(command.StopNote()) << "\n";
  // Reached for each way the batch can end, a missing AUTOEXEC.BAT and a stopped program included;
  // only an exception skips it.
  folder.CommitSave(m.Save());
  return end;
}

// The line limit is inserted from kBootLineLimit, so the help follows the interpreter's own
// constant.
std::string BootHelp() {
  return std::string("A power-on reset of the processor (as simpc reset does), then C:\\AUTOEXEC.BAT\n"
         "line by line as DOS runs it. The calls of korvane and lumiket run (by full\n"
         "path, by a path from the current directory, or by name, found in the current\n"
         "directory and then in PATH), with their directory as their own; ECHO, REM,\n"
         "labels (::), GOTO, PATH and SET PATH=, variables (%NAME%) and > or >> work as\n"
         "in DOS. Any other line is named on standard error (\"skipped\") and not run.\n"
         "A DOS 6 start-up menu in C:\\CONFIG.SYS sets CONFIG to its menudefault item\n"
         "(else its first menuitem), as DOS starts when nobody chooses.\n"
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
         "       terminal), or Ctrl-C was typed while it read the terminal's keys;\n"
         "       the boot ends there";
}

}  // namespace simpc
