// The DOSBox cases of FILES.EXE run on the simulated PC: the same program
// (tests/dosbox/files.cpp, built for the host), the same command lines, one
// machine for the whole session as DOSBox has one, and the same lines, exit
// codes and files on the drive.
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/machine.h"
#include "tests/support/dos_cases.h"
#include "tests/support/host_files.h"

namespace filestest {
void Main();
}

namespace {

namespace fs = std::filesystem;

using CaseRun = sim_test::DosCaseRun;
using FileCheck = sim_test::DosCaseFile;

const sim_test::DosCases& TheCases() {
  static const sim_test::DosCases c = sim_test::ReadDosCases(FILES_CASES);
  return c;
}

// The command line after the program's name.
std::string Tail(const std::string& command) {
  size_t blank = command.find(' ');
  return blank == std::string::npos ? "" : command.substr(blank + 1);
}

// @@@@ in the expected text stands for four upper-case hex digits.
bool Matches(const std::string& expected, const std::string& actual) {
  size_t a = 0;
  for (size_t e = 0; e < expected.size(); ++e, ++a) {
    if (expected.compare(e, 4, "@@@@") == 0) {
      for (int k = 0; k < 4; ++k, ++a)
        if (a >= actual.size() || !std::isxdigit(static_cast<unsigned char>(actual[a])) ||
            std::islower(static_cast<unsigned char>(actual[a])))
          return false;
      e += 3;
      --a;
      continue;
    }
    if (a >= actual.size() || actual[a] != expected[e]) return false;
  }
  return a == actual.size();
}

// The whole session, run once: DOSBox's C: is a folder with the program in
// its root, LASTDRIVE=Z.
struct Session {
  sim_test::TempDir c;
  std::vector<std::string> out;
  std::vector<int> codes;

  Session() {
    sim::Machine m;
    m.dos().Mount('C', c.Path());
    m.dos().SetLastDrive('Z');
    for (const CaseRun& r : TheCases().runs) {
      sim::Program p;
      p.main = filestest::Main;
      p.path = "C:\\FILES.EXE";
      p.commandTail = Tail(r.command);
      std::string text;
      sim::RunResult result = m.Run(p, [&text](const char* d, std::size_t n) {
        text.append(d, n);
        return true;
      });
      out.push_back(text);
      codes.push_back(result.stopped ? -1 : result.exitCode);
    }
  }
  static Session& Get() {
    static Session s;
    return s;
  }
  // The host file of a DOS path on C:, any case.
  fs::path Host(const std::string& dosPath) const {
    fs::path p = c.Path();
    std::string part;
    for (size_t i = 0; i <= dosPath.size(); ++i) {
      if (i < dosPath.size() && dosPath[i] != '\\') {
        part += dosPath[i];
        continue;
      }
      fs::path next;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(p, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() == part.size() &&
            std::equal(name.begin(), name.end(), part.begin(),
                       [](char x, char y) { return std::toupper(x) == std::toupper(y); }))
          next = e.path();
      }
      if (next.empty()) return {};
      p = next;
      part.clear();
    }
    return p;
  }
};

std::string Label(const std::string& s) {
  std::string l;
  for (char ch : s) l += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return l;
}

class FilesRun : public ::testing::TestWithParam<size_t> {};

TEST_P(FilesRun, GivesTheDosboxLines) {
  const CaseRun& r = TheCases().runs[GetParam()];
  Session& s = Session::Get();
  EXPECT_EQ(s.codes[GetParam()], r.code) << r.command;
  EXPECT_TRUE(Matches(r.out, s.out[GetParam()])) << r.command << "\nexpected:\n"
                                                      << r.out << "actual:\n"
                                                      << s.out[GetParam()];
}
INSTANTIATE_TEST_SUITE_P(Cases, FilesRun, ::testing::Range<size_t>(0, TheCases().runs.size()),
                         [](const auto& info) {
                           return std::to_string(info.param) + "_" + Label(TheCases().runs[info.param].command);
                         });

class FilesLeft : public ::testing::TestWithParam<size_t> {};

TEST_P(FilesLeft, AsInDosbox) {
  const FileCheck& f = TheCases().files[GetParam()];
  fs::path host = Session::Get().Host(f.path);
  if (f.absent) {
    EXPECT_TRUE(host.empty()) << f.path << " is there";
    return;
  }
  ASSERT_FALSE(host.empty()) << f.path << " is not there";
  EXPECT_EQ(sim_test::ReadHost(host), f.bytes) << f.path;
}
INSTANTIATE_TEST_SUITE_P(Cases, FilesLeft, ::testing::Range<size_t>(0, TheCases().files.size()),
                         [](const auto& info) { return Label(TheCases().files[info.param].path); });

}  // namespace
