// What INSTALL leaves behind on every way out, and what it holds while it
// runs: cursor shape, verify flag, drive and directory, text attribute; the
// run-time error report; the start-up values; the start-up files it makes
// and the errors making them; Beep; the final confirmations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/state.h"
#include "installer/ui.h"
#include "platform/sim/keyboard.h"
#include "runtime/crt.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"
#include "tests/support/text_str.h"

namespace install_test {
namespace {

using installer::state;

using sim_test::Str;

// High byte of the cursor shape is the start line; bit 5 of it (20h) switches the cursor off on PC
// video hardware.
constexpr uint16_t kHidden = 0x2000;

// SetUp puts an AUTOEXEC.BAT on C:, because without one INSTALL first stops to offer making it and
// the key lists here would be one screen off. Tests that need the file missing use an InstallerPc
// of their own.
class Restore : public ::testing::Test {
 protected:
  InstallerPc pc;
  void SetUp() override { pc.Autoexec("@ECHO OFF\r\n"); }
  // Fits runs started from C:\6X86 alone; a run started elsewhere has to check its own drive and
  // directory, as the test from the root does. `why` carries the case name, since the checks run
  // inside a loop.
  void ExpectRestored(const char* why) {
    EXPECT_EQ(pc.machine().video().CursorShape(), kStartShape) << why;
    EXPECT_FALSE(pc.machine().dos().GetVerify()) << why;
    EXPECT_EQ(pc.machine().dos().CurrentDrive(), 'C') << why;
    EXPECT_EQ(pc.machine().dos().CurrentDirectory('C'), "\\6X86") << why;
    EXPECT_EQ(rt::TextAttr(), 0x07) << why;
    EXPECT_EQ(pc.machine().screen().CursorX(), 80) << why;
    EXPECT_EQ(pc.machine().screen().CursorY(), 25) << why;
  }
};

// Runs INSTALL to its end by nine different ways and applies the same checks after each. Exit code
// 0 stands for a finished run, 1 for one given up or refused and 2 for an error, so a case that
// left by the wrong door shows in the code before the restore checks mean anything.
TEST_F(Restore, EveryWayOutPutsBackWhatStartUpFound) {
  struct Case {
    const char* name;
    std::string autoexec;
    const char* keys;
    int exitCode;
  } cases[] = {
      {"EscAtTheMenu", "@ECHO OFF\r\n", "Esc", 1},
      {"EscOnTheParameterScreen", "@ECHO OFF\r\n", "Enter Down Space Enter Enter Esc", 1},
      {"NothingToUninstall", "@ECHO OFF\r\n", "U Enter Space Enter Enter", 0},
      {"AlreadyInstalled", Fixture("INSTALLED.BAT"), "Enter Down Space Enter Enter", 1},
      {"LineTooLong", std::string(300, 'x') + "\r\n", "Enter Down Space Enter Enter", 2},
      {"Uninstalled", Fixture("INSTALLED.BAT"), "U Enter Space Enter Enter Enter", 0},
      {"Installed", "@ECHO OFF\r\n", "Enter Down Space Enter Enter Enter Enter Enter", 0},
      {"EscInThePathEditor", "@ECHO OFF\r\n", "Enter Space Enter Esc", 1},
      {"ACopyError", "@ECHO OFF\r\n", "Enter Space Enter F6 Enter Enter Enter Enter", 2},
  };
  // The cases share one machine: what a run leaves on C:, such as a backup, is still there for the
  // next, and so is a cursor or verify flag not put back. Just AUTOEXEC.BAT is written anew.
  for (const auto& c : cases) {
    pc.Autoexec(c.autoexec);
    InstallerPc::Outcome o = pc.Run(c.keys);
    EXPECT_EQ(o.exitCode, c.exitCode) << c.name;
    EXPECT_FALSE(o.stopped) << c.name;
    ExpectRestored(c.name);
  }
}

// Six keys give six moments, each taken while INSTALL waits for that key, and At counts them from
// 1. So At(1) is the menu, At(5) the pause that the second to last Enter ends, and At(6) the
// parameter screen that gets Esc.
TEST_F(Restore, VerifyOnAndTheCursorShownOnlyWhileAPromptWaits) {
  InstallerPc::Outcome o = pc.Run("Enter Down Space Enter Enter Esc");
  // The menu, two check-box waits, the pause after the analysis, the parameter screen.
  ASSERT_EQ(o.moments.size(), 6u);
  // Verify is on at each wait, while ExpectRestored wants it off after the run: together they show
  // that INSTALL switches it on itself and back again.
  for (const auto& m : o.moments) EXPECT_TRUE(m.verify);
  EXPECT_EQ(o.At(1).cursorShape, kStartShape);
  EXPECT_EQ(o.At(3).cursorShape, kStartShape);
  EXPECT_EQ(o.At(5).cursorShape, kHidden) << "a pause";
  EXPECT_EQ(o.At(6).cursorShape, kStartShape);
  // On the prompt's word: column 27 of the menu's row 4.
  EXPECT_EQ(o.At(1).cursorX, 28);
  EXPECT_EQ(o.At(1).cursorY, 9);
  EXPECT_EQ(o.At(2).cursorX, 8);
  EXPECT_EQ(o.At(2).cursorY, 9);
}

// Probing the drives up to G: must not leave INSTALL on the last one found. The Esc at the
// parameter screen stops the run after the probe but before anything is written, with the results
// still in `state`.
TEST_F(Restore, TheStartupDriveAndDirectoryComeBackAfterTheDriveProbe) {
  InstallerPc other;
  sim_test::TempDir drive;
  const std::filesystem::path& d = drive.Path();
  std::filesystem::create_directories(d / "TOOLS" / "CPU");
  other.machine().dos().Mount('G', d);
  other.Autoexec("@ECHO OFF\r\n");
  InstallerPc::Outcome o = other.Run("Enter Down Space Enter Enter Esc", "", "\\6X86");
  EXPECT_EQ(state.lastDrive, 'G');
  EXPECT_EQ(Str(state.currentDirectory), "C:\\6X86");
  // The install path is the current directory with a closing backslash, ready for a file name to
  // be added: C:\6X86 becomes C:\6X86\.
  EXPECT_EQ(Str(state.installPath), "C:\\6X86\\");
  EXPECT_EQ(other.machine().dos().CurrentDrive(), 'C');
}

TEST_F(Restore, StartedFromARootTheInstallPathIsTheRoot) {
  pc.WriteFile("C:\\KORVANE.EXE", "MZ");
  InstallerPc::Outcome o = pc.Run("Enter Down Space Enter Enter Esc", "", "\\");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(Str(state.currentDirectory), "C:\\");
  EXPECT_EQ(Str(state.installPath), "C:\\");
  EXPECT_EQ(state.lastDrive, 'C');
  EXPECT_EQ(pc.machine().dos().CurrentDirectory('C'), "\\");
}

// Makes the way out itself fail. Error 3 from the directory change becomes the run-time error
// number, which is shown in the window and also returned as the exit code.
TEST_F(Restore, AFailureToGetBackIsARunTimeErrorReportedInTheRedWindow) {
  // The second directory change is Terminate's (the first ends the drive probe).
  pc.machine().dos().faults().FailCall(sim::DosCall::kChDir, 2, 3);
  // Esc leaves the menu and so starts the failing exit; Enter answers the report. Before(2) is
  // therefore the screen with the report on it.
  InstallerPc::Outcome o = pc.Run("Esc Enter");
  EXPECT_EQ(o.exitCode, 3);
  EXPECT_FALSE(o.stopped);
  const Screen& report = o.Before(2);
  // "Runtime error: Path not found (3)", 33 characters: columns 24 to 58.
  EXPECT_EQ(report.At(24, 10, 35), std::string(35, ' '));
  EXPECT_EQ(report.At(24, 11, 35), " Runtime error: Path not found (3) ");
  // Compares the label's 24 characters and leaves out the address after them, which depends on the
  // build.
  EXPECT_EQ(report.At(24, 12, 35).substr(0, 24), "  Error address in hex: ");
  EXPECT_EQ(report.At(30, 13, 23), "(Press any key to exit)");
  // The failed directory change must not cut the clean-up short: cursor and verify flag are still
  // put back.
  EXPECT_EQ(pc.machine().video().CursorShape(), kStartShape);
  EXPECT_FALSE(pc.machine().dos().GetVerify());
}

// Any command-line text makes INSTALL print its banner and leave with 1 before it draws a screen
// or reads a key.
TEST_F(Restore, ParametersLeaveEverythingAsItWas) {
  // A shape set just for this test, so that a program that writes a fixed shape on its way out
  // would be caught.
  pc.machine().video().SetCursorShape(0x0D0E);
  InstallerPc::Outcome o = pc.Run("", "anything");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_TRUE(o.screens.empty());
  EXPECT_EQ(pc.machine().video().CursorShape(), 0x0D0E);
  EXPECT_FALSE(pc.machine().dos().GetVerify());
  EXPECT_EQ(pc.machine().screen().RowText(2), "korvane INSTALL program v0.78");
  EXPECT_EQ(pc.machine().screen().RowText(6), "");
}

// ---- the start-up files ---------------------------------------------------------------

TEST_F(Restore, MakingAStartupFileFails) {
  struct Case {
    const char* name;
    // Decides which file a fault hits: with AUTOEXEC.BAT present, the first file created, and the
    // first closed, is CONFIG.SYS.
    bool autoexecThere;
    void (*fault)(sim::DosFs&);
    const char* keys;
    // Includes the blank on either side. The brackets hold the step and then the error code, so
    // code 5 injected into the first create shows as (1, 5).
    std::string message;
  } cases[] = {
      {"CreatingAutoexec", false, [](sim::DosFs& d) { d.faults().FailCall(sim::DosCall::kCreate, 1, 5); }, "Enter Enter Enter",
       " Error opening new AUTOEXEC.BAT: File access denied (1, 5) "},
      {"DiskFullWritingAutoexec", false, [](sim::DosFs& d) { d.faults().DiskFullAfter(0); }, "Enter Enter Enter",
       " Error closing new AUTOEXEC.BAT: Disk write error (3, 101) "},
      {"CreatingConfigSys", true, [](sim::DosFs& d) { d.faults().FailCall(sim::DosCall::kCreate, 1, 3); }, "Enter Enter Enter",
       " Error opening new CONFIG.SYS: Path not found (4, 3) "},
      {"ClosingConfigSys", true, [](sim::DosFs& d) { d.faults().FailCall(sim::DosCall::kClose, 1, 6); }, "Enter Enter Enter",
       " Error closing new CONFIG.SYS: Invalid file handle (6, 6) "},
  };
  for (const auto& c : cases) {
    // A new machine for each case, because the fixture's already has an AUTOEXEC.BAT and because
    // faults count calls.
    InstallerPc fresh;
    if (c.autoexecThere) fresh.WriteFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n");
    c.fault(fresh.machine().dos());
    InstallerPc::Outcome o = fresh.Run(c.keys);
    EXPECT_EQ(o.exitCode, 2) << c.name;
    // The length without the two outer blanks, from which the centred box column follows. The
    // first message has 57 characters: 40 - 28 = 12, so with its blanks it fills columns 12 to 70.
    int n = static_cast<int>(c.message.size()) - 2;
    EXPECT_EQ(o.Last().At(40 - n / 2, 11, n + 2), c.message) << c.name;
    EXPECT_EQ(o.screens.size(), 3u) << c.name;
  }
}

// Goes through both questions and quits at the second. The AUTOEXEC.BAT made by then stays on the
// disk, although the run ends with 1.
TEST_F(Restore, TheStartupFileScreens) {
  InstallerPc fresh;
  InstallerPc::Outcome o = fresh.Run("Enter Enter Space Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(fresh.ReadFile("C:\\AUTOEXEC.BAT"), "@echo off\r\n");
  EXPECT_EQ(fresh.DriveC().count("CONFIG.SYS"), 0u) << "quit at the second";
  EXPECT_EQ(o.Before(3).WorkLines(),
            (std::vector<std::string>{
                "     CHECKING PRESENCE OF AUTOEXEC.BAT AND CONFIG.SYS",
                " AUTOEXEC.BAT file not found in C:\\ !",
                " This means that it really doesn't exist, or INSTALL is confused.",
                " INSTALL naturally needs an AUTOEXEC.BAT file, so let's make one.",
                " CONFIG.SYS file not found in C:\\ !",
                " This means that it really doesn't exist either, or INSTALL is confused.",
                " To execute AUTOEXEC.BAT it is needed, so let's make one.",
            }));
  EXPECT_EQ(o.Attr(3, 3, 9), 0x0C) << "light red";
  EXPECT_EQ(o.Attr(3, 3, 10), 0x0B) << "light cyan";
  EXPECT_EQ(o.Attr(3, 58, 16), 0x0A) << "the word, light green";
  EXPECT_EQ(o.At(3).cursorX, 50);
  EXPECT_EQ(o.At(3).cursorY, 16);
}

// ---- Beep ---------------------------------------------------------------------------------

TEST(Beep, FiftyHertzForFiftyMillisecondsThenThePendingKeysAreGone) {
  sim::Machine m("6x86");
  for (uint16_t k : {sim::KeyWord(0x1E, 'a'), sim::KeyWord(0x48, 0), sim::KeyWord(0x1C, 13)}) m.keyboard().Store(k);
  double before = 0, after = 0;
  m.Run([&] {
    before = m.clock().Microseconds();
    installer::Beep();
    after = m.clock().Microseconds();
  });
  EXPECT_TRUE(m.keyboard().QueueEmpty());
  EXPECT_FALSE(m.keyboard().KeyWaiting());
  // The clock is in microseconds: at least the full 50 ms, with up to 1 ms more for the work
  // around the delay.
  EXPECT_GE(after - before, 50000.0);
  EXPECT_LT(after - before, 51000.0);
  // What the speaker played: one tone of 50 Hz (the count 1193182 / 50) for 50 ms.
  std::vector<sim::Tone> played = m.speaker().Played();
  ASSERT_EQ(played.size(), 1u);
  // The timer takes a whole count: 1193182 / 50 is 23863 when cut, which gives 50.0013 Hz, hence
  // the tolerance.
  EXPECT_NEAR(played[0].hz, 50.0, 0.01);
  // Tone lengths are in picoseconds, so dividing by 1e9 gives milliseconds.
  EXPECT_NEAR(static_cast<double>(played[0].length) / 1e9, 50.0, 0.5);
  EXPECT_EQ(m.speaker().ToneHz(), 0.0) << "and off again";
}

// ---- the final confirmations ------------------------------------------------------------

TEST_F(Restore, AnyKeyButEnterAtAFinalConfirmationEndsWithOne) {
  struct Case {
    const char* name;
    std::string autoexec;
    const char* keys;
    const char* line;
  } cases[] = {
      {"Install", "@ECHO OFF\r\n", "Enter Down Space Enter Enter Enter Space",
       "  The Final Confirmation. Press <Enter> to install, any other to abort!"},
      {"InstallWithAnExtendedKey", "@ECHO OFF\r\n", "Enter Down Space Enter Enter Enter F1",
       "  The Final Confirmation. Press <Enter> to install, any other to abort!"},
      {"Uninstall", Fixture("INSTALLED.BAT"), "U Enter Space Enter y",
       "  BAT check OK. Press <Enter> to uninstall now, any other to abort!"},
      {"Change", Fixture("INSTALLED.BAT"), "C Enter Enter Enter Esc",
       "  Go for it! Press <Enter> to update parameters, any other to abort!"},
  };
  for (const auto& c : cases) {
    pc.Autoexec(c.autoexec);
    // Taken after AUTOEXEC.BAT is written, so that the comparison sees nothing but what the run
    // itself changed.
    install_test::Files before = pc.DriveC();
    InstallerPc::Outcome o = pc.Run(c.keys);
    EXPECT_EQ(o.exitCode, 1) << c.name;
    EXPECT_FALSE(o.stopped) << c.name;
    EXPECT_EQ(o.Last().SubLines().back(), c.line) << c.name;
    EXPECT_EQ(pc.DriveC(), before) << c.name;
    // The texts stand on blue, the rest of the row stays black.
    int row = 0;
    // Row r of the lower window is screen row r + 8; a row still 0 after the loop means the text
    // was not found.
    for (int r = 1; r <= 10; ++r)
      if (o.Last().Sub(r) == c.line) row = r + 8;
    ASSERT_GT(row, 0) << c.name;
    // First column past the blue. The install text has 71 characters from column 3, so with its
    // two blanks it ends at 75, and 76 must be black again.
    int end = 3 + static_cast<int>(Decode(c.line).size()) + 2;  // two blanks after the text
    EXPECT_EQ(o.Attr(o.screens.size(), 3, row) >> 4, 1) << c.name;
    EXPECT_EQ(o.Attr(o.screens.size(), end - 1, row) >> 4, 1) << c.name;
    EXPECT_EQ(o.Attr(o.screens.size(), end, row) >> 4, 0) << c.name;
  }
}

}  // namespace
}  // namespace install_test
