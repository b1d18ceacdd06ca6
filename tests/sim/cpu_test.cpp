// The 6x86 model against the documented hardware behaviour, through the
// platform operations a program uses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "tests/case_name.h"
#include "tests/support/checked_runs.h"

namespace {

using sim::Machine;

std::string Hex2(uint8_t v) { return sim::HexDigits(v, 2); }
std::string Hex8(uint32_t v) { return sim::HexDigits(v, 8); }

// The index is written before each data access because one index write is good for a single access
// at port 23h, as the LatchRule tests show. Neither Rd nor Wr masks interrupts; a caller that
// wants an empty checker list has to do so, normally through Masked.
uint8_t Rd(uint8_t index) {
  platform::OutPort(0x22, index);
  return platform::InPort(0x23);
}
void Wr(uint8_t index, uint8_t value) {
  platform::OutPort(0x22, index);
  platform::OutPort(0x23, value);
}

// Runs body with interrupts masked, as the package's routines do.
sim::RunResult Masked(Machine& m, const std::function<void()>& body, std::string* out = nullptr) {
  return m.Run(
      [&] {
        // An index write and its data access belong together, and the checker records a pair made
        // while interrupts are enabled. Masking around the whole body keeps such entries out of
        // tests that are about something else. Restoring the saved flags, rather than enabling
        // interrupts outright, leaves the state as it was found.
        platform::Flags f = platform::SaveFlagsCli();
        body();
        platform::RestoreFlags(f);
      },
      out);
}

using Entries = std::vector<std::string>;

// Only the first read belongs to the index write, so it alone returns the register's 88h. The
// second read gets FFh, and the write of 00h must leave the register at 88h. Both stray accesses
// leave an entry that names the last index written.
TEST(LatchRule, OneDataAccessPerIndexWrite) {
  // Declared before the machine, so it exists for the machine's whole lifetime.
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
  Machine m("6x86");
  uint8_t first = 0, second = 0;
  Masked(m, [&] {
    platform::OutPort(0x22, 0xC2);
    first = platform::InPort(0x23);
    second = platform::InPort(0x23);  // no fresh index: the bus answers
    platform::OutPort(0x23, 0x00);    // lost
  });
  EXPECT_EQ(first, 0x88);
  EXPECT_EQ(second, 0xFF);
  EXPECT_EQ(m.regs()->Get(0xC2), 0x88);
  EXPECT_EQ(m.checker().Entries(),
            (Entries{"port 23h read without its own index write at 22h (last index C2h)",
                     "port 23h write without its own index write at 22h (last index C2h)"}));
}

TEST(LatchRule, EachWriteWithItsOwnIndexReachesTheRegister) {
  Machine m("6x86");
  Masked(m, [&] {
    Wr(0xC2, 0x8C);
    Wr(0xC0, 0x00);
  });
  EXPECT_EQ(m.regs()->Get(0xC2), 0x8C);
  EXPECT_EQ(m.regs()->Get(0xC0), 0x00);
  EXPECT_TRUE(m.checker().Entries().empty());
}

// With MAPEN open, a write of 5Ah reads back where a writable register is,
// FFh where none is.
struct IndexCase {
  const char* profile;
  uint8_t index;
  // Decides the expected answer: 5Ah read back if true, FFh if false.
  bool implemented;
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.profile << ' ' << Hex2(c.index) << 'h'; }
class Implemented : public ::testing::TestWithParam<IndexCase> {};

// The checker must stay empty even for an index without a register: with MAPEN open such an access
// is answered with FFh but is not a violation. 5Ah was written, so a read of FFh cannot be
// mistaken for a stored value.
TEST_P(Implemented, WritesStickOnlyWhereARegisterIs) {
  const IndexCase& c = GetParam();
  Machine m(c.profile);
  uint8_t value = 0;
  Masked(m, [&] {
    // MAPEN is the high digit of CCR3, so 10h sets it to 0001. Without this the indexes outside
    // C0h-CFh in the table would be refused by the gate, and the test would say nothing about
    // which registers are there.
    Wr(0xC3, 0x10);
    Wr(c.index, 0x5A);
    value = Rd(c.index);
  });
  EXPECT_EQ(value, c.implemented ? 0x5A : 0xFF);
  EXPECT_TRUE(m.checker().Entries().empty());
}

// The pair for EBh shows that the answer depends on the profile: the 6x86 has no register there,
// the 6x86mx has one.
INSTANTIATE_TEST_SUITE_P(Indexes, Implemented,
                         ::testing::Values(IndexCase{"6x86", 0x00, false}, IndexCase{"6x86", 0x0F, false},
                                           IndexCase{"6x86", 0x10, true}, IndexCase{"6x86", 0x1C, false},
                                           IndexCase{"6x86", 0x30, true}, IndexCase{"6x86", 0x34, true},
                                           IndexCase{"6x86", 0x35, false}, IndexCase{"6x86", 0x38, true},
                                           IndexCase{"6x86", 0x3C, true}, IndexCase{"6x86", 0xD5, true},
                                           IndexCase{"6x86", 0xE3, true}, IndexCase{"6x86", 0xE4, false},
                                           IndexCase{"6x86", 0xE7, false}, IndexCase{"6x86", 0xEA, true},
                                           IndexCase{"6x86", 0xEB, false}, IndexCase{"6x86mx", 0xEB, true},
                                           IndexCase{"6x86", 0xEC, false}, IndexCase{"6x86", 0xFA, false},
                                           IndexCase{"6x86", 0xFC, true}, IndexCase{"6x86mx", 0x10, true}),
                         case_name::FromPrintTo{});

// Reachability by MAPEN and VIPERM: C0h-CFh always; FEh/FFh unless VIPERM is
// set and MAPEN is not 0001; everything else only with MAPEN 0001.
struct GateCase {
  uint8_t index;
  // The four-bit value itself, 0 to 15; the test shifts it into the high digit of CCR3.
  uint8_t mapen;
  bool viperm;
  bool reachable;
  bool flagged;  // the checker records the access
};
void PrintTo(const GateCase& c, std::ostream* os) {
  *os << Hex2(c.index) << "h MAPEN " << int(c.mapen) << " VIPERM " << c.viperm;
}
// The expectation is a member of the fixture, so it is in place before the test body builds its
// machine and is still there when that machine is destroyed.
class Gating : public ::testing::TestWithParam<GateCase> {
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
};

TEST_P(Gating, MapenAndViperm) {
  const GateCase& c = GetParam();
  Machine m("6x86");
  // VIPERM is bit 6 of E9h, the only bit in which 61h and 21h differ.
  m.regs()->Set(0xE9, c.viperm ? 0x61 : 0x21);
  m.regs()->Set(0xC3, static_cast<uint8_t>(c.mapen << 4));
  // Set goes straight to the register and is not subject to the gate, so FCh can be filled even in
  // the rows where MAPEN is 0. The value differs from FFh, so a reachable FCh and a refused one
  // give different reads.
  m.regs()->Set(0xFC, 0x3C);
  // Taken past the ports after all three settings, so it is what a permitted read must return.
  uint8_t held = m.regs()->Get(c.index);
  uint8_t read = 0;
  Masked(m, [&] { read = Rd(c.index); });
  EXPECT_EQ(read, c.reachable ? held : 0xFF);
  // A refused read leaves exactly one entry. In each row of the table the access is flagged just
  // when it is not reachable, for example FFh with VIPERM set and MAPEN 2.
  EXPECT_EQ(m.checker().Entries().size(), c.flagged ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Gating,
    ::testing::Values(GateCase{0xC1, 0x0, false, true, false}, GateCase{0xCF, 0x0, true, true, false},
                      GateCase{0xC4, 0x8, true, true, false}, GateCase{0xFE, 0x0, false, true, false},
                      GateCase{0xFF, 0x8, false, true, false}, GateCase{0xFE, 0x0, true, false, true},
                      GateCase{0xFF, 0x2, true, false, true}, GateCase{0xFE, 0x1, true, true, false},
                      GateCase{0xE8, 0x0, false, false, true}, GateCase{0xE8, 0x1, false, true, false},
                      GateCase{0xE8, 0x3, false, false, true}, GateCase{0xD0, 0xF, false, false, true},
                      GateCase{0xFC, 0x0, false, false, true}, GateCase{0xFC, 0x1, true, true, false},
                      GateCase{0x30, 0x0, false, false, true}, GateCase{0x10, 0x1, false, true, false}),
                         case_name::FromPrintTo{});

TEST(Gating, CheckerEntryNamesIndexAndMapen) {
  // A plain TEST does not use the fixture class of the same name, so it needs its own expectation.
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
  Machine m("6x86");
  m.regs()->Set(0xC3, 0x80);
  Masked(m, [&] { Wr(0xE8, 0x80); });
  // The refused write must also leave no trace in the register, which keeps its starting value
  // 17h.
  EXPECT_EQ(m.regs()->Get(0xE8), 0x17);
  EXPECT_EQ(m.checker().Entries(), (Entries{"index E8h write while MAPEN is 1000 (needs 0001)"}));
}

// FDh is first given 0Ah directly, past the write protection, so that the check sees a value other
// than zero survive. All five registers are then written with A5h through the ports, and only FCh
// may take it.
TEST(ReadOnly, IdentificationRegistersButDir3) {
  Machine m("6x86");
  m.regs()->Set(0xFD, 0x0A);
  const uint8_t indexes[] = {0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
  Masked(m, [&] {
    // FBh to FDh can be reached only with MAPEN 0001. Opening it first means the refused writes
    // fail because the registers are read-only and not because of the gate.
    Wr(0xC3, 0x10);
    for (uint8_t i : indexes) Wr(i, 0xA5);
  });
  EXPECT_EQ(m.regs()->Get(0xFB), 0x00);
  EXPECT_EQ(m.regs()->Get(0xFC), 0xA5);  // DIR3 is writable
  EXPECT_EQ(m.regs()->Get(0xFD), 0x0A);
  EXPECT_EQ(m.regs()->Get(0xFE), 0x31);
  EXPECT_EQ(m.regs()->Get(0xFF), 0x17);
}

struct SmiCase {
  uint8_t ccr3, index, before, write, after;
};
void PrintTo(const SmiCase& c, std::ostream* os) {
  *os << "CCR3 " << Hex2(c.ccr3) << "h " << Hex2(c.index) << "h " << Hex2(c.before) << "h written " << Hex2(c.write) << 'h';
}
// Bit 0 of CCR3 is the lock. While it is set, a write to CCR1 keeps bits 7, 2 and 1 (mask 86h) and
// a write to CCR3 keeps bit 1; the other bits change. Example: CCR1 holds 82h and 71h is written,
// so 71h supplies the free bits, 82h the kept ones, and the result is F3h.
class SmiLock : public ::testing::TestWithParam<SmiCase> {};

TEST_P(SmiLock, KeepsSmmBitsOfCcr1AndNmiEn) {
  const SmiCase& c = GetParam();
  Machine m("6x86");
  m.regs()->Set(0xC3, c.ccr3);
  // For the rows with index C3h this replaces the CCR3 value set on the line before. Their ccr3
  // and before must therefore be equal, or the lock state named in the row would not be the one
  // tested.
  m.regs()->Set(c.index, c.before);
  // C1h and C3h lie in C0h-CFh, which is reachable at any MAPEN, so the write needs no opening
  // first.
  Masked(m, [&] { Wr(c.index, c.write); });
  EXPECT_EQ(m.regs()->Get(c.index), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, SmiLock,
                         ::testing::Values(SmiCase{0x00, 0xC1, 0x82, 0x00, 0x00},  // unlocked
                                           SmiCase{0x01, 0xC1, 0x82, 0x00, 0x82},  // SM3, USE_SMI kept
                                           SmiCase{0x01, 0xC1, 0x82, 0x71, 0xF3},  // NO_LOCK etc. change
                                           SmiCase{0x01, 0xC1, 0x04, 0x00, 0x04},  // SMAC kept
                                           SmiCase{0x00, 0xC3, 0x00, 0x02, 0x02},  // NMI_EN unlocked
                                           SmiCase{0x01, 0xC3, 0x01, 0x13, 0x11},  // NMI_EN stays 0
                                           SmiCase{0x03, 0xC3, 0x03, 0x10, 0x13}),  // MAPEN changes
                         case_name::FromPrintTo{});

struct Cr0Case {
  uint8_t ccr2;
  uint32_t before, write, after;
};
void PrintTo(const Cr0Case& c, std::ostream* os) {
  *os << "CCR2 " << Hex2(c.ccr2) << "h CR0 " << Hex8(c.before) << "h written " << Hex8(c.write) << 'h';
}
// Bit 2 of CCR2 is the lock, the difference between 88h and 8Ch, and NW is bit 29 of CR0. With 8Ch
// and CR0 at 00000010h, a write of 60000010h gives 40000010h: bit 30 is taken, bit 29 stays 0. The
// lock holds a set NW just as well, as the third and fourth rows show.
class LockNw : public ::testing::TestWithParam<Cr0Case> {};

TEST_P(LockNw, Cr0WriteKeepsNwWhileLocked) {
  const Cr0Case& c = GetParam();
  Machine m("6x86");
  m.regs()->Set(0xC2, c.ccr2);
  // Sets CR0 directly, without the lock, so a row can start with NW already set although CCR2
  // locks it.
  m.cpu().SetCr0(c.before);
  uint32_t read = 0;
  m.Run([&] {
    platform::WriteCr0(c.write);
    // The value is read back through the platform, so it is what a program would see after its own
    // write.
    read = platform::ReadCr0();
  });
  EXPECT_EQ(read, c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, LockNw,
                         ::testing::Values(Cr0Case{0x88, 0x00000010, 0x60000010, 0x60000010},
                                           Cr0Case{0x8C, 0x00000010, 0x60000010, 0x40000010},
                                           Cr0Case{0x8C, 0x20000010, 0x00000010, 0x20000010},
                                           Cr0Case{0x8C, 0x60000010, 0x20000010, 0x20000010},
                                           Cr0Case{0x04, 0x00000010, 0x00000000, 0x00000010}),  // ET stays
                         case_name::FromPrintTo{});

// A TR access without BTBTR_EN is an invalid opcode: run-time error 216 at the
// operation's number, and a checker entry.
struct TrFaultCase {
  const char* profile;
  // Selects the one platform call that the run makes after its opening port read; it must be 0, 1
  // or 2, or nothing would fault.
  int op;  // 0 WriteTr1, 1 ReadTr2, 2 WriteTr2
  const char* entry;
};
void PrintTo(const TrFaultCase& c, std::ostream* os) {
  *os << c.profile << (c.op == 0 ? " WriteTr1" : c.op == 1 ? " ReadTr2" : " WriteTr2");
}
class TrFault : public ::testing::TestWithParam<TrFaultCase> {
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
};

TEST_P(TrFault, InvalidOpcode) {
  const TrFaultCase& c = GetParam();
  Machine m(c.profile);
  std::string out;
  sim::RunResult r = m.Run(
      [&] {
        // A harmless first operation. The faulting access becomes operation 2, and the address
        // 0000:0002 in the error line then proves that operations are counted and not just
        // reported as 1.
        platform::InPort(0x80);
        if (c.op == 0) platform::WriteTr1(0x28);
        if (c.op == 1) platform::ReadTr2();
        if (c.op == 2) platform::WriteTr2(0x1F);
        rt::StdWrite("not reached", 11);
      },
      &out);
  EXPECT_EQ(r.exitCode, 216);
  EXPECT_EQ(out, "Runtime error 216 at 0000:0002.\r\n");
  EXPECT_EQ(m.checker().Entries(), (Entries{c.entry}));
  ASSERT_FALSE(m.bus().Log().empty());
  // The faulting access is itself logged, marked as faulted, and nothing may follow it.
  EXPECT_TRUE(m.bus().Log().back().faulted);
}

// The first three rows fail because the enable bit is clear, the last two because the processor
// lacks the registers altogether. The exit code is the same, so only the checker's text tells the
// two causes apart.
INSTANTIATE_TEST_SUITE_P(
    Table, TrFault,
    ::testing::Values(TrFaultCase{"6x86", 0, "write TR1 (00000028h) faults: DBR0 bit 6 (BTBTR_EN) is clear"},
                      TrFaultCase{"6x86mx", 1, "read TR2 faults: DBR0 bit 6 (BTBTR_EN) is clear"},
                      TrFaultCase{"6x86", 2, "write TR2 (0000001Fh) faults: DBR0 bit 6 (BTBTR_EN) is clear"},
                      TrFaultCase{"i486", 0, "write TR1 (00000028h) faults: the processor has no TR1/TR2"},
                      TrFaultCase{"i386", 1, "read TR2 faults: the processor has no TR1/TR2"}),
                         case_name::FromPrintTo{});

// The word number is TR1 shifted right by three: 28h is 5, 20h is 4. A TR2 access then goes to the
// word selected last, which is why each word is read before it is overwritten, and why words 0 to
// 3 must come out unchanged.
TEST(TestRegisters, Tr1SelectsWordFiveWith28hAndFourWith20h) {
  Machine m("6x86");
  // Each word is filled with its own number in all eight digits, so a read from the wrong word
  // shows which one was hit.
  for (int w = 0; w < 6; ++w) m.cpu().SetTr2Word(w, 0x11111111u * static_cast<uint32_t>(w));
  // Sets BTBTR_EN, bit 6 of DBR0; without it the first WriteTr1 would fault and end the run.
  m.regs()->Set(0x30, 0x40);
  uint32_t five = 0, four = 0;
  sim::RunResult r = m.Run([&] {
    platform::WriteTr1(0x28);
    five = platform::ReadTr2();
    platform::WriteTr2(0xAAAA0005);
    platform::WriteTr1(0x20);
    four = platform::ReadTr2();
    platform::WriteTr2(0xBBBB0004);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(five, 0x55555555u);
  EXPECT_EQ(four, 0x44444444u);
  const uint32_t expected[6] = {0, 0x11111111, 0x22222222, 0x33333333, 0xBBBB0004, 0xAAAA0005};
  for (int w = 0; w < 6; ++w) EXPECT_EQ(m.cpu().Tr2Word(w), expected[w]) << "word " << w;
  EXPECT_TRUE(m.checker().Entries().empty());
}

TEST(Cpuid, FaultsWhileCcr4Bit7IsClear) {
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
  Machine m("6x86");
  std::string out;
  sim::RunResult r = m.Run([] { platform::Cpuid(1); }, &out);
  EXPECT_EQ(r.exitCode, 216);
  EXPECT_EQ(out, "Runtime error 216 at 0000:0001.\r\n");
  // The failed instruction must end the run with error 216 and also leave an entry with the cause,
  // since the error number alone does not name the closed bit.
  EXPECT_EQ(m.checker().Entries(), (Entries{"CPUID faults: CCR4 bit 7 is clear"}));
}

struct CpuidCase {
  const char* profile;
  // False for the 6x86mx, where CPUID must answer without any setting.
  bool enable;  // set CCR4 bit 7 first
  uint32_t eax, edx;
};
void PrintTo(const CpuidCase& c, std::ostream* os) { *os << c.profile; }
class CpuidLeaves : public ::testing::TestWithParam<CpuidCase> {};

TEST_P(CpuidLeaves, VendorAndLeafOne) {
  const CpuidCase& c = GetParam();
  Machine m(c.profile);
  // Only bit 7 is added and the other bits of CCR4 keep the profile's values; a 6x86 goes from 17h
  // to 97h.
  if (c.enable) m.regs()->Set(0xE8, m.regs()->Get(0xE8) | 0x80);
  platform::CpuidRegs l0{}, l1{};
  sim::RunResult r = m.Run([&] {
    l0 = platform::Cpuid(0);
    l1 = platform::Cpuid(1);
  });
  EXPECT_EQ(r.exitCode, 0);
  // Twelve characters and a zero byte that the loop leaves alone, so the array can be compared as
  // a string.
  char vendor[13] = {};
  // The vendor text is spread over EBX, EDX and ECX in that order, lowest byte first: "Cyri",
  // "xIns", "tead". Shifting by 8 * i takes the characters of a register one by one.
  for (int i = 0; i < 4; ++i) {
    vendor[i] = static_cast<char>(l0.ebx >> (8 * i));
    vendor[4 + i] = static_cast<char>(l0.edx >> (8 * i));
    vendor[8 + i] = static_cast<char>(l0.ecx >> (8 * i));
  }
  EXPECT_STREQ(vendor, "CyrixInstead");
  EXPECT_EQ(l1.eax, c.eax);
  EXPECT_EQ(l1.edx, c.edx);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CpuidLeaves,
                         ::testing::Values(CpuidCase{"6x86", true, 0x0520, 0x00000001},
                                           CpuidCase{"6x86l", true, 0x0520, 0x00000101},
                                           CpuidCase{"6x86-early", true, 0x0520, 0x00000001},
                                           CpuidCase{"6x86mx", false, 0x0600, 0x0080A135}),
                         case_name::FromPrintTo{});

// Here no register could open CPUID, so the entry names the processor and not CCR4 as the cause.
TEST(Cpuid, NonCyrixPartsHaveNone) {
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
  for (const char* p : {"i486", "i386"}) {
    Machine m(p);
    sim::RunResult r = m.Run([] { platform::Cpuid(0); });
    EXPECT_EQ(r.exitCode, 216) << p;
    EXPECT_EQ(m.checker().Entries(), (Entries{"CPUID faults: the processor has no CPUID"})) << p;
  }
}

// DIV r/m16: the quotient, or the divide error at the operation that made it
// (the run-time error report, exit code 200, nothing after it runs).
struct DivideCase {
  const char* name;
  uint32_t dividend;
  uint16_t divisor;
  // An int, so that -1 can stand beside the whole 16-bit range of real quotients, 0 to 65535.
  int quotient;  // -1: divide error
};
void PrintTo(const DivideCase& c, std::ostream* os) { *os << c.dividend << " / " << c.divisor; }
class Divide : public ::testing::TestWithParam<DivideCase> {};

// The first division always succeeds and is operation 1, so the error of the second must be
// reported at 0000:0002. A quotient that does not fit in 16 bits is an error like a zero divisor:
// FFFEFFFFh / FFFFh is FFFFh with remainder FFFEh and just fits, while 10000h / 1 does not.
TEST_P(Divide, QuotientOrDivideError) {
  const DivideCase& c = GetParam();
  Machine m("6x86");
  std::string out;
  uint16_t first = 0, second = 0;
  bool after = false;
  sim::RunResult r = m.Run(
      [&] {
        first = platform::Div32By16(7, 2);
        second = platform::Div32By16(c.dividend, c.divisor);
        after = true;
      },
      &out);
  EXPECT_EQ(first, 3);
  if (c.quotient < 0) {
    EXPECT_EQ(r.exitCode, 200);
    EXPECT_EQ(out, "Runtime error 200 at 0000:0002.\r\n");
    EXPECT_FALSE(after);
  } else {
    EXPECT_TRUE(after);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(second, c.quotient);
  }
  EXPECT_FALSE(r.stopped);
  // A divide error is a fault of the program and not a breach of the register protocol, so the
  // checker records nothing.
  EXPECT_TRUE(m.checker().Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Divide,
                         ::testing::Values(DivideCase{"ByZero", 1000, 0, -1},
                                           DivideCase{"ZeroByZero", 0, 0, -1},
                                           DivideCase{"QuotientJustFits", 0xFFFEFFFFu, 0xFFFF, 0xFFFF},
                                           DivideCase{"QuotientTooLarge", 0x00010000u, 1, -1},
                                           DivideCase{"LargestDividendByLargestDivisor", 0xFFFFFFFFu, 0xFFFF, -1},
                                           DivideCase{"Plain", 1000, 7, 142}),
                         [](const auto& info) { return std::string(info.param.name); });

// The class tests of the identification and the 22h/23h decoding.
struct ClassCase {
  const char* profile;
  // Whether a program can flip EFLAGS bit 18 (AC); in the table only the i386 cannot.
  bool acToggles;
  bool divKeepsFlags;
  // Whether the ports reach configuration registers at all. Where they do not, every read at 23h
  // gives FFh.
  bool decodes22;
};
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.profile; }
class ProcessorClass : public ::testing::TestWithParam<ClassCase> {};

// One run makes the whole series of tests, so each must clean up for the next: EFLAGS are written
// back before the division, and CCR3 is closed again after DIR0 is read. The generation is 2 for
// all profiles here, which means that only the later tests can tell them apart.
TEST_P(ProcessorClass, AcDivisionAndPorts) {
  const ClassCase& c = GetParam();
  Machine m(c.profile);
  int generation = -1;
  uint32_t before = 0, toggled = 0, after = 0;
  uint8_t div = 0, dir0 = 0;
  Masked(m, [&] {
    generation = platform::CpuGeneration();
    before = platform::ReadEflags();
    platform::WriteEflags(before ^ 0x00040000);
    toggled = platform::ReadEflags();
    platform::WriteEflags(before);
    after = platform::ReadEflags();
    div = platform::Div5By2Flags();
    Wr(0xC3, 0x10);
    dir0 = Rd(0xFE);
    Wr(0xC3, 0x00);
  });
  EXPECT_EQ(generation, 2);
  EXPECT_EQ(((before ^ toggled) & 0x00040000) != 0, c.acToggles);
  EXPECT_EQ(after, before);
  // 02h is a FLAGS low byte in which only the fixed bit 1 is set. The Cyrix profiles still show it
  // after 5 / 2, the others must show something else.
  if (c.divKeepsFlags)
    EXPECT_EQ(div, 0x02);
  else
    EXPECT_NE(div, 0x02);
  EXPECT_EQ(dir0, c.decodes22 ? m.regs()->Get(0xFE) : 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProcessorClass,
                         ::testing::Values(ClassCase{"6x86", true, true, true}, ClassCase{"6x86l", true, true, true},
                                           ClassCase{"6x86-early", true, true, true},
                                           ClassCase{"6x86mx", true, true, true}, ClassCase{"mii", true, true, true},
                                           ClassCase{"i486", true, false, false},
                                           ClassCase{"i386", false, false, false}),
                         case_name::FromPrintTo{});

// The FLAGS test of the class: bits 15-12 stick at 1 on the 8086, cannot be
// set on the 286 (real mode), can on a 386 (IOPL, NT). It leaves FLAGS as
// it found them.
struct GenerationCase {
  const char* profile;
  int generation;
  // F202h on the 8086 is the stuck bits 15-12 together with the interrupt flag (200h) and the
  // fixed bit 1; the others start with 0202h.
  uint32_t flagsAtStart;
};
void PrintTo(const GenerationCase& c, std::ostream* os) { *os << c.profile; }
class Generation : public ::testing::TestWithParam<GenerationCase> {};

// EFLAGS are read through the model itself, so CpuGeneration is the only platform call in the run.
// The empty bus log then shows that it finds its answer from FLAGS alone, without touching a port.
TEST_P(Generation, FlagsTestAnswersAsTheProcessorDoes) {
  const GenerationCase& c = GetParam();
  Machine m(c.profile);
  int generation = -1;
  uint32_t before = 0, after = 0, cleared = 0;
  m.Run([&] {
    before = m.cpu().ReadEflags();
    generation = platform::CpuGeneration();
    after = m.cpu().ReadEflags();
    // Tries to clear bits 15-12 after the test has finished. On the 8086 they must read back as
    // F000h, on the others as 0.
    m.cpu().WriteEflags(before & ~0x0000F000u);
    cleared = m.cpu().ReadEflags();
  });
  EXPECT_EQ(generation, c.generation);
  EXPECT_EQ(before, c.flagsAtStart);
  EXPECT_EQ(after, before);
  EXPECT_EQ(cleared & 0xF000, c.generation == 0 ? 0xF000u : 0u);
  EXPECT_TRUE(m.bus().Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Profiles, Generation,
                         ::testing::Values(GenerationCase{"8086", 0, 0xF202}, GenerationCase{"286", 1, 0x0202},
                                           GenerationCase{"i386", 2, 0x0202}, GenerationCase{"i486", 2, 0x0202},
                                           GenerationCase{"6x86", 2, 0x0202}, GenerationCase{"mii", 2, 0x0202}),
                         [](const auto& info) { return std::string("p") + info.param.profile; });

TEST(InterruptFlag, SaveFlagsCliAndRestoreFlags) {
  Machine m("6x86");
  // Each variable starts with the opposite of its expected value, so a run that ended early could
  // not pass.
  bool atStart = false, inOuter = true, inInner = true, afterInner = true, atEnd = false;
  m.Run([&] {
    auto ifSet = [] { return (platform::ReadEflags() & 0x200) != 0; };
    atStart = ifSet();
    platform::Flags outer = platform::SaveFlagsCli();
    inOuter = ifSet();
    platform::Flags inner = platform::SaveFlagsCli();
    inInner = ifSet();
    platform::RestoreFlags(inner);
    afterInner = ifSet();
    platform::RestoreFlags(outer);
    atEnd = ifSet();
  });
  EXPECT_TRUE(atStart);
  EXPECT_FALSE(inOuter);
  EXPECT_FALSE(inInner);
  EXPECT_FALSE(afterInner);  // the inner bracket does not enable interrupts
  EXPECT_TRUE(atEnd);
}

// Deliberately not run through Masked. The two accesses of the pair make one entry together, and
// in the log each line carries IF because interrupts were enabled.
TEST(InterruptFlag, PairWithInterruptsEnabledIsRecorded) {
  sim_test::ProtocolViolationsExpected expected;  // the test checks the entries itself
  Machine m("6x86");
  m.Run([] { Rd(0xC3); });
  EXPECT_EQ(m.checker().Entries(), (Entries{"index C3h: 22h/23h pair made with interrupts enabled"}));
  EXPECT_EQ(sim::FormatAccesses(m.bus().Log()), (Entries{"out 22 C3 IF", "in 23 00 IF"}));
}

// The arguments are evaluated first, so the read of CR0 is logged before the write that uses it:
// 00000010h read, 40000010h written. Masking the interrupts adds no line to the log, and IoDelay
// shows up as a write to port 80h.
TEST(AccessLog, PortsCr0AndTestRegistersInOrder) {
  Machine m("6x86");
  m.regs()->Set(0x30, 0x40);
  Masked(m, [] {
    Wr(0xC3, 0x10);
    platform::WriteCr0(platform::ReadCr0() | 0x40000000);
    platform::WriteTr1(0x28);
    platform::ReadTr2();
    platform::IoDelay();
  });
  EXPECT_EQ(sim::FormatAccesses(m.bus().Log()),
            (Entries{"out 22 C3", "out 23 10", "rdcr0 00000010", "wrcr0 40000010", "wrtr1 00000028",
                     "rdtr2 00010000", "out 80 00"}));
}

class Counter : public ::testing::TestWithParam<const char*> {};

TEST_P(Counter, CountsCoreClocksWhileDefineIsF2h) {
  Machine m(GetParam());
  uint64_t started = 0, stopped = 0;
  uint32_t preset = 0, count = 0;
  // The count lies in 18h to 1Bh, lowest byte first. Reading from the top down and shifting by 8
  // each time turns 12h, 34h, 56h, 78h into 12345678h. Four separate reads make one value only
  // while the counter stands still, so it is called before the start and after the stop.
  auto readCount = [] {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | Rd(static_cast<uint8_t>(0x18 + i));
    return v;
  };
  Masked(m, [&] {
    // Opens MAPEN; 10h and 18h to 1Bh are out of reach without it.
    Wr(0xC3, 0x10);
    const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    for (int i = 0; i < 4; ++i) Wr(static_cast<uint8_t>(0x18 + i), bytes[i]);
    preset = readCount();
    Wr(0x10, 0xF2);
    // Both clock values are taken after the port write in question has returned, and the count
    // must match their difference exactly. The span is longer than the 5000 clocks of the Spin
    // because the stopping write costs clocks too.
    started = m.clock().Clocks();
    platform::Spin(5000);
    Wr(0x10, 0x00);
    stopped = m.clock().Clocks();
    platform::Spin(5000);  // stopped: no longer counts
    count = readCount();
  });
  EXPECT_EQ(preset, 0x12345678u);
  EXPECT_GT(stopped - started, 5000u);
  EXPECT_EQ(count, 0x12345678u + static_cast<uint32_t>(stopped - started));
}

// Both parts must behave alike, so the test has no values that depend on the profile.
INSTANTIATE_TEST_SUITE_P(Parts, Counter, ::testing::Values("6x86", "6x86mx"),
                         case_name::FromPrintTo{});

TEST(Counter, ClockFollowsMhz) {
  // 10 ms of virtual time at two clock rates: the core clocks scale with it.
  uint64_t counts[2];
  for (int k = 0; k < 2; ++k) {
    Machine m("6x86");
    m.clock().SetMhz(k == 0 ? 100 : 200);
    uint64_t t0 = 0;
    m.Run([&] {
      // Read inside the run, so clocks spent on starting the program are left out. The second
      // reading is taken after the run, and the exact result therefore requires that nothing after
      // Delay costs a clock. At 100 MHz a millisecond is 100000 clocks, so 10 ms are 1000000, and
      // twice that at 200 MHz.
      t0 = m.clock().Clocks();
      rt::Delay(10);
    });
    counts[k] = m.clock().Clocks() - t0;
  }
  EXPECT_EQ(counts[0], 1000000u);
  EXPECT_EQ(counts[1], 2000000u);
}

}  // namespace
