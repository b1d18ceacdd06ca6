// Behaviour of the simulated parts that no source in reach documents. Each
// value here is a guess; the model reads it from this file only, so a better
// fact changes one line.
#pragma once

#include <cstdint>

namespace sim::guess {

// TR1 bits 5-3 select the TR2 word (28h -> 5, 20h -> 4); bits 2-0 are taken as
// command bits without a modelled effect (the package writes 3 and 0 as
// commands). Words 6 and 7 do not exist: reads give 0, writes are lost.
inline int Tr2Word(uint32_t tr1) {
  int word = static_cast<int>((tr1 >> 3) & 7);
  return word < 6 ? word : -1;
}
inline constexpr uint32_t kMissingTr2Word = 0x00000000;

// Low flags byte after DIV 5 by 2 with SF ZF AF PF CF cleared, on the parts
// that change the flags: AF and PF set, as an Intel 486 was seen to leave them.
inline constexpr uint8_t kIntelDivFlags = 0x16;

// The MII (a 6x86MX with DIR1 08h or above) answers CPUID leaf 1 as the
// 6x86MX does.
inline constexpr uint32_t kMiiCpuidEax = 0x0600;

// DIR2 (FBh) is read-only like the other identification registers.
inline constexpr bool kDir2ReadOnly = true;

// Reserved bits of the implemented registers keep what is written to them.
inline constexpr uint8_t kReservedBitsWritable = 0xFF;

// SMI_LOCK locks itself (only a reset clears it), and CCR1 bit 3 ("MMAC")
// is locked with the documented SMM bits of CCR1.
inline constexpr uint8_t kCcr1SmmBits = 0x8E;  // SM3, MMAC, SMAC, USE_SMI
inline constexpr uint8_t kCcr3SmmBits = 0x03;  // NMI_EN, SMI_LOCK

// Counter define values other than F2h do not count.
inline constexpr uint8_t kCountCoreClocks = 0xF2;
// The performance counter also exists on the 6x86MX.
inline constexpr bool kM2HasCounter = true;

// Accesses to other ports between the 22h write and the 23h access keep the
// latched index; a read of 22h goes to the bus (FFh) and keeps it too.
inline constexpr bool kOtherPortsKeepIndex = true;

// The EFLAGS ID bit (21) can be toggled only while CPUID is executable.
inline constexpr bool kIdFlagFollowsCpuid = true;

// CPUID leaves beyond the highest one answer all zeros.
inline constexpr uint32_t kUnknownLeaf = 0;

// Virtual time: an I/O access takes about 1 us of bus time; one Spin step is
// a short loop of a few core clocks.
inline constexpr double kIoAccessMicroseconds = 1.0;
inline constexpr uint32_t kSpinStepClocks = 4;

// The BIOS teletype's BEL: channel 2 at count 0533h (about 896 Hz) on the
// speaker for about half a second while the BIOS waits.
inline constexpr uint16_t kBellCount = 0x0533;
inline constexpr double kBellMicroseconds = 500000.0;

// Where DOS puts the program: its environment, then the PSP, in the low
// memory a DOS 5 with drivers leaves free; the environment holds what a
// plain COMMAND.COM sets.
inline constexpr uint16_t kEnvironmentSegment = 0x0A00;
inline constexpr uint16_t kPspSegment = 0x0A10;
inline constexpr const char* kEnvironmentStrings = "COMSPEC=C:\\COMMAND.COM";
// The simulated DOS. A directory's full path ("C:\" and the rest) holds at
// most 66 characters, so that INT 21h 47h can give it in its 64-byte buffer;
// a longer one is "path not found". A path handed to a service holds at most
// 127 characters.
inline constexpr unsigned kDosMaxDirectoryPath = 66;
inline constexpr unsigned kDosMaxPathArgument = 127;
// Conventional memory a program finds free (INT 21h 48h, BX = FFFFh), in
// paragraphs: about 576 KB under DOS 5 with a small program loaded.
inline constexpr uint16_t kDosLargestBlock = 0x9000;
// Free space on a simulated drive: 64 MB, as a disk of the time had.
inline constexpr uint64_t kDosFreeBytes = 64ull << 20;
// File times on the simulated drives are the host's, taken as UTC.

}  // namespace sim::guess
