// INSTALL through simpc on a temporary machine: a key script, the screen
// each time it waits for a key, the exit code, and the files of drive C:.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sim/simpc_runner.h"

namespace install_test {

// The marker lines INSTALL writes before each call line.
inline constexpr const char kKorvaneMarker[] = "REM ** korvane call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!";
inline constexpr const char kLumiketMarker[] = "REM ** LUMIKET call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!";
// The cursor shape DOS leaves, which INSTALL gives back.
inline constexpr uint16_t kStartShape = 0x0607;

// One snapshot of the 80x25 screen, as code points.
struct Screen {
  std::string heading;
  std::vector<std::u32string> rows;  // 25, each padded to 80 columns

  // Columns x .. x+n-1 of row y (1-based, absolute), as UTF-8.
  std::string At(int x, int y, int n) const;
  // A whole row, trailing blanks removed.
  std::string Row(int y) const;
  // Row r of the work area (screen row r + 5, columns 2-79), trailing blanks removed.
  std::string Work(int r) const;
  // Row r of the output below the analysis headings (screen row r + 8, columns 3-79).
  std::string Sub(int r) const;
  // Rows of the help bar (screen rows 22-24, columns 2-79), trailing blanks removed.
  std::string Help(int r) const;
  // Every work-area row that is not blank, in order.
  std::vector<std::string> WorkLines() const;
  std::vector<std::string> SubLines() const;
};

struct InstallResult {
  int exitCode = -1;
  std::string err;
  std::vector<Screen> screens;
  const Screen& Last() const { return screens.back(); }
  // The snapshot taken while waiting for key n (1-based).
  const Screen& Before(size_t n) const { return screens.at(n - 1); }
};

std::string Utf8(const std::u32string& s);
// The snapshots of a --screens file (or of OnKeyWait), in order.
std::vector<Screen> ParseScreens(const std::string& text);
std::u32string Decode(const std::string& utf8);
// The box of an ErrorBox on its second row (row 11, or 12 for the lower
// boxes): a blank, the message, a blank.
std::string BoxRow(const Screen& s, const std::string& message, int row = 11);

using Files = std::map<std::string, std::string>;  // path under the drive folder -> bytes
// Every file and folder of a drive's folder but the package folder 6X86.
Files DriveFiles(const std::filesystem::path& drive);

// Lines ended by CR LF.
std::string Dos(const std::vector<std::string>& lines);
std::string Fixture(const std::string& name);  // tests/installer/fixtures/NAME, bytes

class InstallTest : public ::testing::Test {
 protected:
  simpc_test::TempMachine machine;
  // C:\AUTOEXEC.BAT (and a C:\CONFIG.SYS, so that neither is asked for).
  void Autoexec(const std::string& bytes);
  InstallResult Install(const std::string& keys, const std::vector<std::string>& runOptions = {},
                        const std::vector<std::string>& args = {});
  // Every file of drive C: but the package folder simpc fills.
  Files DriveC() const;
  std::string File(const std::string& dosPath) const;
  bool Exists(const std::string& dosPath) const;
};

}  // namespace install_test
