// The simulated PC: one bus, 1 MB of memory, one clock, and the devices wired
// to them: the processor core and its configuration registers, the timer,
// port 61h, the CMOS, the video and keyboard BIOS, and DOS's process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/access_log.h"
#include "platform/sim/bus.h"
#include "platform/sim/checker.h"
#include "platform/sim/clock.h"
#include "platform/sim/cmos.h"
#include "platform/sim/cpu.h"
#include "platform/sim/cyrix_regs.h"
#include "platform/sim/dos_process.h"
#include "platform/sim/dos_fs.h"
#include "platform/sim/jitter.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/memory.h"
#include "platform/sim/pit.h"
#include "platform/sim/port61.h"
#include "platform/sim/ports.h"
#include "platform/sim/profiles.h"
#include "platform/sim/screen.h"
#include "platform/sim/vbe.h"
#include "platform/sim/video_bios.h"

namespace sim {

struct Program {
  std::function<void()> main;
  std::string path = "C:\\PROGRAM.EXE";  // as DOS gives it
  std::string commandTail;               // the command line after the name
  char drive = 'C';                      // current drive and its directory when it starts
  std::string directory = "\\";
  // main is the program's own code on the emulated core, with its own
  // run-time library: no host start-up before it, no end after it.
  bool emulated = false;
};

struct RunResult {
  uint8_t exitCode = 0;
  bool stopped = false;  // the machine stopped the program (stopReason says why)
  std::string stopReason;
};

class Machine {
 public:
  explicit Machine(const Profile& profile = DefaultProfile());
  explicit Machine(const char* profileName);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- processor state ----
  // Unknown profile names throw std::invalid_argument (here and in the constructor).
  void Load(const CpuState& state);
  CpuState Save() const;
  Cpu& cpu() { return cpu_; }
  CyrixRegs* regs() { return regs_.get(); }  // nullptr on parts without them

  // ---- BIOS settings: CMOS memory size, video card ----
  const BiosSettings& Bios() const { return bios_; }
  void SetBios(const BiosSettings& bios);

  // ---- the bus, virtual time, memory ----
  Bus& bus() { return bus_; }
  Clock& clock() { return clock_; }
  // Time passes with the processor's interrupt flag as it is.
  void AdvanceClocks(uint64_t n) { clock_.AdvanceClocks(n, cpu_.InterruptsEnabled()); }
  void AdvanceMicroseconds(double us) { clock_.AdvanceMicroseconds(us, cpu_.InterruptsEnabled()); }
  void Spin(uint16_t steps);
  Memory& memory() { return memory_; }

  // ---- devices besides the processor ----
  SystemControlPort& speaker() { return port61_; }
  VideoBios& video() { return video_; }
  const TextScreen& screen() const { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  DosProcess& process() { return process_; }
  DosFs& dos() { return dos_; }  // drives, files, the program's DOS handlers

  // INT 16h: a key test or read that can never be answered stops the run.
  bool KeyWaiting();
  uint16_t ReadKey();

  // ---- scripted keys and screen snapshots ----
  // Receives a snapshot of the screen, headed by a "----" line, each time
  // the program waits for a key (see Keyboard) and when it waits after the
  // script has ended. When the speaker sounded since the snapshot before
  // (the BIOS beep, or a program's tone), a line "(beep)" follows the
  // screen ("(N beeps)" for more than one).
  void OnKeyWait(std::function<void(const std::string&)> sink) { snapshotSink_ = std::move(sink); }
  // Sends the sink a snapshot headed by the next "----" line: for keys that
  // come from elsewhere than the script (a terminal), whose waits only the
  // caller sees.
  void Snapshot(const std::string& heading);

  // ---- observation ----
  ProtocolChecker& checker() { return checker_; }

  // ---- running a program ----
  // EXEC: DOS starts the program; the run-time library's start-up comes
  // first, returning from main is the end of the main block.
  RunResult Run(const Program& program, StdoutSink out);
  // For tests: main runs with its standard output collected in *out.
  RunResult Run(std::function<void()> main, std::string* out = nullptr,
                const std::string& commandTail = "");
  static Machine* Current();  // the machine a program runs on, or nullptr
  // The machine a platform operation of the running program goes to; the
  // operation counts as one of the run's. Outside a run the process ends.
  static Machine& ForOperation();

  // Told of the end of every program run on any machine, with the checker's
  // entries recorded during it (tests: no run passes with a violation).
  using RunObserver =
      std::function<void(Machine&, const Program&, const RunResult&, const std::vector<std::string>& entries)>;
  static void ObserveRuns(RunObserver observer);

  // ---- the run context, for the platform operations ----
  // A watchdog for harnesses: a run that makes more platform operations than
  // this is stopped (0: no limit).
  void LimitOperations(uint64_t limit) { operationLimit_ = limit; }
  // The code address the run is at: the operation count stands for IP.
  platform::FarPtr CodeAddress() const;

  // The program's trap of interrupt `vector` (INT 24h: with DOS's error
  // code) at the operation the run is at, through the run-time library.
  [[noreturn]] void Trap(uint8_t vector, uint8_t code);
  // INT 21h 4Ch: the program ends, back to Run.
  [[noreturn]] void Exit(uint8_t code);
  // Ends the run at once, without exit procedures (the program cannot go on).
  [[noreturn]] void Stop(const std::string& reason);

 private:
  void PowerOn(const Profile& profile);
  void CountOperation() {
    ++operations_;
    if (operationLimit_ && ++runOperations_ > operationLimit_) OutOfOperations();
  }
  // A processor fault; an invalid opcode is a checker entry too.
  [[noreturn]] void Fault(uint8_t vector, const std::string& why);
  [[noreturn]] void NoKeyWillCome();
  [[noreturn]] void OutOfOperations();

  Memory memory_;
  Clock clock_;
  Bus bus_;
  Cpu cpu_;
  std::unique_ptr<CyrixRegs> regs_;
  ProtocolChecker checker_;

  BiosSettings bios_;
  Pit pit_;
  SystemControlPort port61_;
  Cmos cmos_;
  VideoBios video_;
  TextScreen screen_;
  Keyboard keyboard_;
  DosProcess process_;
  DosFs dos_;
  std::function<void(const std::string&)> snapshotSink_;
  int snapshots_ = 0;
  uint64_t beepsNoted_ = 0;  // the speaker's sounds up to the last snapshot
  uint32_t operations_ = 0;
  uint64_t operationLimit_ = 0;
  uint64_t runOperations_ = 0;
};

}  // namespace sim
