// The start of a program, before it identifies the processor: its banner
// (platform::StartTexts, the record the DOS start-up writes below a 386) and
// the not-detected line.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace hwlib {

// Empty line, then the not-detected text of each accept mode.
extern const char kNotDetectedM1[];    // palvern
extern const char kNotDetectedM1M2[];  // korvane, lumiket

// No 6x86 detected; a processor below a 386 ends with it even under -force.
inline constexpr uint8_t kExitNotDetected = 4;
// A parameter given to a program that takes none.
inline constexpr uint8_t kExitParameters = 1;

// Writes the head; given a parameter where the record refuses them, writes
// texts.noParameters and ends with kExitParameters; below a 386 then writes
// the not-detected line for the class and ends with kExitNotDetected.
void StartOnReport(const platform::StartTexts& texts);
void StartOnConsole(const platform::StartTexts& texts);
// Writes texts.notDetected, then "class,dir0)" and a line end.
void PutNotDetectedOnReport(const platform::StartTexts& texts, uint8_t cpuClass, uint8_t dir0);
void PutNotDetectedOnConsole(const platform::StartTexts& texts, uint8_t cpuClass, uint8_t dir0);

// The same where the record says. Called with the program's own record,
// defined in the same file, the compiler keeps only the branch it names, so
// a program on the report stream does not carry the console.
inline void StartProgram(const platform::StartTexts& texts) {
  if (texts.output == platform::StartOutput::Console)
    StartOnConsole(texts);
  else
    StartOnReport(texts);
}
inline void PutNotDetected(const platform::StartTexts& texts, uint8_t cpuClass, uint8_t dir0) {
  if (texts.output == platform::StartOutput::Console)
    PutNotDetectedOnConsole(texts, cpuClass, dir0);
  else
    PutNotDetectedOnReport(texts, cpuClass, dir0);
}

}  // namespace hwlib
