// palvern's F2 and F3: the file it writes, where it writes and reads it, the
// values and ARR bytes a load takes, every load error and DOS error window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/sim/dos_fs.h"
#include "setup/setvalues.h"
#include "tests/config/cfg_test.h"
#include "tests/setup/palvern_test.h"

namespace cfg_test {
namespace {

using palvern_test::Attr;
using palvern_test::Outcome;
using palvern_test::Pc;
using palvern_test::Screen;
using palvern_test::Writes;

constexpr const char* kReturn = "            (Press a key to return)";

// Values taken from a "rd XX=VV" operation.
int ReadValue(const std::string& op) { return static_cast<int>(HexValue(op)); }

// The set values palvern has as key 1 is typed: s.
Pc& WithSetValues(Pc& pc, const setup::SetValues& s) {
  pc.AtKey(1, [s](sim::Machine&) { setup::setValues = s; });
  return pc;
}

// The red window: text centred on column 40 of row 11, "(Press a key to
// return)" under it, yellow and light cyan on red.
void ExpectErrorBox(const Screen& s, const std::string& text) {
  int half = static_cast<int>(text.size() / 2);
  int r = static_cast<int>((text.size() + 1) / 2 + 1);
  EXPECT_EQ(s.Text(40 - half, 11, static_cast<int>(text.size()) + 1), " " + text);
  EXPECT_EQ(s.AttrAt(40 - half + 1, 11), Attr(14, 4)) << text;
  EXPECT_EQ(s.Text(40 - half + r - 12, 12, 23), "(Press a key to return)") << text;
  EXPECT_EQ(s.AttrAt(40 - half + r - 12, 12), Attr(11, 4)) << text;
  EXPECT_EQ(s.AttrAt(40 - half, 10) >> 4, 4) << "window from column " << 40 - half;
  EXPECT_EQ(s.AttrAt(40 + r, 13) >> 4, 4) << "window to column " << 40 + r;
  EXPECT_EQ(s.AttrAt(40 + r + 1, 13) >> 4, 0) << "black right of the window";
}

const char kOldFile[] = "korvane Config file. Do not edit.\r\n970314\r\n";

// The entries of C:\6X86 and their bytes ("<dir>" for a directory), the
// files inside a directory under "DIR/NAME".
std::map<std::string, std::string> Entries(const Drive& c) {
  std::map<std::string, std::string> e;
  fs::path root = c.Host("C:\\6X86");
  for (const auto& entry : fs::recursive_directory_iterator(root))
    e[fs::relative(entry.path(), root).generic_string()] =
        entry.is_directory() ? "<dir>" : sim_test::ReadHost(entry.path());
  return e;
}

// KORVANE.CFG is a whole file palvern wrote.
void ExpectSaved(const Drive& c) {
  std::string bytes = c.Read("C:\\6X86\\KORVANE.CFG");
  EXPECT_EQ(bytes.substr(0, 35), "korvane Config file. Do not edit.\r\n");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 448);
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "END2.\r\n");
}

// A set of set values with every kind of state: d on bits whose defaults are
// 1, 0 and no change, an IORT default, regions 0 and 7 included.
setup::SetValues Prepared() {
  setup::SetValues s{};
  setup::InitSetValues();
  s = setup::setValues;
  s.cdValue = setup::kBitDefault;  // 0
  s.nwValue = 1;
  s.btbBits[0] = setup::kBitDefault, s.btbBits[3] = 1;
  s.ccrBits[0][0] = setup::kBitDefault;  // no change
  s.ccrBits[1][4] = setup::kBitDefault;  // 1 (NO_LOCK)
  s.ccrBits[2][1] = setup::kBitDefault;  // 0 (SADS)
  s.ccrBits[5][5] = 1;
  s.iortValue = setup::kIortDefault;     // 7
  s.arrInclude[0] = s.arrInclude[7] = true;
  s.rcrBits[0][0] = setup::kBitDefault;  // 1
  s.rcrBits[7][4] = 0;
  s.rcrBits[3][2] = 1;                   // region 3 not included: saved all the same
  s.dbr0Bits[5] = setup::kBitDefault;    // 1
  s.reg34Bits[7] = 0, s.reg38Bits[0] = 1;
  s.dor0Value = 0, s.dbrValue[0] = 255, s.dbrValue[2] = 17;
  s.dir3High = 0, s.dir3Low = 15;
  return s;
}

// ---- saving ---------------------------------------------------------------

// Started as C:\PKG\PALVERN.EXE in C:\WORK, F2 writes C:\PKG\KORVANE.CFG:
// the set values with the defaults in place of d, the ARR bytes and indexes
// 00h-FFh as read then (and nothing written), as a DOS text file.
TEST(PalvernSave, WritesTheFileIntoItsOwnDirectory) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\WORK\\README.TXT", "x");
  c.Write("C:\\PKG\\PALVERN.EXE", "MZ");
  pc.Set(0xC6, 0x0A).Set(0xC5, 0x0A).Set(0xD9, 0x00).Set(0xDB, 0x0D);
  setup::SetValues s = Prepared();
  WithSetValues(pc.From("C:\\PKG\\PALVERN.EXE", "\\WORK"), s);
  Outcome o = pc.Run("F2 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_TRUE(o.protocol.empty()) << o.protocol[0];

  Ops ops = o.OpsAfterKey(1);
  ASSERT_EQ(ops.size(), 24u + 256u);
  FileValues f = FromSetValues(s);
  static const uint8_t kArr[8][3] = {{0xC6, 0xC5, 0xC4}, {0xC9, 0xC8, 0xC7}, {0xCC, 0xCB, 0xCA}, {0xCF, 0xCE, 0xCD},
                                     {0xD2, 0xD1, 0xD0}, {0xD5, 0xD4, 0xD3}, {0xD8, 0xD7, 0xD6}, {0xDB, 0xDA, 0xD9}};
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 3; ++k) {
      const std::string& op = ops[static_cast<size_t>(r * 3 + k)];
      EXPECT_EQ(op.substr(0, 6), "rd " + palvern_test::Hex(kArr[r][k], 2) + "=");
      f.arr[r][k] = ReadValue(op);
    }
  EXPECT_EQ(f.arr[0][0], 0x0A);
  EXPECT_EQ(f.arr[7][2], 0x00);
  for (int i = 0; i < 256; ++i) {
    const std::string& op = ops[static_cast<size_t>(24 + i)];
    EXPECT_EQ(op.substr(0, 6), "rd " + palvern_test::Hex(static_cast<uint32_t>(i), 2) + "=");
    f.dump[i] = ReadValue(op);
  }
  EXPECT_EQ(f.dump[0xC6], 0x0A);

  ASSERT_TRUE(c.Exists("C:\\PKG\\KORVANE.CFG"));
  EXPECT_FALSE(c.Exists("C:\\WORK\\KORVANE.CFG"));
  EXPECT_FALSE(c.Exists("C:\\PKG\\KORVANE.NEW"));
  EXPECT_FALSE(c.Exists("C:\\PKG\\KORVANE.OLD"));
  std::string bytes = c.Read("C:\\PKG\\KORVANE.CFG");
  EXPECT_EQ(bytes, CfgBytes(f));
  std::vector<std::string> lines = CfgLines(f);
  EXPECT_EQ(lines.size(), 448u);
  // The ones the documented edge cases name.
  EXPECT_EQ(lines[CcrLine(1, 4) - 1], "1");
  EXPECT_EQ(lines[CcrLine(0, 0) - 1], "2");
  EXPECT_EQ(lines[kIortLine - 1], "7");
  EXPECT_EQ(lines[kCdLine - 1], "0");

  const Screen& box = o.Before(2);
  EXPECT_EQ(box.Text(17, 11, 45), "  Set data written to Config file korvane.cfg");
  EXPECT_EQ(box.AttrAt(17, 11), Attr(14, 1));
  EXPECT_EQ(box.AttrAt(51, 11), Attr(11, 1));
  EXPECT_EQ(box.Text(17, 12, 47), std::string(kReturn) + std::string(12, ' '));
  EXPECT_EQ(box.AttrAt(30, 12), Attr(10, 1));
  EXPECT_EQ(box.AttrAt(17, 10) >> 4, 1);
  EXPECT_EQ(box.AttrAt(63, 13) >> 4, 1);
  EXPECT_EQ(box.AttrAt(63, 14) >> 4, 0);
  EXPECT_EQ(box.AttrAt(64, 12) >> 4, 0);
  // Saving leaves the set values alone: the d are still d.
  EXPECT_EQ(setup::setValues.ccrBits[1][4], setup::kBitDefault);
  EXPECT_EQ(setup::setValues.iortValue, setup::kIortDefault);
}

// F2 over an older, longer file replaces it completely.
TEST(PalvernSave, ReplacesAnOlderFile) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", std::string(20000, 'x'));
  Outcome o = pc.Run("F2 Enter Esc");
  ASSERT_EQ(o.code, 0);
  ExpectSaved(c);
  EXPECT_EQ(Entries(c), (std::map<std::string, std::string>{{"KORVANE.CFG", c.Read("C:\\6X86\\KORVANE.CFG")}}));
}

// The user's own files and directories with the names the save would use
// for its new file and for the old one are never written over, moved or
// removed: the save takes the next free names (korvane.ne1, korvane.ol1)
// and leaves nothing of its own.
TEST(PalvernSave, TheUsersOwnNamesStayAsTheyAre) {
  struct Case {
    const char* name;
    std::vector<std::string> files, dirs;
  } cases[] = {
      {"UsersOldFile", {"KORVANE.OLD"}, {}},
      {"UsersNewFile", {"KORVANE.NEW"}, {}},
      {"OldIsADirectory", {}, {"KORVANE.OLD"}},
      {"NewIsADirectory", {}, {"KORVANE.NEW"}},
      {"BothAndTheFirstNumbers", {"KORVANE.NEW", "KORVANE.OL1"}, {"KORVANE.OLD", "KORVANE.NE1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Pc pc;
    Drive c(pc.machine());
    c.Write("C:\\6X86\\KORVANE.CFG", kOldFile);
    for (const std::string& f : k.files) c.Write("C:\\6X86\\" + f, "the user's " + f);
    for (const std::string& d : k.dirs) c.Write("C:\\6X86\\" + d + "\\INSIDE.TXT", "kept");
    std::map<std::string, std::string> before = Entries(c);
    Outcome o = pc.Run("F2 Enter Esc");
    ASSERT_EQ(o.code, 0) << o.stopReason;
    EXPECT_NE(o.Before(2).Find(11, "Set data written"), 0);
    ExpectSaved(c);
    std::map<std::string, std::string> after = Entries(c);
    before["KORVANE.CFG"] = after["KORVANE.CFG"];
    EXPECT_EQ(after, before);
  }
}

// A KORVANE.CFG that is no file is not palvern's to replace: access denied,
// and nothing on the drive changes.
TEST(PalvernSave, ADirectoryNamedKorvaneCfgIsLeftAlone) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG\\NOTES.TXT", "mine");
  std::map<std::string, std::string> before = Entries(c);
  Outcome o = pc.Run("F2 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  ExpectErrorBox(o.Before(2), "DOS-error: File access denied (5)");
  EXPECT_EQ(Entries(c), before);
  EXPECT_TRUE(fs::is_directory(c.Host("C:\\6X86\\KORVANE.CFG")));
}

// With every name of the new file's series taken the save cannot begin.
TEST(PalvernSave, NoFreeNameForTheNewFile) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", kOldFile);
  c.Write("C:\\6X86\\KORVANE.NEW", "taken");
  for (char n = '1'; n <= '9'; ++n) c.Write(std::string("C:\\6X86\\KORVANE.NE") + n, "taken");
  std::map<std::string, std::string> before = Entries(c);
  Outcome o = pc.Run("F2 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  ExpectErrorBox(o.Before(2), "DOS-error: File access denied (5)");
  EXPECT_EQ(Entries(c), before);
}

// A save that fails leaves the korvane.cfg saved before as it was (korvane
// reads it at the next boot) and no half-written file beside it.

struct SaveFault {
  const char* name;
  std::function<void(sim::Machine&, Drive&)> arrange;
  const char* text;
  bool bothLeft = false;  // neither rename back worked: the old file as korvane.old, the new one whole as korvane.new
};
void PrintTo(const SaveFault& c, std::ostream* os) { *os << c.name; }

class PalvernSaveFault : public ::testing::TestWithParam<SaveFault> {};

TEST_P(PalvernSaveFault, RedWindowWithTheDosError) {
  const SaveFault& p = GetParam();
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", kOldFile);
  p.arrange(pc.machine(), c);
  Outcome o = pc.Run("F2 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  ExpectErrorBox(o.Before(2), p.text);
  EXPECT_EQ(o.Before(2).Find(11, "Set data written"), 0);
  EXPECT_TRUE(Writes(o.OpsAfterKey(1)).empty());
  EXPECT_EQ(OpenLeft(pc.machine()), 0);
  if (p.bothLeft) {
    EXPECT_FALSE(c.Exists("C:\\6X86\\KORVANE.CFG"));
    EXPECT_EQ(c.Read("C:\\6X86\\KORVANE.OLD"), kOldFile);
    std::string bytes = c.Read("C:\\6X86\\KORVANE.NEW");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 448);
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "END2.\r\n");
  } else {
    EXPECT_EQ(c.Read("C:\\6X86\\KORVANE.CFG"), kOldFile);
    EXPECT_FALSE(fs::is_regular_file(c.Host("C:\\6X86\\KORVANE.NEW")));
    EXPECT_FALSE(c.Exists("C:\\6X86\\KORVANE.OLD"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalvernSaveFault,
    ::testing::Values(
        SaveFault{"ReadOnlyFile",
                  [](sim::Machine&, Drive& c) {
                    fs::permissions(c.Host("C:\\6X86\\KORVANE.CFG"), fs::perms::owner_write, fs::perm_options::remove);
                  },
                  "DOS-error: File access denied (5)"},
        SaveFault{"WriteProtected",
                  [](sim::Machine& m, Drive&) { m.dos().faults().CriticalError(sim::DosCall::kCreate, 1, sim::kCritWriteProtect); },
                  "DOS-error: Disk is write-protected (150)"},
        SaveFault{"DiskFull", [](sim::Machine& m, Drive&) { m.dos().faults().DiskFullAfter(1000); },
                  "DOS-error: Disk write error (101)"},
        SaveFault{"WriteFault",
                  [](sim::Machine& m, Drive&) { m.dos().faults().CriticalError(sim::DosCall::kWrite, 2, sim::kCritWriteFault); },
                  "DOS-error: Device write fault (160)"},
        SaveFault{"CloseFails", [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kClose, 1, 6); },
                  "DOS-error: Invalid file handle (6)"},
        SaveFault{"NoNameForTheOldFile",
                  [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kFindFirst, 3, 15); },
                  "DOS-error: Invalid drive number (15)"},
        SaveFault{"OldFileCannotStepAside", [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kRename, 1, 5); },
                  "DOS-error: File access denied (5)"},
        SaveFault{"NewFileCannotTakeTheName",
                  [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kRename, 2, 5); },
                  "DOS-error: File access denied (5)"},
        SaveFault{"NeitherFileGetsTheName",
                  [](sim::Machine& m, Drive&) {
                    m.dos().faults().FailCall(sim::DosCall::kRename, 2, 5);
                    m.dos().faults().FailCall(sim::DosCall::kRename, 3, 19);
                  },
                  "DOS-error: File access denied (5)", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Removing the old file is the save's last step; should it fail, the save
// is done all the same and the old file stays under the name it was given.
TEST(PalvernSave, TheOldFileThatCannotGoStaysUnderItsName) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", kOldFile);
  pc.machine().dos().faults().FailCall(sim::DosCall::kDelete, 1, 5);
  Outcome o = pc.Run("F2 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_NE(o.Before(2).Find(11, "Set data written"), 0);
  ExpectSaved(c);
  EXPECT_EQ(Entries(c), (std::map<std::string, std::string>{{"KORVANE.CFG", c.Read("C:\\6X86\\KORVANE.CFG")},
                                                            {"KORVANE.OLD", kOldFile}}));
}

// A save cut off at each of its steps (the power gone), then the next F3,
// korvane -config and F2 on the same drive: each reads a whole korvane.cfg
// or names the file the save left, and the next F2 saves in full without
// touching what the cut save left. Whatever the step, the older file is
// whole under some name.
struct SaveCut {
  const char* name;
  sim::DosCall call;
  unsigned nth;
  const char* cfg;   // "older", "new" or "" (none)
  const char* left;  // what the save left beside it
};
void PrintTo(const SaveCut& c, std::ostream* os) { *os << c.name; }

class PalvernSaveCut : public ::testing::TestWithParam<SaveCut> {};

TEST_P(PalvernSaveCut, TheNextRunsRecoverOrNameIt) {
  const SaveCut& k = GetParam();
  const std::string older = CfgBytes(SampleFile());
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", older);
  pc.machine().dos().faults().KillAt(k.call, k.nth);
  Outcome cut = pc.Run("F2 Enter Esc");
  ASSERT_TRUE(cut.stopped);
  ASSERT_EQ(cut.stopReason, "the power went off");
  pc.machine().dos().faults().Clear();

  std::map<std::string, std::string> left = Entries(c);
  std::string cfg = left.count("KORVANE.CFG") ? left["KORVANE.CFG"] : "";
  const std::string want = k.cfg;
  if (want == "older") {
    EXPECT_EQ(cfg, older);
  } else if (want == "new") {
    EXPECT_EQ(cfg.substr(cfg.size() - 7), "END2.\r\n");
  } else {
    EXPECT_EQ(left.count("KORVANE.CFG"), 0u);
  }
  std::string names;
  for (const auto& [name, bytes] : left)
    if (name != "KORVANE.CFG") names += (names.empty() ? "" : " ") + name;
  EXPECT_EQ(names, k.left);
  bool olderKept = cfg == older;
  for (const auto& [name, bytes] : left) olderKept |= bytes == older;
  EXPECT_TRUE(olderKept);

  // F3 in palvern's directory.
  setup::InitSetValues();
  Outcome load = pc.Run("F3 Enter Esc");
  ASSERT_EQ(load.code, 0) << load.stopReason;
  if (*k.cfg) {
    EXPECT_NE(load.Before(2).Find(11, "Set data loaded"), 0);
  } else {
    ExpectErrorBox(load.Before(2), "DOS-error: File not found (2), a save cut short left korvane.new");
  }

  // korvane -config from the same directory.
  Korvane boot = c.RunKorvane("-c");
  if (*k.cfg) {
    EXPECT_TRUE(boot.HasLine("Your processor is now set!")) << boot.out;
  } else {
    EXPECT_TRUE(boot.HasLine("WARNING! Error while handling korvane.cfg: File not found (2)")) << boot.out;
    EXPECT_TRUE(boot.HasLine("WARNING! A save cut short left korvane.new")) << boot.out;
  }
  EXPECT_EQ(Entries(c), left) << "reading changes nothing";

  // F2 saves in full; the cut save's files stay as they were.
  Outcome save = pc.Run("F2 Enter Esc");
  ASSERT_EQ(save.code, 0) << save.stopReason;
  EXPECT_NE(save.Before(2).Find(11, "Set data written"), 0);
  ExpectSaved(c);
  std::map<std::string, std::string> after = Entries(c);
  after.erase("KORVANE.CFG");
  left.erase("KORVANE.CFG");
  EXPECT_EQ(after, left);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PalvernSaveCut,
    ::testing::Values(SaveCut{"WhileWriting", sim::DosCall::kWrite, 2, "older", "KORVANE.NEW"},
                      SaveCut{"BeforeTheOlderStepsAside", sim::DosCall::kRename, 1, "older", "KORVANE.NEW"},
                      SaveCut{"BetweenTheRenames", sim::DosCall::kRename, 2, "", "KORVANE.NEW KORVANE.OLD"},
                      SaveCut{"BeforeTheOlderGoes", sim::DosCall::kDelete, 1, "new", "KORVANE.OLD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Beside a korvane.new of the user's the cut save's new file is korvane.ne1,
// and that is the name F3 and korvane -config give.
TEST(PalvernSave, ACutSaveIsNamedByTheNameItTook) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", CfgBytes(SampleFile()));
  c.Write("C:\\6X86\\KORVANE.NEW", "mine");
  pc.machine().dos().faults().KillAt(sim::DosCall::kRename, 2);
  ASSERT_EQ(pc.Run("F2 Enter Esc").stopReason, "the power went off");
  pc.machine().dos().faults().Clear();
  EXPECT_EQ(c.Read("C:\\6X86\\KORVANE.NEW"), "mine");
  EXPECT_EQ(c.Read("C:\\6X86\\KORVANE.OLD"), CfgBytes(SampleFile()));
  Outcome load = pc.Run("F3 Enter Esc");
  ASSERT_EQ(load.code, 0) << load.stopReason;
  ExpectErrorBox(load.Before(2), "DOS-error: File not found (2), a save cut short left korvane.ne1");
  Korvane boot = c.RunKorvane("-c");
  EXPECT_TRUE(boot.HasLine("WARNING! A save cut short left korvane.ne1")) << boot.out;
}

// ---- loading ----------------------------------------------------------------

// F3 reads korvane.cfg of the current directory: every value into the set
// values, the ARR bytes of regions 1 and 6 to the registers at once (low,
// middle, high byte) and nothing else written; regions the file leaves out
// keep their set values and include flags.
TEST(PalvernLoad, ReadsTheCurrentDirectoryAndWritesTheIncludedArrs) {
  Pc pc;
  Drive c(pc.machine());
  FileValues f = SampleFile();
  c.Write("C:\\WORK\\KORVANE.CFG", CfgBytes(f));
  FileValues other = f;
  other.cd = 1;
  c.Write("C:\\6X86\\KORVANE.CFG", CfgBytes(other));  // palvern's own directory: not read
  setup::InitSetValues();
  setup::SetValues before = setup::setValues;
  before.arrInclude[2] = true, before.rcrBits[2][0] = 1, before.rcrBits[4][7] = setup::kBitDefault;
  WithSetValues(pc.From("C:\\6X86\\PALVERN.EXE", "\\WORK"), before);
  Outcome o = pc.Run("F3 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_TRUE(o.protocol.empty()) << o.protocol[0];
  EXPECT_EQ(Dump(setup::setValues), Dump(LoadedUpTo(before, f, 1000)));
  EXPECT_EQ(setup::setValues.cdValue, 0);
  EXPECT_TRUE(setup::setValues.arrInclude[2]);
  EXPECT_EQ(Writes(o.OpsAfterKey(1)),
            (Ops{"wr C9=17", "wr C8=20", "wr C7=00", "wr D8=1C", "wr D7=C0", "wr D6=E0"}));
  EXPECT_EQ(pc.Reg(0xD6), 0xE0);

  const Screen& box = o.Before(2);
  EXPECT_EQ(box.Text(17, 11, 45), " Set data loaded from Config file korvane.cfg");
  EXPECT_EQ(box.AttrAt(17, 11), Attr(14, 1));
  EXPECT_EQ(box.AttrAt(51, 11), Attr(11, 1));
  EXPECT_EQ(box.Text(17, 12, 43), "    Only ARR (not RCR) data written to regs");
  EXPECT_EQ(box.AttrAt(21, 12), Attr(14, 1));
  EXPECT_EQ(box.Text(17, 13, 35), kReturn);
  EXPECT_EQ(box.AttrAt(30, 13), Attr(10, 1));
  EXPECT_EQ(box.AttrAt(63, 14) >> 4, 1);
  EXPECT_EQ(box.AttrAt(63, 15) >> 4, 0);
}

// Files palvern accepts although they differ from what it writes.
struct Accepted {
  const char* name;
  std::function<std::string(FileValues&)> file;
};
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }
class PalvernLoadAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(PalvernLoadAccepts, LoadsEveryValue) {
  Pc pc;
  Drive c(pc.machine());
  FileValues f = SampleFile();
  c.Write("C:\\6X86\\KORVANE.CFG", GetParam().file(f));
  setup::InitSetValues();
  setup::SetValues start = setup::setValues;
  Outcome o = pc.Run("F3 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  EXPECT_EQ(o.Before(2).Text(17, 11, 34), " Set data loaded from Config file ");
  EXPECT_EQ(Dump(setup::setValues), Dump(LoadedUpTo(start, f, 1000)));
}

std::string WithLine(FileValues& f, int line, const std::string& text) {
  std::vector<std::string> l = CfgLines(f);
  l[static_cast<size_t>(line - 1)] = text;
  return JoinCrLf(l);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalvernLoadAccepts,
    ::testing::Values(
        Accepted{"StampWithLeadingZero", [](FileValues& f) { return WithLine(f, 2, "0970314"); }},
        Accepted{"Line3NotChecked", [](FileValues& f) { return WithLine(f, 3, "anything"); }},
        Accepted{"Dor0NoChange", [](FileValues& f) { f.dor0 = 256; return CfgBytes(f); }},
        Accepted{"IortDefault", [](FileValues& f) { f.iort = 9; return CfgBytes(f); }},
        Accepted{"BitStateWithLeadingZeros", [](FileValues& f) {
                   f.ccr[2][2] = 1;
                   return WithLine(f, CcrLine(2, 2), "001");
                 }},
        Accepted{"LowerCaseFlagIsNotIncluded", [](FileValues& f) {
                   f.include[1] = false;
                   return WithLine(f, RegionLine(1), "y");
                 }},
        // The lines of a region left out are skipped unread.
        Accepted{"SkippedRegionMayHoldAnything", [](FileValues& f) {
                   std::vector<std::string> l = CfgLines(f);
                   for (int i = 1; i < 12; ++i) l[static_cast<size_t>(RegionLine(3) - 1 + i)] = "junk";
                   return JoinCrLf(l);
                 }},
        Accepted{"NothingAfterEnd", [](FileValues& f) {
                   std::vector<std::string> l = CfgLines(f);
                   l.resize(kEndLine);
                   return JoinCrLf(l);
                 }},
        Accepted{"EndsWithCtrlZ", [](FileValues& f) {
                   std::vector<std::string> l = CfgLines(f);
                   l.resize(kEndLine);
                   return JoinCrLf(l) + "\x1A" + "garbage";
                 }},
        Accepted{"UnixLineEnds", [](FileValues& f) {
                   std::string s;
                   for (const std::string& line : CfgLines(f)) s += line + "\n";
                   return s;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

class PalvernLoadError : public ::testing::TestWithParam<LoadErrorCase> {};

// The red window, the values read before the faulty line stored, the ARR
// bytes before it written, nothing after it.
TEST_P(PalvernLoadError, StopsAtTheFaultyLine) {
  const LoadErrorCase& e = GetParam();
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", Faulty(e));
  setup::InitSetValues();
  setup::SetValues start = setup::setValues;
  Outcome o = pc.Run("F3 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  ExpectErrorBox(o.Before(2), std::string("Load Error: ") + e.message);
  EXPECT_EQ(Dump(setup::setValues), Dump(LoadedUpTo(start, SampleFile(), e.line)));
  Ops want;
  for (const Step& s : ArrStepsBefore(SampleFile(), e.line))
    want.push_back("wr " + palvern_test::Hex(s.index, 2) + "=" + palvern_test::Hex(s.value, 2));
  EXPECT_EQ(Writes(o.OpsAfterKey(1)), want);
  EXPECT_EQ(OpenLeft(pc.machine()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PalvernLoadError, ::testing::ValuesIn(kLoadErrors),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoadFault {
  const char* name;
  std::function<void(sim::Machine&, Drive&)> arrange;
  std::vector<std::string> boxes;  // the windows, one per key
  bool loaded;                     // every value was stored
};
void PrintTo(const LoadFault& c, std::ostream* os) { *os << c.name; }
class PalvernLoadFault : public ::testing::TestWithParam<LoadFault> {};

TEST_P(PalvernLoadFault, RedWindows) {
  const LoadFault& p = GetParam();
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", CfgBytes(SampleFile()));
  p.arrange(pc.machine(), c);
  setup::InitSetValues();
  setup::SetValues start = setup::setValues;
  std::string keys = "F3";
  for (size_t i = 0; i < p.boxes.size(); ++i) keys += " Enter";
  Outcome o = pc.Run(keys + " Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  for (size_t i = 0; i < p.boxes.size(); ++i) ExpectErrorBox(o.Before(2 + i), p.boxes[i]);
  EXPECT_EQ(o.Before(2 + p.boxes.size()).Find(11, "Set data loaded"), 0);
  EXPECT_EQ(Dump(setup::setValues), Dump(p.loaded ? LoadedUpTo(start, SampleFile(), 1000) : start));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalvernLoadFault,
    ::testing::Values(
        LoadFault{"Missing", [](sim::Machine&, Drive& c) { fs::remove(c.Host("C:\\6X86\\KORVANE.CFG")); },
                  {"DOS-error: File not found (2)"}, false},
        LoadFault{"ADirectory",
                  [](sim::Machine&, Drive& c) {
                    fs::remove(c.Host("C:\\6X86\\KORVANE.CFG"));
                    fs::create_directories(c.Host("C:\\6X86\\KORVANE.CFG"));
                  },
                  {"DOS-error: File access denied (5)"}, false},
        LoadFault{"OpenFails", [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kOpen, 1, 4); },
                  {"DOS-error: Too many open files (4)"}, false},
        LoadFault{"ReadFault",
                  [](sim::Machine& m, Drive&) { m.dos().faults().CriticalError(sim::DosCall::kRead, 1, sim::kCritReadFault); },
                  {"DOS-error: Device read fault (161)"}, false},
        LoadFault{"CloseFails", [](sim::Machine& m, Drive&) { m.dos().faults().FailCall(sim::DosCall::kClose, 1, 6); },
                  {"DOS-error: Invalid file handle (6)"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that fails part-way: what was read before stays, no load error.
TEST(PalvernLoad, ReadFaultPartWay) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", CfgBytes(SampleFile()));
  pc.machine().dos().faults().CriticalError(sim::DosCall::kRead, 3, sim::kCritCrc);
  setup::InitSetValues();
  Outcome o = pc.Run("F3 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  ExpectErrorBox(o.Before(2), "DOS-error: CRC error in data (154)");
  EXPECT_EQ(setup::setValues.ccrBits[0][1], SampleFile().ccr[0][1]) << "read before the fault";
  EXPECT_EQ(setup::setValues.dor0Value, 256) << "after it";
  EXPECT_FALSE(setup::setValues.arrInclude[6]);
}

// A format error and then a failing close: both windows, the load error first.
TEST(PalvernLoad, FormatErrorThenCloseError) {
  Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\KORVANE.CFG", Faulty(kLoadErrors[2]));
  pc.machine().dos().faults().FailCall(sim::DosCall::kClose, 1, 6);
  Outcome o = pc.Run("F3 Enter Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  ExpectErrorBox(o.Before(2), "Load Error: Incompatible version");
  ExpectErrorBox(o.Before(3), "DOS-error: Invalid file handle (6)");
}

// F2, then F3 on start values: the saved values come back, d resolved.
TEST(PalvernLoad, SavedFileLoadsBack) {
  Pc pc;
  Drive c(pc.machine());
  setup::SetValues s = Prepared();
  WithSetValues(pc, s);
  setup::InitSetValues();
  setup::SetValues start = setup::setValues;
  pc.AtKey(3, [start](sim::Machine&) { setup::setValues = start; });
  Outcome o = pc.Run("F2 Enter F3 Enter Esc");
  ASSERT_EQ(o.code, 0) << o.stopReason;
  setup::SetValues want = LoadedUpTo(start, FromSetValues(s), 1000);
  EXPECT_EQ(Dump(setup::setValues), Dump(want));
  EXPECT_EQ(setup::setValues.ccrBits[1][4], 1);
  EXPECT_EQ(setup::setValues.ccrBits[0][0], 2);
  EXPECT_EQ(setup::setValues.iortValue, 7);
  EXPECT_EQ(setup::setValues.rcrBits[3][2], 2) << "region 3 was not included";
  EXPECT_EQ(OpenLeft(pc.machine()), 0);
}

}  // namespace
}  // namespace cfg_test
