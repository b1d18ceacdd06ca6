// DOS's name and path rules on their own, without a drive folder: 8.3 names
// and how longer ones are cut, what a host name must be to show, the
// directory-entry form and a pattern's match, devices, and paths taken
// apart from a current drive and directory.
#include "platform/sim/dos_names.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sim::DosPath;

// Each rule is called directly with literal text, so no machine or host folder is needed. Name
// tests compare whole results or a yes or no; pattern tests first turn both sides into the padded
// directory-entry form and then match those. Path tests go through a table and give the parser a
// callback that supplies a drive's current directory, so the parser keeps no state between calls.
TEST(DosNames, EightDotThree) {
  // An empty result means the name is refused. Too long a part is only cut, to 8 and 3 characters,
  // while a second dot, a blank or a leading dot refuses the whole name.
  const std::map<std::string, std::string> cases = {
      {"readme.txt", "README.TXT"},    {"LongFileName.txts", "LONGFILE.TXT"}, {"A", "A"},
      {"a.", "A"},                     {"NAME.B", "NAME.B"},                  {"~1$&#!-_.@x", "~1$&#!-_.@X"},
      {".hidden", ""},                 {"", ""},                              {"a b", ""},
      {"a+b", ""},                     {"a.b.c", ""},                         {"A*B", ""},
      {"caf\xE9", ""},                 {"tab\t", ""},                         {"x[1]", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sim::Dos83(in), out) << in;
  EXPECT_EQ(sim::Dos83("*.t?t", true), "*.T?T");
  EXPECT_EQ(sim::Dos83("*.t?t", false), "");
}

TEST(DosNames, AHostNameShowsOnlyAsDosWouldHaveWrittenIt) {
  for (const char* shown : {"README.TXT", "readme.txt", "ReadMe.Txt", "A", "KORVANE.CFG"})
    EXPECT_TRUE(sim::VisibleOnDrive(shown)) << shown;
  // A name that would have to be cut is hidden too: x.html has a four-letter extension, although
  // Dos83 would shorten such a name.
  for (const char* hidden : {".", "..", "LongFileName.txt", "LONGFI~1.TXT.BAK", ".dos-1-2", "A B", "x.html"})
    EXPECT_FALSE(sim::VisibleOnDrive(hidden)) << hidden;
}

TEST(DosNames, PatternsMatchAsTheDirectoryEntryHasIt) {
  EXPECT_EQ(sim::FcbName("AUTOEXEC.BAT"), "AUTOEXECBAT");
  // Eight name and three extension characters, padded with blanks, without the dot.
  EXPECT_EQ(sim::FcbName("A.B"), "A       B  ");
  EXPECT_EQ(sim::FcbName("*.*"), "???????????");
  // A star fills the rest of its own field with question marks, so the CD after it is lost.
  EXPECT_EQ(sim::FcbName("AB*CD.E*"), "AB??????E??");
  // Here the dots are the name itself, not the separator before an extension.
  EXPECT_EQ(sim::FcbName(".."), "..         ");
  struct M {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A question mark also matches a padding blank, so five of them match NOTE but four do not match
  // NOTES. A lone star leaves the extension blank and so misses README.TXT.
  const M cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "NOEXT", true},     {"*", "README.TXT", false},
      {"*", "NOEXT", true},          {"README.*", "README", true}, {"R?ADME.TXT", "README.TXT", true},
      {"R?ADME.TXT", "RADME.TXT", false}, {"????.TXT", "NOTE.TXT", true}, {"????.TXT", "NOTES.TXT", false},
      {"?????.TXT", "NOTE.TXT", true},  {"*.T", "A.TXT", false},     {"A*Z.TXT", "ABC.TXT", true},
  };
  for (const M& c : cases)
    EXPECT_EQ(sim::FcbMatch(sim::FcbName(c.pattern), sim::FcbName(c.name)), c.match) << c.pattern << " " << c.name;
}

TEST(DosNames, DevicesInEveryDirectory) {
  for (const char* d : {"CON", "CON.TXT", "NUL", "AUX", "PRN", "COM1", "COM4", "LPT1", "LPT3", "NUL.X"})
    EXPECT_TRUE(sim::DeviceName(d)) << d;
  for (const char* n : {"CONFIG.SYS", "COM5", "LPT4", "NULL", "CO", "XCON"}) EXPECT_FALSE(sim::DeviceName(n)) << n;
  EXPECT_TRUE(sim::ConsoleName("CON.TXT"));
  EXPECT_FALSE(sim::ConsoleName("NUL"));
}

// Paths from current drive C: at C:\6X86\SUB; D: at its root; no other drive.
struct PathCase {
  const char* label;
  const char* text;
  bool wildcards;
  uint16_t error;
  // Left empty in the error cases, where it is not compared.
  const char* full;  // DosPath::Text()
};
class Paths : public ::testing::TestWithParam<PathCase> {};

TEST_P(Paths, TakenApartAsDosDoes) {
  const std::vector<std::string> c = {"6X86", "SUB"}, d;
  // An empty list is the root; a null pointer says that the drive does not exist, which must give
  // error 3.
  auto cwd = [&](char drive) -> const std::vector<std::string>* {
    return drive == 'C' ? &c : drive == 'D' ? &d : nullptr;
  };
  DosPath p;
  EXPECT_EQ(sim::ParsePath(GetParam().text, GetParam().wildcards, 'C', cwd, p), GetParam().error);
  if (!GetParam().error) {
    EXPECT_EQ(p.Text(), GetParam().full);
  }
}

// A bad last name has its own error; a fault in the directory part gives 3. The directory limit
// counts the drive but not the last name: 2 + 8 * 8 = 66 passes, 2 + 9 + 7 * 8 = 67 fails.
const PathCase kPathCases[] = {
    {"Relative", "note.txt", false, 0, "C:\\6X86\\SUB\\NOTE.TXT"},
    {"FromTheRoot", "\\autoexec.bat", false, 0, "C:\\AUTOEXEC.BAT"},
    {"OtherDriveItsOwnDirectory", "d:x", false, 0, "D:\\X"},
    {"DriveAlone", "C:", false, 0, "C:\\6X86\\SUB"},
    {"Empty", "", false, 0, "C:\\6X86\\SUB"},
    {"Root", "c:\\", false, 0, "C:\\"},
    {"DotDot", "..\\KORVANE.EXE", false, 0, "C:\\6X86\\KORVANE.EXE"},
    {"AboveTheRootIsTheRoot", "..\\..\\..\\..\\X", false, 0, "C:\\X"},
    {"Slashes", "/6x86/a.b", false, 0, "C:\\6X86\\A.B"},
    {"LongNamesCut", "\\Directory\\LongFileName.text", false, 0, "C:\\DIRECTOR\\LONGFILE.TEX"},
    {"WildcardInTheLastName", "*.TXT", true, 0, "C:\\6X86\\SUB\\*.TXT"},
    {"WildcardNotAllowed", "*.TXT", false, sim::kBadLastName, ""},
    {"WildcardInADirectory", "S*\\X", true, 3, ""},
    {"BadLastName", "A+B", false, sim::kBadLastName, ""},
    {"BadDirectoryName", "A+B\\X", false, 3, ""},
    {"NoSuchDrive", "E:\\X", false, 3, ""},
    {"TwoSeparators", "C:\\\\X", false, 3, ""},
    {"SeparatorAtTheEnd", "C:\\X\\", false, 3, ""},
    {"DirectoryOver66", "\\ABCDEFGH\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\X", false, 3, ""},
    {"DirectoryOf66", "\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\LONGNAME.EXT", false,
     0, "C:\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\ABCDEFG\\LONGNAME.EXT"},
};
// The label becomes part of the test's name, so it must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Dos, Paths, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DosNames, APathLongerThanDosTakesIsNotFound) {
  const std::vector<std::string> root;
  auto cwd = [&](char) { return &root; };
  DosPath p;
  // Separators at 8 and 17 leave two directories of 8 letters and a last name of 106, which is
  // cut. The limit of 127 is thus on the text as given, not on the shortened path.
  std::string text = "C:\\" + std::string(124, 'A').replace(8, 1, "\\").replace(17, 1, "\\");
  EXPECT_EQ(text.size(), 127u);
  EXPECT_EQ(sim::ParsePath(text.c_str(), false, 'C', cwd, p), 0);
  // The extra letter falls in the part that is cut off, so only the length can cause the error.
  text += "B";
  EXPECT_EQ(sim::ParsePath(text.c_str(), false, 'C', cwd, p), 3);
}

}  // namespace
