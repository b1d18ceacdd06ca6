// The simulated command interpreter over any C:\AUTOEXEC.BAT and
// C:\CONFIG.SYS: the start-up menu's choice as CONFIG, then the batch, with
// korvane and lumiket as programs that write a line of report and palvern
// as a full-screen one. Input: C:\CONFIG.SYS up to the first LF (at most
// 512 bytes), then C:\AUTOEXEC.BAT.
//
// What must hold: the batch ends, within the line limit, in one of its ends;
// every program run is a file on the drive of a program the shell named
// runnable, started from a directory that is there; a batch that runs to
// its end or that DOS ends shows the prompt last; no file is left open and
// the call log stays within its bound; the batch file is only written by a
// redirection that names it.
#include <string>
#include <vector>

#include "platform/sim/command_interpreter.h"
#include "platform/sim/dos_startup.h"
#include "platform/sim/text.h"
#include "tests/fuzz/harness.h"

namespace {

using sim::CommandInterpreter;
using sim::CommandShell;

bool Ends(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::string config = in.Line(512);
  std::string batch = in.Rest();
  fuzz::Files files = {{"C:\\AUTOEXEC.BAT", batch},
                       {"C:\\CONFIG.SYS", config},
                       {"C:\\6X86\\KORVANE.EXE", "MZ"},
                       {"C:\\6X86\\LUMIKET.EXE", "MZ"},
                       {"C:\\6X86\\PALVERN.EXE", "MZ"},
                       {"C:\\DOS\\MOUSE.COM", "MZ"}};
  fuzz::Drive& drive = fuzz::Drive::Get();
  drive.Fill(files, {"C:\\DOS"});

  sim::DosFs dos;
  if (!dos.Mount('C', drive.Folder())) std::abort();
  dos.StartProgram('C', "\\");
  fuzz::Outcome o;
  o.what = "CONFIG.SYS " + fuzz::Printable(config) + ", AUTOEXEC.BAT " + fuzz::Printable(batch);
  int runs = 0;

  CommandShell shell;
  shell.programAt = [](const std::string& path) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    if (name == "KORVANE.EXE" || name == "LUMIKET.EXE") return CommandShell::Program::kLine;
    if (name == "PALVERN.EXE") return CommandShell::Program::kFullScreen;
    return CommandShell::Program::kUnknown;
  };
  shell.namesProgram = [](const std::string& name) {
    std::string upper = sim::AsciiUpper(name);
    return upper.find("KORVANE") != std::string::npos || upper.find("LUMIKET") != std::string::npos;
  };
  shell.run = [&](const std::string& path, const std::string& tail, char letter, const std::string& directory,
                  sim::StdoutSink out) {
    ++runs;
    std::string name = path.substr(path.find_last_of('\\') + 1);
    fuzz::Require(name == "KORVANE.EXE" || name == "LUMIKET.EXE", "ran " + path, o);
    fuzz::Require(dos.Resolve(path, false).path == path, "ran " + path + ", which DOS does not find there", o);
    std::string cwd = std::string(1, letter) + ":" + directory;
    fuzz::Require(dos.Resolve(cwd, true).error == 0, "started in " + cwd + ", which is not there", o);
    fuzz::Require(tail.size() <= CommandInterpreter::kLineMax, "a command tail of " + std::to_string(tail.size()), o);
    dos.StartProgram(letter, directory);
    const char report[] = "report\r\n";
    out(report, sizeof report - 1);
    dos.EndProgram();
    sim::RunResult r;
    r.stopped = tail.find("wait") != std::string::npos;
    r.exitCode = r.stopped ? 0 : static_cast<uint8_t>(tail.size());
    return r;
  };
  shell.show = [&o](const std::string& text) {
    o.out += text;
    return true;
  };
  shell.note = [](const std::string&) {};

  CommandInterpreter command(dos, shell);
  command.SetVariable("CONFIG", sim::StartupMenuChoice(dos));
  CommandInterpreter::End end = command.RunBatch("C:\\AUTOEXEC.BAT");

  fuzz::Require(runs <= CommandInterpreter::kLineLimit, std::to_string(runs) + " programs run", o);
  fuzz::Require(end != CommandInterpreter::End::kNoBatch, "the batch file was not found", o);
  if (end == CommandInterpreter::End::kRanToEnd || end == CommandInterpreter::End::kBatchEnded)
    fuzz::Require(Ends(o.out, ">\r\n"), "no prompt at the end", o);
  if (end == CommandInterpreter::End::kProgramStopped)
    fuzz::Require(!command.StopNote().empty(), "a stop without its note", o);
  fuzz::Require(dos.OpenFiles() == 0, std::to_string(dos.OpenFiles()) + " files left open", o);
  fuzz::Require(dos.Log().size() <= sim::DosFs::kLogLimit, "the call log past its bound", o);

  fuzz::Files after;
  fuzz::Folders folders;
  drive.Contents(after, folders);
  if (sim::AsciiUpper(batch).find("AUTOEXEC") == std::string::npos) {
    auto it = after.find("C:\\AUTOEXEC.BAT");
    fuzz::Require(it != after.end() && it->second == batch, "the batch file changed", o);
  }
  return 0;
}
