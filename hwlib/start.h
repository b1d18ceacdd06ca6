// What a program writes before it identifies the processor, and the opening
// of its not-detected line. Every instruction of the DOS build may carry a
// 386 operand or address prefix, so nothing compiled can run on an 8086 or a
// 286: the DOS start-up writes these texts itself in 8086 code there and ends
// with exit code 4. StartProgram writes the same texts through the normal
// output in both builds.
#pragma once

#include <cstdint>

namespace hwlib {

enum class StartOutput : uint8_t {
  Report,   // standard output (korvane, lumiket)
  Console,  // the screen at the cursor (palvern)
};

// The DOS start-up reads this record in 8086 code: keep the layout (checked
// where it is read).
struct StartTexts {
  StartOutput output;
  const char* head;         // banner and empty lines, each line ended by CR LF
  const char* notDetected;  // empty line, then the text before "class,dir0)"
};

// Empty line, then the not-detected text of each accept mode.
extern const char kNotDetectedM1[];    // palvern
extern const char kNotDetectedM1M2[];  // korvane, lumiket

// No 6x86 detected; a processor below a 386 ends with it even under -force.
inline constexpr uint8_t kExitNotDetected = 4;

// Writes the head; below a 386 then writes the not-detected line for the
// class and ends with kExitNotDetected.
void StartOnReport(const StartTexts& texts);
void StartOnConsole(const StartTexts& texts);
// Writes texts.notDetected, then "class,dir0)" and a line end.
void PutNotDetectedOnReport(const StartTexts& texts, uint8_t cpuClass, uint8_t dir0);
void PutNotDetectedOnConsole(const StartTexts& texts, uint8_t cpuClass, uint8_t dir0);

// The same where the record says. Called with the program's own record,
// defined in the same file, the compiler keeps only the branch it names, so
// a program on the report stream does not carry the console.
inline void StartProgram(const StartTexts& texts) {
  if (texts.output == StartOutput::Console)
    StartOnConsole(texts);
  else
    StartOnReport(texts);
}
inline void PutNotDetected(const StartTexts& texts, uint8_t cpuClass, uint8_t dir0) {
  if (texts.output == StartOutput::Console)
    PutNotDetectedOnConsole(texts, cpuClass, dir0);
  else
    PutNotDetectedOnReport(texts, cpuClass, dir0);
}

}  // namespace hwlib
