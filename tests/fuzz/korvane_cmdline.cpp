// korvane's command line: any command tail, on any processor, with Left
// Shift up or down. Input: a byte that picks the processor, the BIOS shift
// byte, then the command tail.
#include "optimizer/korvane.h"
#include "platform/sim/keyboard.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  sim::Machine m(fuzz::PickProfile(in.Byte()));
  fuzz::Run run;
  run.shift = in.Byte();
  run.program = fuzz::PackageProgram(optimizer::Main, "KORVANE.EXE", in.Rest());
  run.keys.assign(4, sim::KeyWord(0x1C, 0x0D));  // Enter, for the pause between the usage pages
  fuzz::Expect expect;
  expect.exitCodes = {optimizer::kExitOk, optimizer::kExitStopped, optimizer::kExitProblems,
                      optimizer::kExitConfigFailed, optimizer::kExitNotDetected};
  expect.faults = !sim::IsCyrix(m.cpu().profile().kind);  // -force on the wrong processor

  sim::CpuState before = m.Save();
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);

  bool peek = false, unknown = false;
  for (const std::string& w : fuzz::TailWords(run.program.commandTail)) peek = peek || w == "-p" || w == "-peek";
  unknown = o.out.find("Unknown parameter on command line: ") != std::string::npos;
  fuzz::Require(!unknown || o.result.exitCode == optimizer::kExitStopped, "usage pages without exit code 1", o);
  // -peek only shows; MAPEN is opened and closed again.
  if (peek) fuzz::RequireUnchanged(before, m.Save(), o);
  if (o.out.find("Your processor is now ") != std::string::npos)
    fuzz::Require(o.result.exitCode == optimizer::kExitOk || o.result.exitCode == optimizer::kExitProblems,
                  "the final message with exit code " + std::to_string(o.result.exitCode), o);
  return 0;
}
