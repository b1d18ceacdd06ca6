// simpc boot: C:\AUTOEXEC.BAT as INSTALL writes it and as DOS 6 and
// Windows 95 machines had it, run after a power-on reset. Each case of
// boot/boot.cases names a file of boot/ and what the boot gives: the
// transcript, the lines skipped, the exit code, the registers after it and
// files it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/case_name.h"
#include "tests/sim/simpc_runner.h"

namespace {

using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
using simpc_test::TempMachine;
namespace fs = std::filesystem;

const fs::path kFixtures = BOOT_FIXTURES;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The boot.cases file:
//   # ...         comment
//   $ FILE        a boot of a machine whose C:\AUTOEXEC.BAT is boot/FILE
//   + DOSPATH     a placeholder program file put on C: before it
//   ? N           the exit code
//   |TEXT         a line of standard output (TEXT, then CR LF)
//   !TEXT         a line of standard error (TEXT, then LF)
//   = NAME VALUE  after the boot, simpc state --json has VALUE at NAME: a
//                 configuration index ("E8") or a top-level name ("cr0")
//   > DOSPATH     after the boot, the file DOSPATH holds exactly the lines
//   :TEXT         that follow (TEXT, then CR LF)
struct BootCase {
  std::string file;
  std::vector<std::string> programs;
  int exitCode = -1;
  std::string out, err;
  std::vector<std::pair<std::string, std::string>> state;
  std::vector<std::pair<std::string, std::string>> files;
  std::string unreadable;  // a line of the cases file that is not one of these
};

void PrintTo(const BootCase& c, std::ostream* os) { *os << c.file; }

std::vector<BootCase> LoadCases() {
  std::vector<BootCase> cases;
  std::ifstream in(kFixtures / "boot.cases");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("$ ", 0) == 0) {
      cases.push_back({});
      cases.back().file = line.substr(2);
      continue;
    }
    if (cases.empty()) cases.emplace_back().file = "before_the_first_case";
    BootCase& c = cases.back();
    std::string rest = line.size() > 1 ? line.substr(line[1] == ' ' ? 2 : 1) : "";
    size_t blank = rest.find(' ');
    switch (line[0]) {
      case '+': c.programs.push_back(rest); break;
      case '?': c.exitCode = std::stoi(rest); break;
      case '|': c.out += line.substr(1) + "\r\n"; break;
      case '!': c.err += line.substr(1) + "\n"; break;
      case '=':
        if (blank == std::string::npos) c.unreadable = std::to_string(number) + ": " + line;
        else c.state.emplace_back(rest.substr(0, blank), rest.substr(blank + 1));
        break;
      case '>': c.files.emplace_back(rest, ""); break;
      case ':':
        if (c.files.empty()) c.unreadable = std::to_string(number) + ": " + line;
        else c.files.back().second += line.substr(1) + "\r\n";
        break;
      default: c.unreadable = std::to_string(number) + ": " + line;
    }
  }
  if (cases.empty()) {
    cases.emplace_back().file = "no_cases";
    cases.back().unreadable = "no case in boot.cases";
  }
  return cases;
}

// The value at NAME of the machine's state, as text.
std::string StateValue(const nlohmann::json& state, const std::string& name) {
  const nlohmann::json* v = nullptr;
  if (state.contains("cfg") && state["cfg"].contains(name)) v = &state["cfg"][name];
  else if (state.contains(name)) v = &state[name];
  if (!v) return "(not in the state)";
  return v->is_string() ? v->get<std::string>() : v->dump();
}

// A machine that has run, away from its power-on state: CPUID on, CCR1 0,
// 150 MHz.
void MakeUsedMachine(const TempMachine& m) {
  SimpcResult r = m.Run({"--set", "reg.C1=00", "--set", "mhz=150", "lumiket", "-s"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(m.Cfg("E8"), "97");
}

SimpcResult Boot(const TempMachine& m) { return m.Simpc({"boot", "--machine", m.Dir().string()}); }

class BootFile : public SimpcTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootFile, TranscriptSkippedLinesExitCodeAndState) {
  const BootCase& c = GetParam();
  ASSERT_EQ(c.unreadable, "") << "boot.cases line";
  ASSERT_TRUE(fs::is_regular_file(kFixtures / c.file)) << c.file;
  MakeUsedMachine(machine);
  machine.WriteFile("C:\\AUTOEXEC.BAT", ReadAll(kFixtures / c.file));
  for (const std::string& p : c.programs) machine.WriteFile(p, "MZ placeholder");

  SimpcResult r = Boot(machine);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.exitCode, c.exitCode);
  auto state = nlohmann::json::parse(machine.StateJson(), nullptr, false);
  for (const auto& [name, value] : c.state) EXPECT_EQ(StateValue(state, name), value) << name;
  for (const auto& [path, bytes] : c.files) EXPECT_EQ(ReadAll(machine.Host(path)), bytes) << path;
  // The batch file is read, never written.
  EXPECT_EQ(ReadAll(machine.Host("C:\\AUTOEXEC.BAT")), ReadAll(kFixtures / c.file));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BootFile, ::testing::ValuesIn(LoadCases()), case_name::FromPrintTo{});

}  // namespace
