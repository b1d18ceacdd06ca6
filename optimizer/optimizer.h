// The optimizer's run state and the steps the run control calls.
#pragma once

#include <cstdint>

#include "hwlib/ident.h"
#include "hwlib/text.h"

namespace optimizer {

struct OptimizerRun {
  // One switch per row of the option table, in its order.
  bool nowb, force, defbtb, verbose, x, peek, linbuf, manbuf, config, killbuf, justbuf, susphlt,
      arr01, flop, sads, mmxplus;
  int32_t manbufAddrMb, manbufSizeMb;
  uint8_t manbufError;  // 0 well formed, 1 address and/or size missing, 2 address, 3 size fault
  uint8_t killbufMode;  // 0 a number, 1 automatic, 2 format error
  int16_t killbufValue;  // 0-6 an ARR number, 7 and more an address in MB
  bool arrenWasSet, problemsFound, configFailed, lfbFailed, arr01Written;
  hwlib::Text<255> programDir;  // drive and directory with the closing backslash
};

extern OptimizerRun run;
extern hwlib::ProcessorInfo processor;

enum class Grammar : uint8_t { Switch, Manbuf, Killbuf };

struct Option {
  const char* longForm;
  const char* shortForm;
  bool OptimizerRun::*given;
  Grammar grammar;
};

// The command line, tried in this order; the first row that matches takes
// the argument. The manual lists the same rows.
extern const Option kOptions[16];

// The fixed recipe; under -peek it only shows.
void RunRecipe();

// -linbuf, -manbuf, -killbuf.
void LinbufStep();
void ManbufStep();
void KillbufStep();

// korvane.cfg instead of the recipe; the file's state for CCR5 bit 5
// (0 clear, 1 set, 2 no change) decides one case of the ARREN restore.
void ProcessConfig();
uint8_t ConfigArrenState();

// prefix, then "N KB" or "N MB", then " Video Memory detected" as one line.
void PutVideoMemory(const char* prefix, int32_t kb);

}  // namespace optimizer
