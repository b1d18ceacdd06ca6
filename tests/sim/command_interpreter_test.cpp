// The simulated command interpreter on its own: a drive C: on a temporary
// folder and a shell that records what it is asked to run. What DOS shows,
// the notes, the end, and the files a batch writes; the batch read one line
// at a time (a program between two lines may change it); and CONFIG from a
// CONFIG.SYS start-up menu.
#include "platform/sim/command_interpreter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/dos_startup.h"
#include "platform/sim/text.h"
#include "tests/support/host_files.h"

namespace {

using sim::CommandInterpreter;
using End = CommandInterpreter::End;
namespace fs = std::filesystem;

// Fixture that runs a batch through the interpreter against a temporary C: drive and records the
// outcome. Run writes AUTOEXEC.BAT and starts an interpreter on dos, whose shell callbacks append
// to runs, shown and notes for the test to compare. These records and the drive last for the whole
// test, so a second Run adds to what the first one left.
class Interpreter : public ::testing::Test {
 protected:
  Interpreter() {
    fs::create_directories(C() / "6X86");
    fs::create_directories(C() / "TOOLS");
    // The callbacks judge a program by its path, so the two bytes merely make the file exist.
    sim_test::WriteHost(C() / "6X86" / "LINE.EXE", "MZ");
    sim_test::WriteHost(C() / "6X86" / "FULL.EXE", "MZ");
    sim_test::WriteHost(C() / "TOOLS" / "LINE.COM", "MZ");
    // Matches neither "LINE." nor "FULL.", so programAt answers kUnknown for it.
    sim_test::WriteHost(C() / "OTHER.EXE", "MZ");
    EXPECT_TRUE(dos.Mount('C', C()));
    dos.StartProgram('C', "\\");
  }
  fs::path C() const { return dir.Path() / "C"; }

  sim::CommandShell Shell() {
    sim::CommandShell s;
    // The search is case-sensitive and works because paths arrive in capitals: a batch that says
    // line.exe is recorded as LINE.EXE.
    s.programAt = [](const std::string& path) {
      if (path.find("LINE.") != std::string::npos) return sim::CommandShell::Program::kLine;
      if (path.find("FULL.") != std::string::npos) return sim::CommandShell::Program::kFullScreen;
      return sim::CommandShell::Program::kUnknown;
    };
    // Decides what a name that is not found leads to. In the cases below `line` without a path
    // gives "Bad command or file name", while `full`, not on the path either, gives a note that
    // the line was skipped.
    s.namesProgram = [](const std::string& name) { return sim::AsciiUpper(name).find("LINE") != std::string::npos; };
    s.run = [this](const std::string& path, const std::string& tail, char drive, const std::string& directory,
                   sim::StdoutSink out) {
      // The tail keeps its leading blank: `6x86\line -fail` is recorded as "C:\6X86\LINE.EXE|
      // -fail|C\".
      runs.push_back(path + "|" + tail + "|" + drive + directory);
      dos.StartProgram(drive, directory);  // a program's start and end close every handle
      // Runs while the program counts as started, after the handles were closed and before the
      // report, so it can change the batch file between two of its lines.
      if (between) between();
      std::string report = "report of " + path + "\r\n";
      // Output goes through the sink rather than straight to shown, so that a redirected program's
      // report lands in the file.
      out(report.data(), report.size());
      dos.EndProgram();
      sim::RunResult r;
      // The tail steers the result by substring: "fail" gives exit code 3, which the interpreter
      // notes before going on, and "wait" gives a stopped run, which ends the batch without a
      // final prompt.
      r.exitCode = tail.find("fail") != std::string::npos ? 3 : 0;
      if (tail.find("wait") != std::string::npos) {
        r.stopped = true;
        r.stopReason = "it waits";
      }
      return r;
    };
    s.show = [this](const std::string& text) {
      shown += text;
      return true;
    };
    s.note = [this](const std::string& text) { notes.push_back(text); };
    return s;
  }

  // Each call builds a new interpreter, so variables set by one batch do not reach the next; those
  // in env are set again each time. StopNote and BatchError are copied out because the interpreter
  // is gone on return.
  End Run(const std::string& batch) {
    sim_test::WriteHost(C() / "AUTOEXEC.BAT", batch);
    CommandInterpreter command(dos, Shell());
    for (const auto& [name, value] : env) command.SetVariable(name, value);
    End end = command.RunBatch("C:\\AUTOEXEC.BAT");
    stopNote = command.StopNote();
    batchError = command.BatchError();
    return end;
  }

  // Declared before dos, so the folder is there when the drive is mounted on it and outlives dos
  // on destruction.
  sim_test::TempDir dir;
  sim::DosFs dos;
  std::vector<std::pair<std::string, std::string>> env;
  std::function<void()> between;  // what a program does while it runs
  std::vector<std::string> runs, notes;
  std::string shown, stopNote;
  uint16_t batchError = 0;
};

struct BatchCase {
  const char* label;
  const char* batch;
  End end;
  const char* shown;
  std::vector<std::string> runs, notes;
};
// WithParamInterface rather than TestWithParam, since Interpreter already derives from Test and a
// second Test base would be ambiguous.
class Batches : public Interpreter, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batches, ShowRunAndNoteAsDosDoes) {
  const BatchCase& c = GetParam();
  EXPECT_EQ(Run(c.batch), c.end);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(runs, c.runs);
  EXPECT_EQ(notes, c.notes);
}

// Lines in notes count from 1. In ProgramsByPathAndByName `line /x` fails because no path is set
// yet; after `path c:\tools` the same name finds LINE.COM. An unset variable becomes nothing but
// its blanks stay, hence three blanks before 50. The literal is split after \x1A because the hex
// escape would otherwise take in the e and c of "echo".
const BatchCase kBatchCases[] = {
    {"EchoOnShowsPromptAndCommand", "echo hi\r\nrem quiet\r\n", End::kRanToEnd,
     "\r\nC:\\>echo hi\r\nhi\r\n\r\nC:\\>rem quiet\r\n\r\nC:\\>\r\n", {}, {}},
    {"AtAndEchoOff", "@echo off\r\necho.\r\necho\r\necho. on\r\n", End::kRanToEnd,
     "\r\nECHO is off\r\n on\r\n\r\nC:\\>\r\n", {}, {}},
    {"ProgramsByPathAndByName",
     "@echo off\r\nC:\\6X86\\line.exe -c\r\nline /x\r\npath c:\\tools\r\nline\r\nfull\r\nother\r\n",
     End::kRanToEnd,
     "report of C:\\6X86\\LINE.EXE\r\nBad command or file name\r\nreport of C:\\TOOLS\\LINE.COM\r\n\r\nC:\\>\r\n",
     {"C:\\6X86\\LINE.EXE| -c|C\\", "C:\\TOOLS\\LINE.COM||C\\"},
     {"line 6 skipped: full", "line 7 skipped: other"}},
    {"NotFoundIsBadCommand", "@echo off\r\nline\r\nc:\\nope\\line.exe\r\n", End::kRanToEnd,
     "Bad command or file name\r\nBad command or file name\r\n\r\nC:\\>\r\n", {}, {}},
    {"FullScreenAndPipeSkipped", "@echo off\r\n6x86\\full.exe\r\necho x | more\r\n", End::kRanToEnd,
     "\r\nC:\\>\r\n", {},
     {"line 2 skipped (a full-screen program): 6x86\\full.exe", "line 3 skipped (a pipe or an input file): echo x | more"}},
    {"GotoFromTheTopByEightLetters", "@echo off\r\ngoto configuration\r\n:x\r\necho never\r\n:CONFIGUR\r\necho here\r\n",
     End::kRanToEnd, "here\r\n\r\nC:\\>\r\n", {}, {}},
    {"GotoWithoutTheLabelEndsTheBatch", "@echo off\r\ngoto %CONFIG%\r\necho never\r\n", End::kBatchEnded,
     "Label not found\r\n\r\nC:\\>\r\n", {},
     {"line 2: GOTO without a label (a variable that is not set?); DOS ends the batch there"}},
    {"VariablesAndPercents", "@echo off\r\necho %0 %COMSPEC% %% %1 %NOPE% 50%\r\n", End::kRanToEnd,
     "C:\\AUTOEXEC.BAT C:\\COMMAND.COM %   50\r\n\r\nC:\\>\r\n", {}, {}},
    {"PathShownSetAndCleared", "@echo off\r\npath\r\nset path=c:\\a;c:\\b\r\npath\r\npath ;\r\npath\r\n",
     End::kRanToEnd, "No Path\r\nPATH=c:\\a;c:\\b\r\nNo Path\r\n\r\nC:\\>\r\n", {}, {}},
    {"AProgramsExitCodeAndItsStop", "@echo off\r\n6x86\\line -fail\r\n6x86\\line -wait\r\necho never\r\n",
     End::kProgramStopped, "report of C:\\6X86\\LINE.EXE\r\nreport of C:\\6X86\\LINE.EXE\r\n",
     {"C:\\6X86\\LINE.EXE| -fail|C\\", "C:\\6X86\\LINE.EXE| -wait|C\\"},
     {"line 2: C:\\6X86\\LINE.EXE ended with exit code 3"}},
    {"LinesEndedEveryWayCtrlZEnds", "@echo off\recho cr\necho lf\r\necho crlf\r\r\necho after\x1A" "echo never\r\n",
     End::kRanToEnd, "cr\r\nlf\r\ncrlf\r\nafter\r\n\r\nC:\\>\r\n", {}, {}},
    {"ALastLineWithoutEnd", "@echo off\r\necho last", End::kRanToEnd, "last\r\n\r\nC:\\>\r\n", {}, {}},
    {"Empty", "", End::kRanToEnd, "\r\nC:\\>\r\n", {}, {}},
};
// The label becomes part of the test name, so it must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Dos, Batches, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Interpreter, RedirectionIntoFilesAndDevices) {
  // The blank before >> belongs to the echoed text, hence "two " in the file, while "one>" leaves
  // none. OUT.TXT and out.txt are the same file.
  EXPECT_EQ(Run("@echo off\r\necho one>OUT.TXT\r\necho two >> out.txt\r\n6x86\\line >>OUT.TXT\r\n"
                "echo gone > NUL\r\necho shown > CON\r\necho no > C:\\NODIR\\X.TXT\r\n"),
            End::kRanToEnd);
  EXPECT_EQ(sim_test::ReadHost(C() / "OUT.TXT"), "one\r\ntwo \r\nreport of C:\\6X86\\LINE.EXE\r\n");
  EXPECT_EQ(shown, "shown \r\nFile creation error\r\n\r\nC:\\>\r\n");
}

TEST_F(Interpreter, ALongLineKeepsItsFirst127Characters) {
  std::string text(300, 'x');
  EXPECT_EQ(Run("@echo off\r\necho " + text + "\r\necho next\r\n"), End::kRanToEnd);
  // "echo " takes 5 of the 127 characters, leaving 122. The rest of the line is dropped and not
  // run as a line of its own.
  EXPECT_EQ(shown, std::string(122, 'x') + "\r\nnext\r\n\r\nC:\\>\r\n");
}

// Line ends that fall on the boundary of a read, and a CR LF split by it.
TEST_F(Interpreter, LinesAcrossReadBoundaries) {
  std::string batch = "@echo off\r\n";
  std::string expected;
  for (int i = 0; i < 400; ++i) {
    // Padding of 0 to 16 dots and three line ends repeat together after 51 lines, so each end
    // meets each length. The batch comes to about 7200 bytes, and its 401 lines stay below the
    // limit of 1000.
    std::string word = "w" + std::to_string(i) + std::string(static_cast<size_t>(i % 17), '.');
    batch += "echo " + word + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    expected += word + "\r\n";
  }
  EXPECT_EQ(Run(batch), End::kRanToEnd);
  EXPECT_EQ(shown, expected + "\r\nC:\\>\r\n");
}

// Read line by line: what a program adds to the batch runs, as in DOS, and a
// batch file removed under it ends the batch.
TEST_F(Interpreter, TheBatchIsReadOneLineAtATime) {
  between = [this] { sim_test::WriteHost(C() / "AUTOEXEC.BAT", "@echo off\r\n6x86\\line\r\necho added\r\n"); };
  EXPECT_EQ(Run("@echo off\r\n6x86\\line\r\n"), End::kRanToEnd);
  EXPECT_EQ(shown, "report of C:\\6X86\\LINE.EXE\r\nadded\r\n\r\nC:\\>\r\n");

  // Run does not empty the records, so the first half's output would otherwise still be in them.
  shown.clear();
  notes.clear();
  between = [this] { fs::remove(C() / "AUTOEXEC.BAT"); };
  EXPECT_EQ(Run("@echo off\r\n6x86\\line\r\necho never\r\n"), End::kBatchEnded);
  EXPECT_EQ(shown, "report of C:\\6X86\\LINE.EXE\r\nBatch file missing\r\n\r\nC:\\>\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "line 3: C:\\AUTOEXEC.BAT cannot be read on (DOS error 2); DOS ends the batch there"}));
}

TEST_F(Interpreter, NoBatchFileIsNoBatch) {
  // Calls RunBatch directly because Run would create the file. A missing file gives DOS error 2,
  // file not found; a directory of that name gives 5, access denied.
  CommandInterpreter command(dos, Shell());
  EXPECT_EQ(command.RunBatch("C:\\AUTOEXEC.BAT"), End::kNoBatch);
  EXPECT_EQ(command.BatchError(), 2);
  fs::create_directory(C() / "AUTOEXEC.BAT");
  EXPECT_EQ(command.RunBatch("C:\\AUTOEXEC.BAT"), End::kNoBatch);
  EXPECT_EQ(command.BatchError(), 5);
  EXPECT_EQ(shown, "");
}

// A GOTO loop ends after the line limit, at the line that would run next
// (the label is read by the GOTO, not run); the call log stays bounded
// however long the batch runs.
TEST_F(Interpreter, ALoopStopsAtTheLineLimit) {
  EXPECT_EQ(Run("@echo off\r\n:again\r\necho x\r\ngoto again\r\n"), End::kLineLimit);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "the boot stops at line 3: 1000 lines of C:\\AUTOEXEC.BAT have run (a GOTO loop?)"}));
  EXPECT_EQ(shown, [] {
    std::string s;
    for (int i = 0; i < 499; ++i) s += "x\r\n";
    return s;
  }());
  EXPECT_LE(dos.Log().size(), sim::DosFs::kLogLimit);
  EXPECT_EQ(dos.OpenFiles(), 0) << "the batch file is closed where the boot stops";
}

// ---- CONFIG from the start-up menu ----

struct MenuCase {
  const char* label;
  const char* config;  // nullptr: no CONFIG.SYS
  const char* choice;
};
class Menus : public Interpreter, public ::testing::WithParamInterface<MenuCase> {};

// An empty choice stands for no CONFIG.SYS, no menu or a menu without items.
TEST_P(Menus, ConfigIsTheItemDosStartsWith) {
  if (GetParam().config) sim_test::WriteHost(C() / "CONFIG.SYS", GetParam().config);
  EXPECT_EQ(sim::StartupMenuChoice(dos), GetParam().choice);
}

// The name ends at the comma, so "WIN,10" means WIN. A default is matched in any case but returned
// as its menuitem spells it; one that matches no item falls back to the first.
const MenuCase kMenuCases[] = {
    {"NoConfigSys", nullptr, ""},
    {"NoMenu", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH\r\n", ""},
    {"MenuDefault",
     "[menu]\r\nmenuitem=DOS, Plain DOS\r\nmenuitem=WIN, Windows 3.11\r\nmenudefault=WIN,10\r\n"
     "[common]\r\nDOS=HIGH\r\n[WIN]\r\nFILES=40\r\n[DOS]\r\n",
     "WIN"},
    {"FirstItemWithoutDefault", "[MENU]\r\nMENUITEM=Net\r\nMENUITEM=Dos\r\n[NET]\r\n", "Net"},
    {"DefaultThatIsNoItem", "[menu]\r\nmenuitem=A\r\nmenudefault=B\r\n", "A"},
    {"DefaultInAnyCaseGivesTheItemsName", "[menu]\r\nmenuitem=A\r\nmenuitem=WinGo\r\nmenudefault = wingo , 5\r\n",
     "WinGo"},
    {"ItemsOutsideTheMenuBlockDoNotCount", "menuitem=X\r\n[common]\r\nmenuitem=Y\r\n[ menu ]\r\n  menuitem = Z\r\n", "Z"},
    {"EmptyMenu", "[menu]\r\nmenucolor=7,1\r\n", ""},
};
INSTANTIATE_TEST_SUITE_P(ConfigSys, Menus, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Interpreter, GotoConfigGoesWhereTheMenuStarts) {
  sim_test::WriteHost(C() / "CONFIG.SYS", "[menu]\r\nmenuitem=WIN\r\nmenuitem=DOS\r\nmenudefault=WIN,5\r\n");
  // Hands the menu's choice to the batch as a variable, so `goto %config%` becomes `goto WIN` and
  // jumps over the DOS block; "dos" must therefore be missing from shown.
  env.emplace_back("CONFIG", sim::StartupMenuChoice(dos));
  EXPECT_EQ(Run("@echo off\r\ngoto %config%\r\n:DOS\r\necho dos\r\ngoto end\r\n:WIN\r\n6x86\\line -c\r\n:end\r\n"),
            End::kRanToEnd);
  EXPECT_EQ(runs, (std::vector<std::string>{"C:\\6X86\\LINE.EXE| -c|C\\"}));
  EXPECT_EQ(shown, "report of C:\\6X86\\LINE.EXE\r\n\r\nC:\\>\r\n");
}

}  // namespace
