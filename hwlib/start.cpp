#include "hwlib/start.h"

#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "hwlib/text.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace hwlib {

const char kNotDetectedM1[] = "\r\nCyrix/IBM/ST 6x86 (M1) CPU not detected! (";
const char kNotDetectedM1M2[] = "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (";

namespace {
constexpr int kGeneration386 = 2;  // CpuGeneration of a 386 or later

void ReportPut(const char* s, unsigned n) { Put(s, n); }
void ConsolePut(const char* s, unsigned n) { ConPut(s, n); }

// One instance per output: a program carries only the one it names.
template <void (*put)(const char*, unsigned)>
void PutNotDetectedWith(const platform::StartTexts& texts, uint8_t cpuClass, uint8_t dir0) {
  Text<64> line(texts.notDetected);
  AddDec(line, cpuClass);
  line.Add(',');
  AddDec(line, dir0);
  line.Add(")\r\n");
  put(line.Data(), line.Length());
}

template <void (*put)(const char*, unsigned)>
void StartWith(const platform::StartTexts& texts) {
  put(texts.head, Length(texts.head));
  if (texts.noParameters && rt::ParamCount() > 0) {
    put(texts.noParameters, Length(texts.noParameters));
    rt::Halt(kExitParameters);
  }
  int generation = platform::CpuGeneration();
  if (generation >= kGeneration386) return;
  // In the pieces the DOS start-up writes them, from 8086 code that cannot
  // build a line: the text, then the class with DIR0 0.
  put(texts.notDetected, Length(texts.notDetected));
  char cls[] = "0,0)\r\n";
  cls[0] = static_cast<char>('1' + generation);
  put(cls, sizeof cls - 1);
  rt::Halt(kExitNotDetected);
}
}  // namespace

void StartOnReport(const platform::StartTexts& texts) { StartWith<ReportPut>(texts); }
void StartOnConsole(const platform::StartTexts& texts) { StartWith<ConsolePut>(texts); }

void PutNotDetectedOnReport(const platform::StartTexts& texts, uint8_t cpuClass, uint8_t dir0) {
  PutNotDetectedWith<ReportPut>(texts, cpuClass, dir0);
}
void PutNotDetectedOnConsole(const platform::StartTexts& texts, uint8_t cpuClass, uint8_t dir0) {
  PutNotDetectedWith<ConsolePut>(texts, cpuClass, dir0);
}

}  // namespace hwlib
