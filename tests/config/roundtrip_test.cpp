// The property behind korvane.cfg, over random set values: palvern's F2
// then F3 gives back the same set values (every d as its default, the RCR
// set values of regions left out untouched), and korvane -c carries the file
// out as exactly the register writes those set values describe, in order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "setup/setvalues.h"
#include "tests/config/cfg_test.h"
#include "tests/setup/palvern_test.h"

namespace cfg_test {
namespace {

// The set values with every d replaced by its default and an IORT default
// by 7; the RCRs of regions that are not included as they were.
setup::SetValues Resolved(const setup::SetValues& s) {
  const setup::SetValues& d = setup::DefaultSetValues;
  setup::SetValues r = s;
  auto fix = [](uint8_t* v, const uint8_t* def, int n) {
    for (int i = 0; i < n; ++i)
      if (v[i] == setup::kBitDefault) v[i] = def[i];
  };
  fix(&r.cdValue, &d.cdValue, 1);
  fix(&r.nwValue, &d.nwValue, 1);
  fix(r.btbBits, d.btbBits, 5);
  for (int n = 0; n < 6; ++n) fix(r.ccrBits[n], d.ccrBits[n], 8);
  for (int n = 0; n < 8; ++n)
    if (s.arrInclude[n]) fix(r.rcrBits[n], d.rcrBits[n], 8);
  fix(r.dbr0Bits, d.dbr0Bits, 8);
  fix(r.reg34Bits, d.reg34Bits, 8);
  fix(r.reg38Bits, d.reg38Bits, 8);
  if (r.iortValue == setup::kIortDefault) r.iortValue = 7;
  return r;
}

class RoundTrip : public ::testing::TestWithParam<unsigned> {};

TEST_P(RoundTrip, SaveLoadAndExecute) {
  std::mt19937 rng(GetParam());
  palvern_test::Pc pc(GetParam() % 2 ? "6x86" : "6x86l");
  Drive c(pc.machine());
  // The regions as the processor has them when F2 saves them.
  for (uint8_t index = 0xC4; index <= 0xDB; ++index)
    pc.Set(index, static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng)));
  setup::SetValues s = RandomSetValues(rng);
  pc.AtKey(1, [s](sim::Machine&) { setup::setValues = s; });
  palvern_test::Outcome o = pc.Run("F2 Enter F3 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_TRUE(o.protocol.empty()) << o.protocol[0];

  // What F2 read: the ARR bytes, then indexes 00h-FFh; it wrote nothing.
  Ops saved = o.OpsAfterKey(1);
  ASSERT_EQ(saved.size(), 24u + 256u);
  FileValues f = FromSetValues(s);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 3; ++k) f.arr[r][k] = static_cast<int>(HexValue(saved[static_cast<size_t>(r * 3 + k)]));
  for (int i = 0; i < 256; ++i) f.dump[i] = static_cast<int>(HexValue(saved[static_cast<size_t>(24 + i)]));
  EXPECT_EQ(c.Read("C:\\6X86\\KORVANE.CFG"), CfgBytes(f));

  EXPECT_EQ(Dump(setup::setValues), Dump(Resolved(s)));
  Ops arrWrites;
  for (const Step& st : ArrSteps(f))
    arrWrites.push_back("wr " + palvern_test::Hex(st.index, 2) + "=" + palvern_test::Hex(st.value, 2));
  EXPECT_EQ(palvern_test::Writes(o.OpsAfterKey(3)), arrWrites);

  bool defbtb = rng() % 3 == 0, nowb = rng() % 3 == 0;
  std::string args = "-c";
  if (defbtb) args += " -d";
  if (nowb) args += " -n";
  bool arrenFound = (pc.machine().regs()->Get(0xE9) & 0x20) != 0;
  Korvane k = c.RunKorvane(args);
  EXPECT_EQ(k.code, 0) << k.out;
  EXPECT_EQ(k.lines().back(), "Your processor is now set!");
  size_t at = k.AfterArrenCleared();
  std::vector<Step> steps = ArrSteps(f);
  for (const Step& st : ExecSteps(f, defbtb, nowb)) steps.push_back(st);
  EXPECT_EQ(Match(k.ops, at, steps), "") << args;
  // Then only ARREN (when the file's CCR5 bit 5 is 1, or "no change" and
  // ARREN was found set) and MAPEN.
  bool arrenSet = f.ccr[5][5] == 1 || (f.ccr[5][5] == 2 && arrenFound);
  Ops tail(k.ops.begin() + static_cast<long>(std::min(at, k.ops.size())), k.ops.end());
  ASSERT_EQ(tail.size(), arrenSet ? 4u : 2u);
  if (arrenSet) {
    EXPECT_TRUE(Is(tail[0], "rd E9="));
    EXPECT_EQ(tail[1], "wr E9=" + palvern_test::Hex(HexValue(tail[0]) | 0x20, 2));
  }
  EXPECT_TRUE(Is(tail[tail.size() - 1], "wr C3="));
  EXPECT_TRUE(k.protocol.empty()) << k.protocol[0];
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundTrip, ::testing::Range(1u, 41u),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

}  // namespace
}  // namespace cfg_test
