// korvane -config: the file from its own directory, the register writes in
// their order, -defbtb and -nowb, every load error and DOS error line, and
// what becomes of ARREN.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/dos_fs.h"
#include "tests/config/cfg_test.h"

namespace cfg_test {
namespace {

constexpr const char* kCfg = "C:\\6X86\\KORVANE.CFG";
constexpr const char* kFinalWarning = "WARNING! Some problems encountered, process might have failed!";

class KorvaneConfig : public ::testing::Test {
 protected:
  KorvaneConfig() : m(*sim::FindProfile("6x86")), c(m) {}
  // What follows the config steps: ARREN set again or not, MAPEN closed.
  static std::string Tail(const Korvane& k, size_t at, bool arrenSet) {
    Ops want;
    if (arrenSet) want = {"rd E9=", "wr E9="};
    want.push_back("rd C3=");
    want.push_back("wr C3=");
    if (k.ops.size() - at != want.size()) return "ops after the config: " + std::to_string(k.ops.size() - at);
    for (size_t i = 0; i < want.size(); ++i)
      if (!Is(k.ops[at + i], want[i])) return "op " + k.ops[at + i] + ", expected " + want[i];
    return "";
  }
  sim::Machine m;
  Drive c;
};

// The whole run with a good file: ARR bytes while reading, then CCRs, BTB,
// CD/NW, the included regions' RCRs, DBR0, 34h, 38h, DIR3, DBR1-3 and DOR0,
// each bit as its own read-modify-write; ARREN set again as the file asks.
TEST_F(KorvaneConfig, ExecutesTheFileInOrder) {
  FileValues f = SampleFile();
  c.Write(kCfg, CfgBytes(f));
  Korvane k = c.RunKorvane("-c -v");
  EXPECT_EQ(k.code, 0) << k.out;
  EXPECT_EQ(k.From("> MAPEN -> 0001"),
            (std::vector<std::string>{"> MAPEN -> 0001", "> ARREN:   1 -> 0", "> Processing korvane.cfg",
                                      "> Processing of korvane.cfg complete", "> ARREN: b 0 -> 1", "> MAPEN -> 0000",
                                      "", "Your processor is now set!"}));
  size_t at = k.AfterArrenCleared();
  std::vector<Step> steps = ArrSteps(f);
  for (const Step& s : ExecSteps(f, false, false)) steps.push_back(s);
  EXPECT_EQ(Match(k.ops, at, steps), "");
  EXPECT_EQ(Tail(k, at, true), "");
  EXPECT_TRUE(k.protocol.empty()) << k.protocol[0];
  // Spot checks of the documented edge cases in this file.
  EXPECT_EQ(f.ccr[3][7], 1);  // MAPEN bit: never written
  EXPECT_EQ(f.dbr[0], 0);     // DBR1 0: written
  EXPECT_EQ(f.dbr[1], 256);   // DBR2 no change: untouched
  EXPECT_EQ(m.regs()->Get(0x31), 0x00);
  EXPECT_EQ(m.regs()->Get(0x33), 0xFE);
  EXPECT_EQ(m.regs()->Get(0x3C), 0x12);
  EXPECT_EQ(m.regs()->Get(0xD6), 0xE0);
  EXPECT_EQ(m.regs()->Get(0xFC) >> 4, 3);
}

struct Overrides {
  const char* args;
  bool defbtb, nowb;
  std::vector<std::string> lines;  // from "> Processing korvane.cfg" to before "> ARREN: b"
};
void PrintTo(const Overrides& c, std::ostream* os) { *os << c.args; }
class KorvaneOverrides : public KorvaneConfig, public ::testing::WithParamInterface<Overrides> {};

TEST_P(KorvaneOverrides, SkipTheirSteps) {
  const Overrides& p = GetParam();
  FileValues f = SampleFile();
  c.Write(kCfg, CfgBytes(f));
  Korvane k = c.RunKorvane(p.args);
  EXPECT_EQ(k.code, 0) << k.out;
  std::vector<std::string> l = k.From("> Processing korvane.cfg");
  l.resize(std::min(l.size(), p.lines.size()));
  if (!p.lines.empty()) {
    EXPECT_EQ(l, p.lines);
  }
  bool verbose = !p.lines.empty();
  EXPECT_EQ(k.HasLine("> -defbtb defined, overriding korvane.cfg setting"), p.defbtb && verbose);
  EXPECT_EQ(k.HasLine("> -nowb defined, overriding korvane.cfg settings"), p.nowb && verbose);
  size_t at = k.AfterArrenCleared();
  std::vector<Step> steps = ArrSteps(f);
  for (const Step& s : ExecSteps(f, p.defbtb, p.nowb)) steps.push_back(s);
  EXPECT_EQ(Match(k.ops, at, steps), "");
  EXPECT_EQ(Tail(k, at, true), "");
  bool tr = false, cr0 = false;
  for (const std::string& op : k.ops) tr = tr || Is(op, "wr tr"), cr0 = cr0 || Is(op, "wr cr0");
  EXPECT_EQ(tr, !p.defbtb);
  EXPECT_EQ(cr0, !p.nowb);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KorvaneOverrides,
    ::testing::Values(
        Overrides{"-c -d -v", true, false,
                  {"> Processing korvane.cfg", "> -defbtb defined, overriding korvane.cfg setting",
                   "> Processing of korvane.cfg complete"}},
        Overrides{"-c -n -v", false, true,
                  {"> Processing korvane.cfg", "> -nowb defined, overriding korvane.cfg settings",
                   "> Processing of korvane.cfg complete"}},
        Overrides{"-config -defbtb -nowb -verbose", true, true,
                  {"> Processing korvane.cfg", "> -defbtb defined, overriding korvane.cfg setting",
                   "> -nowb defined, overriding korvane.cfg settings", "> Processing of korvane.cfg complete"}},
        Overrides{"-c -d -n", true, true, {}}),
    [](const auto& info) {
      std::string n;
      for (char ch : std::string(info.param.args))
        if (ch != ' ' && ch != '-') n += ch;
      return n;
    });

// The -nowb line comes after the CCR and BTB steps and before the RCRs.
TEST_F(KorvaneConfig, NowbLineBetweenBtbAndRcrSteps) {
  FileValues f = SampleFile();
  c.Write(kCfg, CfgBytes(f));
  Korvane k = c.RunKorvane("-c -n -v");
  size_t at = k.AfterArrenCleared();
  std::vector<Step> steps = ArrSteps(f);
  FileValues upToBtb = f;  // the same file without RCR, DBR0, 34h, 38h, DIR3, DBR, DOR0 steps
  for (int r = 0; r < 8; ++r) upToBtb.include[r] = false;
  for (int b = 0; b < 8; ++b) upToBtb.dbr0[b] = upToBtb.r34[b] = upToBtb.r38[b] = 2;
  upToBtb.dir3High = upToBtb.dir3Low = 16, upToBtb.dor0 = 256;
  for (int& d : upToBtb.dbr) d = 256;
  for (const Step& s : ExecSteps(upToBtb, false, true)) steps.push_back(s);
  ASSERT_EQ(Match(k.ops, at, steps), "");
  EXPECT_EQ(k.OpsBefore("> -nowb defined, overriding korvane.cfg settings"), at);
  EXPECT_TRUE(Is(k.ops[at], "rd DD=")) << "RCR1 follows";
}

// -defbtb leaves TR2 alone but the BTB lines are still checked.
TEST_F(KorvaneConfig, DefbtbStillChecksTheBtbLines) {
  std::vector<std::string> l = CfgLines(SampleFile());
  l[kBtbLine - 1 + 2] = "3";
  c.Write(kCfg, JoinCrLf(l));
  Korvane k = c.RunKorvane("-c -d");
  EXPECT_EQ(k.code, 3);
  EXPECT_TRUE(k.HasLine("WARNING! Load Error on korvane.cfg: Error inside file (3)")) << k.out;
}

class KorvaneLoadError : public KorvaneConfig, public ::testing::WithParamInterface<LoadErrorCase> {};

// One warning line, the ARR bytes read before the faulty line written and
// nothing else of the file; exit code 3.
TEST_P(KorvaneLoadError, WarningAndOnlyTheArrBytesBefore) {
  const LoadErrorCase& e = GetParam();
  c.Write(kCfg, Faulty(e));
  Korvane k = c.RunKorvane("-c -v");
  EXPECT_EQ(k.code, 3);
  std::vector<Step> arr = ArrStepsBefore(SampleFile(), e.line);
  // Regions were written: ARREN follows the file (CCR5 bit 5 is 1 in it);
  // none were: ARREN as it was found (set).
  EXPECT_EQ(k.From("> Processing korvane.cfg"),
            (std::vector<std::string>{"> Processing korvane.cfg",
                                      std::string("WARNING! Load Error on korvane.cfg: ") + e.message,
                                      "> Processing of korvane.cfg terminated!",
                                      arr.empty() ? "> ARREN: a 0 -> 1" : "> ARREN: b 0 -> 1", "> MAPEN -> 0000", "",
                                      kFinalWarning}));
  size_t at = k.AfterArrenCleared();
  EXPECT_EQ(Match(k.ops, at, arr), "");
  EXPECT_EQ(Tail(k, at, true), "");
  EXPECT_EQ(OpenLeft(m), 0);
  EXPECT_TRUE(k.protocol.empty()) << k.protocol[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, KorvaneLoadError, ::testing::ValuesIn(kLoadErrors),
                         [](const auto& info) { return std::string(info.param.name); });

struct Fault {
  const char* name;
  std::function<void(sim::Machine&, Drive&)> arrange;
  std::vector<std::string> warnings;
  bool arrWritten;
};
void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }
class KorvaneFault : public KorvaneConfig, public ::testing::WithParamInterface<Fault> {};

TEST_P(KorvaneFault, ErrorWhileHandlingLine) {
  const Fault& p = GetParam();
  FileValues f = SampleFile();
  c.Write(kCfg, CfgBytes(f));
  p.arrange(m, c);
  Korvane k = c.RunKorvane("-c");
  EXPECT_EQ(k.code, 3);
  std::vector<std::string> want = ReportHead();
  for (const std::string& w : p.warnings) want.push_back(w);
  want.push_back(kFinalWarning);
  EXPECT_EQ(k.lines(), want) << k.out;
  size_t at = k.AfterArrenCleared();
  EXPECT_EQ(Match(k.ops, at, p.arrWritten ? ArrSteps(f) : std::vector<Step>{}), "");
  EXPECT_EQ(Tail(k, at, true), "");
  EXPECT_EQ(m.regs()->Get(0xE9) & 0x20, 0x20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KorvaneFault,
    ::testing::Values(
        Fault{"Missing", [](sim::Machine&, Drive& c) { fs::remove(c.Host(kCfg)); },
              {"WARNING! Error while handling korvane.cfg: File not found (2)"}, false},
        Fault{"ADirectory",
              [](sim::Machine&, Drive& c) {
                fs::remove(c.Host(kCfg));
                fs::create_directories(c.Host(kCfg));
              },
              {"WARNING! Error while handling korvane.cfg: File access denied (5)"}, false},
        Fault{"OpenFails", [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kOpen, 1, 4); },
              {"WARNING! Error while handling korvane.cfg: Too many open files (4)"}, false},
        Fault{"ReadFault",
              [](sim::Machine& m, Drive&) { m.dos().faults().CriticalError(sim::DosCall::kRead, 1, sim::kCritReadFault); },
              {"WARNING! Error while handling korvane.cfg: Device read fault (161)"}, false},
        // Read to the end, ARR bytes written, but the close fails: nothing is
        // carried out, and ARREN follows the file (its CCR5 bit 5 is 1).
        Fault{"CloseFails", [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kClose, 1, 6); },
              {"WARNING! Error while handling korvane.cfg: Invalid file handle (6)"}, true},
        Fault{"FormatErrorThenCloseFails",
              [](sim::Machine& m, Drive& c) {
                c.Write(kCfg, Faulty(kLoadErrors[2]));
                m.dos().faults().FailCall(sim::DosCall::kClose, 1, 6);
              },
              {"WARNING! Load Error on korvane.cfg: Incompatible version",
               "WARNING! Error while handling korvane.cfg: Invalid file handle (6)"},
              false}),
    [](const auto& info) { return std::string(info.param.name); });

// ARREN after -config: a file that never reached the processor leaves it as
// found; one that wrote ARR bytes and then failed sets it only when its CCR5
// bit 5 is 1; a complete file sets it for 1 and leaves it as found for "no
// change".
struct Arren {
  const char* name;
  bool foundOn;
  int failLine;  // 0: a good file; -1: no file
  int fileArren;  // CCR5 bit 5 in the file
  bool regions;  // regions included
  const char* trace;  // or nullptr
  bool endsOn;
};
void PrintTo(const Arren& c, std::ostream* os) { *os << c.name; }
class KorvaneArren : public KorvaneConfig, public ::testing::WithParamInterface<Arren> {};

TEST_P(KorvaneArren, Rule) {
  const Arren& p = GetParam();
  m.regs()->Set(0xE9, p.foundOn ? 0x21 : 0x01);
  FileValues f = SampleFile();
  f.ccr[5][5] = p.fileArren;
  if (!p.regions)
    for (bool& i : f.include) i = false;
  std::vector<std::string> l = CfgLines(f);
  if (p.failLine > 0) l[static_cast<size_t>(p.failLine - 1)] = "?";
  if (p.failLine >= 0) c.Write(kCfg, JoinCrLf(l));
  Korvane k = c.RunKorvane("-c -v");
  EXPECT_EQ(k.code, p.failLine ? 3 : 0);
  EXPECT_EQ(k.HasLine("> ARREN: a 0 -> 1"), p.trace && std::string(p.trace) == "a") << k.out;
  EXPECT_EQ(k.HasLine("> ARREN: b 0 -> 1"), p.trace && std::string(p.trace) == "b") << k.out;
  EXPECT_EQ((m.regs()->Get(0xE9) & 0x20) != 0, p.endsOn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KorvaneArren,
    ::testing::Values(
        Arren{"MissingFoundOn", true, -1, 1, true, "a", true},
        Arren{"MissingFoundOff", false, -1, 1, true, nullptr, false},
        Arren{"HeaderErrorFoundOn", true, 1, 1, true, "a", true},
        // CCR5 bit 5 was read, but no ARR byte: the file did not reach the processor.
        Arren{"IortErrorFoundOn", true, kIortLine, 0, true, "a", true},
        Arren{"IortErrorFoundOff", false, kIortLine, 1, true, nullptr, false},
        Arren{"UndsErrorNoRegionFoundOn", true, 159, 2, false, "a", true},
        // Part-way: ARR bytes written, then the error; the file's bit decides.
        Arren{"UndsErrorAfterRegionsFileNoChange", true, 159, 2, true, nullptr, false},
        Arren{"UndsErrorAfterRegionsFileClear", true, 159, 0, true, nullptr, false},
        Arren{"UndsErrorAfterRegionsFileSet", false, 159, 1, true, "b", true},
        Arren{"GoodFileSet", false, 0, 1, true, "b", true},
        Arren{"GoodFileClear", true, 0, 0, true, nullptr, false},
        // "No change" in a complete file leaves ARREN as it was found.
        Arren{"GoodFileNoChangeFoundOn", true, 0, 2, false, "b", true},
        Arren{"GoodFileNoChangeFoundOnWithRegions", true, 0, 2, true, "b", true},
        Arren{"GoodFileNoChangeFoundOff", false, 0, 2, true, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// korvane reads the file next to KORVANE.EXE, whatever the current directory.
TEST_F(KorvaneConfig, ReadsItsOwnDirectory) {
  FileValues f = SampleFile();
  c.Write("C:\\DRIVERS\\6X86\\KORVANE.EXE", "MZ");
  c.Write("C:\\DRIVERS\\6X86\\KORVANE.CFG", CfgBytes(f));
  c.Write("C:\\KORVANE.CFG", Faulty(kLoadErrors[0]));
  Korvane k = c.RunKorvane("-c", "C:\\DRIVERS\\6X86\\KORVANE.EXE", "\\");
  EXPECT_EQ(k.code, 0) << k.out;
  EXPECT_EQ(k.lines().back(), "Your processor is now set!");
  EXPECT_EQ(m.regs()->Get(0xD6), 0xE0);

  fs::remove(c.Host("C:\\DRIVERS\\6X86\\KORVANE.CFG"));
  c.Write("C:\\KORVANE.CFG", CfgBytes(f));
  k = c.RunKorvane("-c", "C:\\DRIVERS\\6X86\\KORVANE.EXE", "\\");
  EXPECT_EQ(k.code, 3);
  EXPECT_TRUE(k.HasLine("WARNING! Error while handling korvane.cfg: File not found (2)")) << k.out;
}

// A path too long for DOS is reported, not cut to another name.
TEST_F(KorvaneConfig, DirectoryTooLongForTheName) {
  std::string dir = "C:\\";
  for (int i = 0; i < 8; ++i) dir += "ABCDEFGH\\";
  Korvane k = c.RunKorvane("-c", dir + "KORVANE.EXE", "\\");
  EXPECT_EQ(k.code, 3);
  EXPECT_TRUE(k.HasLine("WARNING! Error while handling korvane.cfg: Path not found (3)")) << k.out;
}

}  // namespace
}  // namespace cfg_test
