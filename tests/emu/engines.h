// One scenario run in either engine: the host build of the logic, or the DOS
// executable itself on the emulated core. What both leave is recorded the
// same way, so that a test can hold them equal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/dos_faults.h"

namespace emu_test {

enum class Engine { kHost, kEmulated };

// One program run: "KORVANE.EXE" in C:\6X86 (or a DOS path), its command
// tail, a key script ("" for none).
struct Step {
  std::string program;
  std::string tail;
  std::string keys;
};

struct Scenario {
  std::string name;
  std::string profile;
  std::vector<Step> steps;
  unsigned mhz = 0;  // --set mhz=
  // The faults DOS meets in the last step (the fault walk's).
  std::function<void(sim::DosFaultPlan&)> faults = {};
  // The protocol checker records entries in it (a forced run on a processor
  // without the registers): both engines must record the same.
  bool violations = false;
  // Files on C: before the first step, by DOS path.
  std::vector<std::pair<std::string, std::string>> files = {};
  int rows = 25;  // the screen's
};

struct StepResult {
  std::string out;
  int exitCode = -1;
  std::string stopReason;
  std::vector<std::string> screens;  // at every key wait
  std::vector<std::string> accesses;  // "out 22 C3 IF", ...
  std::vector<std::string> dosCalls;
  std::vector<std::string> protocol;
  std::vector<std::string> emuLog;
  uint64_t instructions = 0;
};

struct ScenarioResult {
  std::vector<StepResult> steps;
  std::map<std::string, std::string> files;  // C: after the last step, by path
  std::string state;                         // the processor and BIOS state but the counter
  bool counting = false;                     // the performance counter counts core clocks
  uint32_t counter = 0;                      // its count (indexes 18h-1Bh)
};

ScenarioResult RunScenario(const Scenario& s, Engine engine);

// The first difference between the two, or "" when they are equal but for
// the fields that depend on time (each named in engines.cpp).
std::string FirstDifference(const ScenarioResult& host, const ScenarioResult& emulated);

}  // namespace emu_test
