// palvern's start: parameters, the processor check, the fixed screen; and
// its ends: Esc and a run-time error, each closing MAPEN and restoring the
// cursor.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/crt.h"
#include "setup/setup.h"
#include "tests/setup/palvern_test.h"

namespace palvern_test {
namespace {

const std::string kBanner = "Cyrix/IBM/ST 6x86 (M1) Setup program v0.78";

std::string Repeat(const std::string& s, int n) {
  std::string r;
  while (n--) r += s;
  return r;
}

// The parameter check comes before the identification: below a 386 too (the
// DOS start-up makes the same check in 8086 code, tests/start).
TEST(PalvernStart, AParameterGivesTheMessageAndExitCode1AndTouchesNothing) {
  for (const char* profile : {"6x86", "286", "8086"}) {
    SCOPED_TRACE(profile);
    Pc pc(profile);
    Outcome o = pc.Run("", "x");
    EXPECT_EQ(o.code, 1);
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.Before(1).Row(1), "");
    EXPECT_EQ(o.last.Row(2), kBanner);
    EXPECT_EQ(o.last.Row(3), "");
    EXPECT_EQ(o.last.Row(4), "This program takes no parameters. See the file PALVERN.TXT for details.");
    EXPECT_EQ(o.last.Row(5), "");
    EXPECT_EQ(o.last.AttrAt(1, 2), 0x07);
    EXPECT_TRUE(o.log.empty()) << "no register, timer or CMOS access at all";
    EXPECT_EQ(o.out, "");  // everything goes to the screen
    EXPECT_EQ(o.cursorShape, kDosCursor);
  }

  // Blanks alone are no parameter.
  Pc pc286("286");
  Outcome o = pc286.Run("", " \t ");
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.last.Row(4), "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (2,0)");
}

struct Acceptance {
  const char* name;
  const char* profile;
  int dir0;               // -1: the profile's own
  const char* line;       // the not-detected line, or nullptr: accepted
};
void PrintTo(const Acceptance& c, std::ostream* os) { *os << c.name; }

class PalvernAcceptance : public ::testing::TestWithParam<Acceptance> {};

TEST_P(PalvernAcceptance, Dir0RangesAndProcessorClass) {
  const Acceptance& c = GetParam();
  Pc pc(c.profile);
  if (c.dir0 >= 0) pc.Set(0xFE, static_cast<uint8_t>(c.dir0));
  bool cyrix = pc.machine().regs() != nullptr;
  uint8_t ccr3 = cyrix ? pc.Reg(0xC3) : 0;
  Outcome o = pc.Run(c.line ? "" : "Esc");
  EXPECT_FALSE(o.stopped) << o.stopReason;
  if (!c.line) {
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.Before(1).Find(7, " Relevant System Information (Also called Main Screen) "), 6);
    return;
  }
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.last.Row(1), "");
  EXPECT_EQ(o.last.Row(2), kBanner);
  EXPECT_EQ(o.last.Row(3), "");
  EXPECT_EQ(o.last.Row(4), c.line);
  for (int y = 5; y <= 25; ++y) EXPECT_EQ(o.last.Row(y), "") << y;
  EXPECT_EQ(o.last.AttrAt(40, 12), 0x07);  // no blue screen
  EXPECT_EQ(o.cursorShape, kDosCursor);
  if (cyrix) {
    EXPECT_EQ(pc.Reg(0xC3), ccr3);
  }
  for (const std::string& op : Writes(Operations(o.log, 0, o.log.size())))
    EXPECT_TRUE(op.rfind("wr C2=", 0) == 0 || op.rfind("wr C3=", 0) == 0) << "only the detection probes: " << op;
}

const Acceptance kAcceptance[] = {
    {"Dir0_31", "6x86", -1, nullptr},
    {"Dir0_20", "6x86", 0x20, nullptr},
    {"Dir0_27", "6x86", 0x27, nullptr},
    {"Dir0_30", "6x86", 0x30, nullptr},
    {"Dir0_37", "6x86", 0x37, nullptr},
    {"Dir0_28", "6x86", 0x28, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (4,40)"},
    {"Dir0_2F", "6x86", 0x2F, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (4,47)"},
    {"Dir0_38", "6x86", 0x38, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (4,56)"},
    {"Dir0_1F", "6x86", 0x1F, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (4,31)"},
    {"Dir0_55", "6x86", 0x55, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (4,85)"},
    {"Mx", "6x86mx", -1, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (4,82)"},
    {"Intel486", "i486", -1, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (4,0)"},
    {"I386WhateverDir0", "i386", -1, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (3,0)"},
    {"I286", "286", -1, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (2,0)"},
    {"I8086", "8086", -1, "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (1,0)"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PalvernAcceptance, ::testing::ValuesIn(kAcceptance),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PalvernStart, TheFixedScreen) {
  Pc pc;
  Outcome o = pc.Run("Esc");
  ASSERT_EQ(o.code, 0);
  const Screen& s = o.Before(1);
  const std::string line78 = Repeat("\xCD", 78);
  EXPECT_EQ(s.Row(1), "\xC9" + line78 + "\xBB");
  EXPECT_EQ(s.Row(2), RowOf({{1, "\xBA"}, {2, "  -= Cyrix/IBM/ST 6x86 (M1) setup utility v0.78 =-"}, {80, "\xBA"}}));
  EXPECT_EQ(s.Row(3), RowOf({{1, "\xBA"}, {80, "\xBA"}}));
  EXPECT_EQ(s.Row(4), RowOf({{1, "\xBA"},
                             {2, "      WARNING! You could crash your system by changing the \"wrong\" bits!"},
                             {80, "\xBA"}}));
  EXPECT_EQ(s.Row(5), "\xCC" + line78 + "\xB9");
  for (int y = 6; y <= 19; ++y) {
    EXPECT_EQ(s.Text(1, y, 1), "\xBA") << y;
    EXPECT_EQ(s.Text(80, y, 1), "\xBA") << y;
  }
  EXPECT_EQ(s.Row(20), "\xC8" + line78 + "\xBC");
  EXPECT_EQ(s.Row(21), Repeat("#", 27) + "===\x11 AVAILABLE KEYS \x10===" + Repeat("#", 29));
  EXPECT_EQ(s.Row(22), RowOf({{1, "# F1: Help"}, {12, " \x18\x19: Next screen sets"}, {35, "D: Set reg Defaults"}, {80, "#"}}));
  EXPECT_EQ(s.Row(23), RowOf({{1, "# F2: Save"}, {12, " \x1B\x1A: Move within sets"}, {35, "M: Move Reg -> Set"}, {80, "#"}}));
  EXPECT_EQ(s.Row(24), RowOf({{1, "# F3: Load"}, {12, "Esc: Exit Program"}, {35, "W: Write Set -> Reg"}, {80, "#"}}));
  EXPECT_EQ(s.Row(25), Repeat("#", 80));

  // Colours: frame white on blue, header cyan and red, key bar green and
  // cyan, key names yellow, content black.
  EXPECT_EQ(s.AttrAt(1, 1), Attr(15, 1));
  EXPECT_EQ(s.AttrAt(40, 5), Attr(15, 1));
  EXPECT_EQ(s.AttrAt(80, 20), Attr(15, 1));
  EXPECT_EQ(s.AttrAt(5, 2), Attr(11, 1));
  EXPECT_EQ(s.AttrAt(20, 4), Attr(12, 1));
  EXPECT_EQ(s.AttrAt(1, 21), Attr(10, 1));
  EXPECT_EQ(s.AttrAt(28, 21), Attr(11, 1));  // "===" and the arrow
  EXPECT_EQ(s.AttrAt(33, 21), Attr(10, 1));  // " AVAILABLE KEYS "
  EXPECT_EQ(s.AttrAt(48, 21), Attr(11, 1));
  EXPECT_EQ(s.AttrAt(80, 25), Attr(10, 1));
  EXPECT_EQ(s.AttrAt(3, 22), Attr(14, 1));   // "F1"
  EXPECT_EQ(s.AttrAt(7, 22), Attr(11, 1));   // "Help"
  EXPECT_EQ(s.AttrAt(13, 22), Attr(14, 1));  // the arrows
  EXPECT_EQ(s.AttrAt(35, 24), Attr(14, 1));  // "W"
  EXPECT_EQ(s.AttrAt(38, 24), Attr(11, 1));
  EXPECT_EQ(s.AttrAt(60, 23) >> 4, 1);  // the help area, blue and empty
  EXPECT_EQ(s.AttrAt(2, 6) >> 4, 0);
  EXPECT_EQ(s.AttrAt(79, 19) >> 4, 0);
  // The title, yellow on blue, and the row under it empty.
  EXPECT_EQ(s.Find(7, " Relevant System Information (Also called Main Screen) "), 6);
  EXPECT_EQ(s.AttrAt(6, 7), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(60, 7), Attr(14, 1));
  EXPECT_EQ(s.AttrAt(61, 7) >> 4, 0);
  EXPECT_EQ(s.Content(8), "");
}

TEST(PalvernEnd, EscClosesMapenRestoresTheCursorAndLeavesTheScreen) {
  Pc pc;
  pc.Set(0xC3, 0x05);  // bits 3-0 survive the whole run
  Outcome o = pc.Run("Esc");
  EXPECT_EQ(o.code, 0);
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(pc.Reg(0xC3), 0x05);
  EXPECT_EQ(o.cursorAtKey.at(0), kHidden);
  EXPECT_EQ(o.cursorShape, kDosCursor);
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  EXPECT_EQ(o.out, "");
  // The screen stays as it was; MAPEN's close is the last register access.
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(o.last.Row(y), o.Before(1).Row(y)) << y;
  EXPECT_EQ(o.OpsAfterKey(1), (std::vector<std::string>{"rd C3=15", "wr C3=05"}));
  EXPECT_EQ(pc.machine().screen().CursorX(), 80);
  EXPECT_EQ(pc.machine().screen().CursorY(), 25);
}

TEST(PalvernEnd, ARunTimeErrorIsReportedThenMapenClosedAndTheCursorRestored) {
  Pc pc;
  // A divide error in the middle of the Main Screen's redraw after "5".
  pc.FailAt(1, 0x70, 200);
  Outcome o = pc.Run("5 Enter");
  EXPECT_FALSE(o.stopped) << o.stopReason;
  EXPECT_EQ(o.code, 200);
  const Screen& report = o.Before(2);
  EXPECT_EQ(report.Text(22, 11, 38), " Runtime error: Division by zero (200)");
  EXPECT_EQ(report.Text(26, 12, 27), "Error address in hex: 0000:");
  EXPECT_EQ(report.Text(30, 13, 23), "(Press any key to exit)");
  // 37 characters: half 18, r 20, so the window spans columns 22 to 60.
  for (int y = 10; y <= 14; ++y) {
    EXPECT_EQ(report.AttrAt(22, y) >> 4, 4) << y;
    EXPECT_EQ(report.AttrAt(60, y) >> 4, 4) << y;
    EXPECT_NE(report.AttrAt(21, y) >> 4, 4) << y;
    EXPECT_NE(report.AttrAt(61, y) >> 4, 4) << y;
  }
  EXPECT_NE(report.AttrAt(40, 9) >> 4, 4);
  EXPECT_NE(report.AttrAt(40, 15) >> 4, 4);
  EXPECT_EQ(report.Text(22, 10, 39), std::string(39, ' '));
  EXPECT_EQ(report.Text(22, 14, 39), std::string(39, ' '));
  EXPECT_EQ(report.AttrAt(23, 11), Attr(14, 4));
  EXPECT_EQ(report.AttrAt(26, 12), Attr(14, 4));
  EXPECT_EQ(report.AttrAt(30, 13), Attr(11, 4));
  EXPECT_EQ(o.cursorAtKey.at(1), kHidden);
  // After the key: MAPEN closed, cursor back, no second report.
  EXPECT_EQ(pc.Reg(0xC3) & 0xF0, 0x00);
  EXPECT_EQ(o.cursorShape, kDosCursor);
  EXPECT_EQ(o.out, "");
  std::vector<std::string> last = o.OpsAfterKey(2);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].substr(0, 6), "rd C3=");
  EXPECT_EQ(last[1].substr(0, 6), "wr C3=");
}

// A run-time error wherever palvern waits for a key (in a dialog showing the
// cursor, on a help page, over a message box): the same report, and the key
// that closes it ends the run with MAPEN closed, the cursor shape back, the
// whole screen the window and the cursor in its bottom-right cell.
struct ErrorPlace {
  const char* name;
  const char* keys;   // the error comes as the last key is typed
  uint16_t cursor;    // the cursor shape while the program waited for it
};
void PrintTo(const ErrorPlace& c, std::ostream* os) { *os << c.name; }

class PalvernRunTimeError : public ::testing::TestWithParam<ErrorPlace> {};

TEST_P(PalvernRunTimeError, ReportThenQuit) {
  const ErrorPlace& c = GetParam();
  sim::KeyScript script = sim::ParseKeyScript(c.keys);
  const size_t last = script.keys.size();
  Pc pc;
  pc.AtKey(last, [](sim::Machine& m) { rt::RunErrorAt(201, m.CodeAddress().segment, m.CodeAddress().offset); });
  Outcome o = pc.Run(c.keys);
  EXPECT_FALSE(o.stopped) << o.stopReason;
  EXPECT_EQ(o.code, 201);
  ASSERT_EQ(o.atKey.size(), last + 1) << "one more key wait: the report's";
  EXPECT_EQ(o.cursorAtKey.at(last - 1), c.cursor);
  // "Runtime error: Range check error (201)", 38 characters: half 19, r 20,
  // columns 21 to 60.
  const Screen& report = o.Before(last + 1);
  EXPECT_EQ(report.Text(21, 11, 39), " Runtime error: Range check error (201)");
  EXPECT_EQ(report.Text(25, 12, 27), "Error address in hex: 0000:");
  EXPECT_EQ(report.Text(29, 13, 23), "(Press any key to exit)");
  for (int y = 10; y <= 14; ++y) {
    EXPECT_EQ(report.AttrAt(21, y) >> 4, 4) << y;
    EXPECT_EQ(report.AttrAt(60, y) >> 4, 4) << y;
    EXPECT_NE(report.AttrAt(61, y) >> 4, 4) << y;
  }
  EXPECT_EQ(pc.Reg(0xC3) & 0xF0, 0x00);
  EXPECT_EQ(o.cursorShape, kDosCursor);
  EXPECT_EQ(pc.machine().screen().CursorX(), 80);
  EXPECT_EQ(pc.machine().screen().CursorY(), 25);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(o.protocol.empty()) << o.protocol.front();
  std::vector<std::string> after = o.OpsAfterKey(last + 1);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].substr(0, 6), "wr C3=");
}

const ErrorPlace kErrorPlaces[] = {
    {"AddressDialog", "Down Down Down A 1", kDosCursor},
    {"SizeDialog", "Down Down Down S PgUp", kHidden},
    {"ByteDialog", "Up Left Left C 5", kDosCursor},
    {"CounterDefinition", "Up Left S 1", kDosCursor},
    {"HelpPage", "Down Down F1 F1", kHidden},
    {"AboutBoxInTheHelp", "F1 A Space", kHidden},
    {"MessageBox", "D Enter", kHidden},
    {"LoadErrorWindow", "F3 Enter", kHidden},
};
INSTANTIATE_TEST_SUITE_P(Cases, PalvernRunTimeError, ::testing::ValuesIn(kErrorPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PalvernEnd, AboutBox) {
  sim::Machine m;
  m.keyboard().SetScript({0x1C0D});  // Enter
  m.Run([] {
    rt::TextBackground(1);
    rt::ClrScr();
    setup::ShowAboutBox();
  });
  EXPECT_EQ(m.keyboard().ScriptPosition(), 1u);
  Screen s = Capture(m.screen());
  EXPECT_EQ(s.Text(15, 9, 50), std::string(50, ' '));
  EXPECT_EQ(s.Text(15, 10, 50), "      --===\x11 THE COMPULSORY ABOUT BOX \x10===--" + std::string(6, ' '));
  EXPECT_EQ(s.Text(15, 11, 43), "       palvern Register setup utility v0.78");
  EXPECT_EQ(s.Text(15, 14, 35), "              Press a key to return");
  EXPECT_EQ(s.AttrAt(21, 10), Attr(12, 0));
  EXPECT_EQ(s.AttrAt(23, 11), Attr(11, 0));
  EXPECT_EQ(s.AttrAt(30, 14), Attr(10, 0));
  for (int y = 9; y <= 15; ++y) {
    EXPECT_EQ(s.AttrAt(15, y) >> 4, 0) << y;
    EXPECT_EQ(s.AttrAt(64, y) >> 4, 0) << y;
    EXPECT_EQ(s.AttrAt(14, y) >> 4, 1) << y;
    EXPECT_EQ(s.AttrAt(65, y) >> 4, 1) << y;
  }
  EXPECT_EQ(s.AttrAt(40, 8) >> 4, 1);
  EXPECT_EQ(s.AttrAt(40, 16) >> 4, 1);
}

// Every screen drawn, every command and dialog used and the help opened on
// each processor palvern takes: the register protocol holds throughout.
TEST(PalvernEnd, ProtocolCleanOnEveryScreen) {
  std::string keys = "M Enter D Enter X Enter W Enter";
  const char* const set[] = {"Down", "Down", "Down", "Down"};
  const int screens[] = {1, 6, 8, 6};
  for (int i = 0; i < 4; ++i) {
    keys += std::string(" ") + set[i];
    for (int n = 0; n < screens[i]; ++n)
      keys += " M Enter D Enter 0 1 2 3 4 5 6 7 C S PgUp PgDn W Enter A 1 Enter I T F Z P W Enter F1 A Enter F1 Esc"
              " Right";
  }
  for (const char* profile : {"6x86", "6x86l", "6x86-early"}) {
    Pc pc(profile);
    Outcome o = pc.Run(keys + " Down Esc");
    EXPECT_EQ(o.code, 0) << profile << " " << o.stopReason;
    EXPECT_TRUE(o.protocol.empty()) << profile << ": " << o.protocol.front();
    EXPECT_EQ(pc.Reg(0xC3) & 0xF0, 0) << profile;
  }
}

}  // namespace
}  // namespace palvern_test
