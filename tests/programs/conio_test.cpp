// Number and text helpers, error texts and the setup program's run-time error
// window, on the simulated PC's screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwlib/conio.h"
#include "hwlib/out.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "tests/support/text_str.h"

namespace {

using sim_test::Str;

TEST(Conio, HexAndDecimalForms) {
  sim::Machine m;
  std::string report;
  m.Run([] {
    hwlib::WriteHexByte(0x00);
    hwlib::ConPut(" ");
    hwlib::WriteHexByte(0xAB);
    hwlib::ConPut(" ");
    hwlib::WriteHexDword(0);
    hwlib::ConPut(" ");
    hwlib::WriteHexDword(0x12345678);
    hwlib::ConPut(" ");
    hwlib::WriteHexDword(0xFEDCBA98);
    hwlib::ReportHexByte(0x0F);
    hwlib::ReportHexByte(0xA0);
  }, &report);
  EXPECT_EQ(m.screen().RowText(1), "00h ABh 0000 0000h 1234 5678h FEDC BA98h");
  EXPECT_EQ(report, "0FA0");

  const std::pair<int32_t, const char*> ints[] = {
      {0, "0"}, {7, "7"}, {9999, "9999"}, {10000, "-1"}, {-5, "-1"}, {-1, "-1"}, {2147483647, "-1"}};
  for (auto [value, text] : ints) EXPECT_EQ(Str(hwlib::IntToText(value)), text) << value;
}

TEST(Conio, UpperCaseTextMapsTheCodePageLettersToo) {
  hwlib::Text<255> in("auto-K:\x86\x84\x94\x81z");
  EXPECT_EQ(Str(hwlib::UpperCaseText(in)), "AUTO-K:\x8F\x8E\x99\x81Z");  // 81h (u-umlaut) stays
}

// Every way of appending keeps the first N characters and leaves the bytes
// after the text alone; a range is cut at the source's end.
TEST(Text, AppendingStopsAtTheCapacity) {
  using T4 = hwlib::Text<4>;
  using T6 = hwlib::Text<6>;
  struct Guarded {
    T4 t;
    char after = '#';
  };
  const std::pair<void (*)(T4&), std::string> cases[] = {
      {[](T4& t) { t.Add("xy").Add("zwv"); }, "xyzw"},
      {[](T4& t) { t.Add('x').Add('y').Add('z').Add('w').Add('v'); }, "xyzw"},
      {[](T4& t) { t.Add("x").Add("uvwxyz", 2); }, "xuv"},
      {[](T4& t) { t.Add("\0z", 2).Add("abc", 3); }, std::string("\0zab", 4)},
      {[](T4& t) { t.Add("q").Add(T6("abcdef")); }, "qabc"},
      {[](T4& t) { t.Assign("abcdef").Assign("z"); }, "z"},
      {[](T4& t) { t.AddRange(T6("abcdef"), 1, 3); }, "bc"},
      {[](T4& t) { t.AddRange(T6("abc"), 1, 9); }, "bc"},
      {[](T4& t) { t.AddRange(T6("abc"), 5, 9).AddRange(T6("abc"), 2, 1).AddRange(T6("abc"), 3, 3); }, ""},
      {[](T4& t) { t.Add("ab").AddRange(T6("abcdef"), 0, 6); }, "abab"},
  };
  for (const auto& [append, expected] : cases) {
    Guarded g;
    append(g.t);
    EXPECT_EQ(Str(g.t), expected);
    EXPECT_EQ(g.after, '#');
  }
}

// A NUL inside a text is a character like any other, and a literal ends at
// its first NUL: "AUTO" is not "AUTO\0X", whatever follows the literal.
TEST(Text, EqualsStopsAtTheEndOfTheLiteral) {
  hwlib::Text<8> t;
  t.Add("AUTO").Add('\0').Add('X');
  const char followedByX[] = {'A', 'U', 'T', 'O', '\0', 'X', '\0'};
  EXPECT_FALSE(t.Equals(followedByX));
  EXPECT_FALSE(t.Equals("AUTO"));
  EXPECT_TRUE(hwlib::Text<8>("AUTO").Equals(followedByX));
  EXPECT_FALSE(hwlib::Text<8>("AUT").Equals(followedByX));
}

TEST(Conio, ErrorTexts) {
  const std::pair<int32_t, const char*> cases[] = {
      {1, "Invalid function number"},  {2, "File not found"},           {18, "No more files"},
      {100, "Disk read error"},        {106, "Invalid numeric format"}, {158, "Sector Not Found"},
      {163, "Sharing violation"},      {200, "Division by zero"},       {216, "General Protection fault"},
      {0, "Undocumented error"},       {7, "Undocumented error"},       {153, "Undocumented error"},
      {217, "Undocumented error"},     {456, "Undocumented error"},     {-2, "Undocumented error"},
  };
  for (auto [n, text] : cases) EXPECT_STREQ(hwlib::DosErrorText(n), text) << n;
}

uint8_t quitCode;
void Quit(uint8_t code) {
  quitCode = code;
  rt::Halt(code);
}

TEST(Conio, WindowErrorReportIsCentredAndLeavesThroughTheQuitRoutine) {
  sim::Machine m;
  m.keyboard().SetScript({0x1C0D});  // Enter
  quitCode = 0;
  std::string out;
  sim::RunResult r = m.Run([] {
    hwlib::InstallWindowErrorExit(Quit);
    rt::RunError(200);
  }, &out);
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_EQ(quitCode, 200);
  EXPECT_EQ(out, "");  // the report cleared the error address: no second report
  // "Runtime error: Division by zero (200)" has 37 characters: window 22-60, rows 10-14.
  const sim::TextScreen& s = m.screen();
  // (Rows as text lose their trailing blanks.)
  EXPECT_EQ(s.RowText(10), "");
  EXPECT_EQ(s.RowText(11), std::string(21, ' ') + " Runtime error: Division by zero (200)");
  std::string row12 = s.RowText(12);
  ASSERT_EQ(row12.size(), 56u);
  EXPECT_EQ(row12.substr(0, 52), std::string(25, ' ') + "Error address in hex: 0000:");
  EXPECT_EQ(s.RowText(13), std::string(29, ' ') + "(Press any key to exit)");
  EXPECT_EQ(s.At(22, 10).attr, 0x47);  // cleared red before the colour turns yellow
  EXPECT_EQ(s.At(60, 14).attr, 0x47);
  EXPECT_EQ(s.At(22, 11).attr, 0x4E);  // yellow on red
  EXPECT_EQ(s.At(21, 10).attr, 0x07);  // outside the window
  EXPECT_EQ(s.At(61, 14).attr, 0x07);
  EXPECT_EQ(s.At(30, 13).attr, 0x4B);  // light cyan on red
  EXPECT_EQ(m.keyboard().ScriptPosition(), 1u);  // the key was taken
}

TEST(Conio, ErrorReportsStandAsideOnANormalEnd) {
  sim::Machine m;
  std::string out;
  sim::RunResult r = m.Run([] {
    hwlib::InstallOptimizerErrorExit();
    hwlib::PutLn("done");
    rt::Halt(3);
  }, &out);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(out, "done\r\n");
  EXPECT_EQ(m.screen().RowText(2), "");
}

}  // namespace
