/*
 * Runs the check-box screen on which the options of the two programs are chosen, and converts
 * between those choices and the option text of a call line. The table gives each item its place,
 * its arrow-key neighbours, its texts and its owner; drawing, moving, reading and composing all
 * look items up in it by number. The choices themselves live in the shared state: the boxes, three
 * value fields and one options text per program. When installed calls are changed,
 * ParseCallOptions has to fill that state before ParameterScreen shows it, and the options texts
 * are up to date once ComposeOptions has run, which the screen does on Enter.
 */
#include "installer/params.h"

#include "installer/autoexec.h"
#include "installer/ui.h"
#include "runtime/crt.h"

namespace installer {

// The read-back forms are the optimizer's and the toggler's own; the
// optimizer's long form of -M is -MMXPLUS, whatever the screen label says.
const OptionItem kOptionItemTable[kOptionItems + 1] = {
    {},
    {7, 6, ItemKind::Box, "-c ", {"-c", "-config"}, 23, 2, 21, 7, kOptimizer},
    {7, 8, ItemKind::Box, "-x ", {"-x", nullptr}, 1, 3, 12, 11, kOptimizer},
    {7, 9, ItemKind::Box, "-F ", {"-F", "-FLOP"}, 2, 4, 23, 13, kOptimizer},
    {7, 10, ItemKind::Box, "-s ", {"-s", "-susphlt"}, 3, 5, 4, 4, kOptimizer},
    {7, 11, ItemKind::Box, "-S ", {"-S", "-SADS"}, 4, 6, 17, 14, kOptimizer},
    {7, 12, ItemKind::Box, "-M ", {"-M", "-MMXPLUS"}, 5, 7, 18, 15, kOptimizer},
    {21, 6, ItemKind::Box, "-l ", {"-l", "-linbuf"}, 6, 8, 1, 21, kOptimizer},
    {21, 7, ItemKind::Box, nullptr, {"-m", "-manbuf"}, 7, 11, 22, 9, kOptimizer},
    {36, 7, ItemKind::StartField, nullptr, {nullptr, nullptr}, 12, 12, 8, 10, kOptimizer},
    {43, 7, ItemKind::SizeField, nullptr, {nullptr, nullptr}, 10, 10, 9, 22, kOptimizer},
    {21, 8, ItemKind::Box, nullptr, {"-k", "-killbuf"}, 8, 13, 2, 12, kOptimizer},
    {36, 8, ItemKind::KillbufField, nullptr, {nullptr, nullptr}, 9, 9, 11, 2, kOptimizer},
    {21, 9, ItemKind::Box, "-j ", {"-j", "-justbuf"}, 11, 14, 3, 23, kOptimizer},
    {21, 11, ItemKind::Box, "-n ", {"-n", "-nowb"}, 13, 15, 5, 17, kOptimizer},
    {21, 12, ItemKind::Box, "-d ", {"-d", "-defbtb"}, 14, 16, 6, 18, kOptimizer},
    {21, 13, ItemKind::Box, "-A ", {"-A", "-ARR0+1"}, 15, 17, 19, 19, kOptimizer},
    {35, 11, ItemKind::Box, "-v ", {"-v", "-verbose"}, 16, 18, 14, 5, kOptimizer},
    {35, 12, ItemKind::Box, "-p ", {"-p", "-peek"}, 17, 19, 15, 6, kOptimizer},
    {35, 13, ItemKind::Box, "-f ", {"-f", "-force"}, 18, 21, 16, 15, kOptimizer},
    {},
    {52, 6, ItemKind::Box, "-s ", {"-s", "-set"}, 18, 22, 7, 1, kToggler},
    {52, 7, ItemKind::Box, "-u ", {"-u", "-unset"}, 21, 23, 10, 8, kToggler},
    {52, 9, ItemKind::Box, "-f ", {"-f", "-force"}, 22, 1, 13, 3, kToggler},
};

namespace {

using namespace colour;

// These numbers are positions in kOptionItemTable, so moving a row there means changing them here,
// along with the neighbour numbers inside the table.
constexpr uint8_t kManbufItem = 8;
constexpr uint8_t kStartItem = 9;
constexpr uint8_t kSizeItem = 10;
constexpr uint8_t kKillbufItem = 11;
constexpr uint8_t kKillbufFieldItem = 12;
constexpr uint8_t kFirstTogglerItem = 21;
// Has to equal the 20 in the Text<20> parameters of ReadToken and UnknownToken, because
// ForEachToken's tokens are handed straight to them.
constexpr uint8_t kTokenChars = 20;

// Row i is written at screen row 6 + i, and its brackets must fall around the coordinates in
// kOptionItemTable. In the second row, y 7, the -manbuf box interior is column 21 and the two
// values fill columns 33 to 36 and 40 to 43. The empty boxes, zeros and AUTO are placeholders that
// DrawItems writes over.
const char* const kOptimizerRows[] = {
    "     [ ] -config   [ ] -linbuf",
    "                   [ ] -manbuf:[0000],[0000]",
    "     [ ] -x        [ ] -killbuf[AUTO]",
    "     [ ] -FLOP     [ ] -justbuf",
    "     [ ] -susphlt",
    "     [ ] -SADS     [ ] -nowb     [ ] -verbose",
    "     [ ] -MMXPlus  [ ] -defbtb   [ ] -peek",
    "                   [ ] -ARR0+1   [ ] -force",
};
struct PlacedText {
  uint8_t x, y;
  const char* text;
};
// The text starts at the bracket, one column left of the box interior that the table puts at 52.
const PlacedText kTogglerRows[] = {{51, 6, "[ ] -set"}, {51, 7, "[ ] -unset"}, {51, 9, "[ ] -force"}};

// The connectors from the three fields to their labels.
const Stroke kConnectors[] = {
    {36, 6, 1, '\xDA', false}, {37, 6, 12, '\xC4', false}, {49, 6, 1, '\xBF', false},
    {49, 7, 4, '\xB3', true},  {49, 11, 1, '\xC0', false},
    {43, 8, 1, '\xC0', false}, {44, 8, 4, '\xC4', false},  {48, 8, 1, '\xBF', false},
    {48, 9, 3, '\xB3', true},  {48, 12, 1, '\xC0', false}, {49, 12, 1, '\xC4', false},
    {36, 9, 1, '\xB3', false}, {36, 10, 1, '\xC0', false}, {37, 10, 9, '\xC4', false},
    {46, 10, 1, '\xBF', false}, {46, 11, 2, '\xB3', true}, {46, 13, 1, '\xC0', false},
    {47, 13, 3, '\xC4', false},
};
const PlacedText kFieldLabels[] = {
    {50, 11, " Start Address"}, {50, 12, " LFB Size"}, {50, 13, " Address or ARR#"}};

bool IsField(uint8_t item) { return item == kStartItem || item == kSizeItem || item == kKillbufFieldItem; }

// Returns a reference into the shared state, so FieldEditor can store through it. Anything but the
// two -manbuf fields yields the killbuf value, so callers test IsField first.
Text<4>& FieldOf(uint8_t item) {
  if (item == kStartItem) return state.manbufStart;
  if (item == kSizeItem) return state.manbufSize;
  return state.killbufValue;
}

// ParseCallOptions sets this flag for a program that has no installed call line.
bool Dimmed(const OptionItem& it) { return state.programs[it.program].disabled; }
bool OptimizerDimmed() { return state.programs[kOptimizer].disabled; }
bool TogglerDimmed() { return state.programs[kToggler].disabled; }

// A value read back from a call line may be shorter than 4 characters: it
// stands at the right of its brackets, as it will be written.
void DrawField(uint8_t item, const Text<4>& f, uint8_t c) {
  const OptionItem& it = kOptionItemTable[item];
  // The table holds the column of the last character, so a field with x 36 starts at column 33.
  rt::GotoXY(static_cast<uint8_t>(it.x - 3), it.y);
  rt::TextColor(c);
  for (unsigned i = f.Length(); i < 4; ++i) rt::WriteChar(' ');
  Say(c, f);
}

void DrawItems() {
  for (uint8_t item = 1; item <= kOptionItems; ++item) {
    const OptionItem& it = kOptionItemTable[item];
    if (it.kind == ItemKind::Box) {
      rt::GotoXY(it.x, it.y);
      Say(Dimmed(it) ? kBlue : kLightGreen, state.optionBoxes[item] ? "X" : " ");
    } else if (IsField(item)) {
      // A field takes its colour from the box it belongs to: both -manbuf values follow item 8,
      // the -killbuf value item 11. This is why toggling a box calls for redrawing the fields too.
      uint8_t box = item == kKillbufFieldItem ? kKillbufItem : kManbufItem;
      uint8_t c = OptimizerDimmed() ? kBlue : state.optionBoxes[box] ? kLightGreen : kLightBlue;
      DrawField(item, FieldOf(item), c);
    }
  }
}

void DrawParameterScreen() {
  HelpBar(Help::Parameters);
  ClearWorkArea();
  rt::GotoXY(5, 2);
  Say(kYellow, " CHOOSE THE PARAMETERS TO BE INCLUDED IN AUTOEXEC.BAT:");
  rt::GotoXY(1, 4);
  Say(OptimizerDimmed() ? kBlue : kLightGreen, "     korvane");
  Say(TogglerDimmed() ? kBlue : kLightGreen, "                                      LUMIKET");
  uint8_t rows = OptimizerDimmed() ? kBlue : kLightCyan;
  for (uint8_t i = 0; i < 8; ++i) {
    rt::GotoXY(1, static_cast<uint8_t>(6 + i));
    Say(rows, kOptimizerRows[i]);
  }
  for (const PlacedText& t : kTogglerRows) {
    rt::GotoXY(t.x, t.y);
    Say(TogglerDimmed() ? kBlue : kLightCyan, t.text);
  }
  rt::TextColor(kLightGreen);
  Draw(kConnectors);
  for (const PlacedText& t : kFieldLabels) {
    rt::GotoXY(t.x, t.y);
    Say(kYellow, t.text);
  }
  // Has to come after the rows, whose placeholder boxes and values would otherwise cover the real
  // ones.
  DrawItems();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Edits one value field; returns the key that ended the editing.
char FieldEditor(uint8_t item) {
  bool killbuf = item == kKillbufFieldItem;
  HelpBar(killbuf ? Help::KillbufField : Help::ValueField);
  WorkArea();
  const OptionItem& it = kOptionItemTable[item];
  // Editing works on a copy, so the shared value stays untouched until a key other than a digit, A
  // or Del ends the loop.
  Text<4> copy = FieldOf(item);
  uint8_t c = OptimizerDimmed() ? kBlue : kYellow;
  char k;
  ShowCursor();
  for (;;) {
    DrawField(item, copy, c);
    rt::GotoXY(it.x, it.y);
    k = ReadInstallKey();
    if (IsDigit(k)) {
      if (copy.Equals("AUTO")) copy.Assign("0000");
      // A shorter value read back from a line gets its leading zeros first.
      Text<4> shifted;
      for (unsigned i = copy.Length(); i < 4; ++i) shifted.Add('0');
      shifted.Add(copy);
      // Digits enter from the right and push the first character out: 0220 followed by the key 5
      // becomes 2205. The separate shifted text is needed because copy is cleared before it is
      // refilled.
      copy.Clear().AddRange(shifted, 1, 4).Add(k);
    } else if (k == 'A') {
      if (killbuf) copy.Assign("AUTO");
    } else if (k == key::kDel) {
      copy.Assign(killbuf ? "AUTO" : "0000");
    } else {
      break;
    }
  }
  HideCursor();
  // Esc leaves the installer before the edited copy is stored; the other ending keys store it and
  // go back to ParameterScreen, which acts on them.
  if (k == key::kEsc) Terminate(kExitCancelled);
  FieldOf(item) = copy;
  return k;
}

// The order of the Tab key: item 19 steps over the missing 20 to 21, and the last item wraps to 1.
uint8_t NextByNumber(uint8_t item) {
  item = static_cast<uint8_t>(item == kOptionItems ? 1 : item + 1);
  if (kOptionItemTable[item].kind == ItemKind::Missing) ++item;
  return item;
}

// The text before the first ":" (all of it without one).
bool HeadIs(const Text<20>& token, const char* form) {
  int colon = token.Find(':');
  unsigned n = colon < 0 ? token.Length() : static_cast<unsigned>(colon);
  unsigned i = 0;
  // A NUL in the token must not take the form's end for a match of it.
  for (; i < n; ++i)
    if (form[i] == 0 || form[i] != token[i]) return false;
  // The form has to end where the head ends, so "-man" is not taken for "-manbuf".
  return form[i] == 0;
}

bool IsForm(const Text<20>& token, const OptionItem& it) {
  for (const char* form : it.forms)
    if (form && token.Equals(form)) return true;
  return false;
}

// For the two options that carry values after a colon: "-k:0100" is recognised by its head "-k".
bool HeadIsForm(const Text<20>& token, const OptionItem& it) {
  for (const char* form : it.forms)
    if (form && HeadIs(token, form)) return true;
  return false;
}

// One token of a call line; false when no item knows it.
bool ReadToken(const Text<20>& t, uint8_t program) {
  for (uint8_t item = 1; item <= kOptionItems; ++item) {
    const OptionItem& it = kOptionItemTable[item];
    // Both programs have a -s and a -f, so a token means nothing without its program. Fields are
    // passed over because their values are read with the box that owns them.
    if (it.kind != ItemKind::Box || it.program != program) continue;
    if (item == kManbufItem) {
      if (!HeadIsForm(t, it)) continue;
      state.optionBoxes[item] = true;
      int colon = t.Find(':');
      int comma = t.Find(',');
      // "-m:0220,0016" gives start 0220 and size 0016. Without both separators the box is still
      // checked and the two values stay as they were.
      if (colon >= 0 && comma >= 0) {
        state.manbufStart.Clear().AddRange(t, static_cast<unsigned>(colon + 1), static_cast<unsigned>(comma));
        state.manbufSize.Clear().AddRange(t, static_cast<unsigned>(comma + 1), t.Length());
      }
      return true;
    }
    if (item == kKillbufItem) {
      if (!HeadIsForm(t, it)) continue;
      state.optionBoxes[item] = true;
      int colon = t.Find(':');
      if (colon >= 0)
        state.killbufValue.Clear().AddRange(t, static_cast<unsigned>(colon + 1), t.Length());
      else
        state.killbufValue.Assign("AUTO");
      return true;
    }
    if (IsForm(t, it)) {
      state.optionBoxes[item] = true;
      return true;
    }
  }
  return false;
}

bool IsRedirection(char c) { return c == '>' || c == '<' || c == '|'; }

// The tokens of the options in order, each up to its blank and at most 20
// characters, while what is left holds a minus; the length of what is left,
// the words without a minus that end the line.
template <typename Each>
unsigned ForEachToken(const Line& options, Each each) {
  Line rest = options;
  for (;;) {
    int blank = rest.Find(' ');
    unsigned end = blank < 0 ? rest.Length() : static_cast<unsigned>(blank);
    Text<kTokenChars> token;
    token.AddRange(rest, 0, end);
    Line after;
    if (blank >= 0) after.AddRange(rest, end + 1, rest.Length());
    rest = after;
    each(token);
    // A minus anywhere in the rest keeps the loop going, so in "-c foo -x" the word foo is passed
    // on as a token, while in "-c -x foo" it is left over and 3 is returned.
    if (rest.Find('-') < 0) return rest.Length();
  }
}

void ReportUnknown(const ProgramEntry& p, const Text<20>& token) {
  Text<30> m("Unknown ");
  m.Add(p.name).Add(" parameter: ");
  Say(kLightRed, m);
  Say(kYellow, token);
  Say(kLightRed, ", will be ignored.");
  NewLine();
}

}  // namespace

// Rebuilds both texts from nothing, in item order. Each option ends with a blank, which lets
// ReplaceCallOptions put the tail of the line directly behind. With boxes 1 and 8 checked and the
// values 0220 and 0016 the result is "-c -m:0220,0016 ". With every optimizer box checked and
// four-character values it takes 14 * 3 + 13 + 8 = 63 of the 77 characters.
void ComposeOptions() {
  for (ManagedProgram& m : state.programs) m.options.Clear();
  for (uint8_t item = 1; item <= kOptionItems; ++item) {
    const OptionItem& it = kOptionItemTable[item];
    if (it.kind != ItemKind::Box || !state.optionBoxes[item]) continue;
    Text<77>& options = state.programs[it.program].options;
    if (item == kManbufItem)
      options.Add("-m:").Add(state.manbufStart).Add(',').Add(state.manbufSize).Add(' ');
    else if (item == kKillbufItem)
      options.Add("-k:").Add(state.killbufValue).Add(' ');
    else
      options.Add(it.composed);
  }
}

// For "X.EXE -c -x foo" the first option starts at 6, the line ends at 15 and ForEachToken leaves
// 3 characters, so the result is {6, 12}. With no options the tail starts at the redirection or at
// the end of the line.
CallParts SplitCallLine(const Line& callLine) {
  unsigned from = 0, n = callLine.Length();
  while (from < n && callLine[from] == ' ') ++from;
  unsigned cut = from;
  while (cut < n && !IsRedirection(callLine[cut])) ++cut;
  // Stopping at cut keeps a minus behind a redirection from being read as an option. The test is
  // written k + 1 < cut because the values are unsigned and cut may be 0.
  for (unsigned k = from; k + 1 < cut; ++k)
    if (callLine[k] == ' ' && callLine[k + 1] == '-') {
      Line options;
      options.AddRange(callLine, k + 1, cut);
      unsigned left = ForEachToken(options, [](const Text<kTokenChars>&) {});
      return {static_cast<int>(k + 1), cut - left};
    }
  return {-1, cut};
}

void ReadCallOptions(const Line& callLine, const ProgramEntry& program, UnknownToken unknown) {
  CallParts parts = SplitCallLine(callLine);
  // A call without options leaves the boxes and fields as they were.
  if (parts.optionsFrom < 0) return;
  Line options;
  options.AddRange(callLine, static_cast<unsigned>(parts.optionsFrom), parts.tailFrom);
  ForEachToken(options, [&](const Text<kTokenChars>& token) {
    if (!ReadToken(token, program.id)) unknown(program, token);
  });
}

// Boxes are only ever checked here, not cleared. A token reported as unknown reaches no box, so it
// is missing from the text ComposeOptions builds later.
void ParseCallOptions() {
  StartAnalysisScreen();
  for (const ProgramEntry& p : kPrograms) {
    ManagedProgram& m = Managed(p);
    if (m.callLine == 0)
      m.disabled = true;
    else
      ReadCallOptions(GetLine(m.callLine), p, ReportUnknown);
  }
  NewLine();
  SayOnBlue(kYellow, "  Parameter check complete. Press any key to continue.  ");
  WaitForKey();
}

void ParameterScreen() {
  DrawParameterScreen();
  // With the optimizer dimmed the cursor starts on the first item of the other program.
  uint8_t item = OptimizerDimmed() ? kFirstTogglerItem : 1;
  for (;;) {
    const OptionItem& it = kOptionItemTable[item];
    char k;
    if (IsField(item)) {
      // The key that ended the editing is handled below like one pressed on a box, so an arrow
      // both stores the value and moves on, and Enter stores it and closes the screen.
      k = FieldEditor(item);
      HelpBar(Help::Parameters);
      WorkArea();
    } else {
      rt::GotoXY(it.x, it.y);
      ShowCursor();
      k = ReadInstallKey();
      HideCursor();
    }
    switch (k) {
      case key::kUp: item = it.up; break;
      case key::kDown: item = it.down; break;
      case key::kLeft: item = it.left; break;
      case key::kRight: item = it.right; break;
      case key::kTab: item = NextByNumber(item); break;
      case key::kSpace:
      case 'X':
        if (it.kind == ItemKind::Box) state.optionBoxes[item] = !state.optionBoxes[item];
        break;
      case key::kEsc: Terminate(kExitCancelled);
      default: break;
    }
    DrawItems();
    // Tested outside the switch, where a break would leave the switch and not the loop.
    if (k == key::kEnter) break;
  }
  ComposeOptions();
}

}  // namespace installer
