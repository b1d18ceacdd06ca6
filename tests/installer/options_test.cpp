// The option texts composed from the parameter screen's boxes and fields,
// and the same boxes and fields read back from a call line.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "installer/params.h"
#include "installer/state.h"
#include "tests/support/text_str.h"

namespace {

using installer::Line;
using installer::state;

// Filled by CollectUnknown in the order of its calls and emptied by Fresh, so that a case sees
// only its own tokens.
std::vector<std::string> unknownTokens;
// Copied by pointer and length, not as a C string: a NUL inside a token has to survive for the
// comparison.
void CollectUnknown(const installer::ProgramEntry&, const installer::Text<20>& token) { unknownTokens.emplace_back(token.Data(), token.Length()); }

// The installer state is one global shared by the tests, so each case starts here, before it sets
// a box or reads a line. The field values given are the ones a parse case expects back when its
// line names none.
void Fresh() {
  state = installer::InstallerState{};
  state.manbufStart.Assign("0000");
  state.manbufSize.Assign("0000");
  state.killbufValue.Assign("AUTO");
  unknownTokens.clear();
}

using sim_test::Str;

// Items count from 1 and come out ascending, whatever the order of the options in the line. The
// expected lists have to be written in ascending order too.
std::vector<int> Checked() {
  std::vector<int> items;
  for (int i = 1; i <= installer::kOptionItems; ++i)
    if (state.optionBoxes[i]) items.push_back(i);
  return items;
}

// Does not reset the state, so that two lines can be read one after the other into the same boxes.
// The length is passed along because a line may hold a NUL.
void Read(const std::string& line, const installer::ProgramEntry& program) {
  Line l;
  l.Add(line.data(), static_cast<unsigned>(line.size()));
  installer::ReadCallOptions(l, program, CollectUnknown);
}

// The items are only boxes to set, so their order does not matter: {19, 4, 21} still gives "-s -f
// " for the optimizer. The last two members are the whole texts expected, with a blank after each
// option.
struct ComposeCase {
  const char* name;
  std::vector<int> items;
  const char* start;
  const char* size;
  const char* killbuf;
  const char* korvane;
  const char* lumiket;
};

// Items up to 19 belong to the optimizer, 21 to 23 to the toggler, and the same letter can serve
// both: "-s" is item 4 in one and item 21 in the other. The start and size appear only with box 8,
// the killbuf value only with box 11, and they are written as the field holds them, so "0128"
// keeps its zero.
const ComposeCase kComposeCases[] = {
    {"NothingChecked", {}, "0000", "0000", "AUTO", "", ""},
    {"EveryOptimizerBox",
     {1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 16, 17, 18, 19},
     "0000", "0000", "AUTO",
     "-c -x -F -s -S -M -l -m:0000,0000 -k:AUTO -j -n -d -A -v -p -f ",
     ""},
    {"ConfigManbufVerbose", {1, 8, 17}, "0032", "0004", "AUTO", "-c -m:0032,0004 -v ", ""},
    {"EveryTogglerBox", {21, 22, 23}, "0000", "0000", "AUTO", "", "-s -u -f "},
    {"KillbufByNumber", {11}, "0000", "0000", "0128", "-k:0128 ", ""},
    {"FieldsAloneComposeNothing", {}, "1234", "5678", "0002", "", ""},
    {"BothPrograms", {19, 4, 21}, "0000", "0000", "AUTO", "-s -f ", "-s "},
};

// GoogleTest finds this by the type's namespace and prints the name instead of the bytes of the
// struct.
void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class Compose : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(Compose, TheCheckedItemsInTheirOrder) {
  const ComposeCase& c = GetParam();
  Fresh();
  for (int i : c.items) state.optionBoxes[i] = true;
  state.manbufStart.Assign(c.start);
  state.manbufSize.Assign(c.size);
  state.killbufValue.Assign(c.killbuf);
  installer::ComposeOptions();
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), c.korvane);
  EXPECT_EQ(Str(state.programs[installer::kToggler].options), c.lumiket);
}

// The case name becomes part of the test name, so it must be unique in its table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Options, Compose, ::testing::ValuesIn(kComposeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fourteen plain options of 3 characters make 42, "-m:0000,0000 " adds 13 and "-k:AUTO " adds 8:
// 63. Items 9, 10 and 12 are set here as well and add nothing.
TEST(Compose, EveryOptimizerBoxGivesSixtyThreeCharacters) {
  Fresh();
  for (int i = 1; i <= 19; ++i) state.optionBoxes[i] = true;
  installer::ComposeOptions();
  EXPECT_EQ(state.programs[installer::kOptimizer].options.Length(), 63u);
}

// Composing looks at the boxes alone; the disabled flag does not empty a program's text.
TEST(Compose, ADisabledProgramIsComposedAllTheSame) {
  Fresh();
  state.programs[installer::kOptimizer].disabled = true;
  state.programs[installer::kToggler].disabled = true;
  state.optionBoxes[2] = state.optionBoxes[22] = true;
  installer::ComposeOptions();
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), "-x ");
  EXPECT_EQ(Str(state.programs[installer::kToggler].options), "-u ");
}

// If the second call appended to the first text, the result would be "-c -c ".
TEST(Compose, StartsFromEmptyTextsEachTime) {
  Fresh();
  state.optionBoxes[1] = true;
  installer::ComposeOptions();
  installer::ComposeOptions();
  EXPECT_EQ(Str(state.programs[installer::kOptimizer].options), "-c ");
}

// The line is a std::string because one case carries NULs. The toggler flag picks the program
// whose options are looked up, and unknown lists the rejected tokens in line order.
struct ParseCase {
  const char* name;
  std::string line;
  bool toggler;
  std::vector<int> checked;
  const char* start;
  const char* size;
  const char* killbuf;
  std::vector<std::string> unknown;
};

// Options begin after the program's path, and a minus inside the path does not start them. Tokens
// are parted by single blanks and cut to 20 characters before they are reported: "-verbose" and
// twelve digits remain. A word without a minus is reported between options but dropped at the end
// of the line. Field values keep their first four characters, so 40960 reads as 4096. The NUL case
// gives its length, 26, because a C string would end after "-k".
const ParseCase kParseCases[] = {
    {"ExampleLine", "C:\\DRIVERS\\6X86\\korvane.exe -c -m:32,4 -k -v", false, {1, 8, 11, 17}, "32", "4", "AUTO", {}},
    {"NoOptions", "C:\\DRIVERS\\6X86\\korvane.exe", false, {}, "0000", "0000", "AUTO", {}},
    {"NoOptionsButATrailingWord", "C:\\6X86\\korvane.exe now", false, {}, "0000", "0000", "AUTO", {}},
    {"LongForms",
     "  C:\\KORVANE.EXE -config -FLOP -susphlt -SADS -MMXPLUS -linbuf -justbuf -nowb -defbtb -ARR0+1 -verbose "
     "-peek -force",
     false, {1, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 19}, "0000", "0000", "AUTO", {}},
    {"CaseMatters", "C:\\KORVANE.EXE -MMXPlus -V -C -mmxplus -M", false, {6}, "0000", "0000", "AUTO",
     {"-MMXPlus", "-V", "-C", "-mmxplus"}},
    {"ManbufWithoutCommaKeepsTheFields", "C:\\KORVANE.EXE -manbuf:32", false, {8}, "0000", "0000", "AUTO", {}},
    {"BareManbufAndKillbuf", "C:\\KORVANE.EXE -manbuf -killbuf", false, {8, 11}, "0000", "0000", "AUTO", {}},
    {"FieldsCutToFourCharacters", "C:\\KORVANE.EXE -m:123456,78901 -k:40960", false, {8, 11}, "1234", "7890",
     "4096", {}},
    {"KillbufByArrNumber", "C:\\KORVANE.EXE -killbuf:2", false, {11}, "0000", "0000", "2", {}},
    {"EmptyKillbufValue", "C:\\KORVANE.EXE -k:", false, {11}, "0000", "0000", "", {}},
    // A later bare form: -killbuf goes back to AUTO, -manbuf keeps the fields.
    {"BareKillbufAfterAValueIsAuto", "C:\\KORVANE.EXE -k:2 -k", false, {11}, "0000", "0000", "AUTO", {}},
    {"BareManbufAfterValuesKeepsThem", "C:\\KORVANE.EXE -m:32,4 -m", false, {8}, "32", "4", "AUTO", {}},
    {"UnknownHeadsBeforeTheColon", "C:\\KORVANE.EXE -mx:1,2 -kill:3", false, {}, "0000", "0000", "AUTO",
     {"-mx:1,2", "-kill:3"}},
    {"TwoBlanksGiveAnEmptyToken", "C:\\KORVANE.EXE -c  -v", false, {1, 17}, "0000", "0000", "AUTO", {""}},
    {"AWordWithoutMinusBetweenOptions", "C:\\KORVANE.EXE -c foo -v", false, {1, 17}, "0000", "0000", "AUTO",
     {"foo"}},
    {"ALastWordWithoutMinusIsDropped", "C:\\KORVANE.EXE -c foo", false, {1}, "0000", "0000", "AUTO", {}},
    {"TokensCutToTwentyCharacters", "C:\\KORVANE.EXE -verbose123456789012345678 -p", false, {18}, "0000", "0000",
     "AUTO", {"-verbose123456789012"}},
    {"TogglerForms", "C:\\6X86\\LUMIKET.exe -set -u -force", true, {21, 22, 23}, "0000", "0000", "AUTO", {}},
    {"TogglerDoesNotKnowOptimizerOptions", "C:\\6X86\\LUMIKET.exe -c -s", true, {21}, "0000", "0000", "AUTO",
     {"-c"}},
    {"OptimizerDashSIsSusphlt", "C:\\6X86\\KORVANE.EXE -s -set", false, {4}, "0000", "0000", "AUTO", {"-set"}},
    {"MinusInsideThePath", "C:\\6-X86\\KORVANE.EXE -c", false, {1}, "0000", "0000", "AUTO", {}},
    // A NUL where a form ends is not its end.
    {"ANulInATokenIsNoForm", std::string("C:\\KORVANE.EXE -k\0x -m\0 -c", 26), false, {1}, "0000", "0000", "AUTO",
     {std::string("-k\0x", 4), std::string("-m\0", 3)}},
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.line; }

class Parse : public ::testing::TestWithParam<ParseCase> {};

// The fields are compared even when the line names none, so a parser that touches them without
// cause fails too.
TEST_P(Parse, BoxesFieldsAndUnknownTokens) {
  const ParseCase& c = GetParam();
  Fresh();
  Read(c.line, c.toggler ? installer::Toggler() : installer::Optimizer());
  EXPECT_EQ(Checked(), c.checked);
  EXPECT_EQ(Str(state.manbufStart), c.start);
  EXPECT_EQ(Str(state.manbufSize), c.size);
  EXPECT_EQ(Str(state.killbufValue), c.killbuf);
  EXPECT_EQ(unknownTokens, c.unknown);
}

INSTANTIATE_TEST_SUITE_P(CallLines, Parse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the screen can hold in a field: four digits, AUTO on the killbuf
// field, or a shorter value read back from a line.
std::string RandomField(std::mt19937& rng, bool killbuf) {
  std::uniform_int_distribution<int> kind(0, 5), digit(0, 9), length(1, 4);
  // One killbuf value in six is AUTO. The next line draws again, so about one of the remaining
  // values in six gets a random length of 1 to 4; none is empty.
  if (killbuf && kind(rng) == 0) return "AUTO";
  int n = kind(rng) == 1 ? length(rng) : 4;
  std::string f;
  for (int i = 0; i < n; ++i) f += static_cast<char>('0' + digit(rng));
  return f;
}

// Each round composes both call lines from random boxes and fields, wipes the state, reads the
// lines back and compares with the copy kept from before.
TEST(RoundTrip, ParsingAComposedCallLineGivesBackTheBoxesAndFields) {
  // A fixed seed, so that a failing round comes again on the next run.
  std::mt19937 rng(6886);
  std::bernoulli_distribution coin(0.5);
  // A root, a deeper folder and a folder with a minus in its name, since the path must not disturb
  // the search for the options.
  const char* paths[] = {"C:\\6X86\\", "C:\\DRIVERS\\6X86\\", "A:\\", "D:\\TOOLS\\CPU-2\\"};
  for (int round = 0; round < 3000; ++round) {
    Fresh();
    // Items of another kind stay false, as the comparison below runs over every item number.
    for (int i = 1; i <= installer::kOptionItems; ++i)
      if (installer::kOptionItemTable[i].kind == installer::ItemKind::Box) state.optionBoxes[i] = coin(rng);
    state.manbufStart.Assign(RandomField(rng, false).c_str());
    state.manbufSize.Assign(RandomField(rng, false).c_str());
    state.killbufValue.Assign(RandomField(rng, true).c_str());
    // Copied before the state is reset, as this is what the parsed boxes and fields are held
    // against.
    installer::InstallerState composed = state;
    installer::ComposeOptions();
    std::string path = paths[round % 4];
    // As the line is kept after reading: without its trailing blanks.
    auto callLine = [&](const char* exe, const installer::Text<77>& options) {
      // The exe text ends in the blank before the options. With no box checked that blank is all
      // that follows, and the loop below takes it off.
      std::string l = path + exe + Str(options);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      return l;
    };
    // Both lines are built before Fresh, which wipes the composed texts along with the rest of the
    // state.
    std::string korvaneLine = callLine("korvane.exe ", state.programs[installer::kOptimizer].options);
    std::string lumiketLine = callLine("LUMIKET.exe ", state.programs[installer::kToggler].options);

    // One reset for two reads: the toggler's line must leave the boxes and fields read from the
    // optimizer's line alone.
    Fresh();
    Read(korvaneLine, installer::Optimizer());
    Read(lumiketLine, installer::Toggler());
    SCOPED_TRACE(korvaneLine + " | " + lumiketLine);
    for (int i = 1; i <= installer::kOptionItems; ++i) ASSERT_EQ(state.optionBoxes[i], composed.optionBoxes[i]) << i;
    // A field counts only with its box: otherwise it is not in the line.
    if (composed.optionBoxes[8]) {
      ASSERT_EQ(Str(state.manbufStart), Str(composed.manbufStart));
      ASSERT_EQ(Str(state.manbufSize), Str(composed.manbufSize));
    }
    if (composed.optionBoxes[11]) {
      ASSERT_EQ(Str(state.killbufValue), Str(composed.killbufValue));
    }
    ASSERT_TRUE(unknownTokens.empty());
  }
}

// The move table: Up and Down walk the boxes, Left and Right the rows; every
// entry leads to an item that exists.
TEST(MoveTable, EveryEntryIsAnItem) {
  for (int i = 1; i <= installer::kOptionItems; ++i) {
    const installer::OptionItem& it = installer::kOptionItemTable[i];
    if (it.kind == installer::ItemKind::Missing) continue;
    for (int to : {it.up, it.down, it.left, it.right}) {
      // The range is asserted before the target is used as an index; a wrong entry ends the test
      // here instead of reading outside the table.
      ASSERT_GE(to, 1) << i;
      ASSERT_LE(to, installer::kOptionItems) << i;
      EXPECT_NE(installer::kOptionItemTable[to].kind, installer::ItemKind::Missing) << i << " -> " << to;
    }
  }
  // Item 20 is the gap between the two programs' items, so a move from 19 towards 21 has to step
  // over it.
  EXPECT_EQ(installer::kOptionItemTable[20].kind, installer::ItemKind::Missing);
}

}  // namespace
