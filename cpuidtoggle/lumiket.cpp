/*
 * Flips CCR4 bit 7 twice to learn its starting state and whether it can change, then leaves it
 * set, cleared or inverted as the options ask. Main resets the shared run record, stops on Left
 * Shift, lets ReadParameters set the flags through kOptions, and identifies the processor before
 * the first toggle. MapenOn has to come before the toggles and MapenOff after the last one.
 */
#include "cpuidtoggle/lumiket.h"

#include <cstdint>

#include "hwlib/cfgreg.h"
#include "hwlib/ident.h"
#include "hwlib/out.h"
#include "hwlib/text.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace cpuidtoggle {

const platform::StartTexts kStartTexts = {
    platform::StartOutput::Report,
    "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor CPUID instruction enabler/disabler/toggler\r\n\r\n",
    hwlib::kNotDetectedM1M2,
};

const Option kOptions[] = {
    {"-set", "-s", &ToggleRun::optSet},
    {"-unset", "-u", &ToggleRun::optUnset},
    {"-force", "-f", &ToggleRun::optForce},
};

namespace {

ToggleRun run;
hwlib::ProcessorInfo info;

const char* const kUsage[] = {
    "This program sets/unsets/toggles the LUMIKET bit.",
    "When set the CPUID instruction can be executed.",
    "Usage: start program without parameters to toggle.",
    "       parameters: -set  ; Sets the bit",
    "                   -unset; Unsets the bit",
    "                   -force; Forces execution even if the program does",
    "                           not detect a 6x86 CPU",
    "                   the parameters can be abbreviated as -s -u and -f",
};

void ReadParameters() {
  for (int i = 1; i <= rt::ParamCount(); ++i) {
    const char* arg = rt::ParamStr(i);
    bool known = false;
    for (const Option& o : kOptions) {
      if (hwlib::TextEquals(arg, o.longForm) || hwlib::TextEquals(arg, o.shortForm)) {
        run.*o.flag = true;
        known = true;
        break;
      }
    }
    if (!known) {
      hwlib::Put("Unknown parameter on command line: ");
      hwlib::PutLn(arg);
      hwlib::PutLn();
      for (const char* line : kUsage) hwlib::PutLn(line);
      rt::Halt(kExitStopped);
    }
  }
}

// Inverts CCR4 bit 7; returns the bit as written.
uint8_t ToggleCpuidBit() {
  // One bracket spans the read and the write: an interrupt handler that used the index port in
  // between could redirect an access or have its own change overwritten.
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t value = static_cast<uint8_t>(hwlib::ReadCfgUnbracketed(hwlib::kCcr4) ^ hwlib::kCpuidEnable);
  hwlib::WriteCfgUnbracketed(hwlib::kCcr4, value);
  platform::RestoreFlags(f);
  return (value & hwlib::kCpuidEnable) ? 1 : 0;
}

}  // namespace

void Main() {
  run = ToggleRun{};
  hwlib::StartProgram(kStartTexts);

  if (rt::ShiftState() & rt::kLeftShift) {
    hwlib::PutLn("<Left Shift> down. Execution halted.");
    rt::Halt(kExitStopped);
  }

  ReadParameters();

  hwlib::Identify(info, hwlib::Accept::M1M2);
  if (!info.detected) {
    if (!run.optForce) {
      hwlib::PutNotDetected(kStartTexts, info.cpuClass, info.dir0);
      rt::Halt(kExitNotDetected);
    }
    info.forced = true;
    hwlib::PutLn("Cyrix/IBM 6x86 processor not detected, forcing execution.");
    hwlib::PutLn("No reliable CPU info available.");
  } else {
    hwlib::MapenOn();
    hwlib::PutProcessorLine(info);
  }

  hwlib::MapenOn();
  run.firstToggle = ToggleCpuidBit();
  hwlib::GetCfgReg(hwlib::kCcr0);
  // The two toggles cancel out, so a working bit is back at its starting value and the results
  // differ. A bit that stays 0 is written as 1 both times, and 1 == 1 reports it stuck.
  if (ToggleCpuidBit() == run.firstToggle) {
    hwlib::PutLn("WARNING! The bit does not seem to change! Task will probably fail!");
    run.bitStuck = true;
  }

  hwlib::Put("CPUID instruction ");
  // firstToggle is the inverse of the starting state. From 0 it is 1: one more toggle enables the
  // bit, unless -unset leaves it alone. From 1 it is 0: a toggle clears the bit, unless -set
  // leaves it alone. With both options the bit keeps its state.
  if ((run.firstToggle == 1 && !run.optUnset) || (run.firstToggle == 0 && run.optSet)) {
    if (run.firstToggle == 1) ToggleCpuidBit();
    hwlib::PutLn("enabled");
  } else {
    if (!(run.firstToggle == 1 && run.optUnset)) ToggleCpuidBit();
    hwlib::PutLn("disabled");
  }

  hwlib::MapenOff();
  rt::Halt(run.bitStuck ? kExitStopped : kExitOk);
}

}  // namespace cpuidtoggle
