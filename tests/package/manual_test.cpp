// The manuals as they ship in dist/: DOS text that a user reads with TYPE or
// EDIT on an 80-column screen, describing every option and key there is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cpuidtoggle/lumiket.h"
#include "optimizer/optimizer.h"
#include "setup/keys.h"
#include "tests/support/host_files.h"

namespace {

// The whole file, which must be there.
std::string ReadFile(const std::string& path) {
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  return sim_test::ReadHost(path);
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

// A row of one of PALVERN.TXT's key tables: three blanks, the keys (more
// than one separated by ", "), two blanks or more, the second column (the
// key bar's text in quotes, or the screens the key acts on), and maybe a
// third.
struct KeyRow {
  std::vector<std::string> keys;
  std::string second;
};

std::vector<KeyRow> KeyRows(const std::vector<std::string>& lines) {
  static const std::regex row(R"(   (\S(?:.*?\S)??)  +(\S(?:.*?\S)??)(?:  .*)?)");
  std::vector<KeyRow> rows;
  for (const std::string& l : lines) {
    std::smatch m;
    if (!std::regex_match(l, m, row)) continue;
    KeyRow r{{}, m[2]};
    std::string keys = m[1];
    for (size_t at = 0;;) {
      size_t comma = keys.find(", ", at);
      r.keys.push_back(keys.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 2;
    }
    rows.push_back(r);
  }
  return rows;
}

// Whether a row lists every one of `keys` with `second` beside them.
bool HasKeyRow(const std::vector<KeyRow>& rows, const std::vector<std::string>& keys, const std::string& second) {
  for (const KeyRow& r : rows) {
    if (r.second != second) continue;
    bool all = true;
    for (const std::string& k : keys) all = all && std::find(r.keys.begin(), r.keys.end(), k) != r.keys.end();
    if (all) return true;
  }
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

// ---- palvern: the keys of its own tables --------------------------------------

using setup::ScreenId;
using setup::ScreenMask;

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A key as the screen shows it ("F1", "\x18\x19", "Esc") as the manual
// names it: the arrows by their names.
std::vector<std::string> ManualKeys(const std::string& shown) {
  if (shown == "\x18\x19") return {"Up", "Down"};
  if (shown == "\x1B\x1A") return {"Left", "Right"};
  return {shown};
}

// A key piece of a key bar without its blanks and colon.
std::string BarKey(const setup::Piece& p) {
  std::string k = Trimmed(p.text);
  if (!k.empty() && k.back() == ':') k.pop_back();
  return k;
}

// The command characters of ReadCommandKey for the keys that are not
// printable characters.
namespace key = hwlib::key;
const std::pair<char, const char*> kCommandKeys[] = {
    {key::kF1, "F1"},     {key::kF2, "F2"},     {key::kF3, "F3"},     {key::kHome, "Home"},
    {key::kUp, "Up"},     {key::kDown, "Down"}, {key::kLeft, "Left"}, {key::kRight, "Right"},
    {key::kPgUp, "PgUp"}, {key::kPgDn, "PgDn"}, {key::kQuit, "Esc"},
};

// The keys of one row of the command table as the manual names them: a
// range of all digits as one item, a shorter range digit by digit.
std::vector<std::string> CommandKeys(const setup::Command& c) {
  if (c.first == '0' && c.last == '7') return {"0-7"};
  std::vector<std::string> keys;
  for (char k = c.first; k <= c.last; ++k) {
    std::string name(1, k);
    for (const auto& [command, key] : kCommandKeys)
      if (command == k) name = key;
    keys.push_back(name);
  }
  return keys;
}

constexpr ScreenMask kBitScreens = setup::Only(ScreenId::CdNwBtb) | setup::kCcrScreens | setup::kArrScreens |
                                   setup::Only(ScreenId::Dbr0) | setup::Only(ScreenId::Idx34) |
                                   setup::Only(ScreenId::Idx38);
// The screens a command acts on, as the manual's key table names them.
const std::pair<ScreenMask, const char*> kScreenNames[] = {
    {setup::kEveryScreen, "every screen"},
    {kBitScreens, "bit screens"},
    {setup::Only(ScreenId::CdNwBtb), "CD/NW/BTB"},
    {setup::Only(ScreenId::Ccr4), "CCR4"},
    {setup::kArrScreens, "ARR screens"},
    {setup::Only(ScreenId::Dir3), "DIR3"},
    {setup::Only(ScreenId::DorDbr), "DOR0/DBR1-DBR3"},
    {setup::Only(ScreenId::Counter), "counter registers"},
};

// The text of a key bar or key help entry as PALVERN.TXT quotes it: key and
// text in double quotes, or, for a text that has its own quotes, without.
std::string Quoted(const std::string& keys, const std::string& text) {
  std::string entry = keys + ": " + text;
  return text.front() == '"' ? entry : "\"" + entry + "\"";
}

bool ManualHas(const std::vector<std::string>& lines, const std::string& s) {
  for (const std::string& l : lines)
    if (l.find(s) != std::string::npos) return true;
  return false;
}

TEST(Manuals, PalvernTxtHasARowForEveryKeyOfTheKeyBar) {
  std::vector<KeyRow> rows = KeyRows(Lines(Manual("PALVERN.TXT")));
  std::span<const setup::Piece> bar = setup::KeyBar();
  ASSERT_EQ(bar.size() % 2, 0u);
  for (size_t i = 0; i < bar.size(); i += 2) {
    std::string key = BarKey(bar[i]);
    EXPECT_TRUE(HasKeyRow(rows, ManualKeys(key), "\"" + std::string(bar[i + 1].text) + "\""))
        << key << " " << bar[i + 1].text;
  }
}

// Every key the main loop dispatches: the keys of the key bar in its table,
// the others with the screens they act on.
TEST(Manuals, PalvernTxtHasARowForEveryCommand) {
  std::vector<KeyRow> rows = KeyRows(Lines(Manual("PALVERN.TXT")));
  std::vector<std::string> onBar;
  std::span<const setup::Piece> bar = setup::KeyBar();
  for (size_t i = 0; i < bar.size(); i += 2)
    for (const std::string& k : ManualKeys(BarKey(bar[i]))) onBar.push_back(k);
  for (const setup::Command& c : setup::Commands()) {
    std::vector<std::string> keys = CommandKeys(c);
    bool barKeys = true;
    for (const std::string& k : keys) barKeys = barKeys && std::find(onBar.begin(), onBar.end(), k) != onBar.end();
    if (barKeys) continue;
    const char* screens = nullptr;
    for (const auto& [mask, name] : kScreenNames)
      if (mask == c.screens) screens = name;
    if (!screens) {
      ADD_FAILURE() << "the command of " << keys.front() << " acts on screens the manual has no name for";
      continue;
    }
    EXPECT_TRUE(HasKeyRow(rows, keys, screens)) << keys.front() << " on " << screens;
  }
}

TEST(Manuals, PalvernTxtQuotesTheKeyHelpOfEveryScreen) {
  std::vector<std::string> lines = Lines(Manual("PALVERN.TXT"));
  std::set<std::string> entries;  // the eight address region screens share theirs
  for (unsigned n = 0; n < setup::kScreenCount; ++n)
    for (const setup::KeyHelp& h : setup::ScreenKeyHelp(setup::Screen(n)))
      if (h.keys) entries.insert(Quoted(BarKey({0, 0, 0, 0, 0, h.keys}), h.text));
  for (const std::string& entry : entries) EXPECT_TRUE(ManualHas(lines, entry)) << entry;
}

TEST(Manuals, PalvernTxtQuotesTheKeyBarsOfTheHelp) {
  std::vector<std::string> lines = Lines(Manual("PALVERN.TXT"));
  for (std::span<const setup::Piece> bar : {setup::ScreenHelpKeyBar(), setup::GeneralHelpKeyBar()}) {
    ASSERT_EQ(bar.size() % 2, 0u);
    for (size_t i = 0; i < bar.size(); i += 2) {
      std::string entry = Quoted(BarKey(bar[i]), bar[i + 1].text);
      EXPECT_TRUE(ManualHas(lines, entry)) << entry;
    }
  }
}

struct KeyRowCase {
  const char* name;
  std::vector<std::string> keys;
  std::string second;
  bool found;
};

class KeyRowLookup : public testing::TestWithParam<KeyRowCase> {};

TEST_P(KeyRowLookup, KeysAndSecondColumnMustStandTogether) {
  std::vector<std::string> lines = {
      "   F1             \"Help\"               help for the screen in view",
      "   Up, Down       \"Next screen sets\"   the previous or next screen set",
      "   C, S           CD/NW/BTB            step the set value of CD, of NW",
      "   0-7            counter registers    clear the counter",
      "   Esc is the key for \"Exit Program\"",
  };
  const KeyRowCase& c = GetParam();
  EXPECT_EQ(HasKeyRow(KeyRows(lines), c.keys, c.second), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyRowLookup,
    testing::Values(KeyRowCase{"OneKey", {"F1"}, "\"Help\"", true},
                    KeyRowCase{"OtherKey", {"F2"}, "\"Help\"", false},
                    KeyRowCase{"OneOfTwo", {"Down"}, "\"Next screen sets\"", true},
                    KeyRowCase{"BothOfTwo", {"Up", "Down"}, "\"Next screen sets\"", true},
                    KeyRowCase{"KeyNotInTheRow", {"Left"}, "\"Next screen sets\"", false},
                    KeyRowCase{"OtherScreen", {"S"}, "counter registers", false},
                    KeyRowCase{"Range", {"0-7"}, "counter registers", true},
                    KeyRowCase{"PartOfAName", {"C,"}, "CD/NW/BTB", false},
                    KeyRowCase{"ProseIsNoRow", {"Esc"}, "\"Exit Program\"", false}),
    [](const testing::TestParamInfo<KeyRowCase>& i) { return i.param.name; });

}  // namespace
