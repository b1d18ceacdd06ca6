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
  void PowerOn(const Profile& profile);
  // Unknown profile names throw std::invalid_argument (here and in the constructor).
  void Load(const CpuState& state);
  CpuState Save() const;
  const Profile& profile() const { return cpu_.profile(); }
  Cpu& cpu() { return cpu_; }
  CyrixRegs* regs() { return regs_.get(); }  // nullptr on parts without them
  unsigned Mhz() const { return clock_.Mhz(); }
  void SetMhz(unsigned mhz) { clock_.SetMhz(mhz); }

  // ---- BIOS settings: CMOS memory size, video card ----
  const BiosSettings& Bios() const { return bios_; }
  void SetBios(const BiosSettings& bios);

  // ---- bus ----
  Bus& bus() { return bus_; }
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device) { bus_.Map(first, last, device); }
  uint8_t In(uint16_t port) { return bus_.In(port); }
  void Out(uint16_t port, uint8_t value) { bus_.Out(port, value); }

  // ---- virtual time ----
  Clock& clock() { return clock_; }
  uint64_t Clocks() const { return clock_.Clocks(); }
  Picos Now() const { return clock_.Now(); }
  double Microseconds() const { return static_cast<double>(Now()) / 1e6; }
  void AdvanceClocks(uint64_t n) { clock_.AdvanceClocks(n, cpu_.InterruptsEnabled()); }
  void AdvanceMicroseconds(double us) { clock_.AdvanceMicroseconds(us, cpu_.InterruptsEnabled()); }
  void Spin(uint16_t steps);
  InterruptLoad& interrupts() { return clock_.interrupts(); }
  void SetSeed(uint64_t seed) { clock_.SetSeed(seed); }

  // ---- conventional memory ----
  Memory& memory() { return memory_; }
  uint8_t Peek(uint32_t linear) const { return memory_.Peek(linear); }
  void Poke(uint32_t linear, uint8_t value) { memory_.Poke(linear, value); }
  uint8_t FarPeek(uint16_t segment, uint16_t offset) const { return memory_.FarPeek(segment, offset); }
  uint8_t ShiftState() const { return memory_.FarPeek(platform::kBiosDataSegment, platform::kBdaShiftState); }
  void SetShiftState(uint8_t value) { memory_.FarPoke(platform::kBiosDataSegment, platform::kBdaShiftState, value); }

  // ---- devices besides the processor ----
  Pit& pit() { return pit_; }
  SystemControlPort& speaker() { return port61_; }
  Cmos& cmos() { return cmos_; }
  VideoBios& video() { return video_; }
  const VbeBios& vbe() const { return video_.vbe(); }
  const TextScreen& screen() const { return screen_; }
  void SetScreenRows(int rows);  // 25 or 50; a new, empty screen
  Keyboard& keyboard() { return keyboard_; }
  DosProcess& process() { return process_; }
  DosFs& dos() { return dos_; }  // drives, files, the program's DOS handlers

  // ---- BIOS services that end or stop a run ----
  const std::vector<VideoBios::Recorded>& VideoBiosCalls() const { return video_.Calls(); }
  uint16_t CursorShape() const { return video_.CursorShape(); }
  void Beep();  // the BIOS teletype's BEL
  // INT 16h: a key test or read that can never be answered stops the run.
  bool KeyWaiting();
  uint16_t ReadKey();

  // ---- scripted keys and screen snapshots ----
  // Receives a snapshot of the screen, headed by a "----" line, each time
  // the program waits for a key (see Keyboard) and when it waits after the
  // script has ended.
  void OnKeyWait(std::function<void(const std::string&)> sink) { snapshotSink_ = std::move(sink); }
  // Sends the sink a snapshot headed by the next "----" line: for keys that
  // come from elsewhere than the script (a terminal), whose waits only the
  // caller sees.
  void Snapshot(const std::string& heading);

  // ---- observation ----
  const std::vector<Access>& AccessLog() const { return bus_.Log(); }
  void ClearAccessLog() { bus_.ClearLog(); }
  ProtocolChecker& checker() { return checker_; }
  const std::vector<std::string>& ProtocolEntries() const { return checker_.Entries(); }
  // Called after every port access (tests: to act at a given moment).
  void OnAccess(std::function<void(const Access&)> f) { bus_.OnAccess(std::move(f)); }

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
  void CountOperation() {
    ++operations_;
    if (operationLimit_ && ++runOperations_ > operationLimit_) OutOfOperations();
  }
  uint32_t Operations() const { return operations_; }
  // A watchdog for harnesses: a run that makes more platform operations than
  // this is stopped (0: no limit).
  void LimitOperations(uint64_t limit) { operationLimit_ = limit; }
  const std::string& ProgramPath() const { return process_.Path(); }
  uint8_t ExitCode() const { return process_.ExitCode(); }
  // The code address the run is at: the operation count stands for IP.
  platform::FarPtr CodeAddress() const;

  // A run-time error at the operation the run is at, through the run-time
  // library's entry (tests: an error at a chosen moment).
  [[noreturn]] void RunError(uint8_t code);
  // The program's trap of interrupt `vector` (INT 24h: with DOS's error
  // code) at the operation the run is at, through the run-time library.
  [[noreturn]] void Trap(uint8_t vector, uint8_t code);
  // INT 21h 4Ch: the program ends, back to Run.
  [[noreturn]] void Exit(uint8_t code);
  // Ends the run at once, without exit procedures (the program cannot go on).
  [[noreturn]] void Stop(const std::string& reason);

 private:
  void PowerOnSelfTest();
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
  uint32_t operations_ = 0;
  uint64_t operationLimit_ = 0;
  uint64_t runOperations_ = 0;
};

}  // namespace sim
