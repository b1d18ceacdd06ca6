// -linbuf, -manbuf and -killbuf: an address region with write gathering over
// the video card's linear frame buffer, placed or removed.
#include <cstdint>

#include "hwlib/cfgreg.h"
#include "hwlib/out.h"
#include "hwlib/probe.h"
#include "optimizer/optimizer.h"

namespace optimizer {

namespace {

using hwlib::Put;
using hwlib::PutDec;
using hwlib::PutLn;

// Points an address region at the video card's linear frame buffer and turns on write gathering
// there, or clears such a region again. LinbufStep detects the address and memory size through
// VBE, ManbufStep takes them from the run settings, and both go through RegionFor and PlaceRegion.
// KillbufStep clears a region given by number, by start address or by detection. Searches cover
// regions 0 to 6 and pass over region 3 while it is the SMM region. A failed placement sets
// run.lfbFailed as well as run.problemsFound.
constexpr int kRegions = 7;        // ARR7 is the main memory region: never used
using hwlib::kSm3;
constexpr uint8_t kRcrWg = 0x09;   // RCD and WG
constexpr int32_t kMaxBlockKb = 32768;

// Index of region n's high, middle and low byte.
uint8_t High(int n) { return hwlib::ArrIndexTable[n][2]; }
uint8_t Middle(int n) { return hwlib::ArrIndexTable[n][1]; }
uint8_t Low(int n) { return hwlib::ArrIndexTable[n][0]; }

bool Arr3IsSmm() { return (hwlib::GetCfgReg(hwlib::kCcr1) & kSm3) != 0; }

// The region that starts exactly at megabyte m, whatever its size code.
int FindArrByStart(int32_t m) {
  for (int n = 0; n < kRegions; ++n) {
    if (n == 3 && Arr3IsSmm()) continue;
    uint8_t h = hwlib::GetCfgReg(High(n));
    uint8_t d = hwlib::GetCfgReg(Middle(n));
    uint8_t l = hwlib::GetCfgReg(Low(n));
    // The high byte counts steps of 16 MB and the upper half of the middle byte single megabytes:
    // 14 and 0x40 make 14 * 16 + 4 = 228. The two zero tests pass over regions that do not start
    // on a whole megabyte.
    if ((d & 0x0F) == 0 && (l & 0xF0) == 0 && h * 16 + (d >> 4) == m) return n;
  }
  return -1;
}

// A size code of 0 marks a region as unused, which is the state ClearArr leaves.
bool Free(int n) { return (hwlib::GetCfgReg(Low(n)) & 0x0F) == 0; }

// ARR3 comes last: it may be the SMM region.
int FindFreeArr() {
  static const uint8_t kOrder[] = {0, 1, 2, 4, 5, 6};
  for (uint8_t n : kOrder)
    if (Free(n)) return n;
  if (Free(3) && !Arr3IsSmm()) return 3;
  return -1;
}

void SetLfbArr(int n, int32_t m, int32_t kb, int32_t& block) {
  hwlib::SetCfgReg(High(n), static_cast<uint8_t>(m / 16));
  hwlib::SetCfgReg(Middle(n), static_cast<uint8_t>((m % 16) * 16));
  uint8_t code = 8;
  block = 512;
  // Doubles the block until it covers kb: 3000 KB goes 512, 1024, 2048, 4096 and ends with code
  // 11. Code 14, 32768 KB, is the upper limit, so larger memory is covered only in part.
  while (code < 14 && kb > block) {
    ++code;
    block *= 2;
  }
  if (kb > kMaxBlockKb) {
    PutLn("WARNING: Video Memory larger than 32 MB, exceeding part can not be covered!");
    run.problemsFound = true;
  }
  // The size code goes in after the address bytes, so a free region is switched on only once its
  // start is complete.
  hwlib::SetCfgReg(Low(n), code);
  hwlib::SetCfgReg(hwlib::RcrIndexTable[n], kRcrWg);
}

void ClearArr(int n) {
  hwlib::SetCfgReg(High(n), 0);
  hwlib::SetCfgReg(Middle(n), 0);
  hwlib::SetCfgReg(Low(n), 0);
  hwlib::SetCfgReg(hwlib::RcrIndexTable[n], 0);
}

void ReportArrNotSet(const char* text) {
  Put("WARNING: ");
  Put(text);
  PutLn("! ARR not set!");
  run.problemsFound = true;
}

// Found by its start, else the first free one; -1 after the warning.
int RegionFor(int32_t m) {
  // Looking by start first reuses a region already at this address, so a repeated run overwrites
  // it instead of taking up another.
  int n = FindArrByStart(m);
  if (n == -1) n = FindFreeArr();
  if (n == -1) {
    ReportArrNotSet("No free ARR:s detected");
    run.lfbFailed = true;
  }
  return n;
}

void PlaceRegion(int n, int32_t m, int32_t kb, const char* okLine) {
  int32_t block;
  SetLfbArr(n, m, kb, block);
  if (run.verbose) {
    Put("  ARR/RCR");
    PutDec(n);
    Put(" set; Address: ");
    PutDec(m);
    Put(" MB, Block Size: ");
    PutDec(block);
    PutLn(" KB, WG enabled");
  } else {
    PutLn(okLine);
  }
  // Only a warning, the region stays set: 228 MB is 233472 KB, a multiple of 4096 but not of
  // 32768.
  if ((m * 1024) % block != 0) {
    PutLn("WARNING: The Address is not a multiple of the Block Size!");
    run.problemsFound = true;
  }
}

void LfbFailed(const char* text) {
  ReportArrNotSet(text);
  run.lfbFailed = true;
}

}  // namespace

void LinbufStep() {
  if (run.verbose) PutLn("> -linbuf defined, setting up an ARR for the LFB:");
  uint32_t address;
  int16_t m = hwlib::VbeLfbAddress(address);
  if (m == -1) return LfbFailed("Linear Frame Buffer detection failed");
  if (m == 0) return LfbFailed("Linear Frame Buffer not detected");
  if (run.verbose) {
    Put("  Linear Frame Buffer detected at ");
    PutDec(m);
    PutLn(" MB");
  }
  uint8_t major, minor;
  int32_t kb = hwlib::VbeInfo(major, minor);
  if (kb <= 0) return LfbFailed("Video Memory Size detection failed");
  if (run.verbose) PutVideoMemory("  ", kb);
  int n = RegionFor(m);
  if (n == -1) return;
  PlaceRegion(n, m, kb, "Linear Frame Buffer setup OK");
}

void ManbufStep() {
  run.lfbFailed = false;  // the outcome of -manbuf decides
  // A size of 32 MB gives 32768 KB, the largest block, and still passes without the size warning.
  int32_t kb = run.manbufSizeMb * 1024;
  if (run.verbose) {
    PutLn("> -manbuf defined, setting up an ARR for the LFB:");
    Put("  Linear Frame Buffer defined at ");
    PutDec(run.manbufAddrMb);
    PutLn(" MB");
    Put("  ");
    PutDec(kb);
    PutLn(" KB Video Memory defined");
  }
  int n = RegionFor(run.manbufAddrMb);
  if (n == -1) return;
  PlaceRegion(n, run.manbufAddrMb, kb, "Linear Frame Buffer setup OK (-manbuf)");
}

void KillbufStep() {
  bool verbose = run.verbose;
  if (verbose) PutLn("> -killbuf defined, clearing ARR/RCR used for the LFB:");
  int32_t v = run.killbufValue;
  // Values 0 to 6 are region numbers, larger ones start addresses in megabytes: 5 clears region 5,
  // while 224 looks for the region that starts at 224 MB.
  if (run.killbufMode == 0 && v < kRegions) {
    if (verbose) {
      Put("  ARR/RCR");
      PutDec(v);
      PutLn(" defined for clearing");
    }
    ClearArr(v);
    if (verbose) PutLn("  Cleared OK");
    return;
  }
  const char* missing = "WARNING! No ARR with the specified -killbuf Start Address found!";
  const char* cleared = " cleared OK";
  if (run.killbufMode == 0) {
    if (verbose) {
      Put("  LFB Start Address to be cleared defined at ");
      PutDec(v);
      PutLn(" MB, searching for ARR");
    }
  } else {
    if (verbose) PutLn("  No definition for -killbuf, detecting the LFB");
    uint32_t address;
    v = hwlib::VbeLfbAddress(address);
    // Covers both results that LinbufStep tells apart: -1 for a failed detection and 0 for no
    // frame buffer.
    if (v < 1) {
      run.problemsFound = true;
      PutLn("WARNING! LFB not detected! -killbuf failed!");
      return;
    }
    if (verbose) {
      Put("  LFB detected at ");
      PutDec(v);
      PutLn(" MB, searching for corresponding ARR");
    }
    missing = "WARNING! No ARR with the detected LFB Starting Adress found!";
    cleared = " Cleared OK";
  }
  int n = FindArrByStart(v);
  if (n == -1) {
    run.problemsFound = true;
    PutLn(missing);
    return;
  }
  ClearArr(n);
  if (verbose) {
    Put("  ARR");
    PutDec(n);
    PutLn(cleared);
  }
}

}  // namespace optimizer
