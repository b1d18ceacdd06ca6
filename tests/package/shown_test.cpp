// What KORVANE.TXT shows of the programs' output is what they write: each
// case runs a program through simpc and looks for those lines in the manual,
// as a block indented by three blanks, an empty line written "(empty line)".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sim/simpc_runner.h"
#include "tests/support/host_files.h"

namespace {

using sim_test::SplitCrLf;

std::vector<std::string> ManualLines() {
  std::ifstream in(std::string(DIST_DIR) + "/KORVANE.TXT", std::ios::binary);
  return SplitCrLf({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

std::string Shown(const std::string& line, size_t indent = 3) {
  return std::string(indent, ' ') + (line.empty() ? "(empty line)" : line);
}

// Whether the manual holds these output lines one after the other, each
// indented by the same three blanks or more.
bool ManualShows(const std::vector<std::string>& manual, const std::vector<std::string>& output) {
  for (size_t at = 0; at + output.size() <= manual.size(); ++at) {
    for (size_t indent = 3; indent <= 12; ++indent) {
      size_t i = 0;
      while (i < output.size() && manual[at + i] == Shown(output[i], indent)) ++i;
      if (i == output.size()) return true;
    }
  }
  return false;
}

struct ShownCase {
  const char* name;
  std::vector<std::string> args;  // of simpc run
  const char* from;               // the first line shown starts so; "" for the whole output
  int count;                      // lines shown, -1 for all from there
};

class ManualShowsOutput : public simpc_test::SimpcTest, public testing::WithParamInterface<ShownCase> {};

TEST_P(ManualShowsOutput, AsTheProgramWritesIt) {
  const ShownCase& c = GetParam();
  simpc_test::SimpcResult r = machine.Run(c.args);
  std::vector<std::string> out = SplitCrLf(r.out);
  std::string from = c.from;
  size_t first = 0;
  while (first < out.size() && out[first].compare(0, from.size(), from) != 0) ++first;
  ASSERT_LT(first, out.size()) << "no line starts with \"" << from << "\" in\n" << r.out << r.err;
  size_t end = c.count < 0 ? out.size() : first + c.count;
  ASSERT_LE(end, out.size()) << r.out;
  std::vector<std::string> shown(out.begin() + first, out.begin() + end);
  std::string text;
  for (const std::string& l : shown) text += Shown(l) + "\n";
  EXPECT_TRUE(ManualShows(ManualLines(), shown)) << "KORVANE.TXT does not show\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    KorvaneTxt, ManualShowsOutput,
    testing::Values(ShownCase{"DefaultRun", {"korvane"}, "", -1},
                    ShownCase{"UsagePage", {"--rows", "50", "korvane", "-q"}, "This program configures", 6},
                    ShownCase{"ManbufExample", {"korvane", "-m:32"}, "example:", 1},
                    ShownCase{"KillbufFormat", {"korvane", "-k:12345"}, "-killbuf parameter", 3},
                    ShownCase{"Linbuf", {"korvane", "-l", "-v"}, "  Linear Frame Buffer detected", 3},
                    ShownCase{"PeekFrameBuffer", {"korvane", "-p"}, "> Linear Frame Buffer", 2},
                    ShownCase{"NotDetected", {"--cpu", "i486", "korvane"}, "Cyrix/IBM/ST 6x86 (M1/M2) CPU", 1},
                    ShownCase{"Forced", {"--cpu", "i486", "korvane", "-f", "-j"}, "Cyrix/IBM 6x86", 2},
                    ShownCase{"Below386Forced", {"--cpu", "286", "korvane", "-f"}, "Cyrix/IBM/ST 6x86 (M1/M2) CPU", 1},
                    ShownCase{"ProcessorLine", {"korvane"}, "6x86, ", 1},
                    ShownCase{"ProcessorLineMII", {"--cpu", "mii", "korvane"}, "6x86MX, ", 1},
                    ShownCase{"VerboseTrace", {"korvane", "-v"}, "> MAPEN -> 0001", -1},
                    ShownCase{"LeftShift", {"--set", "shift=02", "lumiket"}, "<Left Shift>", 1}),
    [](const testing::TestParamInfo<ShownCase>& i) { return i.param.name; });

TEST(ManualShows, NeedsTheLinesInOrderAndIndented) {
  std::vector<std::string> manual = {"text",   "   first", "   (empty line)", "   third", "first",
                                     "    a", "      b"};
  EXPECT_TRUE(ManualShows(manual, {"first", "", "third"}));
  EXPECT_FALSE(ManualShows(manual, {"first", "third"}));
  EXPECT_FALSE(ManualShows(manual, {"third", "first"}));
  EXPECT_FALSE(ManualShows(manual, {"text"}));    // not shown, only mentioned
  EXPECT_FALSE(ManualShows(manual, {"a", "b"}));  // one indent for the whole block
  EXPECT_TRUE(ManualShows(manual, {"a"}));
}

}  // namespace
