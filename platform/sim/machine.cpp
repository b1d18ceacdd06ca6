#include "platform/sim/machine.h"

#include <setjmp.h>
#include <signal.h>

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

// A divide error in the program logic arrives as SIGFPE; the handler jumps
// back to the innermost Trapped call, which makes it run-time error 200.
thread_local sigjmp_buf* divideTrap = nullptr;

void OnDivideError(int) {
  if (divideTrap) siglongjmp(*divideTrap, 1);
  signal(SIGFPE, SIG_DFL);
  raise(SIGFPE);
}

constexpr uint64_t kDefaultSeed = 1;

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
      irq_(kDefaultSeed, profile.powerOn.mhz),
      pit_([this] { return Now(); }),
      port61_(pit_, [this] { return Now(); }),
      cmos_([this] { return Now(); }) {
  ResetMemory();
  MapPorts(0x40, 0x43, &pit_);
  MapPorts(0x61, 0x61, &port61_);
  MapPorts(0x70, 0x71, &cmos_);
  screen_.OnBell([this] { Beep(); });
  keyboard_.BeforeTyping([this](size_t n) {
    Snapshot("waiting for key " + std::to_string(n) + " of " + std::to_string(keyboard_.ScriptLength()));
  });
  PowerOn(profile);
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
  SetMhz(profile.powerOn.mhz);
  SetBios(profile.powerOn.bios);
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
  SetMhz(state.mhz);
  SetBios(state.bios);
}

CpuState Machine::Save() const {
  CpuState s;
  s.profile = profile().name;
  s.mhz = mhz_;
  for (int i = 0; i < 256; ++i) s.cfg[i] = regs_ ? regs_->Get(static_cast<uint8_t>(i)) : kOpenBus;
  s.cr0 = cpu_.Cr0();
  s.tr1 = cpu_.Tr1();
  for (int w = 0; w < 6; ++w) s.tr2[w] = cpu_.Tr2Word(w);
  s.bios = bios_;
  return s;
}

void Machine::SetMhz(unsigned mhz) {
  basePicos_ = Now();
  baseClocks_ = clocks_;
  mhz_ = mhz;
  irq_.SetMhz(mhz);
}

void Machine::SetBios(const BiosSettings& bios) {
  bios_ = bios;
  cmos_.SetExtendedMemoryKb(bios.extMemKb);
  vbe_ = VbeBios(bios.vbe);
  vbe_.InstallRom(memory_);
}

void Machine::SetSeed(uint64_t seed) {
  // A program starts at some moment after power-on: 10 to 70 s in, to the
  // picosecond, so the timer's phase is the seed's too.
  uint64_t z = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 29)) * 0xBF58476D1CE4E5B9ull;
  z ^= z >> 32;
  basePicos_ += 10000000000000ull + z % 60000000000000ull;
  irq_ = InterruptLoad(seed, mhz_, {}, Now());
}

void Machine::SetScreenRows(int rows) {
  screen_ = TextScreen(rows);
  screen_.OnBell([this] { Beep(); });
  Poke(0x484, static_cast<uint8_t>(rows - 1));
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
  if (onAccess_) onAccess_(log_.back());
  return value;
}

void Machine::Out(uint16_t port, uint8_t value) {
  bool interrupts = cpu_.InterruptsEnabled();
  checker_.OnPort(port, true, value, interrupts, regs_.get());
  AdvanceMicroseconds(guess::kIoAccessMicroseconds);
  if (!guess::kOtherPortsKeepIndex && regs_ && port != 0x22 && port != 0x23) regs_->DropIndex();
  log_.push_back(Access{AccessKind::Out, interrupts, false, port, value});
  if (PortDevice* d = ports_[port]) d->Out(port, value);
  if (onAccess_) onAccess_(log_.back());
}

Picos Machine::Now() const {
  if (mhz_ == 0) return basePicos_;
  return basePicos_ +
         static_cast<Picos>(static_cast<unsigned __int128>(clocks_ - baseClocks_) * 1000000u / mhz_);
}

void Machine::AdvanceClocks(uint64_t n) {
  if (n == 0 || mhz_ == 0) {
    clocks_ += n;
    return;
  }
  Picos before = Now();
  clocks_ += n;
  Picos work = Now() - before;
  Picos total = irq_.Run(before, work, cpu_.InterruptsEnabled());
  if (total > work)
    clocks_ += static_cast<uint64_t>((static_cast<unsigned __int128>(total - work) * mhz_ + 500000) / 1000000);
}

void Machine::InterruptsEnabled() {
  Picos t = irq_.Enable(Now());
  if (t) clocks_ += static_cast<uint64_t>((static_cast<unsigned __int128>(t) * mhz_ + 500000) / 1000000);
}

void Machine::AdvanceMicroseconds(double us) { AdvanceClocks(static_cast<uint64_t>(us * mhz_ + 0.5)); }

void Machine::Spin(uint16_t steps) { AdvanceClocks(static_cast<uint64_t>(steps) * guess::kSpinStepClocks); }

// ---- BIOS services -----------------------------------------------------------

uint16_t Machine::VideoBiosCall(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t len) {
  uint16_t result = vbe_.Call(ax, cx, buffer, len);
  biosCalls_.push_back({ax, cx, result});
  return result;
}

uint16_t Machine::CursorShape() const { return static_cast<uint16_t>(Peek(0x461) << 8 | Peek(0x460)); }

void Machine::SetCursorShape(uint16_t shape) {
  Poke(0x460, static_cast<uint8_t>(shape));
  Poke(0x461, static_cast<uint8_t>(shape >> 8));
}

void Machine::Sound(uint16_t hz) {
  if (hz == 0) return NoSound();
  uint32_t divisor = kPitHz / hz;
  if (divisor > 0xFFFF) divisor = 0xFFFF;
  pit_.Out(0x43, 0xB6);
  pit_.Out(0x42, static_cast<uint8_t>(divisor));
  pit_.Out(0x42, static_cast<uint8_t>(divisor >> 8));
  port61_.Out(0x61, static_cast<uint8_t>(port61_.In(0x61) | 0x03));
}

void Machine::NoSound() { port61_.Out(0x61, static_cast<uint8_t>(port61_.In(0x61) & 0xFC)); }

void Machine::Beep() {
  pit_.Out(0x43, 0xB6);
  pit_.Out(0x42, guess::kBellCount & 0xFF);
  pit_.Out(0x42, guess::kBellCount >> 8);
  uint8_t v = port61_.In(0x61);
  port61_.Out(0x61, static_cast<uint8_t>(v | 0x03));
  AdvanceMicroseconds(guess::kBellMicroseconds);  // the BIOS waits while it sounds
  port61_.Out(0x61, static_cast<uint8_t>(v & 0xFC));
}

// ---- keys ------------------------------------------------------------------

void Machine::Snapshot(const std::string& heading) {
  if (!snapshotSink_) return;
  snapshotSink_("---- screen " + std::to_string(++snapshots_) + ", " + heading + "\n" + screen_.Snapshot());
}

void Machine::NoKeyWillCome() {
  if (keyboard_.Scripted()) {
    Snapshot("waiting for a key after the end of the script");
    Stop("the program waits for a key but the key script has ended");
  }
  Snapshot("waiting for a key");
  if (keyboard_.LiveEnded()) Stop("the program waits for a key but the keyboard input has ended");
  Stop("the program waits for a key but no key script was given");
}

bool Machine::ConKeyPressed() {
  bool waiting = keyboard_.KeyPressed();
  if (!waiting && keyboard_.WaitingInVain()) NoKeyWillCome();
  return waiting;
}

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
  std::optional<char> c = keyboard_.ReadKey();
  if (!c) NoKeyWillCome();
  return *c;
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

void Machine::Trapped(const std::function<void()>& f) {
  sigjmp_buf here;
  sigjmp_buf* outer = divideTrap;
  struct sigaction trap {}, old {};
  trap.sa_handler = OnDivideError;
  sigemptyset(&trap.sa_mask);
  sigaction(SIGFPE, &trap, &old);
  if (sigsetjmp(here, 1) == 0) {
    divideTrap = &here;
    try {
      f();
    } catch (...) {
      divideTrap = outer;
      sigaction(SIGFPE, &old, nullptr);
      throw;
    }
    divideTrap = outer;
    sigaction(SIGFPE, &old, nullptr);
    return;
  }
  divideTrap = outer;
  sigaction(SIGFPE, &old, nullptr);
  RunError(200);  // the divide error, at the operation count it happened
}

void Machine::RunExitChain() {
  while (platform::ExitProc p = exitProc_) {
    exitProc_ = nullptr;
    try {
      Trapped(p);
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
  cpu_.StartProgram();
  checker_.ResetLatch();

  RunResult result;
  try {
    try {
      Trapped(program.main);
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
