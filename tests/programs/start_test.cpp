// The start-up texts of a program: the head in both builds, and below a 386
// the not-detected line and exit code 4, on the report stream or the screen;
// where the record refuses parameters, given one, its message and exit code 1
// whatever the processor.
#include <gtest/gtest.h>

#include <string>

#include "hwlib/start.h"
#include "platform/sim/machine.h"

namespace {

const platform::StartTexts kOnReport = {platform::StartOutput::Report, "\r\nBanner\r\n\r\n", hwlib::kNotDetectedM1M2};
const platform::StartTexts kOnScreen = {platform::StartOutput::Console, "\r\nBanner\r\n", hwlib::kNotDetectedM1};
// The screen check reads four rows, so just the first line of the refusal shows there: row 2 has
// the banner, row 4 "None taken.", and "See the manual." falls on row 5.
const platform::StartTexts kNoParameters = {platform::StartOutput::Console, "\r\nBanner\r\n", hwlib::kNotDetectedM1,
                                            "\r\nNone taken.\r\nSee the manual.\r\n"};

struct StartCase {
  const char* profile;
  // Kind() names a case by this address, not by the contents. A pointer to a copy of kOnReport or
  // kOnScreen would be labelled "no_parameters".
  const platform::StartTexts* texts;
  std::string out;     // standard output
  std::string screen;  // screen rows 1-4, each ended by "\n"
  int exitCode;        // -1: StartProgram returns
  const char* tail = "";  // the command line
};

std::string Kind(const StartCase& c) {
  return c.texts == &kOnReport ? "report" : c.texts == &kOnScreen ? "screen" : "no_parameters";
}

// Keeps the test names apart where processor and record are the same, since gtest refuses
// duplicates. For the 286 with kNoParameters, "\t/?" gives "_parameter" and " \t " gives
// "_blanks".
std::string TailName(const std::string& tail) {
  if (tail.empty()) return "";
  return tail.find_first_not_of(" \t") == std::string::npos ? "_blanks" : "_parameter";
}

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.profile << ' ' << Kind(c) << " \"" << c.tail << '"'; }

class StartProgram : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartProgram, HeadThenNotDetectedBelowA386) {
  const StartCase& c = GetParam();
  sim::Machine m(c.profile);
  std::string out;
  bool returned = false;
  // StartProgram may end the simulated program instead of coming back. The line after it then does
  // not run and returned stays false, which is how the two outcomes are told apart.
  sim::RunResult r = m.Run([&] {
    hwlib::StartProgram(*c.texts);
    returned = true;
  }, &out, c.tail);
  EXPECT_EQ(out, c.out);
  std::string screen;
  for (int y = 1; y <= 4; ++y) screen += m.screen().RowText(y) + "\n";
  EXPECT_EQ(screen, c.screen);
  EXPECT_EQ(returned, c.exitCode < 0);
  // When StartProgram returned, the body simply ran to its end, so the exit code says nothing
  // about it and is not compared.
  if (c.exitCode >= 0) {
    EXPECT_EQ(r.exitCode, c.exitCode);
  }
  EXPECT_TRUE(m.bus().Log().empty());  // no port, CR0, TR or CPUID access
}

const char kBlank[] = "\n\n\n\n";
INSTANTIATE_TEST_SUITE_P(
    Cases, StartProgram,
    ::testing::Values(
        StartCase{"8086", &kOnReport, "\r\nBanner\r\n\r\n\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (1,0)\r\n",
                  kBlank, 4},
        StartCase{"286", &kOnReport, "\r\nBanner\r\n\r\n\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (2,0)\r\n",
                  kBlank, 4},
        StartCase{"i386", &kOnReport, "\r\nBanner\r\n\r\n", kBlank, -1},
        StartCase{"6x86", &kOnReport, "\r\nBanner\r\n\r\n", kBlank, -1},
        StartCase{"8086", &kOnScreen, "", "\nBanner\n\nCyrix/IBM/ST 6x86 (M1) CPU not detected! (1,0)\n", 4},
        StartCase{"286", &kOnScreen, "", "\nBanner\n\nCyrix/IBM/ST 6x86 (M1) CPU not detected! (2,0)\n", 4},
        StartCase{"i486", &kOnScreen, "", "\nBanner\n\n\n", -1},
        StartCase{"8086", &kOnReport, "\r\nBanner\r\n\r\n\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (1,0)\r\n",
                  kBlank, 4, "-x"},
        StartCase{"6x86", &kNoParameters, "", "\nBanner\n\nNone taken.\n", 1, "x"},
        StartCase{"8086", &kNoParameters, "", "\nBanner\n\nNone taken.\n", 1, "x"},
        StartCase{"286", &kNoParameters, "", "\nBanner\n\nNone taken.\n", 1, "\t/?"},
        StartCase{"286", &kNoParameters, "", "\nBanner\n\nCyrix/IBM/ST 6x86 (M1) CPU not detected! (2,0)\n", 4, " \t "},
        StartCase{"6x86", &kNoParameters, "", "\nBanner\n\n\n", -1}),
    [](const auto& info) {
      // The profile is compared as a std::string because comparing the two char pointers would
      // test addresses, not text.
      return std::string(info.param.profile == std::string("6x86") ? "m1" : info.param.profile) + "_" +
             Kind(info.param) + TailName(info.param.tail);
    });

// Calls the message routine directly with made-up numbers, so the 6x86 profile has no part in what
// is printed. 255 shows that the second number is written as an unsigned decimal. The text starts
// with a line end, which is why the console message is found on row 2.
TEST(PutNotDetected, ClassAndDir0InDecimalWhereTheRecordSays) {
  sim::Machine m("6x86");
  std::string out;
  m.Run([] {
    hwlib::PutNotDetected(kOnReport, 4, 0);
    hwlib::PutNotDetected(kOnReport, 4, 255);
    hwlib::PutNotDetected(kOnScreen, 3, 40);
  }, &out);
  EXPECT_EQ(out,
            "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (4,0)\r\n"
            "\r\nCyrix/IBM/ST 6x86 (M1/M2) CPU not detected! (4,255)\r\n");
  EXPECT_EQ(m.screen().RowText(2), "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (3,40)");
}

}  // namespace
