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
