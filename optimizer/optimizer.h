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
  bool configArrWritten;  // reading korvane.cfg wrote an ARR byte
  hwlib::Text<255> programDir;  // drive and directory with the closing backslash
};

extern OptimizerRun run;
extern hwlib::ProcessorInfo processor;

enum class Grammar : uint8_t { Switch, Manbuf, Killbuf };

struct [[gnu::packed]] Option {  // packed: rows of constant tables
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

// The values of korvane.cfg as read: bit states 0 clear, 1 set, other
// values no access; 0-255 a byte to write, 256 no change; DIR3 halves 0-15,
// 16 no change.
struct ConfigValues {
  uint8_t cdValue, nwValue;
  uint8_t btbBits[8];     // TR2i5 bits 0-4
  uint8_t ccrBits[6][8];  // CCR0-CCR5 (CcrIndexTable), bit 0 first
  uint8_t iortValue;      // read and checked; CCR4 bits 2-0 carry it out
  bool arrInclude[8];
  uint8_t rcrBits[8][8];  // all no change for a region not included
  uint8_t dbr0Bits[8], reg34Bits[8], reg38Bits[8];
  int16_t dor0Value;
  int16_t dbrValue[3];    // DBR1-DBR3
  uint8_t dir3High, dir3Low;
};
extern ConfigValues config;

// korvane.cfg instead of the recipe; the file's state for CCR5 bit 5
// (0 clear, 1 set, 2 no change) decides one case of the ARREN restore.
void ProcessConfig();
uint8_t ConfigArrenState();

// prefix, then "N KB" or "N MB", then " Video Memory detected" as one line.
void PutVideoMemory(const char* prefix, int32_t kb);

}  // namespace optimizer
