// Configuration registers (index at 22h, one data access at 23h), CR0 cache
// bits and the branch target buffer control word behind TR1/TR2.
#pragma once

#include <cstdint>

namespace hwlib {

// Indexes the package names.
inline constexpr uint8_t kCcr0 = 0xC0, kCcr1 = 0xC1, kCcr2 = 0xC2, kCcr3 = 0xC3;
inline constexpr uint8_t kCcr4 = 0xE8, kCcr5 = 0xE9, kCcr7 = 0xEB;
inline constexpr uint8_t kRcr7 = 0xE3;
inline constexpr uint8_t kDir3 = 0xFC, kDir4 = 0xFD, kDir0 = 0xFE, kDir1 = 0xFF;
inline constexpr uint8_t kCounterDefine = 0x10, kCounterValue = 0x18;
inline constexpr uint8_t kDbr0 = 0x30, kDbr1 = 0x31, kDbr2 = 0x32, kDbr3 = 0x33;
inline constexpr uint8_t kIdx34 = 0x34, kIdx38 = 0x38, kDor0 = 0x3C;

// Bits the package tests or sets, beside their registers.
inline constexpr uint8_t kNoLock = 0x10;       // CCR1 bit 4
inline constexpr uint8_t kSm3 = 0x80;          // CCR1 bit 7: ARR3 is the SMM region
inline constexpr uint8_t kSads = 0x02;         // CCR2 bit 1
inline constexpr uint8_t kLockNw = 0x04;       // CCR2 bit 2
inline constexpr uint8_t kSuspHlt = 0x08;      // CCR2 bit 3
inline constexpr uint8_t kMapenMask = 0xF0;    // CCR3 bits 7-4
inline constexpr uint8_t kMapenOpen = 0x10;    // MAPEN 0001: every register reachable
inline constexpr uint8_t kCpuidEnable = 0x80;  // CCR4 bit 7
inline constexpr uint8_t kDteEn = 0x10;        // CCR4 bit 4
inline constexpr uint8_t kIort = 0x07;         // CCR4 bits 2-0: I/O recovery time
inline constexpr uint8_t kWtAlloc = 0x01;      // CCR5 bit 0
inline constexpr uint8_t kSlop = 0x02;         // CCR5 bit 1
inline constexpr uint8_t kArren = 0x20;        // CCR5 bit 5
inline constexpr uint8_t kMmxplus = 0x01;      // CCR7 bit 0
inline constexpr uint8_t kWl = 0x04;           // RCR7 bit 2
inline constexpr uint8_t kDbr0Bit1 = 0x02;     // DBR0 bit 1 (-x)
inline constexpr uint8_t kDFwdByp = 0x20;      // DBR0 bit 5
inline constexpr uint8_t kBtbtrEn = 0x40;      // DBR0 bit 6: TR1/TR2 reachable
inline constexpr uint8_t kDir3HighShift = 4;   // DIR3 bits 7-4: the high half
inline constexpr uint8_t kCountCoreClocks = 0xF2;  // counter define: core clocks

// CCR0-CCR5, then EAh and EBh (only the optimizer uses EBh).
extern const uint8_t CcrIndexTable[8];
// ARR0-ARR7, low byte first: (C6h, C5h, C4h), ...
extern const uint8_t ArrIndexTable[8][3];
extern const uint8_t RcrIndexTable[8];

// One index write and one data access, without the interrupt bracket: for
// routines that hold a bracket of their own around several accesses.
uint8_t ReadCfgUnbracketed(uint8_t index);
void WriteCfgUnbracketed(uint8_t index, uint8_t value);

uint8_t GetCfgReg(uint8_t index);
void SetCfgReg(uint8_t index, uint8_t value);
void OrCfgReg(uint8_t index, uint8_t mask);
void AndNotCfgReg(uint8_t index, uint8_t mask);
void MapenOn();
void MapenOff();

void CdOn();
void CdOff();
void NwOn();
void NwOff();
void CdNwOff();
// CR0 >> 29: bit 0 NW, bit 1 CD, bit 2 PG.
uint8_t ReadCacheBits();

// Low 16 bits of TR2 index 5 (bits 4-0 are the BTB control bits).
uint16_t ReadTr2i5();
void OrTr2i5(uint16_t mask);
void AndNotTr2i5(uint16_t mask);
void BtbFullEnable();

}  // namespace hwlib
