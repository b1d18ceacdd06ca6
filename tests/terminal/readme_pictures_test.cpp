// The README's pictures, its korvane -v report and its boot are what the
// programs show now: tools/make-pictures makes them again from this build,
// into a folder of the test's own, and they must equal the ones in
// docs/pictures. The README's worked path, run as written, ends in that boot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/host_files.h"
#include "tests/terminal/png_read.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = SOURCE_DIR;
const char* const kPictures[] = {"main-screen.png", "ccr1-screen.png", "arr0-screen.png"};

// The whole file, which must be there.
std::string ReadFile(const fs::path& path) {
  EXPECT_TRUE(fs::exists(path)) << path;
  return sim_test::ReadHost(path);
}

// The lines between README.md's two markers of a report, without the fence.
std::string ReadmeReport(const std::string& name) {
  std::istringstream in(ReadFile(kSource / "README.md"));
  std::string report, line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "<!-- end of " + name + " -->") break;
    if (inside && line != "```") report += line + "\n";
    if (line == "<!-- " + name + ": written by tools/make-pictures -->") inside = true;
  }
  return report;
}

class ReadmePictures : public testing::Test {
 protected:
  sim_test::TempDir temp;
  const fs::path out = temp.Path();
  void SetUp() override {
    std::string command = "'" + (kSource / "tools/make-pictures").string() + "' '" SIMPC_DIR "' '" + out.string() +
                          "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(ReadmePictures, MatchWhatTheProgramsShow) {
  for (const char* name : kPictures) {
    png_test::Image now = png_test::ReadPng(out / name);
    png_test::Image shown = png_test::ReadPng(kSource / "docs/pictures" / name);
    EXPECT_EQ(now.width, 640) << name;
    EXPECT_EQ(now.height, 400) << name;
    EXPECT_TRUE(now.width == shown.width && now.height == shown.height && now.rgb == shown.rgb)
        << "docs/pictures/" << name << " is not what palvern shows now: run tools/make-pictures build";
  }
  std::string report = ReadFile(out / "korvane-v.txt");
  EXPECT_NE(report.find("Your processor is now optimized!"), std::string::npos) << report;
  EXPECT_EQ(ReadFile(kSource / "docs/pictures/korvane-v.txt"), report) << "run tools/make-pictures build";
  EXPECT_EQ(ReadmeReport("korvane -v"), report) << "run tools/make-pictures build";

  std::string boot = ReadFile(out / "boot.txt");
  EXPECT_NE(boot.find("Your processor is now set!\n"), std::string::npos) << boot;
  EXPECT_NE(boot.find("CPUID instruction enabled\n"), std::string::npos) << boot;
  EXPECT_EQ(ReadFile(kSource / "docs/pictures/boot.txt"), boot) << "run tools/make-pictures build";
  EXPECT_EQ(ReadmeReport("simpc boot"), boot) << "run tools/make-pictures build";
}

// The commands of the README's worked path, as a user copies them.
std::string ReadmeWorkedPath() {
  std::istringstream in(ReadFile(kSource / "README.md"));
  std::string commands, line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "<!-- end of worked path -->") break;
    if (inside && line != "```") commands += line + "\n";
    if (line.rfind("<!-- worked path: ", 0) == 0) inside = true;
  }
  return commands;
}

std::string WithoutCr(std::string s) {
  std::erase(s, '\r');
  return s;
}

// In a fresh folder where build/ is this build, with a temporary folder and
// a default machine of its own: every command succeeds, standard error
// holds the boot's --changes and no warning, and standard output ends in
// the boot the README shows.
TEST(ReadmeWorkedPath, RunsAsWritten) {
  sim_test::TempDir temp;
  const fs::path dir = temp.Path();
  std::string commands = ReadmeWorkedPath();
  ASSERT_NE(commands.find("build/simpc boot"), std::string::npos) << "README.md has no worked path:\n" << commands;
  sim_test::WriteHost(dir / "path.sh", commands);
  fs::create_directory_symlink(SIMPC_DIR, dir / "build");
  fs::create_directory(dir / "tmp");
  std::string run = "cd '" + dir.string() + "' && TMPDIR='" + (dir / "tmp").string() + "' SIMPC_HOME='" +
                    (dir / "home").string() + "' bash -eu path.sh > out.txt 2> err.txt";
  ASSERT_EQ(std::system(run.c_str()), 0) << commands << ReadFile(dir / "err.txt");
  EXPECT_EQ(ReadFile(dir / "err.txt"), "CCR1.NO_LOCK 0 -> 1\nCCR4.CPUID 0 -> 1\n");
  std::string out = WithoutCr(ReadFile(dir / "out.txt"));
  std::string boot = ReadmeReport("simpc boot");
  EXPECT_NE(boot.find("Your processor is now set!\n"), std::string::npos) << boot;
  ASSERT_GE(out.size(), boot.size()) << out;
  EXPECT_EQ(out.substr(out.size() - boot.size()), boot) << out;
  EXPECT_FALSE(fs::exists(dir / "home")) << "the worked path used the default machine";
}

}  // namespace
