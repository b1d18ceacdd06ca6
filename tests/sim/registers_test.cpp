// The registers by name: simpc state's listing by field, --changes after a
// run or a boot, and --set by register and field name, all from one table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sim/profiles.h"
#include "simpc/register_fields.h"
#include "tests/case_name.h"
#include "tests/sim/simpc_runner.h"

namespace {

using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
using Args = std::vector<std::string>;
using ChangeLines = std::vector<std::string>;

// ---- what changed, field by field ----

struct ChangeCase {
  // Also the name gtest shows for the case: PrintTo writes it, and case_name::FromPrintTo is the
  // name generator of the suite.
  std::string name;
  // Has to be a name sim::FindProfile knows, since the test uses the result at once to reach the
  // power-on state.
  const char* profile;
  // Edits a copy of the power-on state in place. With |= the other bits of a register stay; with =
  // the whole byte is replaced, so the expected lines then depend on the power-on value too.
  std::function<void(sim::CpuState&)> change;
  // The exact texts in the order Changes gives them; an empty list means that the edit must not be
  // reported.
  ChangeLines lines;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ChangeCase.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class FieldChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FieldChanges, OneLinePerField) {
  const ChangeCase& c = GetParam();
  const sim::CpuState before = sim::FindProfile(c.profile)->powerOn;
  sim::CpuState after = before;
  c.change(after);
  // Compares whole vectors, so an extra line, a missing one or another order fails as well as a
  // wrong text.
  EXPECT_EQ(simpc::Changes(before, after), c.lines);
  // Equal states must give no line at all, whatever the profile.
  EXPECT_EQ(simpc::Changes(before, before), ChangeLines{});
}

// Fields of one register are listed from the high bit down, and registers in table order, not in
// the order of the edits. CCR4 powers on as 17h, so writing 91h sets bit 7 (CPUID) and takes the
// low three bits (IORT) from 7 to 1, while bit 4 stays set and is not listed. ARR0 goes from
// 000A06h to 000B05h: the last hex digit is the size code, 6 for 128 KB and 5 for 64 KB, and the
// digits before it give the start. TR1 has no named fields and is shown whole.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldChanges,
    ::testing::Values(
        ChangeCase{"CpuidBit", "6x86", [](sim::CpuState& s) { s.cfg[0xE8] |= 0x80; }, {"CCR4.CPUID 0 -> 1"}},
        ChangeCase{"WideFieldAndABitBeside", "6x86", [](sim::CpuState& s) { s.cfg[0xE8] = 0x91; },
                   {"CCR4.CPUID 0 -> 1", "CCR4.IORT 7 -> 1"}},
        // A bit no field names is still reported, by its number.
        ChangeCase{"UnnamedBit", "6x86", [](sim::CpuState& s) { s.cfg[0xC2] |= 0x40; }, {"CCR2.bit6 0 -> 1"}},
        ChangeCase{"MapenOpened", "6x86", [](sim::CpuState& s) { s.cfg[0xC3] = 0x10; }, {"CCR3.MAPEN 0 -> 1"}},
        ChangeCase{"RegionMovedAndShrunk", "6x86",
                   [](sim::CpuState& s) { s.cfg[0xC5] = 0x0B, s.cfg[0xC6] = 0x05; },
                   {"ARR0.START A0000h -> B0000h", "ARR0.SIZE 128 KB -> 64 KB"}},
        ChangeCase{"Arr7HasItsOwnSizes", "6x86", [](sim::CpuState& s) { s.cfg[0xDB] = 0x09; },
                   {"ARR7.SIZE 32 MB -> 64 MB"}},
        ChangeCase{"Rcr7BitZeroEnables", "6x86", [](sim::CpuState& s) { s.cfg[0xE3] = 0x08; }, {"RCR7.RCE 1 -> 0"}},
        ChangeCase{"WholeByteRegister", "6x86", [](sim::CpuState& s) { s.cfg[0x3C] = 0xE2; }, {"DOR0 00h -> E2h"}},
        // 18h holds the counter's least significant byte.
        ChangeCase{"Counter", "6x86", [](sim::CpuState& s) { s.cfg[0x18] = 0x01, s.cfg[0x1B] = 0x80; },
                   {"COUNT 00000000h -> 80000001h"}},
        ChangeCase{"Cr0", "6x86", [](sim::CpuState& s) { s.cr0 |= 0x60000001; },
                   {"CR0.CD 0 -> 1", "CR0.NW 0 -> 1", "CR0.bit0 0 -> 1"}},
        ChangeCase{"TestRegisters", "6x86", [](sim::CpuState& s) { s.tr1 = 0x28, s.tr2[5] |= 0x1F; },
                   {"TR1 00000000h -> 00000028h", "TR2i5.bit4 0 -> 1", "TR2i5.bit3 0 -> 1", "TR2i5.RSTK_DIS 0 -> 1",
                    "TR2i5.FARH_DIS 0 -> 1", "TR2i5.BTB_DIS 0 -> 1"}},
        ChangeCase{"InTableOrder", "6x86", [](sim::CpuState& s) { s.cr0 |= 0x40000000, s.cfg[0xC1] |= 0x10; },
                   {"CCR1.NO_LOCK 0 -> 1", "CR0.CD 0 -> 1"}},
        // EBh exists on the 6x86MX only; a 486 has CR0 and nothing else.
        ChangeCase{"Ccr7OnThe6x86mx", "6x86mx", [](sim::CpuState& s) { s.cfg[0xEB] = 0x01; }, {"CCR7.MMXPLUS 0 -> 1"}},
        ChangeCase{"NoCcr7OnThe6x86", "6x86", [](sim::CpuState& s) { s.cfg[0xEB] = 0x01; }, {}},
        ChangeCase{"OnlyCr0OnA486", "i486", [](sim::CpuState& s) { s.cfg[0xE8] = 0x80, s.tr1 = 1, s.cr0 ^= 1u << 30; },
                   {"CR0.CD 0 -> 1"}}),
    case_name::FromPrintTo{});

// ---- simpc state ----

TEST_F(SimpcTest, StateListsEveryRegisterByField) {
  // The run leaves its state in the machine, where the state command then finds it. The value 10h
  // replaces all of CCR1, so NO_LOCK is its only bit set; lumiket -s turns CPUID on, which makes
  // CCR4 97h instead of 17h.
  ASSERT_EQ(machine.Run({"--set", "reg.C1=10", "lumiket", "-s"}).exitCode, 0);
  SimpcResult r = machine.Simpc({"state"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The line end before each name ties it to the start of a line. The last text runs on into CMOS,
  // so TR2i5 must be the last register listed.
  for (const char* line : {
           "\nDIR1 = 17h  STEP=1 REV=7\n",
           "\nCCR1 = 10h  SM3=0 NO_LOCK=1 MMAC=0 SMAC=0 USE_SMI=0\n",
           "\nCCR2 = 88h  USE_SUSP=1 WPR1=0 SUSP_HLT=1 LOCK_NW=0 SADS=0\n",
           "\nCCR3 = 00h  MAPEN=0 (closed) LINBRST=0 NMI_EN=0 SMI_LOCK=0\n",
           "\nCCR4 = 97h  CPUID=1 (enabled) DTE_EN=1 IORT=7 (no delay)\n",
           "\nCCR5 = 21h  VIPERM=0 ARREN=1 LBR1=0 SLOP=0 WT_ALLOC=1\n",
           "\nARR0 = 000A06h  START=A0000h SIZE=128 KB\n",
           "\nARR2 = 000000h  START=00000h SIZE=Disabled\n",
           "\nARR7 = 000008h  START=00000h SIZE=32 MB\n",
           "\nRCR0 = 09h  NLB=0 WT=0 WG=1 WL=0 WWO=0 RCD=1\n",
           "\nRCR7 = 09h  NLB=0 WT=0 WG=1 WL=0 WWO=0 RCE=1\n",
           "\nDBR0 = 00h  BTBTR_EN=0 D_FWDBYP=0\n",
           "\nDOR0 = 00h\nCOUNTDEF = 00h\nCOUNT = 00000000h\nCR0 = 00000010h  CD=0 NW=0\nTR1 = 00000000h\n",
           "\nTR2i5 = 00010000h  RSTK_DIS=0 FARH_DIS=0 BTB_DIS=0\nCMOS ",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // Each register once, in the table's order; no CCR7 on the 6x86.
  std::string names;
  // The line end before the name and the " = " after it make the match exact: COUNT is not found
  // in the line of COUNTDEF.
  for (const simpc::Register& reg : simpc::Registers())
    if (r.out.find("\n" + std::string(reg.name) + " = ") != std::string::npos) names += std::string(reg.name) + " ";
  EXPECT_EQ(names,
            "DIR0 DIR1 DIR2 DIR3 DIR4 CCR0 CCR1 CCR2 CCR3 CCR4 CCR5 CCR6 ARR0 ARR1 ARR2 ARR3 ARR4 ARR5 ARR6 ARR7 "
            "RCR0 RCR1 RCR2 RCR3 RCR4 RCR5 RCR6 RCR7 DBR0 DBR1 DBR2 DBR3 IDX34 IDX38 DOR0 COUNTDEF COUNT CR0 TR1 "
            "TR2i0 TR2i1 TR2i2 TR2i3 TR2i4 TR2i5 ");

  ASSERT_EQ(machine.Run({"--cpu", "6x86mx", "lumiket", "-s"}).exitCode, 0);
  // One text across three lines pins CCR7 between CCR6 and ARR0.
  EXPECT_NE(machine.Simpc({"state"}).out.find("\nCCR6 = 00h\nCCR7 = 00h  MMXPLUS=0\nARR0 = "), std::string::npos);
}

// ---- --changes ----

// Standard output stays the report alone; the changes follow on standard error.
TEST_F(SimpcTest, ChangesOfLumiketOnANewMachineAreTheCpuidBit) {
  SimpcResult r = machine.Run({"--changes", "lumiket"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "CCR4.CPUID 0 -> 1\n");
  EXPECT_EQ(r.out,
            "\r\nCyrix/IBM/ST 6x86 (M1/M2) processor CPUID instruction enabler/disabler/toggler\r\n\r\n"
            "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7\r\nCPUID instruction enabled\r\n");
  // A run that changes nothing writes nothing.
  SimpcResult again = machine.Run({"--changes", "lumiket", "-s"});
  // The run starts from the state the first one stored, where CPUID is already 1.
  EXPECT_EQ(again.err, "");
  // --set values are where the run starts from, not changes of its own.
  SimpcResult set = machine.Run({"--changes", "--set", "ccr1.no_lock=1", "lumiket", "-u"});
  // NO_LOCK goes from 0 to 1 here too, but before the starting state is taken, so only what -u
  // does is listed.
  EXPECT_EQ(set.err, "CCR4.CPUID 1 -> 0\n");
}

TEST_F(SimpcTest, ChangesOfKorvaneName) {
  SimpcResult r = machine.Run({"--changes", "korvane"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // TR2i4 is given as a whole value, as TR1 is, where registers with named fields get a line for
  // each changed field.
  EXPECT_EQ(r.err, "CCR1.NO_LOCK 0 -> 1\nRCR7.WL 0 -> 1\nDBR0.D_FWDBYP 0 -> 1\nTR2i4 00000100h -> 00000700h\n");
}

// A boot's changes are counted from the power-on state.
TEST_F(SimpcTest, ChangesOfABoot) {
  // Leaves CPUID enabled in the stored state. Counted from there, the boot below would change
  // nothing; the expected line appears only because the count starts at power-on.
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nC:\\6X86\\LUMIKET.EXE -s\r\n");
  SimpcResult r = machine.Simpc({"boot", "--changes"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("CPUID instruction enabled\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "CCR4.CPUID 0 -> 1\n");
}

// ---- --set by name ----

TEST_F(SimpcTest, SetTakesRegistersAndFieldsByName) {
  // Settings apply from left to right and names match in either case. ccr4=80 writes the whole
  // byte, then ccr4.iort=3 changes only its low three bits, giving 83h; the other way round, the 3
  // would be lost.
  SimpcResult r = machine.Run({"--set", "CCR1.No_Lock=1", "--set", "arr2.start=E0000000", "--set", "arr2.size=B",
                               "--set", "ccr4=80", "--set", "ccr4.iort=3", "--set", "arr0=000B05", "--set",
                               "count=12345678", "--set", "cr0.cd=1", "--set", "tr2i5.btb_dis=1", "lumiket", "-s"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto doc = nlohmann::json::parse(machine.StateJson());
  // The field is merged into the power-on value: 82h with bit 4 set is 92h.
  EXPECT_EQ(doc["cfg"]["C1"], "92");
  // ARR bytes are stored high byte first: start E0000000 and size code B share CAh to CCh as E0 00
  // 0B.
  EXPECT_EQ(doc["cfg"]["CA"], "E0");
  EXPECT_EQ(doc["cfg"]["CB"], "00");
  EXPECT_EQ(doc["cfg"]["CC"], "0B");
  EXPECT_EQ(doc["cfg"]["E8"], "83");
  EXPECT_EQ(doc["cfg"]["C4"], "00");
  EXPECT_EQ(doc["cfg"]["C5"], "0B");
  EXPECT_EQ(doc["cfg"]["C6"], "05");
  // The counter is the other way round, low byte first: of 12345678h, 18h holds 78 and 1Bh holds
  // 12.
  EXPECT_EQ(doc["cfg"]["18"], "78");
  EXPECT_EQ(doc["cfg"]["1B"], "12");
  EXPECT_EQ(doc["cr0"], "40000010");
  EXPECT_EQ(doc["tr2"][5], "00010001");
}

struct BadSet {
  std::string name;
  // Goes before the program name, which the test appends.
  Args args;
  // Without the leading "simpc: " and the line end, which the test adds.
  std::string err;
};

void PrintTo(const BadSet& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface and not TestWithParam, which would bring in a second ::testing::Test
// base beside the one of SimpcTest.
class BadSetByName : public SimpcTest, public ::testing::WithParamInterface<BadSet> {};

TEST_P(BadSetByName, IsRefusedAndNothingRuns) {
  Args args = GetParam().args;
  args.push_back("lumiket");
  SimpcResult r = machine.Run(args);
  EXPECT_EQ(r.exitCode, 2);
  // lumiket prints a report when it runs, so empty output shows that the refusal came first.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "simpc: " + GetParam().err + "\n");
}

// A name can fail in two ways: ccr1.bogus is unknown and gets the list of names, while
// ccr7.mmxplus is known but the chosen processor lacks the register. Values must fit the field:
// IORT has three bits, so 8 is one too many, and A0800 is no multiple of 1000h.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSetByName,
    ::testing::Values(
        BadSet{"FieldTooWide", {"--set", "ccr4.iort=8"}, "--set ccr4.iort=8: \"8\" is not a value of CCR4.IORT (0-7)"},
        BadSet{"BitIsZeroOrOne", {"--set", "ccr1.no_lock=2"},
               "--set ccr1.no_lock=2: \"2\" is not a value of CCR1.NO_LOCK (0-1)"},
        BadSet{"StartInSteps", {"--set", "arr0.start=A0800"},
               "--set arr0.start=A0800: \"A0800\" is not a value of ARR0.START (0-FFFFF000 in steps of 1000)"},
        BadSet{"ArrIsSixDigits", {"--set", "arr0=1000000"},
               "--set arr0=1000000: \"1000000\" is not a hex value of 6 digits"},
        BadSet{"NoSuchField", {"--set", "ccr1.bogus=1"},
               "--set ccr1.bogus=1: unknown name \"ccr1.bogus\" (known: REGISTER[.FIELD] reg.XX tr2.N mhz cmos.extmem vbe "
               "vbe.version vbe.oem vbe.vendor vbe.product vbe.revision vbe.memkb vbe.lfb vbe.modes shift seed)"},
        BadSet{"Ccr7OnlyOnThe6x86mx", {"--set", "ccr7.mmxplus=1"},
               "--set ccr7.mmxplus=1: the 6x86 has no register at index EBh"},
        BadSet{"NoTestRegistersOnA486", {"--cpu", "i486", "--set", "tr2i5=0"}, "--set tr2i5=0: the i486 has no TR2i5"}),
    case_name::FromPrintTo{});

}  // namespace
