// Screen set 0: the processor, its clock, the memory and the video card,
// measured afresh at every draw.
#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/ident.h"
#include "hwlib/out.h"
#include "hwlib/probe.h"
#include "runtime/crt.h"
#include "setup/keys.h"
#include "setup/setup.h"

namespace setup {

namespace {

// FC00h is 64512 KB; with the first 1024 KB, which the CMOS value leaves out, that makes exactly
// 64 MB.
constexpr uint16_t kCmosMaxKb = 0xFC00;  // above it the screen says ">64 MB"
// With a version such as 2.0 the line has 39 characters before the name, so 38 more make 77 of the
// window's 78 columns.
constexpr unsigned kOemShown = 38;

// What one draw found.
struct MainProbes {
  uint8_t dir0, dir1, dir4;
  hwlib::CpuidData cpuid;
  hwlib::M1Decoding decoding;
  uint16_t cmosKb;
  int32_t videoKb;
  uint8_t vbeMajor, vbeMinor;
  hwlib::Text<255> oem;
  int16_t lfbMb;
  uint32_t lfbAddress;
};
// Kept outside the functions because the hooks receive only a number and have no other way to
// reach the results.
MainProbes probes;

// Conditions of the layout.
enum : uint8_t {
  // Starts at 1, since DrawPieces takes a condition of 0 as "no condition". The values below start
  // at 1 for the same reason.
  kVendorWord = 1, kLPart, kHasDir4, kUnusual, kFullLine, kShortLine, kFullDir4,
  kVideoMemoryKnown, kVideoMemoryFailed, kLfbFailed, kLfbNone, kLfbFound,
};
// Values, and the probes, which write nothing, where the draw runs them.
enum : uint8_t {
  kReadIdentification = 1, kReadCpuid, kReadCmos, kReadVbe,
  kMhz, kRatio, kPart, kDir0, kDir4, kRevisionText, kDir1, kStepId, kRevision,
  kType, kFamily, kModel, kStep, kCmpxchg8b, kDebugExt,
  kMemory, kVbeVersion, kOem, kVideoMemory, kLfbMb, kLfbAddress,
};

// With "Cyrix " and a DIR4 value the processor line would pass the window
// (81 characters with a three-digit clock): its short form leaves out the
// heading's indent and writes the two registers as "DIR0/DIR4: 31h/0Ah".
const Piece kLines[] = {
    Value(kLightCyan, kReadIdentification),
    If(kFullLine, At(2, 9, kYellow, "  CPU Info: ")),
    If(kShortLine, At(2, 9, kYellow, "CPU Info: ")),
    If(kVendorWord, Then(kLightGreen, "Cyrix ")),
    Then(kLightGreen, "6x86"),
    If(kLPart, Then(kLightCyan, "L")),
    Then(kLightGreen, ", "),
    Value(kLightCyan, kMhz),
    Then(kLightGreen, " MHz, "),
    Value(kLightCyan, kRatio),
    Then(kLightGreen, "x Core/Bus Clock,"),
    Then(kLightCyan, " ", kPart),
    Then(kLightGreen, "-part"),
    If(kFullLine, Then(kLightGreen, " (DIR0: ")),
    If(kShortLine, Then(kLightGreen, " (DIR0/DIR4: ")),
    Value(kLightCyan, kDir0),
    If(kFullDir4, Then(kLightGreen, ", DIR4: ")),
    If(kShortLine, Then(kLightGreen, "/")),
    If(kHasDir4, Value(kLightCyan, kDir4)),
    Then(kLightGreen, ")"),

    At(2, 10, kLightGreen, "            Revision "),
    Value(kLightCyan, kRevisionText),
    Then(kLightGreen, " (DIR1: "),
    Value(kLightCyan, kDir1),
    Then(kLightGreen, " == Step ID "),
    Value(kLightCyan, kStepId),
    Then(kLightGreen, ", Revision "),
    Value(kLightCyan, kRevision),
    Then(kLightGreen, ")"),

    Value(kLightCyan, kReadCpuid),  // CCR4 bit 7 ends as it was found
    At(2, 11, kLightGreen, "            CPUID Data: Type "),
    Value(kLightCyan, kType),
    Then(kLightGreen, ", Family "),
    Value(kLightCyan, kFamily),
    Then(kLightGreen, ", Model "),
    Value(kLightCyan, kModel),
    Then(kLightGreen, ", Step "),
    Value(kLightCyan, kStep),
    At(2, 12, kLightGreen, "                        CMPXCHG8B instruction: "),
    Value(kLightCyan, kCmpxchg8b),
    At(2, 13, kLightGreen, "                        Debugging Extensions : "),
    Value(kLightCyan, kDebugExt),
    If(kUnusual, At(2, 14, kLightRed, "            This CPU is unusual in some way. Please contact the author!")),

    Value(kLightCyan, kReadCmos),
    At(2, 15, kLightGreen, "              System Mem (CMOS): "),
    Value(kLightCyan, kMemory),

    Value(kLightCyan, kReadVbe),
    At(2, 16, kYellow, "  Video Info: "),
    Then(kLightGreen, "VESA VBE Version : "),
    Value(kLightCyan, kVbeVersion),
    Then(kLightCyan, " - ", kOem),
    At(2, 17, kLightGreen, "              Video Memory Size: "),
    If(kVideoMemoryKnown, Value(kLightCyan, kVideoMemory)),
    If(kVideoMemoryFailed, Then(kLightRed, "detection failed")),
    At(2, 18, kLightGreen, "              LFB Start Address: "),
    If(kLfbFailed, Then(kLightRed, "detection failed")),
    If(kLfbNone, Then(kLightCyan, "not detected")),
    If(kLfbFound, Value(kLightCyan, kLfbMb)),
    If(kLfbFound, Then(kLightGreen, " (")),
    If(kLfbFound, Value(kLightCyan, kLfbAddress)),
    If(kLfbFound, Then(kLightGreen, ")")),
};

// Asked piece by piece during the drawing, so a condition is valid only after the read entry that
// fills its fields; kUnusual therefore stands behind kReadCpuid in the table.
bool Holds(uint8_t when) {
  const MainProbes& p = probes;
  switch (when) {
    case kVendorWord: return p.decoding.vendorWord;
    case kLPart: return p.decoding.lPart;
    case kHasDir4: return p.dir4 != 0;
    case kShortLine: return p.decoding.vendorWord && p.dir4 != 0;
    // The exact opposite of kShortLine, so one of the two headings is drawn and not both.
    case kFullLine: return !(p.decoding.vendorWord && p.dir4 != 0);
    // Without the vendor word there is room for the long form, ", DIR4: " and the value.
    case kFullDir4: return !p.decoding.vendorWord && p.dir4 != 0;
    // A CPUID step other than 0 counts as unusual even when the decoding raises no flag.
    case kUnusual: return p.decoding.unusual || p.cpuid.step != 0;
    case kVideoMemoryKnown: return p.videoKb > 0;
    case kVideoMemoryFailed: return p.videoKb <= 0;
    // The sign of lfbMb carries the result: negative for a failed detection, 0 for no frame
    // buffer, positive for its address in MB.
    case kLfbFailed: return p.lfbMb < 0;
    case kLfbNone: return p.lfbMb == 0;
    case kLfbFound: return p.lfbMb > 0;
    default: return false;
  }
}

void PutDecimal(int32_t value, const char* suffix = "") {
  // A 32-bit number takes at most 11 characters with its sign, which leaves 5 for the suffix.
  hwlib::Text<16> t;
  hwlib::AddDec(t, value);
  t.Add(suffix);
  ConPut(t);
}

void PutMemory(uint16_t v) {
  if (v == 0) return ConPut("?");
  if (v > kCmosMaxKb) return ConPut(">64 MB");
  // Adds the first MB and half a MB for rounding: 15000 gives 16536 / 1024, shown as 16 MB.
  PutDecimal((static_cast<int32_t>(v) + 1024 + 512) / 1024, " MB");
}

void ReadIdentification() {
  MainProbes& p = probes;
  p.dir0 = hwlib::GetCfgReg(hwlib::kDir0);
  p.dir1 = hwlib::GetCfgReg(hwlib::kDir1);
  p.dir4 = hwlib::GetCfgReg(hwlib::kDir4);
  // The first line needs the ratio, the part and the L before CPUID is read, so the decoding runs
  // here with empty CPUID data and again in ReadCpuid.
  p.decoding = hwlib::DecodeM1(p.dir0, p.dir1, hwlib::CpuidData{});
}

void ReadCpuid() {
  MainProbes& p = probes;
  p.cpuid = hwlib::ReadCpuidData();
  p.decoding = hwlib::DecodeM1(p.dir0, p.dir1, p.cpuid);  // the unusual flag needs the CPUID data
}

void ReadCmos() {
  uint16_t v = hwlib::ReadCmosExtMem();
  probes.cmosKb = v;
  // Kept for use outside this screen: 0 when unknown, -1 above the limit, otherwise the total in
  // KB, so 15360 becomes 16384.
  state.memorySizeKb = v == 0 ? 0 : v > kCmosMaxKb ? -1 : static_cast<int32_t>(v) + 1024;
}

void ReadVbe() {
  MainProbes& p = probes;
  // Also fills in the version numbers that kVbeVersion prints; a result of 0 or less shows as a
  // failed detection.
  p.videoKb = hwlib::VbeInfo(p.vbeMajor, p.vbeMinor);
  p.oem = hwlib::VbeOemString();
  p.lfbMb = hwlib::VbeLfbAddress(p.lfbAddress);
}

void Write(uint8_t value) {
  const MainProbes& p = probes;
  const hwlib::M1Decoding& d = p.decoding;
  // The read entries print nothing but must stand in the table before the values they supply,
  // since DrawPieces runs them in table order.
  switch (value) {
    case kReadIdentification: return ReadIdentification();
    case kReadCpuid: return ReadCpuid();
    case kReadCmos: return ReadCmos();
    case kReadVbe: return ReadVbe();
    // Prints the number itself, so the clock is measured while the line is being written.
    case kMhz: return hwlib::MeasureCoreMhz();
    case kRatio: return PutDecimal(d.ratio);
    case kPart: return ShowChar(d.part);
    case kDir0: return hwlib::WriteHexByte(p.dir0);
    case kDir4: return hwlib::WriteHexByte(p.dir4);
    case kRevisionText: return ConPut(d.revisionText);
    case kDir1: return hwlib::WriteHexByte(p.dir1);
    case kStepId: return PutDecimal(d.stepId);
    case kRevision: return PutDecimal(d.revision);
    case kType: return PutDecimal(p.cpuid.type);
    case kFamily: return PutDecimal(p.cpuid.family);
    case kModel: return PutDecimal(p.cpuid.model);
    case kStep: return PutDecimal(p.cpuid.step);
    case kCmpxchg8b: return ConPut(p.cpuid.cmpxchg8b ? "yes" : "no");
    case kDebugExt: return ConPut(p.cpuid.debugExt ? "yes" : "no");
    case kMemory: return PutMemory(p.cmosKb);
    case kVbeVersion:
      // The point goes out as the suffix of the major number, giving "2." and then "0".
      PutDecimal(p.vbeMajor, ".");
      return PutDecimal(p.vbeMinor);
    case kOem: {
      hwlib::Text<kOemShown> oem;
      oem.AddRange(p.oem, 0, kOemShown);
      return ConPut(oem);
    }
    case kVideoMemory:
      // Sizes that are not whole megabytes stay in KB: 1536 shows as "1536 KB", 4096 as "4 MB".
      if (p.videoKb % 1024) return PutDecimal(p.videoKb, " KB");
      return PutDecimal(p.videoKb / 1024, " MB");
    case kLfbMb: return PutDecimal(p.lfbMb, " MB");
    case kLfbAddress: return hwlib::WriteHexDword(p.lfbAddress);
    default: return;
  }
}

const PieceHooks kHooks = {Holds, Write};

}  // namespace

void DrawMainScreen() {
  OpenContent(" Relevant System Information (Also called Main Screen) ");
  DrawPieces(kLines, &kHooks);
  // Called although this screen has no keys of its own: the empty list clears the key help left by
  // the screen shown before.
  DrawKeyHelp(ScreenKeyHelp(ScreenId::Main));
}

}  // namespace setup
