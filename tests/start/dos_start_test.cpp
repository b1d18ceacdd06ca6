// The DOS executables' start-up below a 386, on the shipped bytes.
//
// Static: the code from _start to dos_start_386 (where the compiler's code
// begins) is 8086 code: no 66h/67h/FS/GS prefix, no 186/286/386 opcode, and
// no jump out of it but to dos_start_386.
//
// Run: each .EXE is loaded as DOS loads it (PSP, MZ header) into an x86
// emulator whose PUSHF answers as an 8086 (FLAGS bits 15-12 set) or a 286
// (clear) does. INT 21h and INT 10h are served here. The run must stay inside
// the 8086 code and give the texts and exit code of below386.cases, exactly
// as the simulator does.
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/start/start_cases.h"

namespace {

using start_test::StartCase;

// Returns what the shell command prints on standard output, read to its end. A failing command
// shows up as empty or short output, not as an error; the static test notices this through its
// assertions on the region and the instruction list.
std::string Command(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

std::string ElfPath(const std::string& exe) { return std::string(DOS_BUILD_DIR) + "/" + exe + ".elf"; }
std::string ExePath(const std::string& exe) { return std::string(DOS_BUILD_DIR) + "/" + exe + ".EXE"; }

// Offsets in the code segment of _start and dos_start_386.
struct StartRegion {
  // A half-open range: end is the first byte of dos_start_386 and no longer part of the start-up.
  // Both stay 0 when the symbols are not found, which ASSERT_LT in the static test rejects.
  uint32_t begin = 0, end = 0;
};
StartRegion Region(const std::string& exe) {
  StartRegion r;
  std::istringstream in(Command(std::string(NM) + " " + ElfPath(exe)));
  std::string address, type, name;
  while (in >> address >> type >> name) {
    if (name == "_start") r.begin = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    if (name == "dos_start_386") r.end = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
  }
  return r;
}

const char* const kExecutables[] = {"LUMIKET", "KORVANE", "PALVERN", "INSTALL", "FAULTS", "PROBES", "SCREEN"};

// ---- static ---------------------------------------------------------------

struct Instruction {
  uint32_t address;
  std::vector<uint8_t> bytes;
  std::string text;
};

std::vector<Instruction> Disassemble(const std::string& exe, const StartRegion& r) {
  char range[96];
  // The stop address is exclusive, so the first instruction of dos_start_386 is not listed.
  std::snprintf(range, sizeof range, " --start-address=0x%x --stop-address=0x%x ", r.begin, r.end);
  std::istringstream in(Command(std::string(OBJDUMP) + " -d -m i8086 -w" + range + ElfPath(exe)));
  // For an INT 21h at 1Ah the groups are "1a", "cd 21 " and "int    $0x21". Labels and headings do
  // not match and are skipped. The -w option keeps a long instruction on one line, so its bytes
  // stay together.
  static const std::regex line(R"(^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$)");
  std::vector<Instruction> out;
  std::string s;
  std::smatch m;
  while (std::getline(in, s)) {
    if (!std::regex_match(s, m, line)) continue;
    Instruction i{static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)), {}, m[3]};
    std::istringstream bytes(m[2]);
    std::string b;
    while (bytes >> b) i.bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    out.push_back(i);
  }
  return out;
}

// Opcodes an 8086 does not have (0Fh is POP CS there, 60h-6Fh alias the
// conditional jumps) and the prefixes it does not know.
bool Not8086(uint8_t op) {
  // The range 60h to 6Fh also takes in 64h to 67h, the FS, GS, operand-size and address-size
  // prefixes. Prefix8086 leaves those out, so the callers' prefix scan stops on such a byte and
  // hands it to this function.
  return op == 0x0F || (op >= 0x60 && op <= 0x6F) || op == 0xC0 || op == 0xC1 || op == 0xC8 ||
         op == 0xC9 || op == 0xD6 || op == 0xF1;
}
// The segment overrides ES, CS, SS and DS, then LOCK, REPNE and REP. Callers step over these to
// find the opcode: for F3 A4 (REP MOVSB) they test A4.
bool Prefix8086(uint8_t b) {
  return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0 || b == 0xF2 || b == 0xF3;
}

class StartCode : public ::testing::TestWithParam<const char*> {};

TEST_P(StartCode, IsEightyEightySixCodeUpToTheClassDecision) {
  const std::string exe = GetParam();
  StartRegion r = Region(exe);
  ASSERT_LT(r.begin, r.end) << "no _start/dos_start_386 in " << ElfPath(exe);
  std::vector<Instruction> code = Disassemble(exe, r);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.front().address, r.begin);
  static const std::regex branch(R"(^(j\w+|call|loop\w*)\s+([0-9a-f]+)\b)");
  // The address where the next instruction has to begin. Starting at r.begin and ending at r.end
  // without a gap shows that the listing covers the whole region.
  uint32_t next = r.begin;
  bool reachesTheRest = false;
  for (const Instruction& i : code) {
    SCOPED_TRACE(exe + ": " + std::to_string(i.address) + ": " + i.text);
    EXPECT_EQ(i.address, next) << "a gap in the disassembly";
    next = i.address + static_cast<uint32_t>(i.bytes.size());
    size_t k = 0;
    while (k < i.bytes.size() && Prefix8086(i.bytes[k])) ++k;
    // Stops the test before i.bytes[k] is read past the end, should a line hold nothing but
    // prefixes.
    ASSERT_LT(k, i.bytes.size());
    EXPECT_FALSE(Not8086(i.bytes[k])) << "not an 8086 opcode or prefix";
    EXPECT_EQ(i.text.find("(bad)"), std::string::npos);
    EXPECT_EQ(i.text.find("data32"), std::string::npos);
    EXPECT_EQ(i.text.find("addr32"), std::string::npos);
    std::smatch m;
    if (std::regex_search(i.text, m, branch)) {
      uint32_t target = static_cast<uint32_t>(std::stoul(m[2], nullptr, 16));
      // r.end itself is allowed, being the one exit to the 386 code; a branch to it is noted for
      // the check after the loop.
      EXPECT_TRUE(target >= r.begin && target <= r.end) << "jumps out of the start-up";
      if (target == r.end) reachesTheRest = true;
    }
    // These are the two interrupts OnInterrupt can serve. Other mnemonics that begin with "int",
    // such as int3, fail here too because they name neither number.
    if (i.text.rfind("int", 0) == 0) {
      EXPECT_TRUE(i.text.find("$0x21") != std::string::npos || i.text.find("$0x10") != std::string::npos);
    }
  }
  EXPECT_EQ(next, r.end);
  // No way into the compiler's code but the jump after the class test.
  const std::string& last = code.back().text;
  EXPECT_TRUE(last.rfind("ret", 0) == 0 || last.rfind("jmp", 0) == 0) << last;
  EXPECT_TRUE(reachesTheRest);
}

INSTANTIATE_TEST_SUITE_P(Executables, StartCode, ::testing::ValuesIn(kExecutables), case_name::FromPrintTo{});

// ---- run --------------------------------------------------------------------

struct DosRun {
  std::string out, screen, problem;
  // An exit code taken from AL is 0 to 255, so -1 means that the program did not end through INT
  // 21h.
  int exitCode = -1;
  bool reached386 = false;
  uint32_t flagsAt386 = 0;
};

// State shared by the two hooks. RunStart keeps it on its stack and passes its address as the user
// pointer, so it must outlive uc_emu_start.
struct Emulation {
  int cpuClass;  // 1, 2 or 3 (PUSHF as the processor pushes it)
  uint32_t csBase;
  StartRegion region;
  DosRun run;
  // Set when the instruction about to run is a PUSHF, and consumed by the next call of
  // OnInstruction.
  bool pushfDone = false;
};

uint16_t Reg16(uc_engine* uc, int reg) {
  uint32_t v = 0;
  uc_reg_read(uc, reg, &v);
  return static_cast<uint16_t>(v);
}
void SetReg16(uc_engine* uc, int reg, uint16_t value) {
  uint32_t v = value;
  uc_reg_write(uc, reg, &v);
}
// Real-mode addressing: 0810h:0005h gives 8105h. The sum is not wrapped at 1 MB.
uint32_t Linear(uint16_t segment, uint16_t offset) { return (uint32_t{segment} << 4) + offset; }

// Unicorn calls this before an instruction runs. The word a PUSHF pushes therefore does not exist
// yet in the PUSHF's own call, and is patched in the next one, before the program can read it.
void OnInstruction(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
  auto& e = *static_cast<Emulation*>(user);
  if (e.pushfDone) {  // the word PUSHF has just put on the stack
    e.pushfDone = false;
    uint32_t at = Linear(Reg16(uc, UC_X86_REG_SS), Reg16(uc, UC_X86_REG_SP));
    uint16_t flags;
    uc_mem_read(uc, at, &flags, 2);
    // With 0202h on the stack an 8086 gets F202h; a 286 would turn 7202h into 0202h. Class 3
    // leaves the word as the emulator pushed it.
    if (e.cpuClass == 1) flags |= 0xF000;
    if (e.cpuClass == 2) flags &= 0x0FFF;
    uc_mem_write(uc, at, &flags, 2);
  }
  uint32_t offset = static_cast<uint32_t>(address - e.csBase);
  // Tested before the range check below, which lets r.end through because its upper comparison is
  // strict.
  if (offset == e.region.end) {
    e.run.reached386 = true;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &e.run.flagsAt386);
    uc_emu_stop(uc);
    return;
  }
  if (offset < e.region.begin || offset > e.region.end) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ran outside the start-up at %04Xh", offset);
    e.run.problem = buf;
    uc_emu_stop(uc);
    return;
  }
  uint8_t bytes[16] = {};
  // The copy is limited to the buffer, whatever size the emulator reports.
  uc_mem_read(uc, address, bytes, size < sizeof bytes ? size : sizeof bytes);
  // Stopping at k + 1 leaves at least one byte, so bytes[k] is still part of the instruction when
  // it consists of prefixes alone.
  size_t k = 0;
  while (k + 1 < size && Prefix8086(bytes[k])) ++k;
  if (Not8086(bytes[k])) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ran an instruction an 8086 does not have at %04Xh", offset);
    e.run.problem = buf;
    uc_emu_stop(uc);
    return;
  }
  // 9Ch is PUSHF.
  e.pushfDone = bytes[k] == 0x9C;
}

// Stands in for the DOS and BIOS handlers: no interrupt vector is followed, and the program goes
// on after the INT unless the run is stopped here.
void OnInterrupt(uc_engine* uc, uint32_t number, void* user) {
  auto& e = *static_cast<Emulation*>(user);
  uint16_t ax = Reg16(uc, UC_X86_REG_AX);
  uint8_t ah = static_cast<uint8_t>(ax >> 8);
  // Function 40h writes CX bytes from DS:DX to the handle in BX. Handle 1, standard output, is
  // accepted; another handle falls through to the unexpected case.
  if (number == 0x21 && ah == 0x40 && Reg16(uc, UC_X86_REG_BX) == 1) {
    uint16_t n = Reg16(uc, UC_X86_REG_CX);
    std::string bytes(n, '\0');
    uc_mem_read(uc, Linear(Reg16(uc, UC_X86_REG_DS), Reg16(uc, UC_X86_REG_DX)), bytes.data(), n);
    e.run.out += bytes;
    // DOS returns the number of bytes written in AX, with carry clear for success.
    SetReg16(uc, UC_X86_REG_AX, n);
    uint32_t flags;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    flags &= ~1u;  // CF: done
    uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
  } else if (number == 0x21 && ah == 0x4C) {
    e.run.exitCode = ax & 0xFF;
    uc_emu_stop(uc);
  } else if (number == 0x10 && ah == 0x0E) {
    e.run.screen += static_cast<char>(ax & 0xFF);
  } else {
    // Any service not handled above ends the run with a message, for example "unexpected INT 21h
    // AX=0900h". Start-up code that begins to use another service needs a branch here.
    char buf[64];
    std::snprintf(buf, sizeof buf, "unexpected INT %02Xh AX=%04Xh", number, ax);
    e.run.problem = buf;
    uc_emu_stop(uc);
  }
}

// Runs EXE (file name without ".EXE") from its first instruction with the
// command tail `tail` and the BIOS shift state `shift`.
DosRun RunStart(const std::string& exe, int cpuClass, const std::string& tail = "", uint8_t shift = 0) {
  Emulation e{cpuClass, 0, Region(exe), {}};
  std::ifstream f(ExePath(exe), std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto word = [&](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
  if (file.size() < 28 || word(0) != 0x5A4D) {
    e.run.problem = "not an MZ executable: " + ExePath(exe);
    return e.run;
  }
  size_t size = word(4) * 512u - (word(2) ? 512u - word(2) : 0u);
  size_t header = word(8) * 16u;
  constexpr uint16_t kPsp = 0x0800, kLoad = kPsp + 0x10;

  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) {
    e.run.problem = "the emulator does not start";
    return e.run;
  }
  uc_mem_map(uc, 0, 0x100000, UC_PROT_ALL);
  uc_mem_write(uc, Linear(kLoad, 0), file.data() + header, size - header);
  uint8_t psp[256] = {0xCD, 0x20};
  psp[0x80] = static_cast<uint8_t>(tail.size());
  std::memcpy(psp + 0x81, tail.data(), tail.size());
  if (tail.size() < 127) psp[0x81 + tail.size()] = '\r';  // a full tail has no room for it
  uc_mem_write(uc, Linear(kPsp, 0), psp, sizeof psp);
  uc_mem_write(uc, 0x417, &shift, 1);

  uint16_t cs = kLoad + word(22), ss = kLoad + word(14);
  SetReg16(uc, UC_X86_REG_CS, cs);
  SetReg16(uc, UC_X86_REG_SS, ss);
  SetReg16(uc, UC_X86_REG_SP, word(16));
  SetReg16(uc, UC_X86_REG_DS, kPsp);
  SetReg16(uc, UC_X86_REG_ES, kPsp);
  uint32_t flags = 0x0202;
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
  e.csBase = Linear(cs, 0);

  uc_hook code, interrupt;
  uc_hook_add(uc, &code, UC_HOOK_CODE, reinterpret_cast<void*>(OnInstruction), &e, 1, 0);
  uc_hook_add(uc, &interrupt, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), &e, 1, 0);
  uc_err err = uc_emu_start(uc, Linear(cs, word(20)), 0, 0, 20000);
  if (err != UC_ERR_OK && e.run.problem.empty()) e.run.problem = uc_strerror(err);
  if (e.run.exitCode < 0 && !e.run.reached386 && e.run.problem.empty())
    e.run.problem = "neither ended nor reached the 386 code";
  uc_close(uc);
  return e.run;
}

// "--cpu 286 --set shift=02 lumiket -f" as class, shift state, EXE and tail.
struct DosCommand {
  // 0 stands for a missing or unknown --cpu value; the test refuses to run such a case.
  int cpuClass = 0;
  uint8_t shift = 0;
  std::string exe, tail;
};
DosCommand FromSimpcArgs(const std::vector<std::string>& args) {
  const std::map<std::string, int> classes = {{"8086", 1}, {"286", 2}};
  DosCommand d;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cpu" && i + 1 < args.size()) {
      auto c = classes.find(args[++i]);
      d.cpuClass = c == classes.end() ? 0 : c->second;
    } else if (args[i] == "--set" && i + 1 < args.size() && args[i + 1].rfind("shift=", 0) == 0) {
      d.shift = static_cast<uint8_t>(std::stoul(args[++i].substr(6), nullptr, 16));
    } else if (d.exe.empty()) {
      // The first word that is not an option names the program, in upper case to match the .EXE
      // file names.
      for (char ch : args[i]) d.exe += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    } else {
      // Each further word keeps a space before it, as in a DOS command tail: "lumiket -f" gives
      // LUMIKET and " -f".
      d.tail += " " + args[i];
    }
  }
  return d;
}

class Below386InDosStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(Below386InDosStart, ReportAndExitCode) {
  DosCommand d = FromSimpcArgs(GetParam().args);
  ASSERT_TRUE(d.cpuClass == 1 || d.cpuClass == 2) << "a case below 386 needs --cpu 8086 or 286";
  DosRun r = RunStart(d.exe, d.cpuClass, d.tail, d.shift);
  EXPECT_EQ(r.problem, "");
  EXPECT_FALSE(r.reached386);
  EXPECT_EQ(r.out, GetParam().out);
  // These reports go through DOS to standard output, so nothing may arrive through the BIOS
  // teletype.
  EXPECT_EQ(r.screen, "");
  EXPECT_EQ(r.exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, Below386InDosStart,
                         ::testing::ValuesIn(start_test::ReadStartCases(START_CASES)),
                         [](const auto& info) { return start_test::CaseName(info.param); });

// The screen variant of the start-up texts (the BIOS teletype): palvern,
// INSTALL, and the test program that keeps its texts on the console. palvern
// and INSTALL take no parameters: given one, they end after the banner with
// their message and exit code 1, as on a 386, since that check comes before
// the identification; blanks and tabs are no parameter, a CR ends the tail.
TEST(DosStart, ConsoleTextsThroughTheBiosTeletype) {
  struct Program {
    const char* exe;
    std::string head;
    const char* parts;
    std::string noParameters;  // "": parameters taken
  };
  const Program programs[] = {
      {"SCREEN", "\r\nDOS test program: screen\r\n", "M1", ""},
      {"PALVERN", "\r\nCyrix/IBM/ST 6x86 (M1) Setup program v0.78\r\n", "M1",
       "\r\nThis program takes no parameters. See the file PALVERN.TXT for details.\r\n"},
      {"INSTALL", "\r\nkorvane INSTALL program v0.78\r\n", "M1/M2",
       "\r\nThis program takes no parameters\r\nFor help, see the file korvane.txt\r\n"},
  };
  struct Tail {
    std::string tail;
    bool parameter;
  };
  const Tail tails[] = {{"", false},       {" x", true},     {" \t ", false},
                        {"\t/?", true},     {" \r x", false}, {std::string(127, ' '), false},
                        {std::string(126, ' ') + "x", true}};
  for (const auto& [exe, head, parts, noParameters] : programs) {
    for (int cls : {1, 2}) {
      for (const auto& [tail, parameter] : tails) {
        SCOPED_TRACE(std::string(exe) + " class " + std::to_string(cls) + " tail \"" + tail + "\"");
        DosRun r = RunStart(exe, cls, tail);
        EXPECT_EQ(r.problem, "");
        EXPECT_EQ(r.out, "");
        if (parameter && !noParameters.empty()) {
          EXPECT_EQ(r.screen, head + noParameters);
          EXPECT_EQ(r.exitCode, 1);
        } else {
          EXPECT_EQ(r.screen, head + "\r\nCyrix/IBM/ST 6x86 (" + parts + ") CPU not detected! (" +
                                  std::to_string(cls) + ",0)\r\n");
          EXPECT_EQ(r.exitCode, 4);
        }
      }
    }
  }
}

// A 386 or later goes on to the compiler's code having written nothing, with
// the flags as DOS left them.
class On386 : public ::testing::TestWithParam<const char*> {};
TEST_P(On386, GoesOnSilentlyWithTheFlagsItFound) {
  DosRun r = RunStart(GetParam(), 3, " -f");
  EXPECT_EQ(r.problem, "");
  EXPECT_TRUE(r.reached386);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.screen, "");
  // Still -1, because the run stops at dos_start_386 without an exit call.
  EXPECT_EQ(r.exitCode, -1);
  // The class test may change FLAGS on its way, but has to put back the 0202h that RunStart set.
  EXPECT_EQ(r.flagsAt386 & 0xFFFF, 0x0202u);
}
INSTANTIATE_TEST_SUITE_P(Executables, On386, ::testing::ValuesIn(kExecutables), case_name::FromPrintTo{});

}  // namespace
