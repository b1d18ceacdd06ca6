// simpc: runs the package programs on the simulated 6x86 PC.
#include <csignal>
#include <cstdio>
#include <memory>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "simpc/boot.h"
#include "simpc/errors.h"
#include "simpc/machine_dir.h"
#include "simpc/machine_lock.h"
#include "simpc/output_file.h"
#include "simpc/png.h"
#include "simpc/program_run.h"
#include "simpc/programs.h"
#include "simpc/register_fields.h"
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
  bool exe = false;
  std::optional<std::string> keys;
  std::string screens;
  std::string png;
  std::string rows = "25";
  bool changes = false;
};

// What the folder and profile options name, refused when empty: an empty
// name must not quietly mean the default.
fs::path MachineRoot(const CLI::App& command, const std::string& option) {
  if (command.count("--machine") != 0 && option.empty()) throw UsageError{"--machine: the folder name is empty"};
  // Normalising works on the text alone: a/../pc becomes pc without a look at the disk.
  fs::path root = (command.count("--machine") == 0 ? DefaultMachineDir() : fs::path(option)).lexically_normal();
  // "pc/" is the folder pc: the new machine is made beside it, not in it.
  if (root.filename().empty() && root.has_relative_path()) root = root.parent_path();
  // An empty name is still left for a path such as "/", which names no folder that a new machine
  // could be made beside.
  if (root.filename().empty() || root.filename() == "..")
    throw UsageError{root.string() + ": give the machine folder by its own name"};
  return root;
}

std::string KnownProfiles() {
  std::string known;
  for (const sim::Profile& p : sim::Profiles()) known += std::string(known.empty() ? "" : ", ") + p.name;
  return known;
}

// Returns nullptr only when --cpu was not given, and the callers then choose for themselves. An
// empty or unknown name throws, so a typing error cannot pass for a missing option.
const sim::Profile* ProfileOption(const CLI::App& command, const std::string& name) {
  if (command.count("--cpu") == 0) return nullptr;
  if (const sim::Profile* p = sim::FindProfile(name)) return p;
  if (name.empty()) throw UsageError{"--cpu: the profile name is empty (known: " + KnownProfiles() + ")"};
  throw UsageError{"unknown processor profile \"" + name + "\" (known: " + KnownProfiles() + ")"};
}

int Rows(const std::string& rows) {
  if (rows == "25") return 25;
  if (rows == "50") return 50;
  throw UsageError{"--rows " + rows + ": the screen has 25 or 50 rows"};
}

std::string NoMachine(const fs::path& root) {
  return root.string() + ": no machine there (simpc run makes one on first use)";
}

// The state a run starts from: the machine's, or `profile` powered on anew
// when the machine is new or has another processor.
sim::CpuState StartState(LockedMachine* folder, const sim::Profile* profile) {
  // No folder and a folder without a state file count alike as a new machine.
  if (!folder || !folder->HasState()) return (profile ? *profile : sim::DefaultProfile()).powerOn;
  sim::CpuState state = folder->LoadState();
  // Another processor drops the saved state whole: no saved register or setting is carried over.
  // Naming the profile the machine already has changes nothing.
  if (profile && state.profile != profile->name) return profile->powerOn;
  return state;
}

// The PSP's command tail as DOS's command interpreter leaves it: each
// argument after a blank (" -c"), at most 126 characters with the blanks.
constexpr size_t kTailMax = 126;
std::string CommandTail(const std::vector<std::string>& args) {
  std::string tail;
  // The arguments "-c" and "A.TXT" give " -c A.TXT", 9 characters. The borders between arguments
  // are not marked, so one argument "a b" and the two arguments "a" and "b" give the same tail.
  for (const std::string& a : args) tail += " " + a;
  if (tail.size() > kTailMax) throw UsageError{"the DOS command line holds at most 126 characters"};
  return tail;
}

// --png FILE: the font is read and the folder checked before the run.
PngSeries OpenPngSeries(const std::string& file) {
  std::string error;
  std::optional<ConsoleFont> font = ConsoleFont::Load(ConsoleFont::DefaultPath(), &error);
  if (!font) throw UsageError{std::string("--png: the console font ") + ConsoleFont::DefaultPath() + ": " + error};
  // A bare file name has an empty parent path and goes to the current directory, so there is no
  // folder to check.
  fs::path folder = fs::path(file).parent_path();
  if (!folder.empty() && !fs::is_directory(folder)) throw UsageError{"--png " + file + ": no folder " + folder.string()};
  return PngSeries(file, std::move(*font));
}

// Where the simulated DOS finds `path` on the machine, from the current
// drive and directory of `dos`; UsageError when it does not. `what` names
// the path in the message.
DosLocation Locate(const sim::DosFs& dos, const std::string& path, bool directory, const std::string& what,
                   const std::string& notFound) {
  sim::DosFs::Resolved r = dos.Resolve(path, directory);
  if (r.error == 0) return DosLocation::Of(r.path, directory);
  if (r.error == platform::kDosInvalidDrive) {
    // The message names the drive that was tried: X for "x:foo", the current drive for a path
    // without a drive letter.
    char drive = path.size() >= 2 && path[1] == ':' ? path[0] : dos.CurrentDrive();
    throw UsageError{what + ": drive " + std::string(1, sim::AsciiUpper(drive)) +
                     ": does not exist"};
  }
  // find_last_of gives npos for a bare name, and npos + 1 is 0, so the whole name is quoted. For a
  // path only the part after the last separator is.
  if (r.badName)
    throw UsageError{what + ": \"" + path.substr(path.find_last_of(":\\/") + 1) + "\" is not a DOS file name"};
  throw UsageError{what + ": " + notFound};
}

// "korvane, palvern, lumiket, install".
std::string ShortNames() {
  std::string names;
  for (const ProgramEntry& p : ProgramTable()) names += std::string(names.empty() ? "" : ", ") + p.shortName;
  return names;
}

// The program file, its logic and the current directory it starts in.
ProgramStart FindStart(const fs::path& root, const std::string& program, const std::string& cwd, bool havePackage,
                       bool exe) {
  sim::DosFs dos;
  MountDrives(dos, root);
  dos.StartProgram('C', "\\");
  DosLocation file;
  if (const char* name = ShortNameFile(program)) {
    std::string path = std::string("C:\\6X86\\") + name;
    file = Locate(dos, path, false, path,
                  havePackage ? "program file not found" : "program file not found (no package files: " + DistPlaces() + ")");
  } else {
    // A plain word is most likely a mistyped program name.
    bool word = program.find_first_of(":\\/.") == std::string::npos;
    file = Locate(dos, program, false, program,
                  word ? "program file not found (the programs: " + ShortNames() + ", or a DOS path)"
                       : "program file not found");
  }
  // A program given by its short name starts in C:\6X86, any other in C:\.
  char drive = file.drive;
  std::string directory = ShortNameFile(program) ? file.directory : "\\";
  if (!cwd.empty()) {
    dos.StartProgram(drive, directory);
    DosLocation at = Locate(dos, cwd, true, "--cwd " + cwd, "directory not found");
    drive = at.drive, directory = at.directory;
  }
  const ProgramEntry* entry = FindProgram(file.name);
  if (exe) return {entry, file.Path(), "", drive, directory, true, ReadExecutable(dos, file.Path())};
  if (!entry) throw UsageError{file.Path() + ": the simulated PC does not run this program (yet)"};
  return {entry, file.Path(), "", drive, directory};
}

// --changes: after the run, on standard error (standard output is the
// report's alone), each register field the run changed.
void WriteChanges(const sim::CpuState& before, const sim::CpuState& after) {
  std::fflush(stdout);
  for (const std::string& line : Changes(before, after)) std::cerr << line << "\n";
}

// An argument after PROGRAM that is one of simpc's own options reaches the
// program as given; a hint says so, since it is most likely misplaced.
void HintAtOwnOptions(const CLI::App& command, const std::vector<std::string>& rest) {
  for (size_t i = 1; i < rest.size(); ++i) {
    const std::string& arg = rest[i];
    std::string name = arg.substr(0, arg.find('='));
    for (const CLI::Option* o : command.get_options())
      if (name.size() > 2 && o->check_lname(name.substr(2)) && name.compare(0, 2, "--") == 0) {
        std::cerr << "simpc: " << Printable(arg) << " comes after " << Printable(rest[0])
                  << ", so it goes to the program; simpc's own options go before PROGRAM\n";
        return;
      }
  }
}

int Run(const CLI::App& command, const RunArgs& a, const std::vector<std::string>& rest) {
  if (rest.empty()) throw UsageError{"run: PROGRAM is missing"};
  const std::string& program = rest[0];
  if (program.size() > 1 && program[0] == '-') throw UsageError{"run: unknown option " + program};
  const sim::Profile* profile = ProfileOption(command, a.cpu);
  const int rows = Rows(a.rows);
  std::optional<sim::KeyScript> script;
  if (a.keys) {
    script = sim::ParseKeyScript(*a.keys);
    if (!script->error.empty()) throw UsageError{"--keys: " + script->error};
  }
  const std::string tail = CommandTail(std::vector<std::string>(rest.begin() + 1, rest.end()));
  HintAtOwnOptions(command, rest);
  std::optional<PngSeries> png;
  if (!a.png.empty()) png = OpenPngSeries(a.png);
  const fs::path root = MachineRoot(command, a.machine);
  const fs::path dist = DistDir();

  // Everything that can fail does so before the machine is made or the
  // program runs; a machine that another run made meanwhile is taken as found.
  std::unique_ptr<LockedMachine> held;
  sim::CpuState state;
  RunOnly runOnly;
  ProgramStart start{};
  for (int attempt = 0; !held; ++attempt) {
    if (attempt == 5) throw UsageError{root.string() + ": the machine folder keeps changing; try again"};
    std::unique_ptr<LockedMachine> folder = LockedMachine::Open(root, LockedMachine::Access::Write);
    if (folder) folder->RefuseLinks();
    state = StartState(folder.get(), profile);
    runOnly = {};
    for (const std::string& s : a.sets) ApplySetting(state, runOnly, s);

    std::unique_ptr<NewMachine> made;
    if (!folder) made = std::make_unique<NewMachine>(root);
    LockedMachine& target = folder ? *folder : made->Folder();
    MachineDir dir(target.Root());
    dir.MakeFolders();  // drive C, also where it was removed
    dir.AddPackageFiles(dist);
    start = FindStart(target.Root(), program, a.cwd, !dist.empty(), a.exe);
    if (made) target.Save(state);  // a machine is never without its state file
    target.PrepareSave(state);
    held = made ? made->Commit() : std::move(folder);
    // Said once, when the machine comes to be where no --machine named it.
    if (made && held && command.count("--machine") == 0)
      std::cerr << "simpc: made the default machine in " << Printable(root.string())
                << " (--machine DIR or SIMPC_HOME choose another folder)\n";
  }

  sim::Machine m;
  m.Load(state);
  if (runOnly.shift) m.keyboard().SetShiftState(*runOnly.shift);
  if (runOnly.seed) m.clock().SetSeed(*runOnly.seed);
  m.video().Reset(rows);
  if (script) m.keyboard().SetScript(std::move(script->keys), std::move(script->waits));
  // Opened only now: a command that failed leaves the file as it was.
  std::optional<OutputFile> screens;
  if (!a.screens.empty()) screens.emplace("--screens", a.screens);
  // An output that cannot be written stops the run, which then ends with 2.
  std::string outputError;
  // Snapshots and pictures show the screen as the PC has it, standard output
  // written by CON among the rest; the text on standard error leaves it
  // out, as standard output carries it already.
  m.dos().SetStandardOutputIsConsole(screens || png);
  if (screens || png)
    m.OnKeyWait([&](const std::string& snapshot) {
      std::string error;
      if (screens && !screens->Write(snapshot))
        outputError = screens->Error();
      else if (png && !png->Write(CaptureScreen(m), &error))
        outputError = "--png: " + error;
      if (!outputError.empty()) m.Stop(outputError);
    });

  MountDrives(m.dos(), held->Root());
  // What the program puts on the screen is shown on standard error, which
  // stands for the PC's screen; the report stream stays on standard output.
  TerminalFrontEnd front(m, {.liveKeys = !a.keys, .fullScreenProgram = start.entry && start.entry->fullScreen,
                             .screenText = a.screens.empty()});
  // A wait for a key typed on the terminal gets its snapshot and picture too.
  front.OnKeyWait([&m] { m.Snapshot("waiting for a key"); });
  start.commandTail = tail;
  ProgramEnd end = RunProgram(m, start, front.ReportStream());
  const sim::CpuState after = m.Save();
  held->CommitSave(after);
  front.End();

  if (screens && !screens->Close() && outputError.empty()) outputError = screens->Error();

  WriteEmuLog(end.emu);
  WriteProtocol(end.protocol);
  if (a.changes) WriteChanges(state, after);
  const sim::RunResult& r = end.result;
  if (!outputError.empty()) {
    std::cerr << "simpc: " << Printable(outputError) << "\n";
    return kUsageExit;
  }
  if (r.stopped) {
    // Without a script the keys could have come from one.
    bool noSource = !a.keys && r.stopReason.find("standard input is no terminal") != std::string::npos;
    std::cerr << "simpc: " << Printable(r.stopReason) << (noSource ? " (--keys types a key script)" : "") << "\n";
    return kStoppedExit;
  }
  if (a.strict && !end.protocol.empty()) return kProtocolExit;
  return r.exitCode;
}

// A machine folder locked for a power-on reset, and the state it powers on
// in: `profile`'s, or (nullptr) that of the machine's own profile.
std::pair<std::unique_ptr<LockedMachine>, sim::CpuState> ForPowerOn(const fs::path& root, const sim::Profile* profile) {
  std::unique_ptr<LockedMachine> folder = LockedMachine::Open(root, LockedMachine::Access::Write);
  if (!folder || !folder->HasState()) throw UsageError{NoMachine(root)};
  folder->RefuseLinks();
  // The saved state is read only for the name of its profile. With --cpu it is not loaded at all,
  // so a corrupt state file does not stand in the way of a reset, which is what the message below
  // points to.
  if (!profile) {
    try {
      profile = sim::FindProfile(folder->LoadState().profile);
    } catch (const UsageError& e) {
      throw UsageError{e.message + "; simpc reset --cpu PROFILE powers it on anew"};
    }
  }
  // The lock goes to the caller along with the state, so nothing can change the folder between the
  // checks here and what the caller writes.
  return {std::move(folder), profile->powerOn};
}

int Reset(const CLI::App& command, const std::string& machine, const std::string& cpu) {
  const sim::Profile* profile = ProfileOption(command, cpu);
  auto [folder, powerOn] = ForPowerOn(MachineRoot(command, machine), profile);
  folder->Save(powerOn);
  return 0;
}

// With --changes, what the boot changed from the power-on state.
int Boot(const CLI::App& command, const std::string& machine, bool changes, bool exe) {
  auto [folder, powerOn] = ForPowerOn(MachineRoot(command, machine), nullptr);
  int end = static_cast<int>(simpc::Boot(*folder, powerOn, exe));
  if (changes) WriteChanges(powerOn, folder->LoadState());
  return end;
}

int State(const CLI::App& command, const std::string& machine, bool json) {
  const fs::path root = MachineRoot(command, machine);
  // A shared lock is enough for reading: several `state` commands can show one machine at a time,
  // but each waits while a run holds it.
  std::unique_ptr<LockedMachine> folder = LockedMachine::Open(root, LockedMachine::Access::Read);
  if (!folder || !folder->HasState()) throw UsageError{NoMachine(root)};
  sim::CpuState s = folder->LoadState();
  if (json)
    std::cout << StateToJson(s).dump(2) << "\n";
  else
    std::cout << StateSummary(s);
  return 0;
}

int Profiles() {
  for (const sim::Profile& p : sim::Profiles()) {
    std::string name = p.name;
    // Pads the name to 12 columns: a name of 5 characters gets 7 blanks. One of 12 or more still
    // gets a single blank, so name and description never run together.
    std::cout << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << p.description << "\n";
  }
  return 0;
}

// What simpc itself wrote on standard output must have arrived. A reader
// that has gone (simpc state | head -1) wanted no more: that ends quietly,
// as other command-line tools do.
int Finish(int code) {
  std::cout.flush();
  if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  if (errno != EPIPE) std::cerr << "simpc: cannot write the output: " << std::strerror(errno) << "\n";
  return kUsageExit;
}

// The first word of a command line that the command `sub` does not take.
std::string FirstExtra(const CLI::App& sub, int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i], name = arg.substr(0, arg.find('='));
    const CLI::Option* option = nullptr;
    for (const CLI::Option* o : sub.get_options())
      if (name.size() > 2 && name.compare(0, 2, "--") == 0 && o->check_lname(name.substr(2))) option = o;
    if (!option && (arg == "-h" || arg == "--")) continue;
    if (!option) return arg;
    if (option->get_expected_min() > 0 && arg.find('=') == std::string::npos) ++i;  // its value follows
  }
  return "";
}

// " (its options: --machine DIR, --changes)", as the help names them.
std::string OptionList(const CLI::App& sub) {
  std::string list;
  for (const CLI::Option* o : sub.get_options()) {
    if (o->get_lnames().empty() || o->get_lnames()[0] == "help") continue;
    list += (list.empty() ? "--" : ", --") + o->get_lnames()[0];
    if (o->get_expected_min() > 0) list += " " + o->get_type_name();
  }
  return list.empty() ? "" : " (its options: " + list + ")";
}

// `run`'s usage line names what follows the options.
class RunFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string usage = CLI::Formatter::make_usage(app, std::move(name));
    // Inserted before the trailing newlines, so that a usage ending in "[OPTIONS]\n" becomes
    // "[OPTIONS] PROGRAM [ARG...]\n" on one line.
    usage.insert(usage.find_last_not_of('\n') + 1, " PROGRAM [ARG...]");
    return usage;
  }
};

constexpr const char* kExitCodes =
    "Exit codes: the program's own, or\n"
    "  2    simpc could not do what was asked: bad arguments, a machine folder it\n"
    "       cannot use or save, an output it cannot write\n"
    "  124  --strict, and the protocol checker found something\n"
    "  125  the program was stopped: it waits for a key but the key script has\n"
    "       ended (or, without --keys, standard input is no terminal), or Ctrl-C\n"
    "       was typed while it read the terminal's keys (a second Ctrl-C ends simpc\n"
    "       at once, with the signal)";

constexpr const char* kEnvironment =
    "SIMPC_HOME  the default machine folder (else ~/.simpc/default)\n"
    "SIMPC_DIST  the folder of package files a new machine gets in C:\\6X86 (else\n"
    "            dist/ beside simpc in the build tree, or the installed package)";

constexpr const char* kChangesHelp =
    "after the run, write on standard error each register field the run changed, as NAME.FIELD OLD -> NEW "
    "(CCR4.CPUID 0 -> 1); the names are simpc state's";

constexpr const char* kMachineHelp = "machine folder (default: $SIMPC_HOME or ~/.simpc/default)";

int Main(int argc, char** argv) {
  CLI::App app{"The simulated 6x86 PC: runs the package programs without the hardware."};
  app.name("simpc");
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("simpc ") + SIMPC_VERSION);
  app.footer(std::string(kExitCodes) + "\n(simpc boot has exit codes of its own: simpc boot --help)\n\n" + kEnvironment);

  RunArgs ra;
  CLI::App* run = app.add_subcommand("run", "run PROGRAM (korvane, palvern, lumiket, install, or a DOS path) with ARGs");
  run->formatter(std::make_shared<RunFormatter>());
  run->add_option("--machine", ra.machine, kMachineHelp)->type_name("DIR");
  run->add_option("--cpu", ra.cpu, "processor profile; another one than the machine's powers it on anew")->type_name("PROFILE");
  run->add_option("--set", ra.sets, "override a value (repeatable, see below)")->type_name("NAME=VALUE")->allow_extra_args(false);
  run->add_option("--cwd", ra.cwd, "current directory for the program")->type_name("DOSPATH");
  run->add_flag("--strict", ra.strict, "exit 124 if the protocol checker recorded anything");
  run->add_flag("--exe", ra.exe,
                "run the DOS executable itself (the file DOS would load) on the emulated x86 core instead of "
                "the host build of its logic");
  run->add_option("--keys", ra.keys,
                  "key script: items separated by blanks: key names (" + sim::KeyNameList() +
                      "), single characters (D, 7, ^), quoted text (\"abc\" or 'abc') and wait:SECONDS (the next key "
                      "comes that much later on the PC's clock); a program that waits for a key after the script "
                      "has ended is stopped (exit code 125)")
      ->type_name("KEYS");
  run->add_option("--screens", ra.screens,
                  "write a snapshot of the screen (UTF-8, trailing blanks removed) each time the program waits "
                  "for a key, each after a line that starts with \"----\"; a line \"(beep)\" (or \"(N beeps)\") "
                  "after one says that the PC beeped since the snapshot before")
      ->type_name("FILE");
  run->add_option("--png", ra.png,
                  "write a picture of the screen each time the program waits for a key: FILE-1.png, "
                  "FILE-2.png, ...")
      ->type_name("FILE");
  run->add_option("--rows", ra.rows, "screen height: 25 (default) or 50")->type_name("25|50");
  run->add_flag("--changes", ra.changes, kChangesHelp);
  run->prefix_command();
  run->footer(
      "PROGRAM [ARG...] follow the options; ARGs reach the program as given (an option\n"
      "of simpc's after PROGRAM is the program's too). A program given by its short\n"
      "name starts in C:\\6X86, where it is; one given by a DOS path starts in C:\\;\n"
      "--cwd gives another current directory.\n"
      "The report stream (the program's standard output) is simpc's standard output;\n"
      "what the program put on the screen is written on standard error at the end of\n"
      "the run, unless --screens is given. Without --keys on a terminal the program\n"
      "reads the keys typed there; palvern and INSTALL then draw the screen full-size\n"
      "in colour on the terminal of standard error from their first key on, until\n"
      "they end. The PC's beep rings the bell of a terminal on standard error.\n"
      "Runs on one machine wait for each other.\n\n" +
      std::string(kExitCodes) + "\n\n--set " + SettingsHelp() + "\n\n" + kEnvironment);

  std::string bootMachine;
  bool bootChanges = false, bootExe = false;
  CLI::App* boot = app.add_subcommand("boot", "power-on reset, then the package calls in C:\\AUTOEXEC.BAT");
  boot->add_option("--machine", bootMachine, kMachineHelp)->type_name("DIR");
  boot->add_flag("--changes", bootChanges, "after the boot, write on standard error each register field the boot "
                                           "changed from the power-on state, as NAME.FIELD OLD -> NEW");
  boot->add_flag("--exe", bootExe,
                 "run each call's file itself (an installed copy as it is) on the emulated x86 core instead of "
                 "the host build of its logic");
  boot->footer(BootHelp());

  std::string resetMachine, resetCpu;
  CLI::App* reset = app.add_subcommand("reset", "power-on reset of the machine; its drives are kept");
  reset->add_option("--machine", resetMachine, kMachineHelp)->type_name("DIR");
  reset->add_option("--cpu", resetCpu, "power on with this processor profile (default: the machine's)")->type_name("PROFILE");
  reset->footer(
      "Every register and --set value goes back to the profile's power-on state.\n"
      "Exit codes: 0 done; 2 no machine there or bad arguments.");

  std::string stateMachine;
  bool json = false;
  CLI::App* state = app.add_subcommand("state", "show the processor registers, CR0, TR2 and the BIOS settings");
  state->add_option("--machine", stateMachine, kMachineHelp)->type_name("DIR");
  state->add_flag("--json", json, "as a JSON object (the state file's form)");
  state->footer("Exit codes: 0 shown; 2 no machine there, a corrupt state file or bad arguments.");

  CLI::App* profiles = app.add_subcommand("profiles", "list the processor profiles as they power on");
  profiles->footer("Exit codes: 0 listed; 2 the list could not be written.");

  const char* const kCommands[] = {"run", "boot", "reset", "state", "profiles"};
  if (argc >= 2 && argv[1][0] != '-') {
    std::string command = argv[1];
    bool known = false;
    for (const char* c : kCommands) known = known || command == c;
    if (!known) {
      std::cerr << "simpc: unknown command \"" << Printable(command) << "\" (commands: ";
      for (const char* c : kCommands) std::cerr << (c == kCommands[0] ? "" : ", ") << c;
      std::cerr << ")\n";
      return kUsageExit;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return Finish(app.exit(e));
  } catch (const CLI::ParseError& e) {
    // Spoken of the command it is about: "simpc boot: --keys is not an option of boot".
    // Looked up without throwing: argv[1] may be an option, not a command.
    const CLI::App* sub = nullptr;
    if (argc >= 2)
      for (const CLI::App* s : std::as_const(app).get_subcommands([](const CLI::App*) { return true; }))
        if (s->get_name() == argv[1]) sub = s;
    if (sub) {
      std::string extra = FirstExtra(*sub, argc, argv);
      if (!extra.empty() && extra[0] == '-')
        std::cerr << "simpc " << sub->get_name() << ": " << Printable(extra) << " is not an option of "
                  << sub->get_name() << OptionList(*sub) << "\n";
      else if (!extra.empty())
        std::cerr << "simpc " << sub->get_name() << ": " << sub->get_name() << " takes no argument \""
                  << Printable(extra) << "\"" << OptionList(*sub) << "\n";
      else
        std::cerr << "simpc " << sub->get_name() << ": " << Printable(e.what()) << "\n";
      std::cerr << "Run \"simpc " << sub->get_name() << " --help\" for its usage.\n";
      return kUsageExit;
    }
    std::cerr << "simpc: " << Printable(e.what()) << "\nRun \"simpc --help\" for the commands.\n";
    return kUsageExit;
  }

  try {
    if (*run) return Run(*run, ra, run->remaining());
    if (*boot) return Finish(Boot(*boot, bootMachine, bootChanges, bootExe));
    if (*reset) return Reset(*reset, resetMachine, resetCpu);
    if (*state) return Finish(State(*state, stateMachine, json));
    if (*profiles) return Finish(Profiles());
  } catch (const UsageError& e) {
    std::cerr << "simpc: " << Printable(e.message) << "\n";
    return kUsageExit;
  } catch (const std::exception& e) {
    std::cerr << "simpc: " << Printable(e.what()) << "\n";
    return kUsageExit;
  }
  return kUsageExit;
}

}  // namespace
}  // namespace simpc

// By default either signal ends the process. With both ignored the write fails with EPIPE or EFBIG
// instead, and the code that was writing can report it, as Finish does.
int main(int argc, char** argv) {
  // A closed standard output is a write error for the program, and so is a
  // file-size limit for simpc's own files.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return simpc::Main(argc, argv);
}
