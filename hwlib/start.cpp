#include "hwlib/start.h"

#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "hwlib/text.h"
#include "platform/platform.h"

namespace hwlib {

const char kNotDetectedM1[] = "\r\nCyrix/IBM/ST 6x86 (M1) CPU not detected! (";
const char kNotDetectedM1M2[] = "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (";

namespace {
constexpr int kGeneration386 = 2;  // CpuGeneration of a 386 or later

template <unsigned N>
void Write(StartOutput output, const Text<N>& t) {
  if (output == StartOutput::Console)
    ConPut(t);
  else
    Put(t);
}
void Write(StartOutput output, const char* s) {
  if (output == StartOutput::Console)
    ConPut(s);
  else
    Put(s);
}
}  // namespace

void PutNotDetected(const StartTexts& texts, uint8_t cpuClass, uint8_t dir0) {
  Write(texts.output, texts.notDetected);
  Text<16> rest;
  AddDec(rest, cpuClass);
  rest.Add(',');
  AddDec(rest, dir0);
  rest.Add(")\r\n");
  Write(texts.output, rest);
}

void StartProgram(const StartTexts& texts) {
  Write(texts.output, texts.head);
  int generation = platform::CpuGeneration();
  if (generation >= kGeneration386) return;
  PutNotDetected(texts, static_cast<uint8_t>(generation + 1), 0);
  platform::Exit(kExitNotDetected);
}

}  // namespace hwlib
