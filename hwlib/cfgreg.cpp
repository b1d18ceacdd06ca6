/*
 * Reads and changes the configuration registers, the CR0 cache bits and the branch target buffer
 * words behind TR1/TR2. Apart from the Unbracketed pair, each public routine runs its accesses
 * with interrupts off, since a handler using port 22h between an index and its data access would
 * redirect the data. Registers that need MAPEN are reached between MapenOn and MapenOff.
 */
#include "hwlib/cfgreg.h"

#include "platform/platform.h"

namespace hwlib {

using platform::InPort;
using platform::OutPort;

namespace {
constexpr uint16_t kIndexPort = 0x22, kDataPort = 0x23;
constexpr uint32_t kCd = 0x40000000, kNw = 0x20000000;  // CR0 bits 30, 29
// The index sits from bit 3 up: 5 << 3 is 28h, 4 << 3 is 20h.
constexpr uint32_t kTr1Index5 = 0x28, kTr1Index4 = 0x20;

uint8_t Read(uint8_t index) { return ReadCfgUnbracketed(index); }
void Write(uint8_t index, uint8_t value) { WriteCfgUnbracketed(index, value); }

void ChangeCr0(uint32_t orMask, uint32_t andMask) {
  platform::Flags f = platform::SaveFlagsCli();
  // To set bits, callers pass an all-ones AND mask; to clear them, an OR mask of 0. Other bits go
  // back as read.
  platform::WriteCr0((platform::ReadCr0() | orMask) & andMask);
  platform::RestoreFlags(f);
}

// Or/and-not on the low 16 bits of TR2 index 5; the upper half is kept.
void ChangeTr2i5(uint16_t orMask, uint16_t andNotMask) {
  platform::Flags f = platform::SaveFlagsCli();
  // TR1/TR2 are reachable only while this DBR0 bit is set, so it is set before the first access
  // and cleared after the last. It ends clear even if it was set on entry.
  Write(kDbr0, Read(kDbr0) | kBtbtrEn);
  platform::WriteTr1(kTr1Index5);
  uint32_t value = platform::ReadTr2();
  // As a 32-bit value the mask 0001h complements to FFFFFFFEh, so bits 31-16 pass through.
  value = (value | orMask) & ~static_cast<uint32_t>(andNotMask);
  platform::WriteTr2(value);
  platform::IoDelay();
  Write(kDbr0, Read(kDbr0) & static_cast<uint8_t>(~kBtbtrEn));
  platform::RestoreFlags(f);
}
}  // namespace

// Every data access gets its own index write.
uint8_t ReadCfgUnbracketed(uint8_t index) {
  OutPort(kIndexPort, index);
  return InPort(kDataPort);
}

void WriteCfgUnbracketed(uint8_t index, uint8_t value) {
  OutPort(kIndexPort, index);
  OutPort(kDataPort, value);
}

const uint8_t CcrIndexTable[8] = {0xC0, 0xC1, 0xC2, 0xC3, 0xE8, 0xE9, 0xEA, 0xEB};
const uint8_t ArrIndexTable[8][3] = {
    {0xC6, 0xC5, 0xC4}, {0xC9, 0xC8, 0xC7}, {0xCC, 0xCB, 0xCA}, {0xCF, 0xCE, 0xCD},
    {0xD2, 0xD1, 0xD0}, {0xD5, 0xD4, 0xD3}, {0xD8, 0xD7, 0xD6}, {0xDB, 0xDA, 0xD9},
};
const uint8_t RcrIndexTable[8] = {0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3};

uint8_t GetCfgReg(uint8_t index) {
  platform::Flags f = platform::SaveFlagsCli();
  uint8_t value = Read(index);
  platform::RestoreFlags(f);
  return value;
}

void SetCfgReg(uint8_t index, uint8_t value) {
  platform::Flags f = platform::SaveFlagsCli();
  Write(index, value);
  platform::RestoreFlags(f);
}

void OrCfgReg(uint8_t index, uint8_t mask) {
  // The bracket spans the read too, so a change a handler makes to the same register cannot be
  // overwritten with an older value.
  platform::Flags f = platform::SaveFlagsCli();
  Write(index, Read(index) | mask);
  platform::RestoreFlags(f);
}

void AndNotCfgReg(uint8_t index, uint8_t mask) {
  platform::Flags f = platform::SaveFlagsCli();
  Write(index, Read(index) & static_cast<uint8_t>(~mask));
  platform::RestoreFlags(f);
}

void MapenOn() {
  platform::Flags f = platform::SaveFlagsCli();
  // CCR3 bits 3-0 are kept: 8Ah becomes 1Ah here and 0Ah in MapenOff.
  Write(kCcr3, static_cast<uint8_t>((Read(kCcr3) & ~kMapenMask) | kMapenOpen));
  platform::RestoreFlags(f);
}

void MapenOff() {
  platform::Flags f = platform::SaveFlagsCli();
  Write(kCcr3, Read(kCcr3) & static_cast<uint8_t>(~kMapenMask));
  platform::RestoreFlags(f);
}

void CdOn() { ChangeCr0(kCd, ~0u); }
void CdOff() { ChangeCr0(0, ~kCd); }
void NwOn() { ChangeCr0(kNw, ~0u); }
void NwOff() { ChangeCr0(0, ~kNw); }
void CdNwOff() { ChangeCr0(0, ~(kCd | kNw)); }

uint8_t ReadCacheBits() {
  platform::Flags f = platform::SaveFlagsCli();
  uint32_t cr0 = platform::ReadCr0();
  platform::RestoreFlags(f);
  // Only bits 31-29 remain: C0000000h, PG and CD set with NW clear, gives 6.
  return static_cast<uint8_t>(cr0 >> 29);
}

uint16_t ReadTr2i5() {
  platform::Flags f = platform::SaveFlagsCli();
  Write(kDbr0, Read(kDbr0) | kBtbtrEn);
  platform::WriteTr1(kTr1Index5);
  uint16_t value = static_cast<uint16_t>(platform::ReadTr2());
  Write(kDbr0, Read(kDbr0) & static_cast<uint8_t>(~kBtbtrEn));
  platform::RestoreFlags(f);
  return value;
}

void OrTr2i5(uint16_t mask) { ChangeTr2i5(mask, 0); }
void AndNotTr2i5(uint16_t mask) { ChangeTr2i5(0, mask); }

void BtbFullEnable() {
  platform::Flags f = platform::SaveFlagsCli();
  Write(kDbr0, Read(kDbr0) | kBtbtrEn);
  platform::WriteTr1(kTr1Index5);
  uint32_t value = platform::ReadTr2();
  platform::IoDelay();
  // Clears control bits 4-0 of index 5 and keeps the rest.
  platform::WriteTr2(value & 0xFFFFFFE0u);
  platform::IoDelay();
  platform::WriteTr1(kTr1Index4);
  // TR1 now selects index 4, so this reads and writes that word instead, setting its bits 10-8.
  platform::WriteTr2(platform::ReadTr2() | 0x00000700u);
  platform::WriteTr1(0x00000003);
  platform::WriteTr1(0x00000000);
  Write(kDbr0, Read(kDbr0) & static_cast<uint8_t>(~kBtbtrEn));
  platform::RestoreFlags(f);
}

}  // namespace hwlib
