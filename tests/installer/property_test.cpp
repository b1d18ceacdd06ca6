// INSTALL over generated AUTOEXEC.BAT files within its limits: install, a
// change of parameters and uninstall in turn on the same drive. Install adds
// both pairs and nothing else, the change touches only the options of the
// two call lines, and uninstall gives back the original lines (trailing
// blanks aside); every step's backup is the file it replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"
#include "tests/support/host_files.h"
#include "tests/support/text_str.h"

namespace install_test {
namespace {

const std::string kKorvaneCall = "C:\\6X86\\korvane.exe ";
const std::string kLumiketCall = "C:\\6X86\\LUMIKET.exe ";

// What a generated file holds.
struct Shape {
  std::string name;
  int lines;
  int longLines;  // of them, lines of 200-254 characters
  bool labels;    // ":" lines, which make INSTALL ask whether to go on
  bool finalLineEnd;
  int insertAt;   // 0 beginning, 1 middle, 2 end
  unsigned seed;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

// A file INSTALL asks nothing about (besides the labels): no call of either
// program outside a REM line.
struct Generated {
  std::string bytes;
  std::vector<std::string> lines;  // as INSTALL reads them: no line ends, no trailing blanks
};

std::string MixCase(std::string s, std::mt19937& rng) {
  for (char& c : s)
    if (std::isalpha(static_cast<unsigned char>(c)) && rng() % 3 == 0) c = static_cast<char>(c ^ 0x20);
  return s;
}

using sim_test::Upper;

std::string OneLine(const Shape& shape, bool longLine, std::mt19937& rng) {
  static const char* const kCommands[] = {
      "PROMPT $P$G", "PATH C:\\DOS;C:\\WINDOWS;C:\\UTIL", "SET TEMP=C:\\TEMP", "LH C:\\DOS\\MOUSE.COM /Q",
      "C:\\DOS\\SMARTDRV.EXE 2048", "IF EXIST C:\\GO.BAT CALL C:\\GO.BAT", "GOTO END", "CLS", "VER",
      "MODE CON CODEPAGE PREPARE=((850) C:\\DOS\\EGA.CPI)", "SET BLASTER=A220 I5 D1 T4", "ECHO Welcome",
      "ECHO\ta tab", "SET KEYB=GR,,C:\\DOS\\KEYBOARD.SYS",
  };
  static const char* const kRems[] = {"REM", "REM korvane was here before", "rem  Lumiket, somewhere",
                                      "REM \x84\x94\x86 code page 437", "@REM quiet"};
  static const char* const kEchoOff[] = {"@ECHO OFF", "echo off", "@Echo Off", "  @echo off"};
  std::string line;
  if (longLine) {
    line = "SET LONG=";
    size_t n = 200 + rng() % 55 - line.size();
    for (size_t i = 0; i < n; ++i) line += static_cast<char>('A' + rng() % 26);
    return line;  // no blanks after it: 254 characters at most, as read
  }
  switch (rng() % 10) {
    case 0: line = ""; break;
    case 1: line = kRems[rng() % std::size(kRems)]; break;
    case 2: line = kEchoOff[rng() % std::size(kEchoOff)]; break;
    case 3:
      if (shape.labels) {
        line = rng() % 2 ? ":MENU" : "  :end";
        break;
      }
      [[fallthrough]];
    default: line = kCommands[rng() % std::size(kCommands)]; break;
  }
  line = MixCase(line, rng);
  if (rng() % 4 == 0) line += std::string(1 + rng() % 5, ' ');
  return line;
}

Generated Generate(const Shape& shape) {
  std::mt19937 rng(shape.seed);
  Generated g;
  std::vector<bool> isLong(static_cast<size_t>(shape.lines), false);
  std::fill(isLong.begin(), isLong.begin() + shape.longLines, true);
  std::shuffle(isLong.begin(), isLong.end(), rng);
  for (int i = 0; i < shape.lines; ++i) {
    std::string line = OneLine(shape, isLong[static_cast<size_t>(i)], rng);
    std::string normal = Upper(line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                                            : line.find_first_not_of(' ')));
    bool asksAboutIt = normal.rfind("REM ", 0) != 0 &&
                       (normal.find("KORVANE") != std::string::npos || normal.find("LUMIKET") != std::string::npos);
    if (asksAboutIt) line = "VER";
    bool last = i + 1 == shape.lines;
    // Nothing after the last line end is no line at all.
    if (last && !shape.finalLineEnd && line.empty()) break;
    g.bytes += line + (last && !shape.finalLineEnd ? "" : "\r\n");
    g.lines.push_back(line);
  }
  return g;
}

std::vector<std::string> DosLines(const std::string& file) {
  EXPECT_TRUE(file.empty() || file.ends_with("\r\n")) << "every line INSTALL writes ends with CR LF";
  return sim_test::SplitCrLf(file);
}

bool HasLabels(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.find_first_not_of(' ') != std::string::npos && l[l.find_first_not_of(' ')] == ':') return true;
  return false;
}

const char* const kInsertKeys[] = {"", " Down Down Space", " Down Down Down Space"};

class RoundTrip : public ::testing::TestWithParam<Shape> {};

TEST_P(RoundTrip, InstallChangeUninstall) {
  const Shape& shape = GetParam();
  Generated g = Generate(shape);
  InstallerPc pc;
  pc.Autoexec(g.bytes);
  const std::string goOn = HasLabels(g.lines) ? " C Enter" : "";

  // Install both programs, korvane with -c and lumiket with -s.
  InstallerPc::Outcome o = pc.Run("Enter Down Space Down Space" + std::string(kInsertKeys[shape.insertAt]) +
                                  " Enter" + goOn + " Enter Space Left Space Enter Enter Enter");
  ASSERT_EQ(o.exitCode, 0);
  ASSERT_FALSE(o.stopped);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), g.bytes);
  std::string installed = pc.ReadFile("C:\\AUTOEXEC.BAT");
  std::vector<std::string> lines = DosLines(installed);
  // The two pairs, the optimizer's first, each marker right above its call.
  std::vector<std::string> others;
  std::vector<size_t> pairs;
  for (size_t i = 0; i < lines.size(); ++i) {
    if ((lines[i] == kKorvaneMarker || lines[i] == kLumiketMarker) && i + 1 < lines.size()) {
      pairs.push_back(i);
      ++i;
      continue;
    }
    others.push_back(lines[i]);
  }
  ASSERT_EQ(pairs.size(), 2u) << installed;
  EXPECT_EQ(lines[pairs[0]], kKorvaneMarker);
  EXPECT_EQ(lines[pairs[0] + 1], kKorvaneCall + "-c ");
  EXPECT_EQ(lines[pairs[1]], kLumiketMarker);
  EXPECT_EQ(lines[pairs[1] + 1], kLumiketCall + "-s ");
  EXPECT_EQ(others, g.lines) << "install adds the pairs and nothing else";

  // Change: korvane -v instead of -c, lumiket -u instead of -s.
  o = pc.Run("C Enter Enter Space Up Up Up Up Up Space Down Down Down Space Down Space Enter Enter Enter");
  ASSERT_EQ(o.exitCode, 0);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), installed);
  std::vector<std::string> changed = DosLines(pc.ReadFile("C:\\AUTOEXEC.BAT"));
  std::vector<std::string> want = lines;
  want[pairs[0] + 1] = kKorvaneCall + "-v ";
  want[pairs[1] + 1] = kLumiketCall + "-u ";
  EXPECT_EQ(changed, want) << "only the options of the call lines change";

  // Uninstall both: the original lines.
  o = pc.Run("U Enter Space Down Space Enter Enter Enter");
  ASSERT_EQ(o.exitCode, 0);
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.KRV"), Dos(changed));
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos(g.lines));
}

// Shapes to the ends of the limits: 249 lines of at most 254 characters
// (blanks included), no more text than INSTALL's line store holds.
const Shape kShapes[] = {
    {"EmptyFile", 0, 0, false, true, 2, 1},
    {"OneLineWithoutItsEnd", 1, 0, false, false, 0, 2},
    {"AFewLinesAtTheBeginning", 6, 0, false, true, 0, 3},
    {"AFewLinesInTheMiddle", 7, 0, false, false, 1, 4},
    {"AFewLinesAtTheEnd", 5, 1, false, true, 2, 5},
    {"LabelsAndLongLines", 40, 10, true, true, 1, 6},
    {"LabelsWithoutTheLastLineEnd", 25, 0, true, false, 2, 7},
    {"LongLinesOnly", 60, 60, false, true, 0, 8},
    {"HundredLinesInTheMiddle", 100, 5, false, false, 1, 9},
    {"AsLongAsFitsAtTheBeginning", 245, 20, true, true, 0, 10},
    {"AsLongAsFitsAtTheEnd", 245, 0, false, false, 2, 11},
    {"AsLongAsFitsInTheMiddle", 245, 40, false, true, 1, 12},
    {"NearlyAllTheTextTheStoreHolds", 140, 120, false, true, 2, 13},
};

INSTANTIATE_TEST_SUITE_P(Files, RoundTrip, ::testing::ValuesIn(kShapes), case_name::FromPrintTo{});

// And shapes drawn at random, each from its own seed, within the same limits.
std::vector<Shape> Drawn() {
  std::vector<Shape> shapes;
  std::mt19937 rng(1997);
  for (unsigned k = 1; k <= 24; ++k) {
    int lines = static_cast<int>(rng() % 246);
    int longLines = lines ? static_cast<int>(rng() % (std::min(lines, 100) + 1)) : 0;
    shapes.push_back({"Drawn" + std::to_string(k) + "_" + std::to_string(lines) + "Lines", lines, longLines,
                      rng() % 3 == 0, rng() % 2 == 0, static_cast<int>(rng() % 3), 100 + k});
  }
  return shapes;
}

INSTANTIATE_TEST_SUITE_P(Drawn, RoundTrip, ::testing::ValuesIn(Drawn()), case_name::FromPrintTo{});

// At the limits: what INSTALL would write must read back, or it could never
// be changed or uninstalled; such a change is refused as a file read that
// long is, before the final confirmation, with nothing written.
std::vector<std::string> Numbered(int n, const std::string& text = "SET X=") {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back(text + std::to_string(i));
  return lines;
}

struct LimitCase {
  const char* name;
  std::vector<std::string> file;
  std::string keys;
  const char* refusal;  // nullptr: accepted
  int exitCode = 2;
  int row = 12;  // of the message
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const char kBoth[] = "Enter Down Space Down Space Enter Enter Enter Enter Enter";
const char kKorvaneOnly[] = "Enter Down Space Enter Enter Enter Enter Enter";
const char kFileTooLong[] = "v0.78 error: AUTOEXEC.BAT file too long (2)";
const char kLineTooLong[] = "v0.78 error: AUTOEXEC.BAT line too long (1)";
// A call of korvane from elsewhere of n characters, which INSTALL turns into a comment.
std::string Suspect(size_t n) { return "C:\\OLD\\KORVANE.EXE -c " + std::string(n - 22, 'x'); }
const char kRemIt[] = "Enter Down Space Enter Enter Enter Enter Enter Enter";
// An installed call line that the options of every box make 255 characters
// long: far more than DOS reads of a batch line.
const std::string kLongCall = "C:\\" + std::string(190, 'D') + "\\korvane.exe -c";
const char kCallTooLong[] = "korvane call over 127 characters! Choose a shorter path or fewer options.";

const LimitCase kLimitCases[] = {
    {"BothPairsMakeTwoHundredFortyNine", Numbered(245), kBoth, nullptr},
    {"BothPairsMakeTwoHundredFifty", Numbered(246), kBoth, kFileTooLong},
    {"OnePairMakesTwoHundredFortyNine", Numbered(247), kKorvaneOnly, nullptr},
    {"OnePairMakesTwoHundredFifty", Numbered(248), kKorvaneOnly, kFileTooLong},
    {"ThePairsJustFitTheStore", Numbered(125, std::string(245, 'T')), kBoth, nullptr},
    {"NoRoomInTheStoreForThePairs", Numbered(126, std::string(245, 'T')), kBoth, kFileTooLong},
    {"RemInFrontMakesTwoHundredFiftyFour", {"@ECHO OFF", Suspect(250)}, kRemIt, nullptr},
    {"RemInFrontMakesALineTooLong", {"@ECHO OFF", Suspect(251)}, kRemIt, kLineTooLong},
    {"NewOptionsMakeACallLineTooLong", {kKorvaneMarker, kLongCall},
     "C Enter Enter Down Space Down Space Down Space Down Space Down Space Down Space Down Space Down Space Down Space "
     "Down Space Down Space Down Space Down Space Down Space Down Space Enter Enter Enter",
     kCallTooLong, 1, 11},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, WhatWouldNotReadBackIsRefused) {
  const LimitCase& c = GetParam();
  InstallerPc pc;
  pc.Autoexec(Dos(c.file));
  InstallerPc::Outcome o = pc.Run(c.keys);
  EXPECT_FALSE(o.stopped);
  if (!c.refusal) {
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_NE(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos(c.file));
    // It reads back: the calls can be uninstalled.
    o = pc.Run("U Enter Space Down Space Enter Enter Enter");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.Last().SubLines().back(), "  (Press any key to return to DOS)");
    return;
  }
  EXPECT_EQ(o.exitCode, c.exitCode);
  std::string m = c.refusal;
  int n = static_cast<int>(m.size());
  EXPECT_EQ(o.Last().At(40 - n / 2, c.row, n + 2), " " + m + " ");
  EXPECT_EQ(pc.ReadFile("C:\\AUTOEXEC.BAT"), Dos(c.file));
  EXPECT_EQ(pc.DriveC().count("AUTOEXEC.KRV"), 0u) << "refused before the backup";
}

INSTANTIATE_TEST_SUITE_P(Files, Limits, ::testing::ValuesIn(kLimitCases), case_name::FromPrintTo{});

}  // namespace
}  // namespace install_test
