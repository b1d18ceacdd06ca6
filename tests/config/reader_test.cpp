// The one reader of korvane.cfg on damaged files: whatever a file holds,
// what it stores is a value the writer could have written (bit states 0-2,
// IORT 0-9, bytes 0-256, DIR3 halves 0-16), the registers it writes are the
// ARR bytes of regions marked "Y", and a read it calls good has stored
// every value.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hwlib/cfgfile.h"
#include "hwlib/cfgreg.h"
#include "tests/config/cfg_record.h"
#include "tests/config/cfg_test.h"

namespace cfg_test {
namespace {


// Lines a damaged file may hold instead of the right one.
std::string RandomLine(std::mt19937& rng) {
  static const char* const kTexts[] = {"",  "0",   "1",   "2",   "3",  "9",    "10",   "255", "256",
                                       "257", "-1", "+1", "00002", "Y", "N", "y", " 1", "1 ", "4294967297",
                                       "99999999999999999999", "END.", "UNDs", "ARRs", "CCRs", "CR_TR"};
  std::uniform_int_distribution<int> pick(0, 3);
  switch (pick(rng)) {
    case 0: {
      std::string s;
      int n = std::uniform_int_distribution<int>(0, 80)(rng);
      for (int i = 0; i < n; ++i) s += static_cast<char>(std::uniform_int_distribution<int>(1, 255)(rng));
      return s;  // may hold CR, LF or Ctrl-Z: more lines, or an early end
    }
    case 1: return std::to_string(std::uniform_int_distribution<int>(0, 70000)(rng));
    default: return kTexts[std::uniform_int_distribution<size_t>(0, std::size(kTexts) - 1)(rng)];
  }
}

std::string Damaged(std::mt19937& rng) {
  std::vector<std::string> l = CfgLines(SampleFile());
  int changes = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int i = 0; i < changes; ++i) {
    size_t at = std::uniform_int_distribution<size_t>(0, 195)(rng);
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
      case 0: l.erase(l.begin() + static_cast<long>(at)); break;
      case 1: l.insert(l.begin() + static_cast<long>(at), l[at]); break;
      case 2: l.resize(at); break;
      default: l[at] = RandomLine(rng); break;
    }
    if (l.size() < 200) break;
  }
  return JoinCrLf(l);
}

class DamagedFiles : public ::testing::TestWithParam<unsigned> {};

TEST_P(DamagedFiles, StoreOnlyWhatTheWriterCouldWrite) {
  std::mt19937 rng(GetParam());
  sim::Machine m(*sim::FindProfile("6x86"));
  Drive c(m);
  for (int n = 0; n < 25; ++n) {
    std::string file = Damaged(rng);
    c.Write("C:\\KORVANE.CFG", file);
    Record r = Unread();
    hwlib::CfgReadResult result{};
    bool noChange = n % 2;
    m.bus().ClearLog();
    m.Run([&] {
      hwlib::MapenOn();
      result = hwlib::ReadConfigFile("C:\\", 3, hwlib::FieldsOf(r),
                                     noChange ? hwlib::CfgSkipped::NoChange : hwlib::CfgSkipped::Keep);
      hwlib::MapenOff();
    });
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + " file " + std::to_string(n));
    EXPECT_EQ(result.ioError, 0);
    EXPECT_TRUE((result.formatError >= 1 && result.formatError <= 14) || result.formatError == 0 ||
                result.formatError == 20)
        << int(result.formatError);
    for (uint8_t v : {r.cdValue, r.nwValue}) EXPECT_TRUE(State(v));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(State(r.btbBits[i]));
    for (auto& reg : r.ccrBits)
      for (uint8_t v : reg) EXPECT_TRUE(State(v));
    for (int n8 = 0; n8 < 8; ++n8)
      for (uint8_t v : r.rcrBits[n8]) EXPECT_TRUE(State(v));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(State(r.dbr0Bits[i]) && State(r.reg34Bits[i]) && State(r.reg38Bits[i]));
    EXPECT_TRUE(r.iortValue <= 9 || r.iortValue == kUnread);
    for (int16_t v : {r.dor0Value, r.dbrValue[0], r.dbrValue[1], r.dbrValue[2]})
      EXPECT_TRUE((v >= 0 && v <= 256) || v == -kUnread) << v;
    for (uint8_t v : {r.dir3High, r.dir3Low}) EXPECT_TRUE(v <= 16 || v == kUnread);

    // The only registers written: ARR bytes of the regions stored as included.
    Ops ops = palvern_test::Operations(m.bus().Log(), 0, m.bus().Log().size());
    bool written = false;
    for (const std::string& op : ops) {
      if (!Is(op, "wr ") || Is(op, "wr C3=")) continue;
      uint8_t index = static_cast<uint8_t>(std::stoul(op.substr(3, 2), nullptr, 16));
      bool arrOfIncluded = false;
      for (int reg = 0; reg < 8; ++reg)
        for (uint8_t k : {0xC4, 0xC5, 0xC6})
          arrOfIncluded = arrOfIncluded || (r.arrInclude[reg] && index == k + 3 * reg);
      EXPECT_TRUE(arrOfIncluded) << op;
      written = true;
    }
    EXPECT_EQ(result.arrWritten, written);

    if (result.formatError == 0) {
      // A good read stored every value the file carries.
      EXPECT_NE(r.cdValue, kUnread);
      EXPECT_NE(r.ccrBits[5][7], kUnread);
      EXPECT_NE(r.iortValue, kUnread);
      EXPECT_NE(r.reg38Bits[7], kUnread);
      EXPECT_NE(r.dir3Low, kUnread);
      for (int reg = 0; reg < 8; ++reg)
        if (r.arrInclude[reg] || noChange) {
          EXPECT_NE(r.rcrBits[reg][7], kUnread) << reg;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedFiles, ::testing::Range(1u, 13u),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

}  // namespace
}  // namespace cfg_test
