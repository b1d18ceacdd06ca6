// lumiket's command line: any command tail, on any processor, with Left
// Shift up or down. Input: a byte that picks the processor, the BIOS shift
// byte, then the command tail.
#include "cpuidtoggle/lumiket.h"
#include "tests/fuzz/harness.h"

namespace {
constexpr uint8_t kCcr4 = 0xE8, kCpuidBit = 0x80;
constexpr char kEnabled[] = "CPUID instruction enabled\r\n", kDisabled[] = "CPUID instruction disabled\r\n";

bool EndsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  sim::Machine m(fuzz::PickProfile(in.Byte()));
  fuzz::Run run;
  run.shift = in.Byte();
  run.program = fuzz::PackageProgram(cpuidtoggle::Main, "LUMIKET.EXE", in.Rest());
  fuzz::Expect expect;
  expect.exitCodes = {cpuidtoggle::kExitOk, cpuidtoggle::kExitStopped, cpuidtoggle::kExitNotDetected};

  sim::CpuState before = m.Save();
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);
  sim::CpuState after = m.Save();
  // Only the CPUID bit may change, and the last line tells how it was left.
  fuzz::RequireUnchanged(before, after, o, kCcr4, kCpuidBit);
  if (o.result.exitCode != cpuidtoggle::kExitOk) return 0;
  bool enabled = (after.cfg[kCcr4] & kCpuidBit) != 0;
  fuzz::Require(EndsWith(o.out, enabled ? kEnabled : kDisabled), "the last line does not say how CCR4 bit 7 is", o);
  bool set = false, unset = false;
  for (const std::string& w : fuzz::TailWords(run.program.commandTail)) {
    set = set || w == "-s" || w == "-set";
    unset = unset || w == "-u" || w == "-unset";
  }
  if (set && !unset) fuzz::Require(enabled, "-set left CPUID disabled", o);
  if (unset && !set) fuzz::Require(!enabled, "-unset left CPUID enabled", o);
  return 0;
}
