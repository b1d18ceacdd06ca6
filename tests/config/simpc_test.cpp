// The whole path through simpc: palvern prepares set values and saves them
// with F2, korvane -c -v carries the file out, and the machine's state shows
// the registers asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/sim/simpc_runner.h"
#include "tests/support/host_files.h"

namespace {

using simpc_test::SimpcTest;

std::vector<std::string> CrLfLines(const std::string& s, bool& allCrLf) {
  std::vector<std::string> lines;
  allCrLf = s.empty() || s.substr(s.size() - 2) == "\r\n";
  size_t start = 0;
  for (size_t p; (p = s.find('\n', start)) != std::string::npos; start = p + 1) {
    if (p == start || s[p - 1] != '\r') allCrLf = false;
    lines.push_back(s.substr(start, p > start ? p - start - 1 : 0));
  }
  return lines;
}

TEST_F(SimpcTest, PalvernSavesKorvaneCarriesOut) {
  // NO_LOCK clear, SADS set, WT1 clear, WT_ALLOC and ARREN set, CD and NW
  // set; ARR1 at C0000h, 128 KB, RCR1 0.
  auto r = machine.Run({"--set", "reg.C1=00", "--set", "reg.C2=02", "--set", "reg.E9=21", "--set", "cr0=60000010",
                        "--set", "reg.C7=00", "--set", "reg.C8=0C", "--set", "reg.C9=06", "--set", "reg.DD=00",
                        "lumiket"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // CCR1 bit 4 d (1); CCR2 bit 1 d (0), bit 3 pressed to 1; CCR5 bit 0 to
  // 0 and bit 5 (ARREN) to 1; ARR1 included, RCR1 bit 0 d (1); then CD to
  // d (0) on the CD/NW/BTB screen.
  std::filesystem::path screens = machine.Dir().parent_path() / "screens.txt";
  r = machine.Run({"--strict", "--screens", screens.string(), "--keys",
                   "Down Down Right 4 Right 1 3 3 3 Right Right Right 0 0 5 5 5 Down Right I 0 Up Up C F2 Enter Esc",
                   "palvern"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(sim_test::ReadHost(screens).find("  Set data written to Config file korvane.cfg"), std::string::npos);
  EXPECT_EQ(machine.Cfg("C1"), "00") << "F2 writes no register";

  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(sim_test::ReadHost(machine.Host("C:\\6X86\\KORVANE.CFG")), crlf);
  EXPECT_TRUE(crlf);
  ASSERT_EQ(lines.size(), 448u);
  EXPECT_EQ(lines[0], "korvane Config file. Do not edit.");
  EXPECT_EQ(lines[4], "0");                 // CD
  EXPECT_EQ(lines[12 + 8 + 4], "1");        // CCR1 bit 4
  EXPECT_EQ(lines[12 + 5 * 8 + 5], "1");    // CCR5 bit 5
  EXPECT_EQ(lines[62 + 12], "Y");           // region 1
  EXPECT_EQ(lines[62 + 12 + 3], "0");       // ARR1 high byte
  EXPECT_EQ(lines[62 + 12 + 4], "1");       // RCR1 bit 0
  EXPECT_EQ(lines[447], "END2.");

  // The region moves before korvane puts back what the file says.
  r = machine.Run({"--set", "reg.C9=0A", "--set", "reg.C8=0D", "korvane", "-p", "-j"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  r = machine.Run({"--strict", "korvane", "-c", "-v"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line : {"> Processing korvane.cfg\r\n", "> Processing of korvane.cfg complete\r\n",
                           "> ARREN: b 0 -> 1\r\n", "Your processor is now set!\r\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

  EXPECT_EQ(machine.Cfg("C1"), "10");
  EXPECT_EQ(machine.Cfg("C2"), "08");
  EXPECT_EQ(machine.Cfg("E9"), "20");
  EXPECT_EQ(machine.Cfg("C3"), "00");
  EXPECT_EQ(machine.Cfg("C8"), "0C");
  EXPECT_EQ(machine.Cfg("C9"), "06");
  EXPECT_EQ(machine.Cfg("DD"), "01");
  auto state = nlohmann::json::parse(machine.StateJson());
  EXPECT_EQ(state["cr0"], "20000010");
}

// Started by a full path from another directory: palvern saves next to
// itself and loads from the current directory, korvane reads next to itself.
TEST_F(SimpcTest, FullPathsFromAnotherDirectory) {
  std::filesystem::path screens = machine.Dir().parent_path() / "screens.txt";
  auto r = machine.Run({"--cwd", "C:\\", "--screens", screens.string(), "--keys", "F2 Enter F3 Enter Esc",
                        "C:\\6X86\\PALVERN.EXE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string shots = sim_test::ReadHost(screens);
  EXPECT_NE(shots.find("  Set data written to Config file korvane.cfg"), std::string::npos);
  EXPECT_NE(shots.find(" DOS-error: File not found (2)"), std::string::npos) << "F3 looked in C:\\";
  EXPECT_TRUE(std::filesystem::exists(machine.Host("C:\\6X86\\KORVANE.CFG")));

  r = machine.Run({"--cwd", "C:\\", "C:\\6X86\\KORVANE.EXE", "-c"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Your processor is now set!\r\n"), std::string::npos) << r.out;
}

}  // namespace
