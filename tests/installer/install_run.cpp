/*
 * Runs INSTALL under simpc with scripted keys and turns what it leaves behind into values a test
 * can compare. Install passes the keys and the path of a dump file on the command line, then
 * ParseScreens cuts that dump into grids of 25 rows by 80 characters. Screen's readers slice such
 * a grid by 1-based positions and give back UTF-8. The drive is read from the host's folders, so
 * snapshots taken before and after a run show what changed.
 */
#include "tests/installer/install_run.h"

#include <sstream>

#include "tests/support/host_files.h"

namespace install_test {

namespace fs = std::filesystem;

namespace {
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Text before the first header is dropped, and short screens are filled up with blank rows, so the
// readers can count on 25 by 80 cells.
std::vector<Screen> ParseScreens(const std::string& text) {
  std::vector<Screen> screens;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("---- screen ", 0) == 0) {
      screens.push_back(Screen{line, {}});
      continue;
    }
    if (screens.empty()) continue;
    // Decoded before the padding, because 80 counts characters: a frame bar takes three bytes but
    // one column.
    std::u32string row = Decode(line);
    row.resize(80, U' ');
    screens.back().rows.push_back(row);
  }
  for (Screen& s : screens) s.rows.resize(25, std::u32string(80, U' '));
  return screens;
}
// The first byte gives the length n and the top bits, and each further byte adds six bits: E2 95
// 91 gives 2, then 95, then 2551 in hex, the double vertical bar.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t u = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += u;
    i += static_cast<size_t>(n);
  }
  return out;
}

std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t u : s) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::string Screen::At(int x, int y, int n) const { return Utf8(rows.at(y - 1).substr(x - 1, n)); }
std::string Screen::Row(int y) const { return Trim(Utf8(rows.at(y - 1))); }
// Work row 1 is screen row 6, just under the separator, and the 78 columns leave out the frame on
// both sides.
std::string Screen::Work(int r) const { return Trim(At(2, r + 5, 78)); }
std::string Screen::Sub(int r) const { return Trim(At(3, r + 8, 77)); }
std::string Screen::Help(int r) const { return Trim(At(2, r + 21, 78)); }

std::vector<std::string> Screen::WorkLines() const {
  std::vector<std::string> lines;
  for (int r = 1; r <= 14; ++r)
    if (!Work(r).empty()) lines.push_back(Work(r));
  return lines;
}

std::vector<std::string> Screen::SubLines() const {
  std::vector<std::string> lines;
  for (int r = 1; r <= 10; ++r)
    if (!Sub(r).empty()) lines.push_back(Sub(r));
  return lines;
}

// A 42-character message gives column 40 - 21 = 19 and width 44, which takes in one blank on each
// side.
std::string BoxRow(const Screen& s, const std::string& message, int row) {
  int n = static_cast<int>(Decode(message).size());
  return s.At(40 - n / 2, row, n + 2);
}

std::string Dos(const std::vector<std::string>& lines) { return sim_test::JoinCrLf(lines); }

std::string Fixture(const std::string& name) {
  fs::path p = fs::path(FIXTURE_DIR) / name;
  if (!fs::exists(p)) ADD_FAILURE() << "no fixture " << p;
  return sim_test::ReadHost(p);
}

void InstallTest::Autoexec(const std::string& bytes) {
  machine.WriteFile("C:\\AUTOEXEC.BAT", bytes);
  if (!Exists("C:\\CONFIG.SYS")) machine.WriteFile("C:\\CONFIG.SYS", "FILES=30\r\n");
}

InstallResult InstallTest::Install(const std::string& keys, const std::vector<std::string>& runOptions,
                                   const std::vector<std::string>& args) {
  // Kept outside the machine's folder, so the dump can't turn up in DriveC.
  fs::path screens = machine.Dir().parent_path() / "screens.txt";
  std::vector<std::string> all = {"--keys", keys, "--screens", screens.string()};
  all.insert(all.end(), runOptions.begin(), runOptions.end());
  all.push_back("install");
  all.insert(all.end(), args.begin(), args.end());
  simpc_test::SimpcResult r = machine.Run(all);
  InstallResult result;
  result.exitCode = r.exitCode;
  result.err = r.err;
  result.screens = ParseScreens(sim_test::ReadHost(screens));
  return result;
}

Files DriveFiles(const fs::path& root) {
  Files files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    // The 6X86 folder is left out of snapshots. Testing for the slash keeps a neighbour such as
    // 6X86A in.
    if (rel == "6X86" || rel.rfind("6X86/", 0) == 0) continue;
    files[rel] = e.is_regular_file() ? sim_test::ReadHost(e.path()) : "(folder)";
  }
  return files;
}

Files InstallTest::DriveC() const { return DriveFiles(machine.Dir() / "C"); }

std::string InstallTest::File(const std::string& dosPath) const { return sim_test::ReadHost(machine.Host(dosPath)); }
bool InstallTest::Exists(const std::string& dosPath) const { return fs::exists(machine.Host(dosPath)); }

}  // namespace install_test
