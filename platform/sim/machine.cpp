/*
 * Wires the simulated devices to one bus and one clock, then runs programs on the result. While
 * Run is active the machine is the thread's current one, and platform operations reach it through
 * ForOperation, which also counts them against the limit. A program ends by returning from its
 * main block or by throwing ExitUnwind or StopUnwind, which Run catches. Key waits that cannot be
 * answered end in Stop as well. Processor state is changed as a whole: Load goes through PowerOn
 * first and then lays the saved values over the profile's.
 */
#include "platform/sim/machine.h"

#include <cstdio>
#include <cstdlib>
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

// Kept per thread. Run puts the earlier value back when it ends, so one run may be started inside
// another.
thread_local Machine* current = nullptr;
// The main block of the run in progress, for the run-time library's entry.
thread_local const std::function<void()>* mainBlock = nullptr;
// Has no captures, so it finds the block through mainBlock, which Run must set before handing this
// function to ProgramEntry.
void RunMainBlock() { (*mainBlock)(); }
// The static is built on first use, so ObserveRuns works even during static initialisation. Unlike
// current, it is shared by all threads.
Machine::RunObserver& runObserver() {
  static Machine::RunObserver observer;
  return observer;
}

constexpr uint64_t kDefaultSeed = 1;
}  // namespace

// The INT 23h and 24h handlers the DOS build installs at start-up (platform_dos_sim.cpp).
void InstallProgramDosHandlers(Machine& m, StdoutSink out);

namespace {
const Profile& Named(std::string_view name) {
  const Profile* p = FindProfile(name);
  if (!p) throw std::invalid_argument("no processor profile \"" + std::string(name) + "\"");
  return *p;
}
}  // namespace

// Members are built in the order the header declares them, not in the order of this list. The
// timer calls its clock function in its own constructor, so clock_ must stay declared before pit_.
Machine::Machine(const Profile& profile)
    : clock_(kDefaultSeed, profile.powerOn.mhz),
      bus_(clock_),
      cpu_(bus_, clock_),
      pit_([this] { return clock_.Now(); }),
      port61_(pit_, [this] { return clock_.Now(); }),
      cmos_([this] { return clock_.Now(); }),
      video_(memory_),
      screen_(memory_),
      keyboard_(memory_),
      process_(memory_) {
  bus_.Map(Pit::kFirstPort, Pit::kLastPort, &pit_);
  bus_.Map(SystemControlPort::kPort, SystemControlPort::kPort, &port61_);
  bus_.Map(Cmos::kFirstPort, Cmos::kLastPort, &cmos_);
  bus_.Observe(&checker_);
  cpu_.OnFault([this](uint8_t vector, const std::string& why) { Fault(vector, why); });
  // The BIOS waits while the bell sounds.
  video_.OnBell([this] { port61_.BiosBeep([this] { AdvanceMicroseconds(guess::kBellMicroseconds); }); });
  // Picoseconds divided by 1e6 give microseconds: from 5,000,000 to 8,000,000 is 3 us. The test
  // comes first because the unsigned difference would wrap for a time already past.
  keyboard_.SetClock([this] { return clock_.Now(); },
                     [this](Picos until) {
                       Picos now = clock_.Now();
                       if (until > now) AdvanceMicroseconds(static_cast<double>(until - now) / 1e6);
                     });
  keyboard_.BeforeTyping([this](size_t n) {
    Snapshot("waiting for key " + std::to_string(n) + " of " + std::to_string(keyboard_.ScriptLength()));
  });
  // This clears the whole memory, so it has to come before the video reset, which sets up its own
  // part of the BIOS data area.
  memory_.PowerOnSelfTest();
  video_.Reset(25);
  PowerOn(profile);
}

Machine::Machine(const char* profileName) : Machine(Named(profileName)) {}

Machine::~Machine() {
  if (current == this) current = nullptr;
}

void Machine::PowerOn(const Profile& profile) {
  // The bus holds plain pointers to the registers, as port device and as observer. Both must go
  // before reset frees the object. On the constructor's call there is nothing to detach.
  if (regs_) {
    bus_.Map(cfg::kIndexPort, cfg::kDataPort, nullptr);
    bus_.Forget(regs_.get());
  }
  regs_.reset();
  cpu_.SetRegs(nullptr);
  checker_.SetRegs(nullptr);
  cpu_.PowerOn(profile);
  clock_.SetMhz(profile.powerOn.mhz);
  SetBios(profile.powerOn.bios);
  if (IsCyrix(profile.kind)) {
    regs_ = std::make_unique<CyrixRegs>([this] { return clock_.Clocks(); }, profile.kind);
    for (int i = 0; i < 256; ++i) regs_->Set(static_cast<uint8_t>(i), profile.powerOn.cfg[i]);
    bus_.Map(cfg::kIndexPort, cfg::kDataPort, regs_.get());
    bus_.Observe(regs_.get());
    cpu_.SetRegs(regs_.get());
    checker_.SetRegs(regs_.get());
  }
}

void Machine::Load(const CpuState& state) {
  // The name is looked up before anything changes, so an unknown profile throws with the machine
  // as it was.
  PowerOn(Named(state.profile));
  if (regs_)
    for (int i = 0; i < 256; ++i) regs_->Set(static_cast<uint8_t>(i), state.cfg[i]);
  cpu_.SetCr0(state.cr0);
  cpu_.SetTr1(state.tr1);
  for (int w = 0; w < 6; ++w) cpu_.SetTr2Word(w, state.tr2[w]);
  clock_.SetMhz(state.mhz);
  SetBios(state.bios);
}

CpuState Machine::Save() const {
  CpuState s;
  s.profile = cpu_.profile().name;
  s.mhz = clock_.Mhz();
  for (int i = 0; i < 256; ++i) s.cfg[i] = regs_ ? regs_->Get(static_cast<uint8_t>(i)) : kOpenBus;
  s.cr0 = cpu_.Cr0();
  s.tr1 = cpu_.Tr1();
  for (int w = 0; w < 6; ++w) s.tr2[w] = cpu_.Tr2Word(w);
  s.bios = bios_;
  return s;
}

void Machine::SetBios(const BiosSettings& bios) {
  bios_ = bios;
  cmos_.SetExtendedMemoryKb(bios.extMemKb);
  video_.SetCard(bios.vbe);
}

void Machine::Spin(uint16_t steps) { AdvanceClocks(static_cast<uint64_t>(steps) * guess::kSpinStepClocks); }

// ---- BIOS services -----------------------------------------------------------

void Machine::Snapshot(const std::string& heading) {
  // Without a sink neither the number nor the beep count moves on, so beeps from before a sink is
  // set are reported in its first snapshot.
  if (!snapshotSink_) return;
  std::string text = "---- screen " + std::to_string(++snapshots_) + ", " + heading + "\n" + screen_.Snapshot();
  uint64_t beeps = port61_.Sounds() - beepsNoted_;
  beepsNoted_ = port61_.Sounds();
  if (beeps == 1) text += "(beep)\n";
  if (beeps > 1) text += "(" + std::to_string(beeps) + " beeps)\n";
  snapshotSink_(text);
}

void Machine::NoKeyWillCome() {
  if (keyboard_.Scripted()) {
    Snapshot("waiting for a key after the end of the script");
    Stop("the program waits for a key but the key script has ended");
  }
  Snapshot("waiting for a key");
  if (keyboard_.LiveEnded()) Stop("the program waits for a key but the keyboard input has ended");
  Stop("the program waits for a key but standard input is no terminal");
}

void Machine::OutOfOperations() {
  Stop("the program ran past its limit of " + std::to_string(operationLimit_) + " operations");
}

bool Machine::KeyWaiting() {
  bool waiting = keyboard_.KeyWaiting();
  // No key is a normal answer for a polling program; only a wait the keyboard reports as vain ends
  // the run, instead of letting the loop poll forever.
  if (!waiting && keyboard_.WaitingInVain()) NoKeyWillCome();
  return waiting;
}

uint16_t Machine::ReadKey() {
  std::optional<uint16_t> key = keyboard_.ReadKey();
  // Does not return, so the key is present below.
  if (!key) NoKeyWillCome();
  return *key;
}

// ---- the run -------------------------------------------------------------------

Machine* Machine::Current() { return current; }

Machine& Machine::ForOperation() {
  if (!current) {
    std::fputs("platform operation outside a simulated program run\n", stderr);
    std::abort();
  }
  // May throw: with a limit of 100, the 101st operation stops the run before it takes effect.
  current->CountOperation();
  return *current;
}

void Machine::ObserveRuns(RunObserver observer) { runObserver() = std::move(observer); }

platform::FarPtr Machine::CodeAddress() const {
  // The offset keeps the low 16 bits of the count, so operation 0x12345 gives 0x2345. The segment
  // lies 0x10 paragraphs, or 256 bytes, above the PSP.
  return {static_cast<uint16_t>(operations_ & 0xFFFF), static_cast<uint16_t>(process_.Psp() + 0x10)};
}

void Machine::Exit(uint8_t code) {
  // The code travels in process_, not in the exception; Run reads it there after the catch.
  process_.SetExitCode(code);
  throw ExitUnwind{};
}

void Machine::Fault(uint8_t vector, const std::string& why) {
  if (vector == platform::kIntInvalidOpcode) checker_.Record(why);
  Trap(vector, 0);
}

void Machine::Trap(uint8_t vector, uint8_t code) { platform::TrapEntry(vector, code, CodeAddress()); }

void Machine::Stop(const std::string& reason) { throw StopUnwind{reason}; }

RunResult Machine::Run(const Program& program, StdoutSink out) {
  Machine* previous = current;
  current = this;
  process_.Start(program.path, program.commandTail);
  operations_ = 0;
  runOperations_ = 0;
  cpu_.StartProgram();
  checker_.StartRun();
  dos_.StartProgram(program.drive, program.directory);
  InstallProgramDosHandlers(*this, std::move(out));
  // Marks where this run's entries begin: with 3 before and 5 after, the observer gets the last
  // two.
  size_t entriesBefore = checker_.Entries().size();

  RunResult result;
  const std::function<void()> block = [&] {
    // runOperations_ is left alone, so operations made during start-up still count towards the
    // limit.
    operations_ = 0;  // the stand-in for IP counts from the main block on
    program.main();
  };
  const std::function<void()>* outerBlock = mainBlock;
  // Points at a local of this call, so the outer block must be put back before returning.
  mainBlock = &block;
  try {
    if (program.emulated)
      block();  // the executable's own start-up runs in the emulator
    else
      platform::ProgramEntry(RunMainBlock);
  } catch (const ExitUnwind&) {
  } catch (const StopUnwind& s) {
    result.stopped = true;
    result.stopReason = s.reason;
  }
  mainBlock = outerBlock;
  dos_.EndProgram();
  // The program's handlers end with it (an emulated one's refer to its
  // core); between programs the shell fails what it may, as with no user.
  DosFs::Handlers shell;
  shell.critical = [](uint8_t ah, uint8_t) { return (ah & kCritFailAllowed) ? kCritFail : kCritAbort; };
  dos_.SetHandlers(std::move(shell));
  result.exitCode = process_.ExitCode();
  // Restored before the observer runs, so a ForOperation call made there reaches the outer run's
  // machine, or aborts if there is none.
  current = previous;
  if (runObserver()) {
    const std::vector<std::string>& all = checker_.Entries();
    size_t from = entriesBefore <= all.size() ? entriesBefore : 0;  // cleared during the run
    runObserver()(*this, program, result, std::vector<std::string>(all.begin() + from, all.end()));
  }
  return result;
}

RunResult Machine::Run(std::function<void()> main, std::string* out, const std::string& commandTail) {
  Program p;
  p.main = std::move(main);
  p.commandTail = commandTail;
  // With a null out the text is dropped, and the sink still returns true.
  return Run(p, [out](const char* data, std::size_t n) {
    if (out) out->append(data, n);
    return true;
  });
}

}  // namespace sim
