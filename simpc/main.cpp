// simpc: runs the package programs on the simulated 6x86 PC.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/sim/machine.h"
#include "simpc/errors.h"
#include "simpc/machine_dir.h"
#include "simpc/png.h"
#include "simpc/programs.h"
#include "simpc/settings.h"
#include "simpc/state_file.h"
#include "simpc/state_text.h"
#include "simpc/tui.h"

namespace simpc {
namespace {

struct RunArgs {
  std::string machine;
  std::string cpu;
  std::vector<std::string> sets;
  std::string cwd;
  bool strict = false;
  std::optional<std::string> keys;
  std::string screens;
  std::string png;
  int rows = 25;
};

MachineDir OpenDir(const std::string& option) {
  return MachineDir(option.empty() ? DefaultMachineDir() : fs::path(option));
}

const sim::Profile& ProfileNamed(const std::string& name) {
  if (const sim::Profile* p = sim::FindProfile(name)) return *p;
  std::string known;
  for (const sim::Profile& p : sim::Profiles()) known += std::string(known.empty() ? "" : ", ") + p.name;
  throw UsageError{"unknown processor profile \"" + name + "\" (known: " + known + ")"};
}

// The machine of the folder: its saved state, or a new machine powered on
// with `profile` (default: the default profile) when the folder has none.
// Returns whether the machine is new; nothing is written yet.
bool LoadMachine(const MachineDir& dir, sim::Machine& m, const sim::Profile* profile) {
  if (!dir.HasState()) {
    m.PowerOn(profile ? *profile : sim::DefaultProfile());
    return true;
  }
  sim::CpuState state = LoadStateFile(dir.StateFile());
  if (profile && state.profile != profile->name)
    m.PowerOn(*profile);  // another processor: a power-on reset
  else
    m.Load(state);
  return false;
}

// Made on first use: the folders and the state as powered on.
void MakeMachine(const MachineDir& dir, const sim::CpuState& powerOn) {
  dir.MakeFolders();
  SaveStateFile(dir.StateFile(), powerOn);
}

std::string CommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& a : args) tail += (tail.empty() ? "" : " ") + a;
  if (tail.size() > 126) throw UsageError{"the DOS command line holds at most 126 characters"};
  return tail;
}

// --png FILE: the font is read and the folder checked before the run.
PngSeries OpenPngSeries(const std::string& file) {
  std::string error;
  std::optional<ConsoleFont> font = ConsoleFont::Load(ConsoleFont::DefaultPath(), &error);
  if (!font) throw UsageError{std::string("--png: the console font ") + ConsoleFont::DefaultPath() + ": " + error};
  fs::path folder = fs::path(file).parent_path();
  if (!folder.empty() && !fs::is_directory(folder)) throw UsageError{"--png " + file + ": no folder " + folder.string()};
  return PngSeries(file, std::move(*font));
}

int Run(const RunArgs& a, const std::vector<std::string>& rest) {
  if (rest.empty()) throw UsageError{"run: PROGRAM is missing"};
  const std::string& program = rest[0];
  if (program.size() > 1 && program[0] == '-') throw UsageError{"run: unknown option " + program};

  const sim::Profile* profile = a.cpu.empty() ? nullptr : &ProfileNamed(a.cpu);
  MachineDir dir = OpenDir(a.machine);
  sim::Machine m;
  bool fresh = LoadMachine(dir, m, profile);
  sim::CpuState loaded = m.Save();
  RunOnly runOnly;
  for (const std::string& s : a.sets) ApplySetting(m, s, runOnly);
  if (runOnly.shift) m.SetShiftState(*runOnly.shift);
  if (runOnly.seed) m.SetSeed(*runOnly.seed);
  if (a.rows != 25 && a.rows != 50) throw UsageError{"--rows is 25 or 50"};
  m.SetScreenRows(a.rows);
  if (a.keys) {
    sim::KeyScript script = sim::ParseKeyScript(*a.keys);
    if (!script.error.empty()) throw UsageError{"--keys: " + script.error};
    m.keyboard().SetScript(std::move(script.keys));
  }
  std::ofstream screens;
  if (!a.screens.empty()) {
    screens.open(a.screens, std::ios::binary | std::ios::trunc);
    if (!screens) throw UsageError{"--screens " + a.screens + ": cannot write the file"};
  }
  std::optional<PngSeries> png;
  if (!a.png.empty()) png = OpenPngSeries(a.png);
  auto keyWait = [&] {
    std::string error;
    if (png && !png->Write(CaptureScreen(m), &error)) m.Stop("--png: " + error);
  };
  if (screens.is_open() || png)
    m.OnKeyWait([&](const std::string& snapshot) {
      if (screens.is_open()) screens << snapshot << std::flush;
      keyWait();
    });
  if (fresh) MakeMachine(dir, loaded);
  dir.AddPackageFiles(DistDir());

  // The program file and the current directory.
  std::optional<DosLocation> file;
  char drive = 'C';
  std::string directory = "\\";
  if (const char* name = ShortNameFile(program)) {
    file = dir.Resolve(std::string("C:\\6X86\\") + name, 'C', "\\", false);
    if (file) drive = file->drive, directory = file->directory;
    if (!file) throw UsageError{std::string("C:\\6X86\\") + name + ": program file not found"};
  } else {
    file = dir.Resolve(program, 'C', "\\", false);
    if (!file) throw UsageError{program + ": program file not found"};
    drive = file->drive;
  }
  if (!a.cwd.empty()) {
    auto cwd = dir.Resolve(a.cwd, drive, directory, true);
    if (!cwd) throw UsageError{"--cwd " + a.cwd + ": directory not found"};
    drive = cwd->drive, directory = cwd->directory;
  }
  const ProgramEntry* entry = FindProgram(file->name);
  if (!entry) throw UsageError{file->Path() + ": the simulated PC does not run this program (yet)"};

  // Each drive is a folder of the machine named by its letter.
  for (char d = 'A'; d <= 'Z'; ++d) m.dos().Mount(d, dir.Root() / std::string(1, d));

  sim::Program p;
  p.main = entry->main;
  p.path = file->Path();
  p.commandTail = CommandTail(std::vector<std::string>(rest.begin() + 1, rest.end()));
  p.drive = drive;
  p.directory = directory;
  // What the program puts on the screen is shown on standard error, which
  // stands for the PC's screen; the report stream stays on standard output.
  TerminalFrontEnd front(m, {.liveKeys = !a.keys, .fullScreenProgram = entry->fullScreen,
                             .screenText = a.screens.empty()});
  front.OnKeyWait(keyWait);
  sim::RunResult r = m.Run(p, front.ReportStream());
  // Run-time errors end with their number, 100 and up; any other end is a
  // normal one, after which MAPEN must be closed again.
  if (!r.stopped && r.exitCode < 100) m.checker().CheckEndOfRun();
  SaveStateFile(dir.StateFile(), m.Save());
  front.End();

  for (const std::string& e : m.ProtocolEntries()) std::cerr << "simpc: protocol: " << e << "\n";
  if (r.stopped) {
    std::cerr << "simpc: " << r.stopReason << "\n";
    return kStoppedExit;
  }
  if (a.strict && !m.ProtocolEntries().empty()) return kProtocolExit;
  return r.exitCode;
}

int State(const std::string& machine, bool json) {
  MachineDir dir = OpenDir(machine);
  if (!machine.empty() && !dir.HasState()) throw UsageError{dir.Root().string() + ": no machine there"};
  sim::Machine m;
  if (LoadMachine(dir, m, nullptr)) {
    MakeMachine(dir, m.Save());
    dir.AddPackageFiles(DistDir());
  }
  sim::CpuState s = m.Save();
  if (json)
    std::cout << StateToJson(s).dump(2) << "\n";
  else
    std::cout << StateSummary(s);
  return 0;
}

int Profiles() {
  for (const sim::Profile& p : sim::Profiles()) {
    std::string name = p.name;
    std::cout << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << p.description << "\n";
  }
  return 0;
}

int Main(int argc, char** argv) {
  CLI::App app{"The simulated 6x86 PC: runs the package programs without the hardware."};
  app.require_subcommand(1);
  app.footer(
      "Exit codes: the program's own; 2 bad arguments; 124 --strict and the protocol\n"
      "checker found something; 125 the program was stopped: it waits for a key but\n"
      "the key script has ended (or, without --keys, standard input is no terminal),\n"
      "or a --png picture could not be written.\n"
      "Without --keys on a terminal the program reads the keys typed there; palvern\n"
      "and INSTALL then draw the screen full-size in colour on the terminal of\n"
      "standard error from their first key on, until they end.\n"
      "The report stream (the program's standard output) is simpc's standard output;\n"
      "what the program put on the screen is written on standard error at the end of\n"
      "the run, unless --screens is given.");

  RunArgs ra;
  CLI::App* run = app.add_subcommand("run", "run PROGRAM (korvane, palvern, lumiket, install, or a DOS path) with ARGs");
  run->add_option("--machine", ra.machine, "machine folder (default: $SIMPC_HOME or ~/.simpc/default)")->type_name("DIR");
  run->add_option("--cpu", ra.cpu, "processor profile; another one than the machine's powers it on anew")->type_name("PROFILE");
  run->add_option("--set", ra.sets, "override a value (repeatable, see below)")->type_name("NAME=VALUE")->allow_extra_args(false);
  run->add_option("--cwd", ra.cwd, "current directory for the program")->type_name("DOSPATH");
  run->add_flag("--strict", ra.strict, "exit 124 if the protocol checker recorded anything");
  run->add_option("--keys", ra.keys,
                  "key script: items separated by blanks: key names (F1-F10, Up, Down, Left, Right, Home, End, "
                  "PgUp, PgDn, Ins, Del, Enter, Esc, Tab, Space, Backspace), single characters (D, 7, ^) and "
                  "quoted text (\"abc\" or 'abc'); a program that waits for a key after the script has ended "
                  "is stopped (exit code 125)")
      ->type_name("KEYS");
  run->add_option("--screens", ra.screens,
                  "write a snapshot of the screen (UTF-8, trailing blanks removed) each time the program waits "
                  "for a key, each after a line that starts with \"----\"")
      ->type_name("FILE");
  run->add_option("--png", ra.png,
                  "write a picture of the screen each time the program waits for a key: FILE-1.png, "
                  "FILE-2.png, ...")
      ->type_name("FILE");
  run->add_option("--rows", ra.rows, "screen height: 25 (default) or 50")->type_name("25|50");
  run->prefix_command();
  run->footer(std::string("PROGRAM [ARG...] follow the options; ARGs reach the program as given.\n--set ") + kSettingsHelp);

  std::string stateMachine;
  bool json = false;
  CLI::App* state = app.add_subcommand("state", "show the processor registers, CR0 and TR2");
  state->add_option("--machine", stateMachine, "machine folder")->type_name("DIR");
  state->add_flag("--json", json, "as a JSON object");

  CLI::App* profiles = app.add_subcommand("profiles", "list the processor profiles");

  std::string bootMachine;
  CLI::App* boot = app.add_subcommand("boot", "power-on reset and the package calls of C:\\AUTOEXEC.BAT");
  boot->add_option("--machine", bootMachine, "machine folder")->type_name("DIR");

  if (argc >= 2 && argv[1][0] != '-') {
    std::string command = argv[1];
    if (command != "run" && command != "state" && command != "profiles" && command != "boot") {
      std::cerr << "simpc: unknown command \"" << command << "\" (commands: run, state, profiles, boot)\n";
      return kUsageExit;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "simpc: " << e.what() << "\nRun \"simpc --help\" for the commands.\n";
    return kUsageExit;
  }

  try {
    if (*run) return Run(ra, run->remaining());
    if (*state) return State(stateMachine, json);
    if (*profiles) return Profiles();
    if (*boot) throw UsageError{"boot is not available yet"};
  } catch (const UsageError& e) {
    std::cerr << "simpc: " << e.message << "\n";
    return kUsageExit;
  } catch (const std::exception& e) {
    std::cerr << "simpc: " << e.what() << "\n";
    return kUsageExit;
  }
  return kUsageExit;
}

}  // namespace
}  // namespace simpc

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed standard output is a write error for the program
  return simpc::Main(argc, argv);
}
