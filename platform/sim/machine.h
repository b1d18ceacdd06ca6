// The simulated PC: devices wired to one port map, a virtual clock, 1 MB of
// conventional memory, and the run context of the one program that runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/access_log.h"
#include "platform/sim/checker.h"
#include "platform/sim/cmos.h"
#include "platform/sim/cpu.h"
#include "platform/sim/cyrix_regs.h"
#include "platform/sim/jitter.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/pit.h"
#include "platform/sim/ports.h"
#include "platform/sim/profiles.h"
#include "platform/sim/screen.h"
#include "platform/sim/vbe.h"

namespace sim {

// Receives the program's standard output; returns false when the write failed.
using StdoutSink = std::function<bool(const char* data, std::size_t length)>;

struct Program {
  std::function<void()> main;
  std::string path = "C:\\PROGRAM.EXE";  // as DOS gives it
  std::string commandTail;               // the command line after the name
  char drive = 'C';                      // current drive and directory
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
  unsigned Mhz() const { return mhz_; }
  void SetMhz(unsigned mhz);

  // ---- BIOS settings: CMOS memory size, video card ----
  const BiosSettings& Bios() const { return bios_; }
  void SetBios(const BiosSettings& bios);

  // ---- bus ----
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device);  // nullptr unmaps
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // ---- virtual time: core clocks, and picoseconds since power-on ----
  uint64_t Clocks() const { return clocks_; }
  Picos Now() const;
  double Microseconds() const { return static_cast<double>(Now()) / 1e6; }
  // The processor works for n clocks; while interrupts are enabled the
  // interrupt handlers that come meanwhile make it take longer.
  void AdvanceClocks(uint64_t n);
  void AdvanceMicroseconds(double us);
  void Spin(uint16_t steps);
  // IF went from 0 to 1: the interrupt requests that waited are served.
  void InterruptsEnabled();
  InterruptLoad& interrupts() { return irq_; }
  // The interrupt load's generator, and the moment after power-on at which
  // the program starts (so also the timer's phase).
  void SetSeed(uint64_t seed);

  // ---- conventional memory ----
  uint8_t Peek(uint32_t linear) const { return memory_[linear & 0xFFFFF]; }
  void Poke(uint32_t linear, uint8_t value) { memory_[linear & 0xFFFFF] = value; }
  uint8_t FarPeek(uint16_t segment, uint16_t offset) const {
    return Peek((static_cast<uint32_t>(segment) << 4) + offset);
  }
  uint8_t ShiftState() const { return Peek(0x417); }
  void SetShiftState(uint8_t value) { Poke(0x417, value); }

  // ---- devices besides the processor ----
  Pit& pit() { return pit_; }
  SystemControlPort& speaker() { return port61_; }
  Cmos& cmos() { return cmos_; }
  const VbeBios& vbe() const { return vbe_; }
  TextScreen& screen() { return screen_; }
  void SetScreenRows(int rows);  // 25 or 50; a new, empty screen
  Keyboard& keyboard() { return keyboard_; }

  // ---- BIOS services ----
  uint16_t VideoBiosCall(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t len);
  struct BiosCall {
    uint16_t ax, cx, result;  // AX and CX in, AX out
    bool operator==(const BiosCall&) const = default;
  };
  const std::vector<BiosCall>& VideoBiosCalls() const { return biosCalls_; }
  uint16_t CursorShape() const;  // INT 10h 03h: the word kept at 0040:0060
  void SetCursorShape(uint16_t shape);
  // The CRT's tone: channel 2 in square-wave mode on the speaker.
  void Sound(uint16_t hz);
  void NoSound();
  void Beep();  // the BIOS teletype's BEL

  // ---- scripted keys and screen snapshots ----
  // Receives a snapshot of the screen, headed by a "----" line, each time
  // the program waits for a key (see Keyboard) and when it waits after the
  // script has ended.
  void OnKeyWait(std::function<void(const std::string&)> sink) { snapshotSink_ = std::move(sink); }
  bool ConKeyPressed();

  // ---- observation ----
  const std::vector<Access>& AccessLog() const { return log_; }
  void ClearAccessLog() { log_.clear(); }
  void RecordAccess(const Access& a) { log_.push_back(a); }
  ProtocolChecker& checker() { return checker_; }
  const std::vector<std::string>& ProtocolEntries() const { return checker_.Entries(); }
  // Called after every port access (tests: to act at a given moment).
  void OnAccess(std::function<void(const Access&)> f) { onAccess_ = std::move(f); }

  // ---- running a program ----
  RunResult Run(const Program& program, StdoutSink out);
  // For tests: main runs with its standard output collected in *out.
  RunResult Run(std::function<void()> main, std::string* out = nullptr,
                const std::string& commandTail = "");
  static Machine* Current();  // the machine a program runs on, or nullptr

  // ---- the run context, for the platform operations ----
  void CountOperation() { ++operations_; }
  uint32_t Operations() const { return operations_; }
  const std::string& ProgramPath() const { return program_.path; }
  int ArgCount() const { return static_cast<int>(args_.size()); }
  const char* Arg(int index) const;
  char CurrentDrive() const { return program_.drive; }
  const std::string& CurrentDirectory() const { return program_.directory; }
  void StdWrite(const char* data, uint16_t length);
  char ConReadKey();  // extended keys: 0, then the scan code

  platform::ExitProc GetExitProc() const { return exitProc_; }
  void SetExitProc(platform::ExitProc p) { exitProc_ = p; }
  uint8_t ExitCode() const { return exitCode_; }
  bool ErrorAddressSet() const { return errorSet_; }
  platform::CodeAddress ErrorAddress() const { return errorAddress_; }
  void ClearErrorAddress() { errorSet_ = false; }

  [[noreturn]] void Exit(uint8_t code);
  // Error address 0000:(operations so far mod 10000h), then Exit(code).
  [[noreturn]] void RunError(uint8_t code);
  // A processor fault (invalid opcode: 216): a checker entry, then RunError.
  [[noreturn]] void Fault(uint8_t code, const std::string& entry);
  // Ends the run at once, without exit procedures (the program cannot go on).
  [[noreturn]] void Stop(const std::string& reason);

 private:
  void ResetMemory();
  void RunExitChain();
  // Runs f; a divide error in it becomes run-time error 200.
  void Trapped(const std::function<void()>& f);
  [[noreturn]] void NoKeyWillCome();
  void Snapshot(const std::string& heading);
  void Accessed(const Access& a);

  Cpu cpu_;
  std::unique_ptr<CyrixRegs> regs_;
  unsigned mhz_ = 0;
  uint64_t clocks_ = 0;
  // Now() = basePicos_ + (clocks_ - baseClocks_) at mhz_: a new clock rate
  // starts a new base, so time never jumps.
  uint64_t baseClocks_ = 0;
  Picos basePicos_ = 0;
  std::vector<PortDevice*> ports_;
  std::vector<uint8_t> memory_;
  std::vector<Access> log_;
  ProtocolChecker checker_;
  std::function<void(const Access&)> onAccess_;
  std::vector<BiosCall> biosCalls_;

  BiosSettings bios_;
  InterruptLoad irq_;
  Pit pit_;
  SystemControlPort port61_;
  Cmos cmos_;
  VbeBios vbe_{VbeCard{}};
  TextScreen screen_;
  Keyboard keyboard_;
  std::function<void(const std::string&)> snapshotSink_;
  int snapshots_ = 0;

  // Run context.
  Program program_;
  std::vector<std::string> args_;
  StdoutSink stdout_;
  uint32_t operations_ = 0;
  uint8_t exitCode_ = 0;
  platform::ExitProc exitProc_ = nullptr;
  bool errorSet_ = false;
  platform::CodeAddress errorAddress_{};
};

}  // namespace sim
