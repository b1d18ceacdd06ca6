// A run of INSTALL stopped in the middle of replacing C:\AUTOEXEC.BAT (a
// power cut, a reset) and the run after it: the old file is offered back
// before anything else, and no later run writes a backup over the only
// copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"

namespace install_test {
namespace {

using sim::DosCall;

const std::string kOld = Dos({"@ECHO OFF", "PROMPT $p$g ", "VER"});
const std::string kNew =
    Dos({"@ECHO OFF", kKorvaneMarker, "C:\\6X86\\korvane.exe ", "PROMPT $p$g ", "VER"});
// Install korvane at the beginning: boxes, analysis, parameters, confirmation.
const char kInstallKorvane[] = "Enter Down Space Enter Enter Enter Enter Enter";

const char kHeading[] = "     AN EARLIER RUN OF INSTALL WAS INTERRUPTED!";
const char kMenuHeading[] = "     NOW WHAT SHOULD WE DO TODAY?";

class Recovery : public ::testing::Test {
 protected:
  InstallerPc pc;
  std::optional<std::string> Get(const std::string& name) const {
    if (!std::filesystem::exists(pc.DriveFolder() / name)) return std::nullopt;
    return pc.ReadFile("C:\\" + name);
  }
  void Leave(const std::string& name, const std::string& bytes) const { pc.WriteFile("C:\\" + name, bytes); }
};

// ---- what a stopped run leaves, and the question at the next start ------------------

struct LeftCase {
  const char* name;
  std::optional<std::string> krv, next;  // AUTOEXEC.KRV and AUTOEXEC.$$$ left; AUTOEXEC.BAT is gone
  std::string where;                     // the line that names the file
  std::string from;                      // what is put back
};
void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

const LeftCase kLeftCases[] = {
    // Stopped between removing AUTOEXEC.BAT and renaming the new file.
    {"TheBackupAndTheNewFile", kOld, kNew, " The one before the interrupted change is C:\\AUTOEXEC.KRV.", kOld},
    {"TheBackupAlone", kOld, std::nullopt, " The one before the interrupted change is C:\\AUTOEXEC.KRV.", kOld},
    {"TheNewFileAlone", std::nullopt, kNew, " The changed one is C:\\AUTOEXEC.$$$.", kNew},
};

class Left : public Recovery, public ::testing::WithParamInterface<LeftCase> {};

TEST_P(Left, TheOldFileIsOfferedBackBeforeAnythingElse) {
  const LeftCase& c = GetParam();
  if (c.krv) Leave("AUTOEXEC.KRV", *c.krv);
  if (c.next) Leave("AUTOEXEC.$$$", *c.next);
  Leave("CONFIG.SYS", "FILES=30\r\n");
  // Put it back, then Esc in the action menu.
  InstallerPc::Outcome o = pc.Run("Enter Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  const Screen& asked = o.Before(1);
  EXPECT_EQ(asked.Work(2), kHeading);
  EXPECT_EQ(asked.Work(4), " AUTOEXEC.BAT file not found in C:\\ !");
  EXPECT_EQ(asked.Work(5), c.where);
  EXPECT_EQ(asked.Work(6), " Before anything else, let's put it back.");
  EXPECT_EQ(o.Attr(1, 2, 9), 0x0C) << "light red";
  EXPECT_EQ(o.Attr(1, 31, 11), 0x0A) << "the choice in light green";
  const Screen& done = o.Before(2);
  EXPECT_EQ(done.Work(8), " Putting " + std::string(c.krv ? "C:\\AUTOEXEC.KRV" : "C:\\AUTOEXEC.$$$") +
                              " back as AUTOEXEC.BAT ... OK");
  EXPECT_EQ(done.Work(10), "  Press any key to continue.");
  EXPECT_EQ(o.Last().Work(2), kMenuHeading);
  EXPECT_EQ(Get("AUTOEXEC.BAT"), c.from);
  EXPECT_EQ(Get("AUTOEXEC.KRV"), c.krv) << "the backup stays";
  EXPECT_EQ(Get("AUTOEXEC.$$$"), std::nullopt);
  EXPECT_EQ(Get("AUTOEXEC.KR$"), std::nullopt);
  EXPECT_EQ(pc.machine().dos().OpenFiles(), 0);
}

TEST_P(Left, QuitLeavesEveryFileAsItIsAndTheScreenSaysWhereTheOldOneIs) {
  const LeftCase& c = GetParam();
  if (c.krv) Leave("AUTOEXEC.KRV", *c.krv);
  if (c.next) Leave("AUTOEXEC.$$$", *c.next);
  Files before = pc.DriveC();
  InstallerPc::Outcome o = pc.Run("Q Enter");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.Last().Work(5), c.where);
  EXPECT_EQ(o.Last().Work(6), " Before anything else, let's quit.");
  EXPECT_EQ(pc.DriveC(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, Left, ::testing::ValuesIn(kLeftCases), case_name::FromPrintTo{});

// With AUTOEXEC.BAT there, what a stopped run left beside it is no question:
// that file is the one before the run.
TEST_F(Recovery, WithAutoexecThereNothingIsAsked) {
  pc.Autoexec(kOld);
  Leave("AUTOEXEC.$$$", "@ECHO OF");
  Leave("AUTOEXEC.KR$", "@EC");
  InstallerPc::Outcome o = pc.Run(kInstallKorvane);
  EXPECT_EQ(o.exitCode, 0);
  for (const Screen& s : o.screens) EXPECT_NE(s.Work(2), kHeading);
  EXPECT_EQ(Get("AUTOEXEC.BAT"), kNew);
  EXPECT_EQ(Get("AUTOEXEC.KRV"), kOld);
  EXPECT_EQ(Get("AUTOEXEC.$$$"), std::nullopt);
  EXPECT_EQ(Get("AUTOEXEC.KR$"), std::nullopt);
}

TEST_F(Recovery, APutBackThatFailsNamesTheBackupAndKeepsIt) {
  Leave("AUTOEXEC.KRV", kOld);
  Leave("AUTOEXEC.$$$", kNew);
  pc.machine().dos().faults().FailCall(DosCall::kCreate, 1, 5);
  InstallerPc::Outcome o = pc.Run("Enter Enter");
  EXPECT_EQ(o.exitCode, 2);
  const std::string m = "AUTOEXEC.BAT lost! Copy C:\\AUTOEXEC.KRV back: File access denied (5)";
  EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ");
  EXPECT_EQ(Get("AUTOEXEC.BAT"), std::nullopt);
  EXPECT_EQ(Get("AUTOEXEC.KRV"), kOld);
  EXPECT_EQ(Get("AUTOEXEC.KR$"), std::nullopt);
}

// The older backup stays whole until the new one has taken its place.
TEST_F(Recovery, ABackupThatFailsLeavesTheOlderOneWhole) {
  pc.Autoexec(kOld);
  const std::string older = Dos({"@ECHO OFF", "REM the backup of an earlier run"});
  Leave("AUTOEXEC.KRV", older);
  pc.machine().dos().faults().DiskFullAfter(5);
  InstallerPc::Outcome o = pc.Run(kInstallKorvane);
  EXPECT_EQ(o.exitCode, 2);
  const std::string m = "Error writing AUTOEXEC.KRV: Disk write error (4, 101)";
  EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ");
  EXPECT_EQ(Get("AUTOEXEC.BAT"), kOld);
  EXPECT_EQ(Get("AUTOEXEC.KRV"), older);
  EXPECT_EQ(Get("AUTOEXEC.KR$"), std::nullopt);
}

// ---- a run killed at each step of the replacement, then a second run ----------------

struct KillCase {
  const char* name;
  DosCall call;
  unsigned nth;
  const char* secondKeys;
  std::string bat, krv;  // after the second run
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kKillCases[] = {
    // The backup half made: AUTOEXEC.BAT is still the old one.
    {"WhileTheBackupIsWritten", DosCall::kWrite, 1, kInstallKorvane, kNew, kOld},
    {"BeforeTheBackupTakesItsPlace", DosCall::kRename, 1, kInstallKorvane, kNew, kOld},
    {"AfterTheBackup", DosCall::kCreate, 2, kInstallKorvane, kNew, kOld},
    {"BeforeTheOldFileIsRemoved", DosCall::kDelete, 2, kInstallKorvane, kNew, kOld},
    // The old file removed, the new one not yet renamed: it is put back,
    // then the install is done again.
    {"AfterTheOldFileIsRemoved", DosCall::kRename, 2, "Enter Enter Enter Down Space Enter Enter Enter Enter Enter",
     kNew, kOld},
    // Or the user quits, and the old lines are in AUTOEXEC.KRV.
    {"AfterTheOldFileIsRemovedAndQuit", DosCall::kRename, 2, "Q Enter", "", kOld},
};

class Killed : public Recovery, public ::testing::WithParamInterface<KillCase> {};

TEST_P(Killed, TheSecondRunEndsWithTheOldLinesWhereTheScreenSays) {
  const KillCase& c = GetParam();
  pc.Autoexec(kOld);
  pc.machine().dos().faults().KillAt(c.call, c.nth);
  InstallerPc::Outcome first = pc.Run(kInstallKorvane);
  ASSERT_TRUE(first.stopped);
  pc.machine().dos().faults().Clear();
  InstallerPc::Outcome second = pc.Run(c.secondKeys);
  EXPECT_FALSE(second.stopped) << second.exitCode;
  EXPECT_EQ(Get("AUTOEXEC.KRV"), c.krv);
  if (c.bat.empty()) {
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(Get("AUTOEXEC.BAT"), std::nullopt);
    EXPECT_EQ(second.Last().Work(5), " The one before the interrupted change is C:\\AUTOEXEC.KRV.");
  } else {
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(Get("AUTOEXEC.BAT"), c.bat);
    EXPECT_EQ(Get("AUTOEXEC.$$$"), std::nullopt);
    EXPECT_EQ(Get("AUTOEXEC.KR$"), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, Killed, ::testing::ValuesIn(kKillCases), case_name::FromPrintTo{});

}  // namespace
}  // namespace install_test
