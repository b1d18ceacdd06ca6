// Command line, order of the run, final message and exit code.
#include <cstdint>

#include "hwlib/cfgfile.h"
#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/ident.h"
#include "hwlib/out.h"
#include "hwlib/probe.h"
#include "hwlib/text.h"
#include "optimizer/korvane.h"
#include "optimizer/optimizer.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace optimizer {

// Runs the optimizer from the command line to the exit code. Main fills the shared run record from
// the parameters, identifies the processor, opens the extended configuration registers with MAPEN
// and switches ARREN off before the other register steps. The config file or the built-in recipe
// comes next, then MMXPLUS and the frame buffer steps, and RestoreArren decides last whether ARREN
// goes back on. Bad parameters, a held left Shift or an undetected processor without -force halt
// the run before those steps begin.
const platform::StartTexts kStartTexts = {
    platform::StartOutput::Report,
    "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78\r\n\r\n",
    hwlib::kNotDetectedM1M2,
};

// Shared state of one run: the parsers set switches and values, and the outcome flags decide the
// last message and exit code. Main resets it first, since the parsers only turn switches on.
OptimizerRun run;
hwlib::ProcessorInfo processor;

// Names are compared with case, so -m is -manbuf and -M is -MMXPLUS, and likewise -f and -F or -s
// and -S. ReadParameters takes the first match, so a new entry needs a short form not yet used.
const Option kOptions[] = {
    {"-nowb", "-n", &OptimizerRun::nowb, Grammar::Switch},
    {"-force", "-f", &OptimizerRun::force, Grammar::Switch},
    {"-defbtb", "-d", &OptimizerRun::defbtb, Grammar::Switch},
    {"-verbose", "-v", &OptimizerRun::verbose, Grammar::Switch},
    {"-x", "-x", &OptimizerRun::x, Grammar::Switch},
    {"-peek", "-p", &OptimizerRun::peek, Grammar::Switch},
    {"-linbuf", "-l", &OptimizerRun::linbuf, Grammar::Switch},
    {"-manbuf", "-m", &OptimizerRun::manbuf, Grammar::Manbuf},
    {"-config", "-c", &OptimizerRun::config, Grammar::Switch},
    {"-killbuf", "-k", &OptimizerRun::killbuf, Grammar::Killbuf},
    {"-justbuf", "-j", &OptimizerRun::justbuf, Grammar::Switch},
    {"-susphlt", "-s", &OptimizerRun::susphlt, Grammar::Switch},
    {"-ARR0+1", "-A", &OptimizerRun::arr01, Grammar::Switch},
    {"-FLOP", "-F", &OptimizerRun::flop, Grammar::Switch},
    {"-SADS", "-S", &OptimizerRun::sads, Grammar::Switch},
    {"-MMXPLUS", "-M", &OptimizerRun::mmxplus, Grammar::Switch},
};

namespace {

using hwlib::Put;
using hwlib::PutLn;
using Arg = hwlib::Text<255>;

using hwlib::kArren;
using hwlib::kMmxplus;
using hwlib::PutBit;

const char* const kUsagePage1[] = {
    "This program configures the 6x86 for high performance",
    "See the file KORVANE.TXT for details. Usage:",
    "KORVANE [-config][-x][-FLOP][-susphlt][-SADS][-MMXPLUS]",
    "        [-linbuf][-manbuf:ADDR,SIZE][-killbuf[:ADDR|ARR]][-justbuf]",
    "        [-nowb][-defbtb][-ARR0+1][-susphlt][-verbose][-peek][-force]",
    "    start program without parameters for default optimization.",
};

// A line of 80 characters gets no line end: the wrap at column 80 ends it.
const char* const kUsagePage2[] = {
    "    parameters: -config ; Execute the config file korvane.cfg",
    "                -x      ; Set DBR0 bit 1",
    "                -FLOP   ; Fast Loop == Unset the SLOP bit",
    "                -susphlt; Set the SUSP_HLT bit",
    "                -SADS   ; Set the SADS bit",
    "                -MMXPLUS; Set the MMXPLUS bit (M2 only)",
    "                -linbuf ; Set an ARR to speed up the Linear Frame Buffer",
    "                -manbuf ; Manually define the address and size of the LFB:",
    "                          -manbuf:ADDR,SIZE ; ADDR and SIZE in MB",
    "                -killbuf; Clear the LFB ARR either automatically or manually:",
    "                          -killbuf[:ADDR|ARR] ; ADDR in MB",
    "                -justbuf; Only process the LFB parameters, no other optimization",
    "                -nowb   ; Do not enable Write Back for L1",
    "                -defbtb ; Do not reconfigure the BTB",
    "                -ARR0+1 ; Setup ARR0 and ARR1 to recommended values",
    "                -verbose; Show a message for every execution step",
    "                -peek   ; Just show the bit states (highest priority)",
    "                -force  ; Forces optimization even if the program does not",
    "                          detect a 6x86 CPU (if not detected, set to M2)",
    "    You can also use only the 1st letter of the parameters (ex. -peek <=> -p)",
};

const char* const kManbufFaults[] = {
    "LFB Address and/or Size not found!",
    "LFB Address declaration fault!",
    "LFB Size declaration fault!",
};

// One line of the recognised-parameter list: shown when the switch is on,
// with the suffix when the other switch is on too.
struct ListedOption {
  const char* line;
  // Null means the line is listed without a test.
  bool OptimizerRun::*given;
  const char* suffix;
  bool OptimizerRun::*suffixIf;
};
const ListedOption kListed[] = {
    {"  -config", &OptimizerRun::config, " ; ignored as -justbuf defined", &OptimizerRun::justbuf},
    {"  -x", &OptimizerRun::x, "      ; ignored as -config defined", &OptimizerRun::config},
    {"  -FLOP", &OptimizerRun::flop, "   ; ignored as -config defined", &OptimizerRun::config},
    {"  -MMXPLUS", &OptimizerRun::mmxplus, nullptr, nullptr},
    {"  -linbuf", &OptimizerRun::linbuf, nullptr, nullptr},
    {"  -manbuf", &OptimizerRun::manbuf, nullptr, nullptr},
    {"  -killbuf", &OptimizerRun::killbuf, nullptr, nullptr},
    {"  -justbuf", &OptimizerRun::justbuf, nullptr, nullptr},
    {"  -ARR0+1", &OptimizerRun::arr01, " ; ignored as -config defined", &OptimizerRun::config},
    {"  -nowb", &OptimizerRun::nowb, nullptr, nullptr},
    {"  -defbtb", &OptimizerRun::defbtb, nullptr, nullptr},
    {"  -verbose", nullptr, nullptr, nullptr},  // the list is only written under -verbose
    {"  -peek", &OptimizerRun::peek, nullptr, nullptr},
    {"  -force", &OptimizerRun::force, nullptr, nullptr},
};

// The first n characters of a equal s.
bool HeadEquals(const Arg& a, unsigned n, const char* s) {
  unsigned i = 0;
  for (; i < n; ++i)
    if (s[i] == 0 || s[i] != a[i]) return false;
  // s must end here too, so an abbreviation such as -pe fails against -peek, where s[3] is still
  // e.
  return s[i] == 0;
}

// For options that take a value the name ends at the colon: -manbuf:32,4 is compared by its first
// 7 characters. A plain switch is compared whole, so -peek:1 is unknown.
bool Matches(const Arg& a, const Option& o) {
  unsigned n = a.Length();
  if (o.grammar != Grammar::Switch) {
    int colon = a.Find(':');
    if (colon >= 0) n = static_cast<unsigned>(colon);
  }
  return HeadEquals(a, n, o.longForm) || HeadEquals(a, n, o.shortForm);
}

// A value field: at most 4 characters, a decimal number (sign allowed),
// 0..max.
bool FieldValue(const hwlib::Text<5>& f, int32_t max, int32_t& value) {
  // Four characters keep v at 9999 or less, so it cannot overflow. The sign counts too: +4095 is
  // refused though 4095 passes.
  if (f.Length() > 4) return false;
  unsigned i = 0;
  bool negative = false;
  if (i < f.Length() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
  if (i == f.Length()) return false;
  int32_t v = 0;
  for (; i < f.Length(); ++i) {
    if (f[i] < '0' || f[i] > '9') return false;
    v = v * 10 + (f[i] - '0');
  }
  if (negative) v = -v;
  // The result is stored only after this check, so the caller's variable is untouched on failure.
  // -0 passes as 0, -5 does not.
  if (v < 0 || v > max) return false;
  value = v;
  return true;
}

hwlib::Text<5> Field(const Arg& a, int from, unsigned to) {
  hwlib::Text<5> f;
  f.AddRange(a, static_cast<unsigned>(from), to);
  return f;
}

// Records a format fault as 1 to 3 instead of stopping; CheckValueFormats reports it once all
// parameters are read. In -manbuf:32,4 the colon is at 7 and the comma at 10, so the fields are 32
// and 4: address 32 MB, size 4 MB.
void ParseManbuf(const Arg& a) {
  // Cleared so that the last -manbuf on the line counts, even after a faulty one.
  run.manbufError = 0;
  int colon = a.Find(':');
  int comma = a.Find(',');
  if (colon < 0 || comma < 0) {
    run.manbufError = 1;
    return;
  }
  int32_t v;
  if (!FieldValue(Field(a, colon + 1, static_cast<unsigned>(comma)), 4095, v)) {
    run.manbufError = 2;
    return;
  }
  run.manbufAddrMb = v;
  if (!FieldValue(Field(a, comma + 1, a.Length()), 128, v)) {
    run.manbufError = 3;
    return;
  }
  run.manbufSizeMb = v;
}

// Leaves killbufMode at 0 for a number in killbufValue, 1 for automatic (no colon, or AUTO in
// either case) and 2 for a format fault. The number may be an address in MB or an ARR number;
// nothing here tells them apart.
void ParseKillbuf(const Arg& a) {
  run.killbufMode = 0;
  int colon = a.Find(':');
  if (colon < 0) {
    run.killbufMode = 1;
    return;
  }
  hwlib::Text<5> f = Field(a, colon + 1, a.Length());
  int32_t v;
  if (hwlib::UpperCaseText(f).Equals("AUTO"))
    run.killbufMode = 1;
  else if (!FieldValue(f, 4095, v))
    run.killbufMode = 2;
  else
    run.killbufValue = static_cast<int16_t>(v);
}

void WaitBetweenPages() {
  hwlib::ConPutLn();
  hwlib::ConPut("    << Press any key for parameter descriptions >>");
  // An extended key arrives as 0 followed by its scan code; the second read takes that code so it
  // is not left waiting.
  if (rt::ReadKey() == 0) rt::ReadKey();
  rt::DelLine();
  uint8_t y = rt::WhereY();
  rt::GotoXY(1, y > 1 ? static_cast<uint8_t>(y - 1) : 1);
}

[[noreturn]] void UsageExit(const Arg& a) {
  Put("Unknown parameter on command line: ");
  PutLn(a);
  PutLn();
  for (const char* line : kUsagePage1) PutLn(line);
  // A 25-row window gives 24 and pauses between the pages; a 50-row window gives 49 and shows both
  // at once.
  if (rt::WindowBottom() - rt::WindowTop() < 40) WaitBetweenPages();
  for (const char* line : kUsagePage2) {
    Put(line);
    if (hwlib::Length(line) < 80) PutLn();
  }
  rt::Halt(kExitStopped);
}

void ReadParameters() {
  for (int i = 1; i <= rt::ParamCount(); ++i) {
    Arg a(rt::ParamStr(i));
    const Option* match = nullptr;
    for (const Option& o : kOptions) {
      if (Matches(a, o)) {
        match = &o;
        break;
      }
    }
    // UsageExit does not return, so match is not null below. An unknown parameter therefore stops
    // the run before a value fault is reported.
    if (!match) UsageExit(a);
    run.*match->given = true;
    if (match->grammar == Grammar::Manbuf) ParseManbuf(a);
    if (match->grammar == Grammar::Killbuf) ParseKillbuf(a);
  }
}

// Runs before Identification, so a bad value stops the program before ARREN or an ARR is changed.
void CheckValueFormats() {
  if (run.manbufError != 0) {
    Put("-manbuf parameter format incorrect: ");
    PutLn(kManbufFaults[run.manbufError - 1]);
    PutLn("example: LFB located at 32 MB and video memory size 4 MB: -manbuf:32,4");
    rt::Halt(kExitStopped);
  }
  if (run.killbufMode == 2) {
    PutLn("-killbuf parameter format incorrect!");
    PutLn("example A: LFB located at 32 MB  : -killbuf:32");
    PutLn("        B: ARR2 defines LFB space: -killbuf:2");
    rt::Halt(kExitStopped);
  }
}

void ListParameters() {
  PutLn("> Following command line parameters recognized:");
  for (const ListedOption& l : kListed) {
    if (l.given && !(run.*l.given)) continue;
    Put(l.line);
    if (l.suffix && run.*l.suffixIf) Put(l.suffix);
    PutLn();
  }
}

// Keeps the path up to and including its last backslash. A drive colon counts only while nothing
// else was found: C:\A\K.EXE gives C:\A\, and C:K.EXE gives C: alone.
void TakeProgramDir() {
  const char* path = rt::ProgramPath();
  unsigned end = 0;
  for (unsigned i = 0; path[i]; ++i)
    if (path[i] == '\\' || (path[i] == ':' && end == 0)) end = i + 1;
  run.programDir.Clear().Add(path, end);
}

void Identification() {
  hwlib::Identify(processor, hwlib::Accept::M1M2);
  if (!processor.detected) {
    if (!run.force) {
      hwlib::PutNotDetected(kStartTexts, processor.cpuClass, processor.dir0);
      rt::Halt(kExitNotDetected);
    }
    processor.forced = true;
    processor.isM2 = true;
    PutLn("Cyrix/IBM 6x86 processor not detected, forcing execution.");
    PutLn("No reliable CPU info available, CPU treated as an M2");
    return;
  }
  hwlib::MapenOn();
  hwlib::PutProcessorLine(processor);
}

// Notes in arrenWasSet whether the address regions were on, then turns them off so the ARRs can be
// changed while unused. RestoreArren depends on the note, so the bit must be read before it is
// cleared. Under -peek it is only shown.
void ClearArren() {
  bool verbose = run.verbose;
  run.arrenWasSet = (hwlib::GetCfgReg(hwlib::kCcr5) & kArren) != 0;
  if (verbose) {
    Put("> ARREN:   ");
    PutBit(run.arrenWasSet);
  }
  if (!run.peek) {
    hwlib::AndNotCfgReg(hwlib::kCcr5, kArren);
    if (verbose) Put(" -> 0");
  }
  if (verbose) PutLn();
}

void Mmxplus() {
  if (!processor.isM2) return;
  if (run.verbose) {
    Put("> MMXPLUS: ");
    PutBit(hwlib::GetCfgReg(hwlib::kCcr7) & kMmxplus);
  }
  if (run.mmxplus && !run.peek) {
    hwlib::OrCfgReg(hwlib::kCcr7, kMmxplus);
    if (run.verbose) Put(" -> 1");
  }
  if (run.verbose) PutLn();
}

void PeekFrameBuffer() {
  uint32_t address;
  int16_t mb = hwlib::VbeLfbAddress(address);
  if (mb == -1) {
    PutLn("> Linear Frame Buffer detection failed");
  } else if (mb == 0) {
    PutLn("> Linear Frame Buffer not detected");
  } else {
    Put("> Linear Frame Buffer detected at ");
    hwlib::PutDec(mb);
    PutLn(" MB");
  }
  uint8_t major, minor;
  int32_t kb = hwlib::VbeInfo(major, minor);
  if (kb <= 0)
    PutLn("> Video Memory Size detection failed");
  else
    PutVideoMemory("> ", kb);
}

// -config only decides ARREN when the file reached the processor: an ignored
// -config (under -justbuf), or a file that could not be opened or failed
// before its first ARR byte, must not switch off the regions the BIOS set
// up. A file that failed after writing ARR bytes keeps ARREN off unless it
// asked for ARREN before the failure: a half-written region stays unused.
// A complete file whose ARREN state is "no change" leaves ARREN as found,
// as "no change" means everywhere else in the file.
void RestoreArren() {
  // Example: -config with -justbuf makes configUsed false, so an ARREN found set goes back on
  // through case a. A file that asked for ARREN and then failed after writing ARR bytes still
  // counts as used and can take case b.
  bool configUsed = run.config && !run.justbuf && (!run.configFailed || run.configArrWritten);
  uint8_t fileArren = configUsed ? ConfigArrenState() : hwlib::kCfgNoChange;
  const char* trace = nullptr;
  if ((run.arrenWasSet && !configUsed) || run.arr01Written ||
      ((run.linbuf || run.manbuf) && !run.lfbFailed))
    trace = "> ARREN: a 0 -> 1";
  else if (configUsed &&
           (fileArren == hwlib::kCfgSet || (fileArren == hwlib::kCfgNoChange && !run.configFailed && run.arrenWasSet)))
    trace = "> ARREN: b 0 -> 1";
  if (!trace) return;
  hwlib::OrCfgReg(hwlib::kCcr5, kArren);
  if (run.verbose) PutLn(trace);
}

}  // namespace

// Sizes that are not whole megabytes stay in KB to avoid rounding: 4096 gives 4 MB, 1536 gives
// 1536 KB.
void PutVideoMemory(const char* prefix, int32_t kb) {
  Put(prefix);
  if (kb % 1024 != 0) {
    hwlib::PutDec(kb);
    Put(" KB");
  } else {
    hwlib::PutDec(kb / 1024);
    Put(" MB");
  }
  PutLn(" Video Memory detected");
}

void Main() {
  hwlib::InstallOptimizerErrorExit();
  // Every field starts false or 0; nothing before the options reads them.
  run = OptimizerRun{};
  processor = hwlib::ProcessorInfo{};
  TakeProgramDir();

  hwlib::StartProgram(kStartTexts);

  if (rt::ShiftState() & rt::kLeftShift) {
    hwlib::ConPutLn("<Left Shift> down. Execution halted.");
    rt::Halt(kExitStopped);
  }

  ReadParameters();
  CheckValueFormats();
  if (run.verbose) ListParameters();
  // Set after ListParameters, so -peek alone shows bit states without the parameter list.
  if (run.peek) run.verbose = true;
  if (run.verbose) {
    Put("> Program path: ");
    PutLn(rt::ProgramPath());
    PutLn();
  }

  Identification();

  if (run.peek) {
    PutLn();
    PutLn("-peek defined, view bit states only (MAPEN will be altered):");
    PutLn();
  } else if (!run.verbose) {
    PutLn();
  }

  // Needed here because the forced path of Identification returns without it. It must precede
  // ClearArren and Mmxplus: CCR5 and CCR7 can be reached only while MAPEN is 0001.
  hwlib::MapenOn();
  if (run.verbose) {
    PutLn();
    PutLn("> MAPEN -> 0001");
  }
  ClearArren();

  if (!run.justbuf) {
    // -peek wins over -config: the recipe path runs instead of the file. -justbuf skips both.
    if (run.config && !run.peek)
      ProcessConfig();
    else
      RunRecipe();
  }

  Mmxplus();

  if (run.peek) {
    PeekFrameBuffer();
  } else {
    if (run.linbuf) LinbufStep();
    if (run.manbuf) ManbufStep();
    if (run.killbuf) KillbufStep();
    // Comes after the ARR steps because it reads the outcome flags arr01Written, lfbFailed and
    // configArrWritten, and so that the regions go live only once they are programmed.
    RestoreArren();
  }

  hwlib::MapenOff();
  if (run.verbose) {
    PutLn("> MAPEN -> 0000");
    PutLn();
  }

  if (!run.peek && !run.justbuf && !run.configFailed) {
    Put("Your processor is now ");
    PutLn(run.config ? "set!" : "optimized!");
  }
  if (run.configFailed || run.problemsFound)
    PutLn("WARNING! Some problems encountered, process might have failed!");
  // A failed config file outranks other problems when both flags are set.
  rt::Halt(run.configFailed ? kExitConfigFailed : run.problemsFound ? kExitProblems : kExitOk);
}

}  // namespace optimizer
