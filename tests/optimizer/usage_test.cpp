// Unknown parameters and the two usage pages, with the key pause between
// them on a screen of 25 rows; the console lines of Left Shift and of the
// run-time error report.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/keyboard.h"
#include "tests/case_name.h"
#include "tests/optimizer/korvane_test.h"
#include "tests/support/checked_runs.h"

namespace korvane_test {
namespace {

// The pages as the cases file has them, split where the second one starts.
TEST(Usage, TheCasesHoldBothPages) {
  EXPECT_TRUE(FirstPage("-X").starts_with("\r\n" + std::string(kBanner) + "\r\n\r\nUnknown parameter on command line: -X\r\n"));
  EXPECT_TRUE(FirstPage("-X").ends_with("\r\n    start program without parameters for default optimization.\r\n"));
  EXPECT_TRUE(SecondPage().starts_with("    parameters: -config ; Execute the config file korvane.cfg\r\n"));
  EXPECT_TRUE(SecondPage().ends_with("\r\n    You can also use only the 1st letter of the parameters (ex. -peek <=> -p)\r\n"));
}

// The 80-character line has no line end of its own: on the screen the wrap
// at column 80 ends it, on the report stream the next line follows it.
TEST(Usage, TheJustbufLineFillsTheScreenWidth) {
  const std::string page = SecondPage();
  size_t justbuf = page.find("                -justbuf; Only process the LFB parameters");
  ASSERT_NE(justbuf, std::string::npos);
  EXPECT_EQ(page.compare(justbuf - 2, 2, "\r\n"), 0);
  EXPECT_EQ(page.compare(justbuf + 80, 22, "                -nowb "), 0);
}

struct Pause {
  std::vector<std::string> snapshots;
  Outcome outcome;
};

Pause RunWithKeys(Pc& pc, const std::string& args, std::vector<uint16_t> keys) {
  Pause p;
  pc.machine().OnKeyWait([&p](const std::string& s) { p.snapshots.push_back(s); });
  if (!keys.empty()) pc.machine().keyboard().SetScript(std::move(keys));
  p.outcome = pc.Run(args);
  return p;
}

std::vector<std::string> Rows(const std::string& snapshot) {
  std::vector<std::string> rows;
  size_t start = snapshot.find('\n') + 1;  // after the heading
  for (size_t p; (p = snapshot.find('\n', start)) != std::string::npos; start = p + 1)
    rows.push_back(snapshot.substr(start, p - start));
  return rows;
}

// 25 rows: after page one a blank line and the prompt on the console, one
// key (an extended one brings its scan code, which is read too), then the
// prompt's line is deleted and the cursor goes to the line above.
class KeyPause : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyPause, BetweenThePages) {
  Pc pc("6x86");
  sim::CpuState before = pc.State();
  Pause p = RunWithKeys(pc, "-V", {*sim::KeyForName(GetParam())});
  EXPECT_EQ(p.outcome.out, FirstPage("-V") + SecondPage());
  EXPECT_EQ(p.outcome.code, 1);
  EXPECT_FALSE(p.outcome.stopped);
  ASSERT_EQ(p.snapshots.size(), 1u);
  std::vector<std::string> rows = Rows(p.snapshots[0]);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], kPrompt);
  const sim::TextScreen& screen = pc.machine().screen();
  EXPECT_EQ(screen.RowText(2), "") << "the prompt's line is deleted";
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 1);
  EXPECT_FALSE(pc.machine().keyboard().KeyWaiting()) << "nothing of the key is left";
  EXPECT_EQ(p.outcome.CfgPortAccesses(), 0u);
  EXPECT_EQ(pc.State().cfg, before.cfg);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPause, ::testing::Values("Space", "Enter", "F1", "Down"),
                         case_name::FromPrintTo{});

TEST(Usage, TwentyFiveRowsWithoutAKeyWaitAfterPageOne) {
  Pc pc("6x86");
  Pause p = RunWithKeys(pc, "-V", {});
  EXPECT_TRUE(p.outcome.stopped);
  EXPECT_EQ(p.outcome.out, FirstPage("-V"));
}

TEST(Usage, FiftyRowsDoNotPause) {
  Pc pc("6x86");
  pc.machine().video().Reset(50);
  Pause p = RunWithKeys(pc, "-V", {});
  EXPECT_FALSE(p.outcome.stopped);
  EXPECT_TRUE(p.snapshots.empty());
  EXPECT_EQ(p.outcome.out, FirstPage("-V") + SecondPage());
  EXPECT_EQ(p.outcome.code, 1);
  EXPECT_EQ(pc.machine().screen().RowText(2), "") << "nothing on the console";
}

// Arguments that match no row; the first one ends the run at once, before an
// earlier -manbuf or -killbuf error is reported.
struct UnknownCase {
  const char* args;
  const char* reported;
};
const UnknownCase kUnknown[] = {
    {"-V", "-V"},
    {"-NOWB", "-NOWB"},
    {"-X", "-X"},
    {"-Peek", "-Peek"},
    {"-a", "-a"},
    {"-arr0+1", "-arr0+1"},
    {"-manbufx:1,1", "-manbufx:1,1"},
    {"-k5", "-k5"},
    {"--v", "--v"},
    {"-verbose:", "-verbose:"},
    {"-A:1", "-A:1"},
    {"-M:1", "-M:1"},
    {"v", "v"},
    {"-m -k:99999 -V", "-V"},
    {"-v -p -Force -X", "-Force"},
};

class Unknown : public ::testing::TestWithParam<UnknownCase> {};
void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.args; }

TEST_P(Unknown, UsageAndExitOne) {
  Pc pc("6x86");
  pc.machine().video().Reset(50);
  Outcome o = pc.Run(GetParam().args);
  EXPECT_EQ(o.out, FirstPage(GetParam().reported) + SecondPage());
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.CfgPortAccesses(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Args, Unknown, ::testing::ValuesIn(kUnknown), case_name::Numbered{});

// ---- console lines ----------------------------------------------------------

TEST(Console, LeftShiftMessage) {
  Pc pc("6x86");
  pc.machine().keyboard().SetShiftState(0x02);
  Outcome o = pc.Run("");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(pc.machine().screen().RowText(1), "<Left Shift> down. Execution halted.");
  EXPECT_EQ(pc.machine().screen().CursorY(), 2);
}

// The run-time error report goes to the screen, not to the report stream: a
// 486 forced into the BTB step, which has no TR1.
TEST(Console, RunTimeErrorReport) {
  sim_test::ProtocolViolationsExpected expected;  // the faulting TR1 write of the forced run
  Pc pc("i486");
  Outcome o = pc.Run("-f");
  EXPECT_EQ(o.code, 216);
  const sim::TextScreen& s = pc.machine().screen();
  EXPECT_EQ(s.RowText(1), "");
  EXPECT_EQ(s.RowText(2), "UNRECOVERABLE EXECUTION STATE!");
  EXPECT_EQ(s.RowText(3), "Runtime error: General Protection fault (216)");
  EXPECT_EQ(s.RowText(4).substr(0, 27), "Error address in hex: 0000:");
  EXPECT_EQ(s.RowText(4).size(), 31u);
  EXPECT_EQ(s.RowText(5), "Program halted");
  EXPECT_EQ(o.out, Lines({"", kBanner, "", "Cyrix/IBM 6x86 processor not detected, forcing execution.",
                          "No reliable CPU info available, CPU treated as an M2", ""}));
}

}  // namespace
}  // namespace korvane_test
