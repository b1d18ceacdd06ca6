// -linbuf, -manbuf and -killbuf over the address regions, on cards with and
// without the VESA extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/optimizer/korvane_test.h"

namespace korvane_test {
namespace {

// A case that expects this line also expects exit code 2, and it is then the last line of the
// report. A case without it expects 0. This holds even when a region was written, as with an
// address that is not a multiple of its block.
constexpr const char* kProblems = "WARNING! Some problems encountered, process might have failed!";

// The 6x86 profile's regions, stated here so that the cases read alone:
// ARR0 A0000h 128 KB, ARR1 C0000h 256 KB, ARR3 A8000h 32 KB as the SMM region
// (CCR1 SM3 set), ARR2 and ARR4-6 free (all bytes 0, so they start at 0 MB).
const Regs kRegions = {
    {0xC1, 0x82}, {0xE9, 0x21}, {0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x06}, {0xC7, 0x00}, {0xC8, 0x0C},
    {0xC9, 0x07}, {0xCA, 0x00}, {0xCB, 0x00}, {0xCC, 0x00}, {0xCD, 0x00}, {0xCE, 0x0A}, {0xCF, 0x84},
    {0xD0, 0x00}, {0xD1, 0x00}, {0xD2, 0x00}, {0xD3, 0x00}, {0xD4, 0x00}, {0xD5, 0x00}, {0xD6, 0x00},
    {0xD7, 0x00}, {0xD8, 0x00}, {0xDE, 0x00}, {0xDF, 0x00}, {0xE0, 0x00}, {0xE1, 0x00}, {0xE2, 0x00},
};
// ARR2 and ARR4-6 in use (16 MB, 17 MB, 18 MB, 19 MB; 4 KB each).
const Regs kAllInUse = {{0xCA, 0x01}, {0xCB, 0x00}, {0xCC, 0x01}, {0xD0, 0x01}, {0xD1, 0x10}, {0xD2, 0x01},
                        {0xD3, 0x01}, {0xD4, 0x20}, {0xD5, 0x01}, {0xD6, 0x01}, {0xD7, 0x30}, {0xD8, 0x01}};
// ARR6 starts at E0000000h, which is 3584 MB, with size code 0Bh for 4 MB and 09h in its RCR at
// E2h. The -killbuf cases clear this region, or expect it untouched when no frame buffer is
// detected.
const Regs kArr6AtE0 = {{0xD6, 0xE0}, {0xD7, 0x00}, {0xD8, 0x0B}, {0xE2, 0x09}};
// ARR2 at 16 MB, 4 KB long. It takes the first region the program would otherwise use, so the next
// one placed lands in ARR4 at D0h-D2h.
const Regs kArr2InUse = {{0xCA, 0x01}, {0xCB, 0x00}, {0xCC, 0x01}};

// The parts are kept in the order given, and Pc::Set writes the pairs one after the other, so for
// an index that appears twice the last value would count.
Regs Join(std::initializer_list<Regs> parts) {
  Regs r;
  for (const Regs& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Report of a -justbuf run: with -v the list (given here), the program path
// and the MAPEN/ARREN lines frame `body`; without it only the banner and the
// processor line come first.
std::string JustbufReport(const std::vector<std::string>& listed, const std::vector<std::string>& body,
                          bool arrenWasSet = true) {
  // The report begins with an empty line, and Lines ends each entry with CR LF, so an empty string
  // in the list stands for a blank line.
  std::vector<std::string> l = {"", kBanner, ""};
  if (listed.empty()) {
    // An empty list doubles as the sign that -v was not given. arrenWasSet has no effect on this
    // branch, because the ARREN line belongs to the trace.
    l.insert(l.end(), {kProcessor, ""});
  } else {
    // The entries of `listed` follow this heading unchanged, so each one must bring its own two
    // leading spaces.
    l.push_back("> Following command line parameters recognized:");
    l.insert(l.end(), listed.begin(), listed.end());
    // The region is always shown going to 0 here, while the left figure depends on the start
    // state: E9h = 21h has bit 5 set and gives "1 -> 0", E9h = 01h gives "0 -> 0".
    l.insert(l.end(), {std::string("> Program path: ") + kPath, "", kProcessor, "", "> MAPEN -> 0001",
                       arrenWasSet ? "> ARREN:   1 -> 0" : "> ARREN:   0 -> 0"});
  }
  // Whatever closes the report has to come with `body`: the ARREN and MAPEN lines at the end of a
  // trace, the blank line after them and kProblems are not added here.
  l.insert(l.end(), body.begin(), body.end());
  return Lines(l);
}

// One run of the program with a frame buffer option: the machine before it, the command line, and
// the report, exit code and registers expected afterwards.
struct BufferCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  // Each case starts with -j, whose report JustbufReport builds. Addresses and memory sizes after
  // -m: are in MB.
  const char* args;
  // Written after kRegions, so an index named here replaces the common value. Setting C1h to 02h,
  // for example, clears SM3 (bit 7) and turns ARR3 from the SMM region into an ordinary one.
  Regs before;  // on top of kRegions
  // The program lists the options in an order of its own, not as typed: "-j -v -l -k" style input
  // is expected with -justbuf and -verbose last.
  std::vector<std::string> listed;  // the recognised-parameter list: -v given
  // Lines from the first frame buffer message to the end of the report, in the order printed. It
  // is empty when a run without -v has nothing to say, as after clearing a region by number.
  std::vector<std::string> body;
  // 0, or 2 when a warning was given. A failed -linbuf still yields 2 when a following -manbuf
  // places its region.
  int code;
  // Checks just the indexes named, so a register that must stay as it was has to be listed too.
  // For -m:40,16 the start is 02800000h: high byte 02h, middle byte 80h, and low byte 0Dh, the
  // code for 16 MB.
  Regs after;
  // Memory is given in KB and the address in bytes: Card(4096, 0xE0000000) is reported as 4 MB at
  // 3584 MB. The default lets cases that need no card leave the field out.
  std::optional<sim::VbeCard> card = std::nullopt;  // none: a VGA BIOS without VBE
};

// Together the cases fix how a region is chosen. One that already starts at the address is reused
// first. Otherwise the first free one of ARR2, ARR4, ARR5 and ARR6 is taken, and ARR3 comes last,
// provided SM3 is clear. If none is left nothing is written and the run ends with 2. ARREN ends
// set once a region is placed, even if it was clear before, but stays clear after a failure.
const BufferCase kBufferCases[] = {
    {"ManbufUnaligned",
     "-j -m:40,16",
     {},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)", "WARNING: The Address is not a multiple of the Block Size!",
      kProblems},
     2,
     {{0xCA, 0x02}, {0xCB, 0x80}, {0xCC, 0x0D}, {0xDE, 0x09}, {0xE9, 0x21}}},
    {"ManbufAbove32Mb",
     "-j -v -manbuf:64,48",
     {},
     {"  -manbuf", "  -justbuf", "  -verbose"},
     {"> -manbuf defined, setting up an ARR for the LFB:", "  Linear Frame Buffer defined at 64 MB",
      "  49152 KB Video Memory defined",
      "WARNING: Video Memory larger than 32 MB, exceeding part can not be covered!",
      "  ARR/RCR2 set; Address: 64 MB, Block Size: 32768 KB, WG enabled", "> ARREN: a 0 -> 1",
      "> MAPEN -> 0000", "", kProblems},
     2,
     {{0xCA, 0x04}, {0xCB, 0x00}, {0xCC, 0x0E}, {0xDE, 0x09}, {0xE9, 0x21}}},
    {"ManbufNoMemory",
     "-j -m:32,0",
     {},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xCA, 0x02}, {0xCB, 0x00}, {0xCC, 0x08}, {0xDE, 0x09}}},
    {"ManbufHighestAddress",
     "-j -m:4095,4",
     {},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)", "WARNING: The Address is not a multiple of the Block Size!",
      kProblems},
     2,
     {{0xCA, 0xFF}, {0xCB, 0xF0}, {0xCC, 0x0B}, {0xDE, 0x09}}},
    // A region is found by its start even when its size code says free.
    {"FoundByStartBeforeFree",
     "-j -m:32,4",
     {{0xD3, 0x02}, {0xD4, 0x00}, {0xD5, 0x00}},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xD3, 0x02}, {0xD4, 0x00}, {0xD5, 0x0B}, {0xE1, 0x09}, {0xCA, 0x00}, {0xCB, 0x00}, {0xCC, 0x00},
      {0xDE, 0x00}}},
    {"SmmArr3NotFoundByStart",
     "-j -m:32,4",
     {{0xCD, 0x02}, {0xCE, 0x00}, {0xCF, 0x05}},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xCA, 0x02}, {0xCB, 0x00}, {0xCC, 0x0B}, {0xCD, 0x02}, {0xCE, 0x00}, {0xCF, 0x05}, {0xDF, 0x00}}},
    {"Arr3FoundByStartWithoutSmm",
     "-j -m:32,4",
     {{0xC1, 0x02}, {0xCD, 0x02}, {0xCE, 0x00}, {0xCF, 0x05}},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xCD, 0x02}, {0xCE, 0x00}, {0xCF, 0x0B}, {0xDF, 0x09}, {0xCC, 0x00}}},
    {"Arr3IsTheLastFreeOne",
     "-j -m:64,4",
     Join({kAllInUse, {{0xC1, 0x02}, {0xCF, 0x00}}}),
     {},
     {"Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xCD, 0x04}, {0xCE, 0x00}, {0xCF, 0x0B}, {0xDF, 0x09}}},
    {"Arr3AfterTheOthers",
     "-j -m:64,4",
     {{0xC1, 0x02}, {0xCA, 0x01}, {0xCB, 0x00}, {0xCC, 0x01}, {0xCF, 0x00}},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xD0, 0x04}, {0xD1, 0x00}, {0xD2, 0x0B}, {0xE0, 0x09}, {0xCF, 0x00}, {0xDF, 0x00}}},
    {"FreeArr3IsSmm",
     "-j -m:64,4",
     Join({kAllInUse, {{0xCF, 0x00}}}),
     {},
     {"WARNING: No free ARR:s detected! ARR not set!", kProblems},
     2,
     {{0xCD, 0x00}, {0xCE, 0x0A}, {0xCF, 0x00}, {0xDF, 0x00}, {0xE9, 0x21}}},
    // No region placed and ARREN clear at start: it stays clear.
    {"NoFreeArrArrenStaysOff",
     "-j -v -m:64,4",
     Join({kAllInUse, {{0xE9, 0x01}}}),
     {"  -manbuf", "  -justbuf", "  -verbose"},
     {"> -manbuf defined, setting up an ARR for the LFB:", "  Linear Frame Buffer defined at 64 MB",
      "  4096 KB Video Memory defined", "WARNING: No free ARR:s detected! ARR not set!", "> MAPEN -> 0000", "",
      kProblems},
     2,
     {{0xE9, 0x01}, {0xCC, 0x01}, {0xD2, 0x01}, {0xD5, 0x01}, {0xD8, 0x01}, {0xDE, 0x00}, {0xE0, 0x00}}},
    {"KillbufAddressWithoutRegion",
     "-j -k:32",
     {},
     {},
     {"WARNING! No ARR with the specified -killbuf Start Address found!", kProblems},
     2,
     {{0xC4, 0x00}, {0xC5, 0x0A}, {0xC6, 0x06}, {0xCC, 0x00}}},
    {"KillbufArrNumber",
     "-j -v -k:6",
     kArr6AtE0,
     {"  -killbuf", "  -justbuf", "  -verbose"},
     {"> -killbuf defined, clearing ARR/RCR used for the LFB:", "  ARR/RCR6 defined for clearing", "  Cleared OK",
      "> ARREN: a 0 -> 1", "> MAPEN -> 0000", ""},
     0,
     {{0xD6, 0x00}, {0xD7, 0x00}, {0xD8, 0x00}, {0xE2, 0x00}}},
    {"KillbufAddress",
     "-j -v -killbuf:3584",
     kArr6AtE0,
     {"  -killbuf", "  -justbuf", "  -verbose"},
     {"> -killbuf defined, clearing ARR/RCR used for the LFB:",
      "  LFB Start Address to be cleared defined at 3584 MB, searching for ARR", "  ARR6 cleared OK",
      "> ARREN: a 0 -> 1", "> MAPEN -> 0000", ""},
     0,
     {{0xD6, 0x00}, {0xD7, 0x00}, {0xD8, 0x00}, {0xE2, 0x00}}},
    // By number the region is cleared whatever it is, the SMM region too.
    {"KillbufNumberTakesSmmRegion",
     "-j -k:3",
     {{0xDF, 0x01}},
     {},
     {},
     0,
     {{0xCD, 0x00}, {0xCE, 0x00}, {0xCF, 0x00}, {0xDF, 0x00}, {0xC1, 0x82}}},
    {"KillbufAutomaticWithoutVbe",
     "-j -v -k",
     kArr6AtE0,
     {"  -killbuf", "  -justbuf", "  -verbose"},
     {"> -killbuf defined, clearing ARR/RCR used for the LFB:", "  No definition for -killbuf, detecting the LFB",
      "WARNING! LFB not detected! -killbuf failed!", "> ARREN: a 0 -> 1", "> MAPEN -> 0000", "", kProblems},
     2,
     {{0xD6, 0xE0}, {0xD7, 0x00}, {0xD8, 0x0B}, {0xE2, 0x09}}},
    {"LinbufWithoutVbe",
     "-j -l",
     {{0xE9, 0x01}},
     {},
     {"WARNING: Linear Frame Buffer detection failed! ARR not set!", kProblems},
     2,
     {{0xE9, 0x01}, {0xCC, 0x00}, {0xD2, 0x00}}},
    {"ManbufDecidesAfterFailedLinbuf",
     "-j -v -l -m:32,4",
     {{0xE9, 0x01}},
     {"  -linbuf", "  -manbuf", "  -justbuf", "  -verbose"},
     {"> -linbuf defined, setting up an ARR for the LFB:",
      "WARNING: Linear Frame Buffer detection failed! ARR not set!",
      "> -manbuf defined, setting up an ARR for the LFB:", "  Linear Frame Buffer defined at 32 MB",
      "  4096 KB Video Memory defined", "  ARR/RCR2 set; Address: 32 MB, Block Size: 4096 KB, WG enabled",
      "> ARREN: a 0 -> 1", "> MAPEN -> 0000", "", kProblems},
     2,
     {{0xE9, 0x21}, {0xCA, 0x02}, {0xCB, 0x00}, {0xCC, 0x0B}, {0xDE, 0x09}}},
    {"PlacedThenKilled",
     "-j -m:32,4 -k:32",
     {},
     {},
     {"Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xCA, 0x00}, {0xCB, 0x00}, {0xCC, 0x00}, {0xDE, 0x00}}},
    // A card with 4 MB at E0000000h (3584 MB), ARR0-2 in use, ARR4 free.
    {"LinbufCoversTheCard",
     "-j -l",
     kArr2InUse,
     {},
     {"Linear Frame Buffer setup OK"},
     0,
     {{0xD0, 0xE0}, {0xD1, 0x00}, {0xD2, 0x0B}, {0xE0, 0x09}, {0xE9, 0x21}},
     Card(4096, 0xE0000000)},
    {"LinbufCoversTheCardVerbose",
     "-j -v -l",
     kArr2InUse,
     {"  -linbuf", "  -justbuf", "  -verbose"},
     {"> -linbuf defined, setting up an ARR for the LFB:", "  Linear Frame Buffer detected at 3584 MB",
      "  4 MB Video Memory detected", "  ARR/RCR4 set; Address: 3584 MB, Block Size: 4096 KB, WG enabled",
      "> ARREN: a 0 -> 1", "> MAPEN -> 0000", ""},
     0,
     {{0xD0, 0xE0}, {0xD1, 0x00}, {0xD2, 0x0B}, {0xE0, 0x09}},
     Card(4096, 0xE0000000)},
    {"LinbufKbMemory",
     "-j -v -l",
     {},
     {"  -linbuf", "  -justbuf", "  -verbose"},
     {"> -linbuf defined, setting up an ARR for the LFB:", "  Linear Frame Buffer detected at 3584 MB",
      "  1088 KB Video Memory detected", "  ARR/RCR2 set; Address: 3584 MB, Block Size: 2048 KB, WG enabled",
      "> ARREN: a 0 -> 1", "> MAPEN -> 0000", ""},
     0,
     {{0xCA, 0xE0}, {0xCB, 0x00}, {0xCC, 0x0A}, {0xDE, 0x09}},
     Card(1088, 0xE0000000)},
    {"LinbufUnaligned",
     "-j -l",
     {},
     {},
     {"Linear Frame Buffer setup OK", "WARNING: The Address is not a multiple of the Block Size!", kProblems},
     2,
     {{0xCA, 0xE0}, {0xCB, 0x60}, {0xCC, 0x0B}, {0xDE, 0x09}},
     Card(4096, 0xE0600000)},
    {"LinbufAbove32Mb",
     "-j -l",
     {},
     {},
     {"WARNING: Video Memory larger than 32 MB, exceeding part can not be covered!", "Linear Frame Buffer setup OK",
      kProblems},
     2,
     {{0xCA, 0xE0}, {0xCB, 0x00}, {0xCC, 0x0E}, {0xDE, 0x09}},
     Card(65536, 0xE0000000)},
    {"LinbufAddressZero",
     "-j -l",
     {{0xE9, 0x01}},
     {},
     {"WARNING: Linear Frame Buffer not detected! ARR not set!", kProblems},
     2,
     {{0xCC, 0x00}, {0xE9, 0x01}},
     Card(4096, 0, {0x201})},
    {"LinbufNoMemorySize",
     "-j -l",
     {{0xE9, 0x01}},
     {},
     {"WARNING: Video Memory Size detection failed! ARR not set!", kProblems},
     2,
     {{0xCC, 0x00}, {0xE9, 0x01}},
     Card(0, 0xE0000000)},
    {"LinbufNoFreeArr",
     "-j -l",
     kAllInUse,
     {},
     {"WARNING: No free ARR:s detected! ARR not set!", kProblems},
     2,
     {{0xCC, 0x01}, {0xD2, 0x01}, {0xD5, 0x01}, {0xD8, 0x01}},
     Card(4096, 0xE0000000)},
    {"LinbufThenManbufSameStart",
     "-j -l -m:3584,8",
     {},
     {},
     {"Linear Frame Buffer setup OK", "Linear Frame Buffer setup OK (-manbuf)"},
     0,
     {{0xCA, 0xE0}, {0xCB, 0x00}, {0xCC, 0x0C}, {0xDE, 0x09}, {0xD2, 0x00}},
     Card(4096, 0xE0000000)},
    {"LinbufThenKillbuf",
     "-j -l -k",
     {},
     {},
     {"Linear Frame Buffer setup OK"},
     0,
     {{0xCA, 0x00}, {0xCB, 0x00}, {0xCC, 0x00}, {0xDE, 0x00}},
     Card(4096, 0xE0000000)},
    {"KillbufAutomatic",
     "-j -v -k",
     kArr6AtE0,
     {"  -killbuf", "  -justbuf", "  -verbose"},
     {"> -killbuf defined, clearing ARR/RCR used for the LFB:", "  No definition for -killbuf, detecting the LFB",
      "  LFB detected at 3584 MB, searching for corresponding ARR", "  ARR6 Cleared OK", "> ARREN: a 0 -> 1",
      "> MAPEN -> 0000", ""},
     0,
     {{0xD6, 0x00}, {0xD7, 0x00}, {0xD8, 0x00}, {0xE2, 0x00}},
     Card(4096, 0xE0000000)},
    {"KillbufAutomaticNoRegion",
     "-j -k:AUTO",
     {},
     {},
     {"WARNING! No ARR with the detected LFB Starting Adress found!", kProblems},
     2,
     {{0xCC, 0x00}},
     Card(4096, 0xE0000000)},
    {"KillbufAutomaticAddressZero",
     "-j -k",
     kArr6AtE0,
     {},
     {"WARNING! LFB not detected! -killbuf failed!", kProblems},
     2,
     {{0xD6, 0xE0}, {0xD8, 0x0B}, {0xE2, 0x09}},
     Card(4096, 0, {0x201})},
};

// Needs no set-up of its own, since each test builds a fresh Pc and no register state passes from
// one case to the next.
class FrameBuffer : public ::testing::TestWithParam<BufferCase> {};
// GoogleTest finds this through the argument's namespace and shows the command line as the
// parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.args; }

// Compares the whole report as one string, so an extra, missing or reordered line fails the case,
// then checks the exit code, the protocol checker and the registers listed in `after`.
TEST_P(FrameBuffer, ReportExitAndRegions) {
  const BufferCase& c = GetParam();
  Pc pc("6x86");
  // The order matters: the case's own values must come second to override the common regions.
  pc.Set(kRegions).Set(c.before);
  if (c.card)
    pc.Vbe(*c.card);
  else
    pc.NoVbe();
  // Has to be read before the run, which switches ARREN (bit 5 of E9h) itself. Afterwards the
  // register would show the end state, not the one the trace reports.
  bool arrenWasSet = pc.Reg(0xE9) & 0x20;
  Outcome o = pc.Run(c.args);
  EXPECT_EQ(o.out, JustbufReport(c.listed, c.body, arrenWasSet));
  EXPECT_EQ(o.code, c.code);
  // The message after << is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  // The index is widened to int because a uint8_t would go to the stream as a character instead of
  // a hex number.
  for (auto [index, value] : c.after) EXPECT_EQ(pc.Reg(index), value) << "index " << std::hex << int{index};
}

// The names replace GoogleTest's running numbers, so a case can be picked by name and keeps it
// when rows are added above.
INSTANTIATE_TEST_SUITE_P(Cases, FrameBuffer, ::testing::ValuesIn(kBufferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The block is the smallest of 512 KB .. 32 MB that holds the memory.
struct BlockCase {
  // The memory size given to -m, not the block that results from it. 0 is allowed and gets the
  // smallest block.
  int sizeMb;
  // The low four bits of the region's third byte. Code 1 means 4 KB and each step doubles it, so
  // code 8 is 4 KB x 128 = 512 KB and code 14 is 4 KB x 8192 = 32 MB.
  uint8_t code;
  // The same block as `code`, in the KB figure that the trace prints.
  int blockKb;
  // Set for sizes above 32 MB: the region is still written with the largest block, but a warning
  // follows and the exit code becomes 2.
  bool tooLarge;
};
// The rows sit on both sides of the steps: 8 MB still fits code 12, 9 MB needs code 13, and 32 MB
// is the last size without a warning, 33 MB the first with one.
const BlockCase kBlocks[] = {
    {0, 8, 512, false},     {1, 9, 1024, false},    {2, 10, 2048, false},   {3, 11, 4096, false},
    {4, 11, 4096, false},   {5, 12, 8192, false},   {8, 12, 8192, false},   {9, 13, 16384, false},
    {16, 13, 16384, false}, {17, 14, 32768, false}, {32, 14, 32768, false}, {33, 14, 32768, true},
    {128, 14, 32768, true},
};

// Kept apart from FrameBuffer because these cases vary one number and look for single lines rather
// than a full report.
class BlockSize : public ::testing::TestWithParam<BlockCase> {};
// Shows the size in a failure message in place of the bytes of the struct.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.sizeMb << " MB"; }

// Checks the size rule twice, in the printed KB figure and in the code that ends up in the
// register, so the two can not drift apart.
TEST_P(BlockSize, CodeAndLine) {
  const BlockCase& c = GetParam();
  Pc pc("6x86");
  pc.Set(kRegions);
  // Address 0 is a multiple of any block size. That rules out the alignment warning and leaves the
  // size as the one possible cause of exit code 2.
  Outcome o = pc.Run("-j -v -m:0," + std::to_string(c.sizeMb));
  EXPECT_TRUE(o.HasLine("  ARR/RCR2 set; Address: 0 MB, Block Size: " + std::to_string(c.blockKb) +
                        " KB, WG enabled"))
      << o.out;
  // Compared with the flag in both directions, so the warning must also be missing for sizes up to
  // 32 MB.
  EXPECT_EQ(o.HasLine("WARNING: Video Memory larger than 32 MB, exceeding part can not be covered!"), c.tooLarge);
  EXPECT_EQ(o.code, c.tooLarge ? 2 : 0);
  // The start address is 0, so its bits in the upper half of this byte are clear and the byte
  // equals the size code alone.
  EXPECT_EQ(pc.Reg(0xCC), c.code);
  EXPECT_EQ(pc.Reg(0xDE), 0x09);
}

// The name is made from the size, so two rows with the same sizeMb would clash.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockSize, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::to_string(info.param.sizeMb) + "Mb"; });

// The frame buffer at 3584 MB (E0000000h) with ARR0-2 in use and ARR4 free;
// the second run finds ARR4 by its start instead of taking ARR5.
TEST(FrameBufferRuns, SecondRunRewritesTheSameRegion) {
  // One machine serves both runs on purpose: the second has to start from the registers the first
  // one left.
  Pc pc("6x86");
  // ARR2 is moved to 1 MB with 4 KB (00h, 10h, 01h), which makes it neither free nor a match for
  // 3584 MB.
  pc.Set(kRegions).Set({{0xCA, 0x00}, {0xCB, 0x10}, {0xCC, 0x01}});
  for (int run = 0; run < 2; ++run) {
    Outcome o = pc.Run("-j -m:3584,4");
    // The same report is expected both times; reusing a region gives no message of its own.
    EXPECT_EQ(o.out, JustbufReport({}, {"Linear Frame Buffer setup OK (-manbuf)"})) << "run " << run;
    EXPECT_EQ(o.code, 0);
    // 3584 MB is E0000000h, so the high byte is E0h and the middle byte 00h. The low byte holds
    // just the code 0Bh for 4 MB.
    EXPECT_EQ(pc.Reg(0xD0), 0xE0);
    EXPECT_EQ(pc.Reg(0xD1), 0x00);
    EXPECT_EQ(pc.Reg(0xD2), 0x0B);
    EXPECT_EQ(pc.Reg(0xE0), 0x09);
    // This is the check that tells reuse from a second placement: a run that only looked for free
    // regions would leave ARR4 right and fill ARR5 as well.
    EXPECT_EQ(pc.Reg(0xD5), 0x00) << "ARR5 stays free";
    EXPECT_EQ(pc.Reg(0xE1), 0x00);
  }
}

// The region bytes go high, middle, low, then the RCR.
TEST(FrameBufferRuns, RegionWriteOrder) {
  // 40 MB with a 16 MB block gives four bytes that differ from one another, so each write can be
  // told apart in the log.
  Pc pc("6x86");
  pc.Set(kRegions);
  Outcome o = pc.Run("-j -m:40,16");
  std::vector<std::string> writes;
  std::vector<std::string> log = sim::FormatAccesses(o.log);
  // A register write is an index sent to port 22h directly followed by a value sent to 23h.
  // Register reads have "in 23" as the second access and are skipped. The bound i + 1 keeps the
  // look-ahead inside the log and also holds for an empty one.
  for (size_t i = 0; i + 1 < log.size(); ++i)
    if (log[i].rfind("out 22 ", 0) == 0 && log[i + 1].rfind("out 23 ", 0) == 0)
      writes.push_back(log[i].substr(7) + "=" + log[i + 1].substr(7));
  // The text form is index=value in hex: "out 22 CA" followed by "out 23 02" becomes "CA=02", the
  // prefix of seven characters being cut off.
  const std::vector<std::string> region = {"CA=02", "CB=80", "CC=0D", "DE=09"};
  // Looks for the four writes as one unbroken run, so another register write between them fails
  // the test just as a changed order does.
  auto at = std::search(writes.begin(), writes.end(), region.begin(), region.end());
  EXPECT_NE(at, writes.end()) << ::testing::PrintToString(writes);
}

}  // namespace
}  // namespace korvane_test
