// The manuals as they ship in dist/: DOS text that a user reads with TYPE or
// EDIT on an 80-column screen, describing every option and key there is.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cpuidtoggle/lumiket.h"
#include "optimizer/optimizer.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Manual(const char* name) { return ReadFile(std::string(DIST_DIR) + "/" + name); }

// What keeps TEXT from reading well as a DOS text file, or "" when nothing
// does. Every line ends in CR LF. A line holds at most 79 characters: TYPE
// puts an 80th in the last column, the cursor wraps, and the line end then
// makes an empty line. The characters are printable ASCII and the code page
// 437 line-drawing block B0h-DFh; no tab (EDIT and TYPE expand it
// differently), no Ctrl-Z (TYPE stops there) and none of the bytes an editor
// saving UTF-8 would leave.
std::string DosTextFault(const std::string& text) {
  if (text.empty()) return "empty";
  int line = 1, column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::string where = "line " + std::to_string(line) + ": ";
    if (c == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') return where + "CR without LF";
      ++i;
      ++line;
      column = 0;
      continue;
    }
    if (c == '\n') return where + "LF without CR";
    if (!((c >= 0x20 && c <= 0x7E) || (c >= 0xB0 && c <= 0xDF))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02Xh", c);
      return where + "byte " + hex;
    }
    if (++column > 79) return where + "more than 79 columns";
  }
  if (column != 0) return "last line without CR LF";
  return "";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

std::string Escaped(const std::string& s) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(s, special, R"(\$&)");
}

// The heading of an option's entry: two blanks, the long form (with the
// syntax of its value, if any) and, when there is one, the short form in
// brackets, alone on the line.
bool HasOptionEntry(const std::vector<std::string>& lines, const std::string& longForm,
                    const std::string& shortForm) {
  std::string value = R"((?:[:\[]\S*)?)";
  std::string pattern = "  " + Escaped(longForm) + value;
  if (shortForm != longForm) pattern += "  \\(" + Escaped(shortForm) + value + "\\)";
  std::regex heading(pattern + " *");
  for (const std::string& l : lines)
    if (std::regex_match(l, heading)) return true;
  return false;
}

// A row of a key table: the key as the manual names it, two blanks or more,
// then TEXT.
bool HasKeyRow(const std::vector<std::string>& lines, const std::string& key, const std::string& text) {
  std::regex row(" +" + Escaped(key) + "  +" + Escaped(text) + "(  .*)?");
  for (const std::string& l : lines)
    if (std::regex_match(l, row)) return true;
  return false;
}

struct TextCase {
  const char* name;
  std::string text;
  std::string fault;
};

class DosText : public testing::TestWithParam<TextCase> {};

TEST_P(DosText, FaultIsFound) { EXPECT_EQ(DosTextFault(GetParam().text), GetParam().fault); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DosText,
    testing::Values(TextCase{"Good", "KORVANE\r\n\r\n\xC9\xCD\xBB box\r\n", ""},
                    TextCase{"Empty", "", "empty"},
                    TextCase{"UnixLineEnd", "one\r\ntwo\n", "line 2: LF without CR"},
                    TextCase{"LoneCr", "one\rtwo\r\n", "line 1: CR without LF"},
                    TextCase{"NoFinalLineEnd", "one\r\ntwo", "last line without CR LF"},
                    TextCase{"Tab", "\tindented\r\n", "line 1: byte 09h"},
                    TextCase{"CtrlZ", "end\r\n\x1A", "line 2: byte 1Ah"},
                    TextCase{"Utf8BoxDrawing", "\xE2\x94\x80\r\n", "line 1: byte E2h"},
                    TextCase{"Utf8Umlaut", "K\xC3\xA4se\r\n", "line 1: byte A4h"},
                    TextCase{"Column79", std::string(79, '-') + "\r\n", ""},
                    TextCase{"Column80", std::string(80, '-') + "\r\n", "line 1: more than 79 columns"}),
    [](const testing::TestParamInfo<TextCase>& i) { return i.param.name; });

TEST(OptionEntry, HeadingFormsAreMatchedWhole) {
  std::vector<std::string> lines = {"  -nowb  (-n)", "  -manbuf:ADDR,SIZE  (-m:ADDR,SIZE)", "  -x",
                                    "  -ARR0+1  (-A)", "  -susphlt is mentioned here (-s)"};
  EXPECT_TRUE(HasOptionEntry(lines, "-nowb", "-n"));
  EXPECT_TRUE(HasOptionEntry(lines, "-manbuf", "-m"));
  EXPECT_TRUE(HasOptionEntry(lines, "-x", "-x"));
  EXPECT_TRUE(HasOptionEntry(lines, "-ARR0+1", "-A"));
  EXPECT_FALSE(HasOptionEntry(lines, "-nowb", "-N"));     // the short form must match
  EXPECT_FALSE(HasOptionEntry(lines, "-now", "-n"));      // the long form too
  EXPECT_FALSE(HasOptionEntry(lines, "-susphlt", "-s"));  // a mention is no entry
  EXPECT_FALSE(HasOptionEntry(lines, "-ARR0+", "-A"));
}

TEST(Manuals, AreDosTextFiles) {
  for (const char* name : {"KORVANE.TXT", "PALVERN.TXT"}) EXPECT_EQ(DosTextFault(Manual(name)), "") << name;
}

TEST(Manuals, DistHoldsTheFilesOfDocs) {
  for (const char* name : {"KORVANE.TXT", "PALVERN.TXT"})
    EXPECT_TRUE(Manual(name) == ReadFile(std::string(DOCS_DIR) + "/" + name)) << name << " differs from docs/";
}

TEST(Manuals, KorvaneTxtHasAnEntryForEveryKorvaneOption) {
  std::vector<std::string> lines = Lines(Manual("KORVANE.TXT"));
  for (const optimizer::Option& o : optimizer::kOptions)
    EXPECT_TRUE(HasOptionEntry(lines, o.longForm, o.shortForm)) << o.longForm << " " << o.shortForm;
}

TEST(Manuals, KorvaneTxtHasAnEntryForEveryLumiketOption) {
  std::vector<std::string> lines = Lines(Manual("KORVANE.TXT"));
  for (const cpuidtoggle::Option& o : cpuidtoggle::kOptions)
    EXPECT_TRUE(HasOptionEntry(lines, o.longForm, o.shortForm)) << o.longForm << " " << o.shortForm;
}

// palvern's fixed key bar: each key as the manual names it, and the bar's
// text for it in quotes.
const char* const kKeyBar[][2] = {
    {"F1", "\"Help\""},
    {"F2", "\"Save\""},
    {"F3", "\"Load\""},
    {"Up, Down", "\"Next screen sets\""},
    {"Left, Right", "\"Move within sets\""},
    {"Esc", "\"Exit Program\""},
    {"D", "\"Set reg Defaults\""},
    {"M", "\"Move Reg -> Set\""},
    {"W", "\"Write Set -> Reg\""},
};

// The keys palvern acts on beyond the bar, with the screen they act on.
const char* const kScreenKeys[][2] = {
    {"Home", "every screen"},
    {"0-7", "bit screens"},
    {"X", "every screen"},
    {"D, M, W", "every screen"},
    {"C, S", "CD/NW/BTB"},
    {"PgUp, PgDn", "CCR4"},
    {"A", "ARR screens"},
    {"S", "ARR screens"},
    {"I", "ARR screens"},
    {"T, F", "DIR3"},
    {"C", "DOR0/DBR1-DBR3"},
    {"1, 2, 3", "DOR0/DBR1-DBR3"},
    {"Z", "DOR0/DBR1-DBR3"},
    {"P", "DOR0/DBR1-DBR3"},
    {"S", "counter registers"},
    {"Z", "counter registers"},
    {"0-7", "counter registers"},
};

TEST(Manuals, PalvernTxtHasARowForEveryKeyOfTheKeyBar) {
  std::vector<std::string> lines = Lines(Manual("PALVERN.TXT"));
  for (const auto& k : kKeyBar) EXPECT_TRUE(HasKeyRow(lines, k[0], k[1])) << k[0] << " " << k[1];
}

TEST(Manuals, PalvernTxtHasARowForEveryKeyOfEachScreen) {
  std::vector<std::string> lines = Lines(Manual("PALVERN.TXT"));
  for (const auto& k : kScreenKeys) EXPECT_TRUE(HasKeyRow(lines, k[0], k[1])) << k[0] << " on " << k[1];
}

TEST(KeyRow, KeyAndTextMustStandTogether) {
  std::vector<std::string> lines = {"   F1             \"Help\"               help for the screen",
                                    "   Esc is the key for \"Exit Program\""};
  EXPECT_TRUE(HasKeyRow(lines, "F1", "\"Help\""));
  EXPECT_FALSE(HasKeyRow(lines, "F2", "\"Help\""));
  EXPECT_FALSE(HasKeyRow(lines, "Esc", "\"Exit Program\""));
}

}  // namespace
