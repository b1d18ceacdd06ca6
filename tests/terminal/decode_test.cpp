// Bytes a terminal sends, as the PC keys they stand for.
#include <gtest/gtest.h>

#include <string>

#include "simpc/terminal.h"

namespace {

// A key is a BIOS key word, scan code in the high byte and character in the low: "a" is 0x1E61,
// scan code 1Eh with 61h, while the arrows and F keys have 00h as character.
TEST(TerminalKeys, SequencesAndCharacters) {
  struct Case {
    std::string bytes;
    uint16_t key;
    std::size_t used;
  };
  // "\x1b[5~x" and "7x" carry a byte too many, so `used` must count the first key's bytes alone, 4
  // and 1.
  const Case cases[] = {
      {"\x1b[A", 0x4800, 3},   {"\x1bOB", 0x5000, 3},  {"\x1b[5~x", 0x4900, 4}, {"\x1b[6~", 0x5100, 4},
      {"\x1b[H", 0x4700, 3},   {"\x1b[4~", 0x4F00, 4}, {"\x1b[3~", 0x5300, 4},  {"\x1bOP", 0x3B00, 3},
      {"\x1b[15~", 0x3F00, 5}, {"\x1b[21~", 0x4400, 5}, {"\r", 0x1C0D, 1},      {"\n", 0x1C0D, 1},
      {"\t", 0x0F09, 1},       {"\x7f", 0x0E08, 1},     {" ", 0x3920, 1},       {"a", 0x1E61, 1},
      {"D", 0x2044, 1},        {"^", 0x075E, 1},        {"7x", 0x0837, 1},
  };
  for (const Case& c : cases) {
    simpc::TerminalKey k = simpc::DecodeTerminalKey(c.bytes, true);
    ASSERT_TRUE(k.complete) << c.bytes;
    // Asserted, since reading an empty optional below would be undefined.
    ASSERT_TRUE(k.key.has_value()) << c.bytes;
    EXPECT_EQ(*k.key, c.key) << c.bytes;
    EXPECT_EQ(k.used, c.used) << c.bytes;
  }
}

TEST(TerminalKeys, EscapeAloneWaitsForTheRestOfASequence) {
  simpc::TerminalKey k = simpc::DecodeTerminalKey("\x1b", true);
  EXPECT_FALSE(k.complete);
  k = simpc::DecodeTerminalKey("\x1b[", true);
  EXPECT_FALSE(k.complete);
  k = simpc::DecodeTerminalKey("\x1b", false);  // nothing followed: the Esc key
  ASSERT_TRUE(k.complete);
  EXPECT_EQ(*k.key, 0x011B);
  EXPECT_EQ(k.used, 1u);
  // One byte used leaves the z to be decoded by the next call.
  k = simpc::DecodeTerminalKey("\x1bz", true);  // no sequence starts so: Esc, then z
  EXPECT_EQ(*k.key, 0x011B);
  EXPECT_EQ(k.used, 1u);
}

TEST(TerminalKeys, BytesThatAreNoPcKeyAreDropped) {
  // Complete without a key, yet one byte is used, so a caller that skips `used` bytes still
  // advances.
  for (std::string b : {"\xc3", "\x01"}) {
    simpc::TerminalKey k = simpc::DecodeTerminalKey(b, true);
    EXPECT_TRUE(k.complete);
    EXPECT_FALSE(k.key.has_value());
    EXPECT_EQ(k.used, 1u);
  }
}

}  // namespace
