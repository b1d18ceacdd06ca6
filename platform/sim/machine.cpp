#include "platform/sim/machine.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "platform/sim/guesses.h"

namespace sim {

namespace {
// Unwinds the program back to Run; only this file throws or catches these.
struct ExitUnwind {};
struct StopUnwind {
  std::string reason;
};

thread_local Machine* current = nullptr;

// DOS hands a program its command tail; the parameters are its blank-separated words.
std::vector<std::string> SplitTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}
}  // namespace

Machine::Machine(const Profile& profile)
    : cpu_(*this),
      ports_(0x10000, nullptr),
      memory_(0x100000, 0),
      console_(std::make_unique<PlainConsole>()),
      keyboard_(std::make_unique<NoKeyInput>(*this)),
      videoBios_(std::make_unique<PlainVgaBios>()) {
  PowerOn(profile);
  ResetMemory();
}

namespace {
const Profile& Named(std::string_view name) {
  const Profile* p = FindProfile(name);
  if (!p) throw std::invalid_argument("no processor profile \"" + std::string(name) + "\"");
  return *p;
}
}  // namespace

Machine::Machine(const char* profileName) : Machine(Named(profileName)) {}

Machine::~Machine() {
  if (current == this) current = nullptr;
}

void Machine::ResetMemory() {
  std::fill(memory_.begin(), memory_.end(), 0);
  // BIOS data area as a colour text-mode DOS machine has it.
  Poke(0x410, 0x21), Poke(0x411, 0x00);  // equipment: 80x25 colour, FPU absent
  Poke(0x413, 0x80), Poke(0x414, 0x02);  // 640 KB conventional memory
  Poke(0x449, 0x03);                     // video mode 3
  Poke(0x44A, 80), Poke(0x484, 24);      // columns, rows - 1
  Poke(0x460, 0x07), Poke(0x461, 0x06);  // cursor shape 0607h
}

void Machine::PowerOn(const Profile& profile) {
  MapPorts(0x22, 0x23, nullptr);
  regs_.reset();
  cpu_.PowerOn(profile);
  mhz_ = profile.powerOn.mhz;
  if (IsCyrix(profile.kind)) {
    regs_ = std::make_unique<CyrixRegs>(*this, profile.kind);
    for (int i = 0; i < 256; ++i) regs_->Set(static_cast<uint8_t>(i), profile.powerOn.cfg[i]);
    MapPorts(0x22, 0x23, regs_.get());
  }
}

void Machine::Load(const CpuState& state) {
  PowerOn(Named(state.profile));
  if (regs_)
    for (int i = 0; i < 256; ++i) regs_->Set(static_cast<uint8_t>(i), state.cfg[i]);
  cpu_.SetCr0(state.cr0);
  cpu_.SetTr1(state.tr1);
  for (int w = 0; w < 6; ++w) cpu_.SetTr2Word(w, state.tr2[w]);
  mhz_ = state.mhz;
}

CpuState Machine::Save() const {
  CpuState s;
  s.profile = profile().name;
  s.mhz = mhz_;
  for (int i = 0; i < 256; ++i) s.cfg[i] = regs_ ? regs_->Get(static_cast<uint8_t>(i)) : kOpenBus;
  s.cr0 = cpu_.Cr0();
  s.tr1 = cpu_.Tr1();
  for (int w = 0; w < 6; ++w) s.tr2[w] = cpu_.Tr2Word(w);
  return s;
}

void Machine::MapPorts(uint16_t first, uint16_t last, PortDevice* device) {
  for (uint32_t p = first; p <= last; ++p) ports_[p] = device;
}

uint8_t Machine::In(uint16_t port) {
  bool interrupts = cpu_.InterruptsEnabled();
  checker_.OnPort(port, false, 0, interrupts, regs_.get());
  AdvanceMicroseconds(guess::kIoAccessMicroseconds);
  if (!guess::kOtherPortsKeepIndex && regs_ && port != 0x22 && port != 0x23) regs_->DropIndex();
  PortDevice* d = ports_[port];
  uint8_t value = d ? d->In(port) : kOpenBus;
  log_.push_back(Access{AccessKind::In, interrupts, false, port, value});
  return value;
}

void Machine::Out(uint16_t port, uint8_t value) {
  bool interrupts = cpu_.InterruptsEnabled();
  checker_.OnPort(port, true, value, interrupts, regs_.get());
  AdvanceMicroseconds(guess::kIoAccessMicroseconds);
  if (!guess::kOtherPortsKeepIndex && regs_ && port != 0x22 && port != 0x23) regs_->DropIndex();
  log_.push_back(Access{AccessKind::Out, interrupts, false, port, value});
  if (PortDevice* d = ports_[port]) d->Out(port, value);
}

void Machine::AdvanceMicroseconds(double us) {
  clocks_ += static_cast<uint64_t>(us * mhz_ + 0.5);
}

void Machine::Spin(uint16_t steps) { clocks_ += static_cast<uint64_t>(steps) * guess::kSpinStepClocks; }

Machine* Machine::Current() { return current; }

const char* Machine::Arg(int index) const {
  if (index == 0) return program_.path.c_str();
  if (index < 1 || index > ArgCount()) return "";
  return args_[index - 1].c_str();
}

void Machine::StdWrite(const char* data, uint16_t length) {
  if (stdout_ && !stdout_(data, length)) RunError(101);
}

char Machine::ConReadKey() {
  if (pendingScan_ >= 0) {
    char scan = static_cast<char>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  uint16_t key = keyboard_->ReadKey();
  char c = static_cast<char>(key & 0xFF);
  if (c == 0) pendingScan_ = key >> 8;
  return c;
}

void Machine::Exit(uint8_t code) {
  exitCode_ = code;
  throw ExitUnwind{};
}

void Machine::RunError(uint8_t code) {
  errorSet_ = true;
  errorAddress_ = platform::CodeAddress{0x0000, static_cast<uint16_t>(operations_ & 0xFFFF)};
  Exit(code);
}

void Machine::Fault(uint8_t code, const std::string& entry) {
  checker_.Record(entry);
  RunError(code);
}

void Machine::Stop(const std::string& reason) { throw StopUnwind{reason}; }

void Machine::RunExitChain() {
  while (platform::ExitProc p = exitProc_) {
    exitProc_ = nullptr;
    try {
      p();
    } catch (const ExitUnwind&) {
      // Exit from an exit procedure: the new code stands, the chain goes on.
    }
  }
}

RunResult Machine::Run(const Program& program, StdoutSink out) {
  Machine* previous = current;
  current = this;
  program_ = program;
  args_ = SplitTail(program.commandTail);
  stdout_ = std::move(out);
  operations_ = 0;
  exitCode_ = 0;
  exitProc_ = nullptr;
  errorSet_ = false;
  pendingScan_ = -1;
  cpu_.StartProgram();
  checker_.ResetLatch();

  RunResult result;
  try {
    try {
      program.main();
      exitCode_ = 0;  // returning from the main block is Exit(0)
    } catch (const ExitUnwind&) {
    }
    RunExitChain();
    if (errorSet_ && stdout_) {
      char line[48];
      int n = std::snprintf(line, sizeof line, "Runtime error %u at %04X:%04X.\r\n", exitCode_,
                            errorAddress_.segment, errorAddress_.offset);
      stdout_(line, static_cast<std::size_t>(n));  // nowhere to report a failure
    }
  } catch (const StopUnwind& s) {
    result.stopped = true;
    result.stopReason = s.reason;
  }
  result.exitCode = exitCode_;
  current = previous;
  return result;
}

RunResult Machine::Run(std::function<void()> main, std::string* out, const std::string& commandTail) {
  Program p;
  p.main = std::move(main);
  p.commandTail = commandTail;
  return Run(p, [out](const char* data, std::size_t n) {
    if (out) out->append(data, n);
    return true;
  });
}

}  // namespace sim
