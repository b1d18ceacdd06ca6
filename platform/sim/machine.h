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
#include "platform/sim/console.h"
#include "platform/sim/cpu.h"
#include "platform/sim/cyrix_regs.h"
#include "platform/sim/key_input.h"
#include "platform/sim/ports.h"
#include "platform/sim/profiles.h"
#include "platform/sim/video_bios.h"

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
  void SetMhz(unsigned mhz) { mhz_ = mhz; }

  // ---- bus ----
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device);  // nullptr unmaps
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // ---- virtual time (core clocks) ----
  uint64_t Clocks() const { return clocks_; }
  double Microseconds() const { return static_cast<double>(clocks_) / mhz_; }
  void AdvanceClocks(uint64_t n) { clocks_ += n; }
  void AdvanceMicroseconds(double us);
  void Spin(uint16_t steps);

  // ---- conventional memory ----
  uint8_t Peek(uint32_t linear) const { return memory_[linear & 0xFFFFF]; }
  void Poke(uint32_t linear, uint8_t value) { memory_[linear & 0xFFFFF] = value; }
  uint8_t FarPeek(uint16_t segment, uint16_t offset) const {
    return Peek((static_cast<uint32_t>(segment) << 4) + offset);
  }
  uint8_t ShiftState() const { return Peek(0x417); }
  void SetShiftState(uint8_t value) { Poke(0x417, value); }

  // ---- devices besides the processor (replaceable) ----
  Console& console() { return *console_; }
  void SetConsole(std::unique_ptr<Console> c) { console_ = std::move(c); }
  KeyInput& keyboard() { return *keyboard_; }
  void SetKeyboard(std::unique_ptr<KeyInput> k) { keyboard_ = std::move(k); }
  VideoBios& videoBios() { return *videoBios_; }
  void SetVideoBios(std::unique_ptr<VideoBios> v) { videoBios_ = std::move(v); }

  // ---- observation ----
  const std::vector<Access>& AccessLog() const { return log_; }
  void ClearAccessLog() { log_.clear(); }
  void RecordAccess(const Access& a) { log_.push_back(a); }
  ProtocolChecker& checker() { return checker_; }
  const std::vector<std::string>& ProtocolEntries() const { return checker_.Entries(); }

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

  Cpu cpu_;
  std::unique_ptr<CyrixRegs> regs_;
  unsigned mhz_ = 0;
  uint64_t clocks_ = 0;
  std::vector<PortDevice*> ports_;
  std::vector<uint8_t> memory_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<KeyInput> keyboard_;
  std::unique_ptr<VideoBios> videoBios_;
  std::vector<Access> log_;
  ProtocolChecker checker_;

  // Run context.
  Program program_;
  std::vector<std::string> args_;
  StdoutSink stdout_;
  uint32_t operations_ = 0;
  uint8_t exitCode_ = 0;
  platform::ExitProc exitProc_ = nullptr;
  bool errorSet_ = false;
  platform::CodeAddress errorAddress_{};
  int pendingScan_ = -1;
};

}  // namespace sim
