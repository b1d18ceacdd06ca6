// Command line and run control: value grammars and their errors, the option
// table and its case, the recognised-parameter list, identification and
// forcing, precedence of -peek, -justbuf and -config.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/optimizer/korvane_test.h"
#include "tests/support/checked_runs.h"

namespace korvane_test {
namespace {

// A blank line, the banner and a blank line come before anything the options cause, so a run that
// stops early can be checked as kHead plus its own lines, or as kHead alone.
const std::string kHead = Lines({"", kBanner, ""});

// Lines of the recognised-parameter list (without its heading).
std::vector<std::string> Listed(const Outcome& o) {
  // Both names are vectors; the comma separates two declarators, and out starts empty.
  std::vector<std::string> all = o.lines(), out;
  size_t i = 0;
  while (i < all.size() && all[i] != "> Following command line parameters recognized:") ++i;
  // The first ++i steps over the heading. Without a heading i is already all.size(), the loop body
  // never runs and the result is empty, so a missing list and an empty one look the same here. The
  // path line ends the list and is left out.
  for (++i; i < all.size() && all[i].rfind("> Program path: ", 0) != 0; ++i) out.push_back(all[i]);
  return out;
}

// ---- value grammars ---------------------------------------------------------

constexpr const char* kManbufExample = "example: LFB located at 32 MB and video memory size 4 MB: -manbuf:32,4";
const std::vector<std::string> kKillbufError = {"-killbuf parameter format incorrect!",
                                                "example A: LFB located at 32 MB  : -killbuf:32",
                                                "        B: ARR2 defines LFB space: -killbuf:2"};
// Two lines, the fault and the example. Only the text after the colon of the first line differs
// between the three faults.
std::vector<std::string> ManbufError(const char* what) {
  return {std::string("-manbuf parameter format incorrect: ") + what, kManbufExample};
}
// These vectors must stay above kFormatErrors: objects at namespace scope in one file are
// initialised in the order they are written, and the table copies them.
const std::vector<std::string> kMissing = ManbufError("LFB Address and/or Size not found!");
const std::vector<std::string> kAddress = ManbufError("LFB Address declaration fault!");
const std::vector<std::string> kSize = ManbufError("LFB Size declaration fault!");

// FormatError takes lines as the whole output after kHead, in order; GoodValue only looks for each
// line somewhere in the report.
struct FormatCase {
  const char* args;
  std::vector<std::string> lines;
};
// The rows sit next to the limits that kGoodValues accepts: address 4095 passes and 4096 fails,
// size 128 passes and 129 fails, and 0004 passes while the five digits of 00004 fail. A value
// without a comma counts as missing. With "32,4,4" the address is good and the fault falls on the
// size, as everything after the first comma is judged as one value.
const FormatCase kFormatErrors[] = {
    {"-m", kMissing},
    {"-manbuf", kMissing},
    {"-m:32", kMissing},
    {"-m:32000,4", kAddress},
    {"-m:4096,4", kAddress},
    {"-m:-1,4", kAddress},
    {"-m:3x,4", kAddress},
    {"-m:,4", kAddress},
    {"-manbuf:32,129", kSize},
    {"-m:32,", kSize},
    {"-m:32,4,4", kSize},
    {"-m:32,00004", kSize},
    {"-m:32,-4", kSize},
    {"-k:12345", kKillbufError},
    {"-k:4096", kKillbufError},
    {"-k:", kKillbufError},
    {"-k:AUTOX", kKillbufError},
    {"-killbuf:-1", kKillbufError},
    {"-k:1O", kKillbufError},
    // -manbuf is reported first; a later good -manbuf replaces a bad one.
    {"-k:12345 -m", kMissing},
    {"-m:1,200 -m:32000,1", kAddress},
    {"-m:32000,4 -m:32,4 -k:x", kKillbufError},
};

class FormatError : public ::testing::TestWithParam<FormatCase> {};
// GoogleTest finds this by the type's namespace and uses it to show the parameter in its messages;
// both suites that take a FormatCase share it.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.args; }

TEST_P(FormatError, LinesExitOneNoRegisterTouched) {
  const FormatCase& c = GetParam();
  Pc pc("6x86");
  sim::CpuState before = pc.State();
  Outcome o = pc.Run(c.args);
  // Comparing the whole output also shows that just one error block is written when two parameters
  // are bad, and that no processor line follows it.
  EXPECT_EQ(o.out, kHead + Lines(c.lines));
  EXPECT_EQ(o.code, 1);
  // The count and the register comparison complete each other: equal registers alone would also
  // pass for a run that wrote a register and then put it back.
  EXPECT_EQ(o.CfgPortAccesses(), 0u);
  EXPECT_EQ(pc.State().cfg, before.cfg);
}

INSTANTIATE_TEST_SUITE_P(Args, FormatError, ::testing::ValuesIn(kFormatErrors), case_name::Numbered{});

// Well-formed values, seen through the -verbose lines of -manbuf / -killbuf.
const FormatCase kGoodValues[] = {
    {"-manbuf:32,4", {"  Linear Frame Buffer defined at 32 MB", "  4096 KB Video Memory defined"}},
    {"-m:0032,0004", {"  Linear Frame Buffer defined at 32 MB", "  4096 KB Video Memory defined"}},
    {"-m:32000,4 -m:32,4", {"  Linear Frame Buffer defined at 32 MB", "  4096 KB Video Memory defined"}},
    {"-m:0,0", {"  Linear Frame Buffer defined at 0 MB", "  0 KB Video Memory defined"}},
    {"-m:4095,128", {"  Linear Frame Buffer defined at 4095 MB", "  131072 KB Video Memory defined"}},
    {"-k", {"  No definition for -killbuf, detecting the LFB"}},
    {"-killbuf", {"  No definition for -killbuf, detecting the LFB"}},
    {"-k:auto", {"  No definition for -killbuf, detecting the LFB"}},
    {"-killbuf:AUTO", {"  No definition for -killbuf, detecting the LFB"}},
    {"-k:aUtO", {"  No definition for -killbuf, detecting the LFB"}},
    {"-k:5 -k", {"  No definition for -killbuf, detecting the LFB"}},
    {"-k:6", {"  ARR/RCR6 defined for clearing"}},
    {"-k:0000", {"  ARR/RCR0 defined for clearing"}},
    {"-k:7", {"  LFB Start Address to be cleared defined at 7 MB, searching for ARR"}},
    {"-killbuf:4095", {"  LFB Start Address to be cleared defined at 4095 MB, searching for ARR"}},
};

class GoodValue : public ::testing::TestWithParam<FormatCase> {};

// The values are read back from the trace, so the conversion is checked along with the acceptance:
// 128 MB must appear as 128 * 1024 = 131072 KB. For -killbuf, 6 is still taken as a register
// number, while 7 is taken as an address in MB.
TEST_P(GoodValue, Accepted) {
  const FormatCase& c = GetParam();
  Pc pc("6x86");
  // -j keeps the recipe out of the run and -v brings out the lines looked for. The case comes
  // last, so its own repeated parameters keep their order.
  Outcome o = pc.Run(std::string("-j -v ") + c.args);
  for (const std::string& l : c.lines) EXPECT_TRUE(o.HasLine(l)) << l << "\n" << o.out;
  // Only 1, the code of a format error, is ruled out. What the buffer steps make of the value on
  // this machine is not judged here.
  EXPECT_NE(o.code, 1);
}

INSTANTIATE_TEST_SUITE_P(Args, GoodValue, ::testing::ValuesIn(kGoodValues), case_name::Numbered{});

// ---- the option table -------------------------------------------------------

// Both forms of a row do the same; the list shows the row's line.
struct FormsCase {
  const char* longForm;
  const char* shortForm;
  const char* extra;  // further arguments of the run
  const char* line;   // what shows it: a list line or a trace line
};
// Most rows are shown by their list line. -susphlt and -SADS have none, as the list cases below
// show, so their rows look for the trace line of the register bit instead. The -config row carries
// the note about -justbuf because its extra arguments contain -j.
const FormsCase kForms[] = {
    {"-nowb", "-n", "-j -v", "  -nowb"},
    {"-force", "-f", "-j -v", "  -force"},
    {"-defbtb", "-d", "-j -v", "  -defbtb"},
    {"-x", "-x", "-j -v", "  -x"},
    {"-peek", "-p", "-j -v", "  -peek"},
    {"-linbuf", "-l", "-j -v", "  -linbuf"},
    {"-manbuf:1,1", "-m:1,1", "-j -v", "  -manbuf"},
    {"-config", "-c", "-j -v", "  -config ; ignored as -justbuf defined"},
    {"-killbuf", "-k", "-j -v", "  -killbuf"},
    {"-justbuf", "-j", "-v", "  -justbuf"},
    {"-susphlt", "-s", "-v -reg", "> SUSP_HLT:0 -> 1"},
    {"-ARR0+1", "-A", "-j -v", "  -ARR0+1"},
    {"-FLOP", "-F", "-j -v", "  -FLOP"},
    {"-SADS", "-S", "-v -reg", "> SADS:    0 -> 1"},
    {"-MMXPLUS", "-M", "-j -v", "  -MMXPLUS"},
};

class OptionForms : public ::testing::TestWithParam<FormsCase> {};
void PrintTo(const FormsCase& c, std::ostream* os) { *os << c.longForm << " / " << c.shortForm; }

TEST_P(OptionForms, LongAndShortAreTheSame) {
  const FormsCase& c = GetParam();
  std::string extra = c.extra;
  // " -reg" is a mark for this test and not an option of the program. It is cut off before the
  // run, so "-v -reg" becomes "-v"; left in, it would be passed on as an argument.
  bool cleared = extra.find(" -reg") != std::string::npos;  // SUSP_HLT and SADS clear at start
  if (cleared) extra = extra.substr(0, extra.find(" -reg"));
  Outcome forms[2];
  // Each form gets a new machine. On a shared one the second run would find the first run's
  // changes and trace "1 -> 1" where the first traced "0 -> 1".
  for (int i = 0; i < 2; ++i) {
    Pc pc("6x86");
    // Starting with the bits clear makes the option visible: a bit that was already set could not
    // give the "0 -> 1" line of the row.
    if (cleared) pc.Set({{0xC2, 0x80}});
    forms[i] = pc.Run(std::string(i ? c.shortForm : c.longForm) + " " + extra);
  }
  EXPECT_EQ(forms[0].out, forms[1].out);
  EXPECT_EQ(forms[0].code, forms[1].code);
  // Equal output does not show that the option did anything, so the row's line is asked for too.
  // For -x, whose two forms are the same text, this is the check that counts.
  EXPECT_TRUE(forms[0].HasLine(c.line)) << forms[0].out;
}

// Test names may hold only letters, digits and underscores, and must differ within the suite. The
// name is therefore built from the long form without its dash, its value and its signs:
// "-manbuf:1,1" gives manbuf and "-ARR0+1" gives ARR01.
INSTANTIATE_TEST_SUITE_P(Rows, OptionForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) {
                           std::string n;
                           for (const char* p = info.param.longForm + 1; *p && *p != ':'; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

struct ListCase {
  const char* args;
  std::vector<std::string> listed;
};
// The list has an order of its own, whatever the order of the arguments, and a repeated option
// appears once. In the last row -config is itself ignored because of -justbuf, yet -x, -FLOP and
// -ARR0+1 are still marked as ignored because of -config.
const ListCase kLists[] = {
    {"-v", {"  -verbose"}},
    {"-verbose -v -verbose", {"  -verbose"}},
    {"-p -v", {"  -verbose", "  -peek"}},
    {"-s -S -v", {"  -verbose"}},
    {"-c -x -F -A -v",
     {"  -config", "  -x      ; ignored as -config defined", "  -FLOP   ; ignored as -config defined",
      "  -ARR0+1 ; ignored as -config defined", "  -verbose"}},
    {"-j -c -v", {"  -config ; ignored as -justbuf defined", "  -justbuf", "  -verbose"}},
    {"-force -peek -defbtb -nowb -ARR0+1 -justbuf -killbuf -manbuf:1,1 -linbuf -MMXPLUS -FLOP -x -config "
     "-verbose -susphlt -SADS",
     {"  -config ; ignored as -justbuf defined", "  -x      ; ignored as -config defined",
      "  -FLOP   ; ignored as -config defined", "  -MMXPLUS", "  -linbuf", "  -manbuf", "  -killbuf", "  -justbuf",
      "  -ARR0+1 ; ignored as -config defined", "  -nowb", "  -defbtb", "  -verbose", "  -peek", "  -force"}},
};

class ParameterList : public ::testing::TestWithParam<ListCase> {};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.args; }

TEST_P(ParameterList, Lines) {
  Pc pc("6x86");
  Outcome o = pc.Run(GetParam().args);
  // Whole vectors are compared, so a line too many or in the wrong place fails as well as a
  // missing one.
  EXPECT_EQ(Listed(o), GetParam().listed) << o.out;
}

INSTANTIATE_TEST_SUITE_P(Args, ParameterList, ::testing::ValuesIn(kLists), case_name::Numbered{});

// A plain TEST may share the name of the parameterised suite, because that one is registered with
// its prefix, as Args/ParameterList.
TEST(ParameterList, NotWrittenForPeekAlone) {
  Pc pc("6x86");
  Outcome o = pc.Run("-p");
  EXPECT_FALSE(o.HasLine("> Following command line parameters recognized:"));
  EXPECT_TRUE(o.HasLine(std::string("> Program path: ") + kPath));
}

// ---- Left Shift ---------------------------------------------------------------

TEST(LeftShift, HaltsBeforeTheOptionsAndTouchesNothing) {
  Pc pc("6x86");
  pc.machine().keyboard().SetShiftState(0x02);
  sim::CpuState before = pc.State();
  // -V would bring up the usage page and -v the parameter list. An output of kHead alone shows
  // that neither argument was acted on.
  Outcome o = pc.Run("-v -V");  // the unknown parameter is never read
  EXPECT_EQ(o.out, kHead) << "the message goes to the console, not the report";
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.CfgPortAccesses(), 0u);
  EXPECT_EQ(pc.State().cfg, before.cfg);
}

TEST(LeftShift, RightShiftDoesNotHalt) {
  Pc pc("6x86");
  pc.machine().keyboard().SetShiftState(0x01);
  Outcome o = pc.Run("");
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.HasLine("Your processor is now optimized!"));
}

// ---- identification -------------------------------------------------------

struct IdentCase {
  // Empty ids leave the profile's own identification registers as they are. report is the complete
  // expected output.
  const char* profile;
  Regs ids;
  const char* args;
  std::string report;
  int code;
};
// The pair in the "not detected" line is the CPU class and, on a Cyrix, the value of FEh in
// decimal: 40h gives (4,64) and 28h gives (4,40). The detected parts run with -j, so that their
// report ends after the processor line.
const IdentCase kIdents[] = {
    {"i486", {}, "", Lines({"", kBanner, "", "", "Cyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (4,0)"}), 4},
    {"i386", {}, "", Lines({"", kBanner, "", "", "Cyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (3,0)"}), 4},
    {"6x86", {{0xFE, 0x40}}, "", Lines({"", kBanner, "", "", "Cyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (4,64)"}), 4},
    {"6x86", {{0xFE, 0x28}}, "", Lines({"", kBanner, "", "", "Cyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (4,40)"}), 4},
    {"i486",
     {},
     "-v",
     Lines({"", kBanner, "", "> Following command line parameters recognized:", "  -verbose",
            std::string("> Program path: ") + kPath, "", "", "Cyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (4,0)"}),
     4},
    {"6x86", {{0xFE, 0x22}}, "-j", Lines({"", kBanner, "", "6x86, p-part, 1x Core/Bus Clock, Step ID #1, Revision #7", ""}), 0},
    {"mii", {{0xFE, 0x55}}, "-j", Lines({"", kBanner, "", "6x86MX, s-part, 4x Core/Bus Clock, Step ID #0, Revision #8", ""}), 0},
    {"6x86mx", {{0xFE, 0x5F}, {0xFD, 0x0A}}, "-j",
     Lines({"", kBanner, "", "6x86MX, p-part, 5x Core/Bus Clock, Step ID #0, Revision #4, DIR4: 0Ah", ""}), 0},
};

class Identification : public ::testing::TestWithParam<IdentCase> {};
void PrintTo(const IdentCase& c, std::ostream* os) { *os << c.profile << " " << c.args; }

TEST_P(Identification, ReportAndExit) {
  const IdentCase& c = GetParam();
  Pc pc(c.profile);
  if (!c.ids.empty()) pc.Set(c.ids);
  Outcome o = pc.Run(c.args);
  EXPECT_EQ(o.out, c.report);
  EXPECT_EQ(o.code, c.code);
  // front() is evaluated only when the check fails, and then the list has at least one entry; on
  // an empty vector the call would be undefined.
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  // The 486 and 386 rows run through here too, so C3h is read only where the machine has a
  // register set.
  if (pc.machine().regs()) {
    EXPECT_EQ(pc.Reg(0xC3) & 0xF0, 0x00) << "MAPEN closed";
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, Identification, ::testing::ValuesIn(kIdents), case_name::Numbered{});

// Not detected: only the class test, and on a Cyrix the detection probes,
// which put back what they toggled.
TEST(Identification, NotDetectedRunsOnlyTheProbes) {
  Pc i486("i486");
  EXPECT_EQ(i486.Run("").CfgPortAccesses(), 0u) << "DIV changed the flags: no probe";
  Pc odd("6x86");
  odd.Set({{0xFE, 0x40}, {0xC3, 0x00}});
  sim::CpuState before = odd.State();
  // -A and -x ask for register changes, so an unchanged state also shows that the recipe was not
  // entered.
  Outcome o = odd.Run("-A -x");
  // An exact count: a probe added to the detection or taken out of it changes this number even
  // when the registers end up the same.
  EXPECT_EQ(o.CfgPortAccesses(), 30u);
  EXPECT_EQ(odd.State().cfg, before.cfg);
}

// ---- forcing ----------------------------------------------------------------

// A Cyrix outside the accepted ranges, forced: treated as an M2 (no DTE_EN or
// SLOP step, the full BTB enable, the MMXPLUS line).
TEST(Forcing, UnknownCyrixRunsAsM2) {
  Pc pc("6x86");
  pc.Set({{0xFE, 0x40}});
  Outcome o = pc.Run("-f -v");
  std::vector<std::string> l = o.lines();
  // The range below needs twelve lines. The first six are the blank line, the banner, a blank
  // line, the list heading, -verbose and -force, so index 6 is the program path.
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(l.begin() + 6, l.begin() + 12),
            (std::vector<std::string>{"> Program path: C:\\6X86\\KORVANE.EXE", "",
                                      "Cyrix/IBM 6x86 processor not detected, forcing execution.",
                                      "No reliable CPU info available, CPU treated as an M2", "",
                                      "> MAPEN -> 0001"}));
  // These are lines the same recipe traces on a recognised 6x86; their absence shows that the M2
  // path was taken.
  EXPECT_FALSE(o.HasLine("> DTE_EN:  1 -> 1"));
  EXPECT_FALSE(o.HasLine("> SLOP:    0"));
  EXPECT_TRUE(o.HasLine("> BTB fully enabled, TR2i5 bits 4-0: 00000 -> 00000"));
  EXPECT_TRUE(o.HasLine("> MMXPLUS: 1")) << "EBh is not there on an M1: the bus reads FFh";
  EXPECT_TRUE(o.HasLine("Your processor is now optimized!"));
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(pc.Tr2(4), 0x00000700u);
}

// A 486 forced through the recipe: the BTB step faults, the run-time error
// report ends the run with 216 and the report stream stops before it.
TEST(Forcing, NonCyrixEndsInTheBtbStep) {
  // It has to be declared before the run and stay alive through it, since the violation occurs
  // inside pc.Run.
  sim_test::ProtocolViolationsExpected expected;  // the faulting TR1 write, checked below
  Pc pc("i486");
  Outcome o = pc.Run("-f -v");
  // The full text is compared to fix the point where the stream stops: after LOCK_NW is set again
  // and before any BTB line. With no such registers on a 486 the reads give all ones, hence FFFFFF
  // and FF for the ARR and RCR values.
  EXPECT_EQ(o.out, Lines({"", kBanner, "", "> Following command line parameters recognized:", "  -verbose",
                          "  -force", std::string("> Program path: ") + kPath, "",
                          "Cyrix/IBM 6x86 processor not detected, forcing execution.",
                          "No reliable CPU info available, CPU treated as an M2", "", "> MAPEN -> 0001",
                          "> ARREN:   1 -> 0", "> WL:      1 -> 1", "> ARR0:   FFFFFF", "> RCR0:   FF",
                          "> ARR1:   FFFFFF", "> RCR1:   FF", "> NO_LOCK: 1 -> 1", "> LOCK_NW: 1 -> 0",
                          "> CD,NW: 0,0 -> 0,0", "> LOCK_NW: 0 -> 1"}));
  EXPECT_EQ(o.code, 216);
  // A fatal check, as the next line indexes the first entry.
  ASSERT_EQ(o.protocol.size(), 1u);
  EXPECT_NE(o.protocol[0].find("TR1"), std::string::npos) << o.protocol[0];
}

// -justbuf skips the recipe and with it the BTB step that faults on a 486, so the same forced
// machine ends with 0.
TEST(Forcing, NonCyrixJustbufReachesTheEnd) {
  Pc pc("i486");
  Outcome o = pc.Run("-f -j -v");
  EXPECT_EQ(o.out, Lines({"", kBanner, "", "> Following command line parameters recognized:", "  -justbuf",
                          "  -verbose", "  -force", std::string("> Program path: ") + kPath, "",
                          "Cyrix/IBM 6x86 processor not detected, forcing execution.",
                          "No reliable CPU info available, CPU treated as an M2", "", "> MAPEN -> 0001",
                          "> ARREN:   1 -> 0", "> MMXPLUS: 1", "> ARREN: a 0 -> 1", "> MAPEN -> 0000", ""}));
  EXPECT_EQ(o.code, 0);
}

// ---- precedence -------------------------------------------------------------

TEST(Precedence, JustbufSkipsRecipeAndFinalMessage) {
  Pc pc("6x86");
  // 09h has the WL bit, 04h, clear. The recipe would turn it into 0Dh, so finding 09h afterwards
  // shows that it did not run.
  pc.Set({{0xE3, 0x09}});
  Outcome o = pc.Run("-j");
  EXPECT_EQ(o.out, kHead + Lines({kProcessor, ""}));
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(pc.Reg(0xE3), 0x09) << "WL not set";
  EXPECT_EQ(pc.Reg(0xE9), 0x21) << "ARREN back on";
}

// -config under -justbuf is ignored, also for ARREN: the state found is put back.
TEST(Precedence, IgnoredConfigKeepsArren) {
  Pc pc("6x86");
  Outcome o = pc.Run("-j -c -v");
  EXPECT_FALSE(o.HasLine("> Processing korvane.cfg"));
  EXPECT_TRUE(o.HasLine("> ARREN: a 0 -> 1"));
  EXPECT_FALSE(o.HasLine("Your processor is now set!"));
  EXPECT_EQ(o.code, 0);
  // 20h is the ARREN bit in E9h. The other bits are masked out, as only the restored enable
  // matters here.
  EXPECT_EQ(pc.Reg(0xE9) & 0x20, 0x20);
}

// -config replaces the recipe; a file that cannot be read leaves ARREN as
// it was found (the config tests cover the rest), and the run ends with 3.
TEST(Precedence, ConfigGivenReplacesTheRecipe) {
  Pc pc("6x86");
  Outcome o = pc.Run("-c -v");
  EXPECT_TRUE(o.HasLine("> ARREN:   1 -> 0"));
  EXPECT_TRUE(o.HasLine("> ARREN: a 0 -> 1"));
  // The recipe's first register line after ARREN stands for the whole recipe: if it is absent, the
  // file has taken the recipe's place.
  EXPECT_FALSE(o.HasLine("> WL:      0 -> 1")) << "no recipe";
  EXPECT_FALSE(o.HasLine("Your processor is now set!"));
  EXPECT_EQ(o.lines().back(), "WARNING! Some problems encountered, process might have failed!");
  EXPECT_EQ(o.code, 3);
  EXPECT_EQ(pc.Reg(0xE9) & 0x20, 0x20);
}

TEST(Precedence, PeekShowsTheRecipeInsteadOfTheConfigFile) {
  Pc pc("6x86");
  Outcome o = pc.Run("-p -c");
  // Under -peek the line holds only the value found. A run that writes would show "0 -> 1" here,
  // and HasLine would then not match.
  EXPECT_TRUE(o.HasLine("> WL:      0"));
  EXPECT_FALSE(o.HasLine("> Processing korvane.cfg"));
  EXPECT_FALSE(o.HasLine("Your processor is now set!"));
  EXPECT_FALSE(o.HasLine("Your processor is now optimized!"));
  EXPECT_EQ(o.code, 0);
}

// -peek with -justbuf: MAPEN, ARREN, MMXPLUS and what the video BIOS says;
// -linbuf and -killbuf are not carried out.
struct PeekCard {
  const char* name;
  sim::VbeCard card;
  const char* frameBuffer;
  const char* memory;
};
// Addresses are shown in whole MB: E0800000h is E08h MB = 3592, and F8000000h is F80h MB = 3968.
// Memory is shown in MB when it divides evenly, so 4096 KB gives 4 MB while 1088 KB stays in KB.
// "Failed" for the buffer means that no mode answered; "not detected" means that a mode answered
// with address 0.
const PeekCard kPeekCards[] = {
    {"NoVbe", sim::VbeCard{}, "> Linear Frame Buffer detection failed", "> Video Memory Size detection failed"},
    {"NoModeAnswers", Card(4096, 0xE0000000, {}), "> Linear Frame Buffer detection failed",
     "> 4 MB Video Memory detected"},
    {"Mode201WithoutAddress", Card(2048, 0, {0x201}), "> Linear Frame Buffer not detected",
     "> 2 MB Video Memory detected"},
    {"KbMemory", Card(1088, 0xE0800000), "> Linear Frame Buffer detected at 3592 MB",
     "> 1088 KB Video Memory detected"},
    {"NoMemory", Card(0, 0xF8000000, {0x101}), "> Linear Frame Buffer detected at 3968 MB",
     "> Video Memory Size detection failed"},
};

class PeekVideo : public ::testing::TestWithParam<PeekCard> {};
void PrintTo(const PeekCard& c, std::ostream* os) { *os << c.name; }

TEST_P(PeekVideo, Lines) {
  Pc pc("6x86mx");
  // ARR6 and RCR6 start out filled, so there is a region that clearing could change.
  pc.Vbe(GetParam().card).Set({{0xD6, 0xE0}, {0xD7, 0x00}, {0xD8, 0x0B}, {0xE2, 0x09}});
  // Taken after Set, so the comparison at the end covers the run and not the preparation.
  sim::CpuState before = pc.State();
  Outcome o = pc.Run("-p -j -l -k");
  std::vector<std::string> l = o.lines();
  ASSERT_GE(l.size(), 8u);
  // Counted from the end, because the lines in question are the last seven, the closing blank one
  // included. Nothing about -linbuf or -killbuf may stand between the memory line and the closing
  // of MAPEN.
  EXPECT_EQ(std::vector<std::string>(l.end() - 7, l.end()),
            (std::vector<std::string>{"> MAPEN -> 0001", "> ARREN:   1", "> MMXPLUS: 0", GetParam().frameBuffer,
                                      GetParam().memory, "> MAPEN -> 0000", ""}));
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(pc.State().cfg, before.cfg);
}

// The name field becomes the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cards, PeekVideo, ::testing::ValuesIn(kPeekCards),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane_test
