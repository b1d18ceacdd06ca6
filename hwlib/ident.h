// Processor class test, Cyrix detection and decoding of DIR0/DIR1/DIR4.
#pragma once

#include <cstdint>

#include "hwlib/text.h"

namespace hwlib {

struct ProcessorInfo {
  uint8_t cpuClass;  // 1 8086, 2 286, 3 386, 4 486 or later
  uint8_t dir0;      // 0 when detection was not run or failed
  bool detected;
  bool forced;
  bool isM1, isM2;  // optimizer only
  bool earlyM1;     // optimizer only
};

// Which DIR0 ranges a program accepts.
enum class Accept : uint8_t {
  M1,    // 20h-27h, 30h-37h (palvern)
  M1M2,  // also 50h-5Fh (korvane, lumiket)
};

int AcFlagTest();
int CpuClass();
uint8_t DetectCyrix();
uint16_t CpuidSignature();
uint16_t CpuidFeatures();  // the low word of EDX
inline constexpr uint16_t kCpuidDebugExtensions = 0x0004;  // DE, bit 2
inline constexpr uint16_t kCpuidCmpxchg8b = 0x0100;        // CX8, bit 8

bool Dir0Accepted(uint8_t dir0, Accept accept);
// 20h-27h count as 30h-37h for the decoding.
uint8_t AdjustedDir0(uint8_t dir0);

// Class test, detection when the class allows, acceptance. Touches no
// register but the detection probes; MAPEN stays closed.
void Identify(ProcessorInfo& info, Accept accept);

// Core/bus ratio of an adjusted DIR0 in tenths (25 = 2.5); 0 if unknown.
uint8_t RatioTenths(uint8_t adjustedDir0);
char PartLetter(uint8_t adjustedDir0);

// The processor line of korvane and lumiket; needs MAPEN open. Sets isM1 or
// isM2, and earlyM1.
void PutProcessorLine(ProcessorInfo& info);

// palvern's decoding of an M1 (its main screen places the pieces).
struct M1Decoding {
  bool vendorWord;  // "Cyrix " before "6x86": DIR1 below 15h
  bool lPart;       // "L" after "6x86": DIR1 20h or more
  uint8_t ratio;    // 1-4, 0 outside the M1 rows
  char part;        // 's' or 'p'
  uint8_t stepId, revision;  // DIR1 bits 7-4 and 3-0
  Text<24> revisionText;
  bool unusual;
};
struct CpuidData {
  uint8_t type, family, model, step;
  bool cmpxchg8b, debugExt;
};
// Sets CCR4 bit 7 for the CPUID instruction and clears it again only if it
// was clear. Needs MAPEN open.
CpuidData ReadCpuidData();
M1Decoding DecodeM1(uint8_t dir0, uint8_t dir1, const CpuidData& cpuid);

}  // namespace hwlib
