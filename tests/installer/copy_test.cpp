// The install directory and the copy of the package: the path editor's keys
// and limits, the path check, the existence check and the creation of the
// directories, the copy with its dots, byte counts and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "installer/copy.h"
#include "installer/state.h"
#include "runtime/file.h"
#include "tests/case_name.h"
#include "tests/installer/install_run.h"
#include "tests/installer/installer_pc.h"
#include "tests/support/text_str.h"

namespace install_test {
namespace {

using installer::state;

using sim_test::Str;

// Bytes that a text copy would change: every value, CR, LF and Ctrl-Z too.
std::string Pattern(size_t n, int seed) {
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, so a file of 256
  // bytes or more holds CR, LF and Ctrl-Z. The seed shifts the start: seed 1 begins 31, 38, 45,
  // seed 2 begins 62, 69, 76. Two package files mixed up by the copy therefore differ from their
  // first byte on.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 31) & 0xFF);
  return s;
}

// One file of the package as the tests lay it out. Its place in kPackage, counted from 1, is also
// the seed of its bytes, so reordering the table changes the expected contents wherever a seed is
// written out, as in Pattern(100, 6) for INSTALL.EXE.
struct PackageFile {
  const char* name;  // as the drive holds it
  size_t size;
};
// Sizes that show the dot rule: one dot after every 4th pass of 2048 bytes,
// the last pass reading nothing.
const PackageFile kPackage[] = {
    {"KORVANE.EXE", 6144},  {"KORVANE.TXT", 8192}, {"PALVERN.EXE", 8193},
    {"PALVERN.TXT", 16384}, {"LUMIKET.EXE", 0},    {"INSTALL.EXE", 100},
};
// In the order of kPackage, which is the order of copying. The expected lines start with one dot
// and gain one per 4 passes. 6144 bytes take 3 full passes and an empty one, 4 in all, so two
// dots; 16384 bytes take 8 and 1, so three; 0 bytes take a single pass and keep the first dot. The
// counts are right-aligned, so more dots mean fewer blanks.
const std::vector<std::string> kCopyLines = {
    "Copying korvane.EXE ..            6144 bytes copied OK",
    "Copying korvane.TXT ..            8192 bytes copied OK",
    "Copying palvern.EXE ..            8193 bytes copied OK",
    "Copying palvern.TXT ...          16384 bytes copied OK",
    "Copying LUMIKET.EXE .                0 bytes copied OK",
    "Copying INSTALL.EXE .              100 bytes copied OK",
};

// Compared whole with row 2 of the work area, leading blanks included. CopyTranscript tells the
// copy screen from the others by it, so a change of this text in INSTALL would leave every
// transcript empty.
const char kCopyHeading[] = "     INSTALLING FILES TO NEW DIRECTORY:";
const char kEditorHeading[] = "     ENTER THE DIRECTORY YOU WANT TO INSTALL TO:";


// The prompt of an ErrorBox on its third row.
std::string PromptRow(const Screen& s, const std::string& message, const std::string& prompt, int row = 12) {
  // The width counts decoded characters, not bytes, since the screen holds one character per
  // column. The box starts at column 40 - n / 2 and the prompt is centred in it. With n = 78 the
  // box starts at 1 and the exit prompt at 1 + 29 - 1 = 29, filling columns 29 to 51; the longer
  // return prompt starts one column earlier. An odd n moves both one column to the right.
  int n = static_cast<int>(Decode(message).size());
  int column = (n + 1) / 2 - (prompt == "(Press any key to return)" ? 11 : 10);
  return s.At(40 - n / 2 + column - 1, row, static_cast<int>(prompt.size()));
}

// Every line written below the copy heading, in order, each once.
std::vector<std::string> CopyTranscript(const std::vector<Screen>& screens) {
  // The full text can be longer than the ten rows seen at once (a default install writes 13
  // lines), so it is put together from successive screens. A line that stays visible over several
  // of them is taken the first time. The price is that two lines with the same text count as one.
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (const Screen& s : screens) {
    // Menu and editor screens have other text in these rows, which would otherwise get into the
    // transcript.
    if (s.Work(2) != kCopyHeading) continue;
    for (int r = 1; r <= 10; ++r) {
      std::string line = s.Sub(r);
      // insert().second is true just for a line not seen before; the vector keeps the order of
      // first appearance, which the set alone would lose.
      if (!line.empty() && seen.insert(line).second) lines.push_back(line);
    }
  }
  return lines;
}

// A simulated PC with a plain AUTOEXEC.BAT and the package in C:\6X86, the directory INSTALL
// starts in unless a test passes another one to Run. Tests compare what Run leaves on the drive,
// on the screens and in the DOS log with the tables above.
class Copying : public ::testing::Test {
 protected:
  // New for each test, but several Run calls within one test share its drive, its log and its
  // faults.
  InstallerPc pc;
  void SetUp() override {
    pc.Autoexec("@ECHO OFF\r\n");
    Package("C:\\6X86\\");
  }
  // Writes the package into a folder such as "C:\\6X86\\"; the closing backslash is needed because
  // the file name is simply appended. The seeds count from 1 in table order, and ExpectCopied must
  // count the same way.
  void Package(const std::string& folder) {
    int seed = 0;
    for (const PackageFile& f : kPackage) pc.WriteFile(folder + f.name, Pattern(f.size, ++seed));
  }
  // The host folders have the names DOS gave them, in upper case.
  void ExpectCopied(std::string folder) {
    // toupper takes an int that must be in the range of unsigned char, hence the inner cast. A
    // path typed as 6x86 is looked up as 6X86, which matters on a host whose file names are
    // case-sensitive.
    for (char& ch : folder) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    int seed = 0;
    for (const PackageFile& f : kPackage)
      EXPECT_EQ(pc.ReadFile(folder + f.name), Pattern(f.size, ++seed)) << folder << f.name;
  }
  // Counts everything the speaker played since the PC was made, not since the last Run, so a test
  // that compares it should run INSTALL once.
  size_t Beeps() { return pc.machine().speaker().Played().size(); }
};

// Install with only "Copy files" checked, up to the path editor.
const std::string kToEditor = "Enter Space Enter ";

TEST_F(Copying, F6CreatesTheDefaultDirectoryAndCopiesEveryFileByteForByte) {
  // After F6 the four Enters accept the path, answer Yes to the creation, leave the pause after it
  // and leave the pause after the copy. The menu keys in kToEditor come before them.
  Files before = pc.DriveC();
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(Str(state.installPath), "C:\\DRIVERS\\6X86\\");
  ExpectCopied("C:\\DRIVERS\\6X86\\");
  // The source is compared too: a copy that moved or truncated its files would pass the check of
  // the destination alone.
  ExpectCopied("C:\\6X86\\");
  std::vector<std::string> lines = {
      "Checking existance of Install Path...",
      "Does not exist, create it? Yes",
      "Creating C:\\DRIVERS ... OK",
      "Creating C:\\DRIVERS\\6X86 ... OK",
      "  MkDir succesful! Press any key to continue with Copy.",
      "Starting to copy files...",
  };
  // The six copy lines belong between the start message and the closing one; the comparison below
  // is exact, so an additional line fails it as well as a missing one.
  lines.insert(lines.end(), kCopyLines.begin(), kCopyLines.end());
  lines.push_back("  File transfer complete. Press any key to continue.");
  EXPECT_EQ(CopyTranscript(o.screens), lines);
  // Only copying: AUTOEXEC.BAT is not read or written, no backup.
  for (const std::string& line : pc.machine().dos().Log())
    if (line.rfind("3Dh", 0) == 0 || line.rfind("3Ch", 0) == 0) {
      // The log lines start with the number of the DOS function: 3Dh opens a file and 3Ch creates
      // one. Searches for AUTOEXEC.BAT are left out on purpose, since INSTALL looks for it at
      // start even when it is just copying.
      EXPECT_EQ(line.find("AUTOEXEC"), std::string::npos) << line;
    }
  Files after = pc.DriveC();
  EXPECT_EQ(after.at("AUTOEXEC.BAT"), before.at("AUTOEXEC.BAT"));
  EXPECT_EQ(after.count("AUTOEXEC.KRV"), 0u);
}

TEST_F(Copying, TheScreensOfTheSteps) {
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter Enter");
  // One screen is kept for each key, taken before the key is read. Three menu keys and five more
  // make 8, and Before(4) is the editor as it first appears, before F6.
  ASSERT_EQ(o.screens.size(), 8u);
  const Screen& editor = o.Before(4);
  EXPECT_EQ(editor.WorkLines(), (std::vector<std::string>{
                                    kEditorHeading,
                                    "     C:\\DRIVERS\\6x86\\",
                                    "     │ │",
                                    "     └─┼──Drive letter",
                                    "       │",
                                    "       └──Directory path",
                                }));
  EXPECT_EQ(editor.Help(1), "    F5: Current directory");
  EXPECT_EQ(editor.Help(2), "    F6: Default directory");
  EXPECT_EQ(editor.Help(3), " Enter: When ready");
  // In a text attribute the high digit is the background and the low one the text: 0x1B is light
  // cyan (B) on blue (1). The drive letter stands in column 7 and the path starts in column 10, so
  // its 66 columns end at 75.
  EXPECT_EQ(o.Attr(4, 7, 9), 0x1B) << "the drive letter, light cyan on blue";
  EXPECT_EQ(o.Attr(4, 75, 9), 0x1B) << "the field's last column";
  EXPECT_EQ(o.Attr(4, 76, 9) >> 4, 0) << "and no further";
  EXPECT_EQ(o.Attr(4, 12, 11), 0x0E) << "the labels in yellow";
  EXPECT_EQ(o.Attr(4, 7, 10), 0x0A) << "the connectors in light green";
  EXPECT_EQ(o.At(4).cursorShape, kStartShape);

  // Screen 6 is the question still waiting for its answer. Yes is the word shown first, which is
  // why a plain Enter creates the directory. The line starts in column 3 and the 27 characters
  // before the word put it, and the cursor, in column 30.
  const Screen& asked = o.Before(6);
  EXPECT_EQ(asked.Work(2), kCopyHeading);
  EXPECT_EQ(asked.Sub(2), "Does not exist, create it? Yes");
  EXPECT_EQ(asked.Help(1), "    ↑↓: Change action");
  EXPECT_EQ(o.Attr(6, 3, 10), 0x0C) << "the question in light red";
  EXPECT_EQ(o.Attr(6, 30, 10), 0x0A) << "the word in light green";
  EXPECT_EQ(o.At(6).cursorX, 30);
  EXPECT_EQ(o.At(6).cursorShape, kStartShape);
  const Screen& made = o.Before(7);
  EXPECT_EQ(made.Help(1), "") << "cleared once answered";
  EXPECT_EQ(o.Attr(7, 12, 11), 0x0A) << "the directory in light green";
  EXPECT_EQ(o.Attr(7, 3, 11), 0x0B) << "Creating in light cyan";
  // 0x2000 sets the bit that turns the text cursor off: it is hidden while INSTALL waits for any
  // key, and shown where there is something to choose or edit.
  EXPECT_EQ(o.At(7).cursorShape, 0x2000) << "a pause";
  const Screen& copied = o.Before(8);
  // By now the text has scrolled, so the row of the first copy line is searched for rather than
  // fixed. Row r below the heading is screen row r + 8; 0 stands for not found, and the assertion
  // stops the test before it would read attributes in a wrong row.
  int row = 0;
  for (int r = 1; r <= 10; ++r)
    if (copied.Sub(r) == kCopyLines[0]) row = r + 8;
  ASSERT_GT(row, 0);
  EXPECT_EQ(o.Attr(8, 3, row), 0x0B) << "the label";
  EXPECT_EQ(o.Attr(8, 34, row), 0x0E) << "the count in yellow";
}

TEST_F(Copying, AnExistingDirectoryIsUsedAsItIs) {
  // A file of the user's own in the target makes the directory exist and shows afterwards that the
  // copy left its other contents alone.
  pc.WriteFile("C:\\DRIVERS\\6X86\\OLD.TXT", "old");
  // One Enter fewer than for a missing directory: nothing is asked, and the pause comes straight
  // after the check.
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  std::vector<std::string> t = CopyTranscript(o.screens);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0], "Checking existance of Install Path... OK");
  EXPECT_EQ(t[1], "  Press any key to continue with Copy.");
  ExpectCopied("C:\\DRIVERS\\6X86\\");
  EXPECT_EQ(pc.ReadFile("C:\\DRIVERS\\6X86\\OLD.TXT"), "old");
}

// A path typed in the editor, the folders that exist beforehand, and the creation lines INSTALL
// must show for the rest.
struct CreateCase {
  const char* name;
  std::vector<std::string> existing;  // folders there before
  const char* editorKeys;
  std::string installPath;
  std::vector<std::string> created;  // the creation lines
};
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

const CreateCase kCreateCases[] = {
    {"OnlyTheMissingLast", {"DRIVERS"}, "F6", "C:\\DRIVERS\\6X86\\", {"Creating C:\\DRIVERS\\6X86 ... OK"}},
    {"AllMissing", {}, "F6", "C:\\DRIVERS\\6X86\\",
     {"Creating C:\\DRIVERS ... OK", "Creating C:\\DRIVERS\\6X86 ... OK"}},
    {"ANameOfEightCharacters", {"PROGRAMS"}, "Home Right Del Del Del Del Del Del Del 'PROGRAMS'",
     "C:\\PROGRAMS\\6x86\\", {"Creating C:\\PROGRAMS\\6x86 ... OK"}},
    {"ThreeDeep", {"TOOLS"}, "Home Right Del Del Del Del Del Del Del 'TOOLS\\CPU'", "C:\\TOOLS\\CPU\\6x86\\",
     {"Creating C:\\TOOLS\\CPU ... OK", "Creating C:\\TOOLS\\CPU\\6x86 ... OK"}},
    {"WithoutTheFinalBackslashTyped", {}, "Backspace Backspace Backspace Backspace Backspace Backspace",
     "C:\\DRIVERS\\",
     {"Creating C:\\DRIVERS ... OK"}},
};

class Creating : public Copying, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(Creating, OneLinePerMadeDirectory) {
  const CreateCase& c = GetParam();
  // Made on the host before the run, so INSTALL finds them as directories that are already there
  // and must not list them as created.
  for (const std::string& d : c.existing) std::filesystem::create_directories(pc.DriveFolder() / d);
  InstallerPc::Outcome o = pc.Run(kToEditor + c.editorKeys + " Enter Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(Str(state.installPath), c.installPath);
  std::vector<std::string> t = CopyTranscript(o.screens);
  // Just the creation lines are compared. A parent wrongly created again or a missing level shows
  // up as an additional or absent entry.
  std::vector<std::string> created;
  for (const std::string& l : t)
    if (l.rfind("Creating ", 0) == 0) created.push_back(l);
  EXPECT_EQ(created, c.created);
  ExpectCopied(c.installPath);
}

INSTANTIATE_TEST_SUITE_P(Paths, Creating, ::testing::ValuesIn(kCreateCases), case_name::FromPrintTo{});

TEST_F(Copying, NoToTheCreationEndsWithOneAndMakesNothing) {
  Files before = pc.DriveC();
  // Three ways to No: its letter, or switching the word from Yes with Space or Down. The rounds
  // share one drive, so each must leave it untouched for the comparison in the next to hold.
  for (const char* answer : {"N Enter", "Space Enter", "Down Enter"}) {
    InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter " + answer + " Enter");
    EXPECT_EQ(o.exitCode, 1) << answer;
    const std::string m = "You not approving the creation of a new path leads to Termination";
    EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ") << answer;
    EXPECT_EQ(PromptRow(o.Last(), m, "(Press any key to exit)"), "(Press any key to exit)") << answer;
    EXPECT_EQ(pc.DriveC(), before) << answer;
  }
  // Esc at the question also ends with 1 and makes nothing; here there is no further key, as no
  // box has to be closed.
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Esc");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(pc.DriveC(), before);
}

TEST_F(Copying, EscAtEachPauseEndsWithOne) {
  // Each row reaches another pause. The keys are chosen by which directory exists: F6 names the
  // one made below, two Backspaces give 6x8 and three give 6x, both missing. They must differ from
  // each other, as the directory made in one round is still there in the next.
  struct Case {
    const char* name;
    const char* keys;
  } cases[] = {
      {"Editor", "Esc"},
      {"ExistsPause", "F6 Enter Esc"},
      {"MkDirPause", "Backspace Backspace Enter Enter Esc"},
      {"TransferPause", "Backspace Backspace Backspace Enter Enter Enter Esc"},
  };
  std::filesystem::create_directories(pc.DriveFolder() / "DRIVERS" / "6X86");
  for (const auto& c : cases) {
    InstallerPc::Outcome o = pc.Run(kToEditor + c.keys);
    EXPECT_EQ(o.exitCode, 1) << c.name;
    EXPECT_FALSE(o.stopped) << c.name;
    // However INSTALL is left, the user gets back the cursor shape and the current directory from
    // before the start.
    EXPECT_EQ(pc.machine().video().CursorShape(), kStartShape) << c.name;
    EXPECT_EQ(pc.machine().dos().CurrentDirectory('C'), "\\6X86") << c.name;
  }
  // The transfer pause came after the copy into C:\DRIVERS\6X\.
  EXPECT_EQ(pc.ReadFile("C:\\DRIVERS\\6X\\INSTALL.EXE"), Pattern(100, 6));
}

TEST_F(Copying, AFailedCreationEndsWithThreeAndItsError) {
  // Lets the first MkDir succeed and the second fail with DOS error 5, access denied, so that
  // there is something to take back.
  pc.machine().dos().faults().FailCall(sim::DosCall::kMkDir, 2, 5);
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 3);
  const std::vector<std::string>& log = pc.machine().dos().Log();
  std::vector<std::string> made;
  for (const std::string& l : log)
    if (l.rfind("39h ", 0) == 0) made.push_back(l);
  // 39h is the DOS call that makes a directory, 3Ah the one that removes it. C:\DRIVERS has to be
  // made first, because DOS makes one level per call.
  EXPECT_EQ(made, (std::vector<std::string>{"39h C:\\DRIVERS -> ok", "39h C:\\DRIVERS\\6X86 -> error 5"}));
  const std::string m = "Error creating install path: File access denied (5)";
  EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ");
  // What this run made of a path it cannot finish goes again.
  EXPECT_NE(std::find(log.begin(), log.end(), "3Ah C:\\DRIVERS -> ok"), log.end());
  // Checked on the host as well as in the log: the log shows the call, this shows its effect.
  EXPECT_FALSE(std::filesystem::exists(pc.DriveFolder() / "DRIVERS"));
}

// Seven levels made, the eighth refused: all seven go, deepest first, and a
// directory that was there before stays.
TEST_F(Copying, AFailedCreationRemovesOnlyWhatItMade) {
  std::filesystem::create_directories(pc.DriveFolder() / "TOOLS");
  pc.WriteFile("C:\\TOOLS\\KEEP.TXT", "mine");
  // TOOLS exists and costs no MkDir, so calls 1 to 7 make A to G and the eighth, for H, is
  // refused.
  pc.machine().dos().faults().FailCall(sim::DosCall::kMkDir, 8, 5);
  std::string erase;
  for (int i = 0; i < 13; ++i) erase += " Backspace";
  InstallerPc::Outcome o = pc.Run(kToEditor + "End" + erase + " 'TOOLS\\A\\B\\C\\D\\E\\F\\G\\H' Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 3);
  std::vector<std::string> removed;
  for (const std::string& l : pc.machine().dos().Log())
    if (l.rfind("3Ah ", 0) == 0) removed.push_back(l);
  std::vector<std::string> want;
  // Each step cuts the path at its last backslash, so the expected calls run from G up to A and
  // stop before C:\TOOLS, which this run did not make.
  for (std::string dir = "C:\\TOOLS\\A\\B\\C\\D\\E\\F\\G"; dir != "C:\\TOOLS"; dir.resize(dir.rfind('\\')))
    want.push_back("3Ah " + dir + " -> ok");
  EXPECT_EQ(removed, want);
  // The whole drive is compared, so a leftover level or a lost file of the user's would be seen.
  // CONFIG.SYS comes with the simulated PC.
  EXPECT_EQ(DriveFiles(pc.DriveFolder()), (Files{{"AUTOEXEC.BAT", "@ECHO OFF\r\n"}, {"CONFIG.SYS", "FILES=30\r\n"},
                                                  {"TOOLS", "(folder)"}, {"TOOLS/KEEP.TXT", "mine"}}));
}

TEST_F(Copying, AFileWhereADirectoryShouldBeCannotBeCreated) {
  // A file named like the first directory makes MkDir fail. Unlike a directory that turns out to
  // exist, this is an error, and the clean-up must not touch the file, since INSTALL did not make
  // it.
  pc.WriteFile("C:\\DRIVERS", "a file");
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 3);
  const std::string m = "Error creating install path: File access denied (5)";
  EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ");
  EXPECT_EQ(pc.ReadFile("C:\\DRIVERS"), "a file");
}

TEST_F(Copying, AFailedCreationOfADirectoryThatIsThereAnywayIsIgnored) {
  std::filesystem::create_directories(pc.DriveFolder() / "DRIVERS" / "6X86");
  // The existence check and the test of the last component miss it (the
  // first search is the one for C:\AUTOEXEC.BAT at start).
  pc.machine().dos().faults().FailCall(sim::DosCall::kFindFirst, 4, 18);
  // Error 18 is DOS's "no more files", the normal answer to a search without a match. The numbers
  // 4 and 6 count all FindFirst calls of the run, so a search added to or removed from INSTALL
  // before these points shifts them.
  pc.machine().dos().faults().FailCall(sim::DosCall::kFindFirst, 6, 18);
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  std::vector<std::string> t = CopyTranscript(o.screens);
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[1], "Does not exist, create it? Yes");
  // No OK at the end: MkDir failed, but the directory proved to be there, so INSTALL carries on
  // without claiming to have made it.
  EXPECT_EQ(t[2], "Creating C:\\DRIVERS\\6X86 ...");
  EXPECT_EQ(t[3], "  MkDir succesful! Press any key to continue with Copy.");
  ExpectCopied("C:\\DRIVERS\\6X86\\");
}

// ---- copy errors ----------------------------------------------------------------

struct CopyErrorCase {
  // One way for the copy to fail, with the box and the exit code that follow.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It is called
  // after the target directory is made and before INSTALL runs; call numbers in it count from the
  // start of the run.
  void (*fault)(InstallerPc&);
  // The first number in brackets is the failing step: 1 and 2 open the source and the destination,
  // 3 reads, 4 writes, 5 and 6 close the source and the destination. The second is the error code
  // that the text before it explains.
  std::string message;
  size_t copiedBefore;  // whole files copied before the failing one
  int exitCode;
};
void PrintTo(const CopyErrorCase& c, std::ostream* os) { *os << c.name; }

// Call numbers choose the file. Each file is closed source first, then destination, so close 2 is
// korvane.exe's destination and close 3 korvane.txt's source. The full disk takes the first two
// files and 100 bytes of the third. Memory is counted in DOS paragraphs of 16 bytes: the buffer of
// 2048 bytes needs 128, and 127 give 2032.
const CopyErrorCase kCopyErrors[] = {
    {"SourceMissing", [](InstallerPc& p) { std::filesystem::remove(p.DriveFolder() / "6X86" / "PALVERN.EXE"); },
     "Error opening Source palvern.exe: File not found (1, 2)", 2, 2},
    {"DestinationNotCreated", [](InstallerPc& p) { p.machine().dos().faults().FailCall(sim::DosCall::kCreate, 2, 4); },
     "Error opening Destination korvane.txt: Too many open files (2, 4)", 1, 2},
    {"ReadFails", [](InstallerPc& p) { p.machine().dos().faults().CriticalError(sim::DosCall::kRead, 2, sim::kCritReadFault); },
     "Error reading Source korvane.exe: Device read fault (3, 161)", 0, 2},
    {"DiskFull", [](InstallerPc& p) { p.machine().dos().faults().DiskFullAfter(6144 + 8192 + 100); },
     "Error writing Destination palvern.exe: Disk write error (4, 101)", 2, 2},
    {"WriteProtected",
     [](InstallerPc& p) { p.machine().dos().faults().CriticalError(sim::DosCall::kWrite, 1, sim::kCritWriteProtect); },
     "Error writing Destination korvane.exe: Disk is write-protected (4, 150)", 0, 2},
    {"SourceNotClosed", [](InstallerPc& p) { p.machine().dos().faults().FailCall(sim::DosCall::kClose, 3, 6); },
     "Error closing Source korvane.txt: Invalid file handle (5, 6)", 1, 2},
    {"DestinationNotClosed", [](InstallerPc& p) { p.machine().dos().faults().FailCall(sim::DosCall::kClose, 2, 6); },
     "Error closing Destination korvane.exe: Invalid file handle (6, 6)", 0, 2},
    {"NoMemoryForTheBuffer", [](InstallerPc& p) { p.machine().dos().faults().SetLargestBlock(127); },
     "Not enough memory for Copy buffer! Must terminate.", 0, 1},
    // 78 characters: the widest box the screen holds, columns 1 to 80.
    {"AMessageAsWideAsTheScreen", [](InstallerPc& p) { p.machine().dos().faults().FailCall(sim::DosCall::kCreate, 1, 16); },
     "Error opening Destination korvane.exe: Cannot remove current directory (2, 16)", 0, 2},
};

class CopyErrors : public Copying, public ::testing::WithParamInterface<CopyErrorCase> {};

TEST_P(CopyErrors, TheBoxTheExitCodeAndWhatStays) {
  const CopyErrorCase& c = GetParam();
  // With the target already there, no question is asked and no MkDir is made: the Enters accept
  // the path, start the copy and close the error box.
  std::filesystem::create_directories(pc.DriveFolder() / "DRIVERS" / "6X86");
  c.fault(pc);
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter");
  EXPECT_EQ(o.exitCode, c.exitCode);
  EXPECT_FALSE(o.stopped);
  const Screen& s = o.Last();
  EXPECT_EQ(BoxRow(s, c.message), " " + c.message + " ");
  EXPECT_EQ(PromptRow(s, c.message, "(Press any key to exit)"), "(Press any key to exit)");
  // The files before it are complete and stay; the failing one is not
  // reported as copied.
  std::vector<std::string> t = CopyTranscript(o.screens);
  // A line without its byte count belongs to a file that was begun but not finished, so it is not
  // counted here.
  size_t reported = 0;
  for (const std::string& l : t)
    if (l.find("bytes copied OK") != std::string::npos) ++reported;
  EXPECT_EQ(reported, c.copiedBefore);
  int seed = 0;
  for (size_t i = 0; i < c.copiedBefore; ++i)
    EXPECT_EQ(pc.ReadFile(std::string("C:\\DRIVERS\\6X86\\") + kPackage[i].name), Pattern(kPackage[i].size, ++seed));
  EXPECT_EQ(pc.machine().video().CursorShape(), kStartShape);
  // Holds for every case, also those where closing itself reports an error: INSTALL must not end
  // with a handle still open.
  EXPECT_EQ(pc.machine().dos().OpenFiles(), 0) << "both files closed";
  EXPECT_EQ(pc.machine().dos().CurrentDirectory('C'), "\\6X86");
}

INSTANTIATE_TEST_SUITE_P(Steps, CopyErrors, ::testing::ValuesIn(kCopyErrors), case_name::FromPrintTo{});

TEST_F(Copying, AFullDiskLeavesThePartlyCopiedFileAsItWas) {
  std::filesystem::create_directories(pc.DriveFolder() / "DRIVERS" / "6X86");
  // korvane.exe uses 6144 bytes and leaves 3000 for korvane.txt: one pass of 2048 and 952 bytes of
  // the next. What was written stays on the disk as a short file.
  pc.machine().dos().faults().DiskFullAfter(6144 + 3000);
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(pc.ReadFile("C:\\DRIVERS\\6X86\\KORVANE.TXT"), Pattern(8192, 2).substr(0, 3000));
  // The second pass fails, before a fourth could add a dot, so the line ends after its first dot
  // and has no count.
  EXPECT_EQ(CopyTranscript(o.screens).back(), "Copying korvane.TXT .");
}

TEST_F(Copying, EnoughMemoryForTheBufferIsEnough) {
  // 128 paragraphs are exactly 2048 bytes, the counterpart of the 127 in the error table: together
  // they fix the limit from both sides.
  pc.machine().dos().faults().SetLargestBlock(128);
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  ExpectCopied("C:\\DRIVERS\\6X86\\");
}

// ---- korvane.cfg -------------------------------------------------------------------

// palvern saves korvane.cfg in its own directory, and korvane -config reads
// it from its own: one beside the package is copied after the six files, in
// the same form; without one nothing is said.
struct ConfigCase {
  // What lies under the name of the configuration file beside the package, and what the copy makes
  // of it.
  const char* name;
  void (*place)(InstallerPc&);       // what the start-up directory holds of it
  std::vector<std::string> lines;    // shown after the six copy lines
  std::string copied;                // the bytes copied; "-": no file made
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// 9000 bytes take five passes with data and an empty one, so two dots; 2048 take two passes and
// keep one. An empty file is still copied and reported, which is why "no file made" needs the mark
// "-" rather than an empty string. A folder of that name counts as no configuration file.
const ConfigCase kConfigCases[] = {
    {"NotThere", [](InstallerPc&) {}, {}, "-"},
    {"Saved", [](InstallerPc& p) { p.WriteFile("C:\\6X86\\KORVANE.CFG", Pattern(9000, 7)); },
     {"Copying korvane.cfg ..            9000 bytes copied OK"}, Pattern(9000, 7)},
    {"ReadOnly",
     [](InstallerPc& p) {
       p.WriteFile("C:\\6X86\\KORVANE.CFG", Pattern(2048, 8));
       // Replaces the permissions and leaves just reading, so the source has to open without a
       // request to write.
       std::filesystem::permissions(p.DriveFolder() / "6X86" / "KORVANE.CFG", std::filesystem::perms::owner_read);
     },
     {"Copying korvane.cfg .             2048 bytes copied OK"}, Pattern(2048, 8)},
    {"Empty", [](InstallerPc& p) { p.WriteFile("C:\\6X86\\KORVANE.CFG", ""); },
     {"Copying korvane.cfg .                0 bytes copied OK"}, ""},
    {"AFolderOfThatName",
     [](InstallerPc& p) { std::filesystem::create_directories(p.DriveFolder() / "6X86" / "KORVANE.CFG"); }, {}, "-"},
};

class SavedConfiguration : public Copying, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(SavedConfiguration, GoesAlongWithThePackage) {
  const ConfigCase& c = GetParam();
  c.place(pc);
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_FALSE(o.stopped);
  std::vector<std::string> lines = {"Starting to copy files..."};
  lines.insert(lines.end(), kCopyLines.begin(), kCopyLines.end());
  lines.insert(lines.end(), c.lines.begin(), c.lines.end());
  lines.push_back("  File transfer complete. Press any key to continue.");
  std::vector<std::string> t = CopyTranscript(o.screens);
  // The size is checked first, as the next line steps back that many lines from the end and would
  // leave the vector if there were fewer. What was shown before the copy is not compared.
  ASSERT_GE(t.size(), lines.size());
  EXPECT_EQ(std::vector<std::string>(t.end() - static_cast<long>(lines.size()), t.end()), lines);
  ExpectCopied("C:\\DRIVERS\\6X86\\");
  std::filesystem::path made = pc.DriveFolder() / "DRIVERS" / "6X86" / "KORVANE.CFG";
  if (c.copied == "-") {
    EXPECT_FALSE(std::filesystem::exists(made));
  } else {
    EXPECT_TRUE(std::filesystem::is_regular_file(made));
    EXPECT_EQ(pc.ReadFile("C:\\DRIVERS\\6X86\\KORVANE.CFG"), c.copied);
  }
  EXPECT_EQ(pc.machine().dos().OpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(StartupDirectory, SavedConfiguration, ::testing::ValuesIn(kConfigCases),
                         case_name::FromPrintTo{});

// A korvane.cfg that is there but cannot be read is an error like any other,
// after the six files.
TEST_F(Copying, ASavedConfigurationThatCannotBeOpenedIsAnError) {
  std::filesystem::create_directories(pc.DriveFolder() / "DRIVERS" / "6X86");
  pc.WriteFile("C:\\6X86\\KORVANE.CFG", "saved");
  // The six package files are opened for reading first, so the seventh open is korvane.cfg.
  // Destinations are made with the create call and do not count here.
  pc.machine().dos().faults().FailCall(sim::DosCall::kOpen, 7, 5);
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 2);
  const std::string m = "Error opening Source korvane.cfg: File access denied (1, 5)";
  EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ");
  ExpectCopied("C:\\DRIVERS\\6X86\\");
  // The source is opened before the destination is created, so a source that fails leaves no empty
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(pc.DriveFolder() / "DRIVERS" / "6X86" / "KORVANE.CFG"));
  EXPECT_EQ(pc.machine().dos().OpenFiles(), 0);
}

// ---- a drive that is not there ---------------------------------------------------------

// With drives C: and E:, D: lies below LASTDRIVE but is not there: its root
// cannot be made, and INSTALL says so instead of "MkDir succesful!".
TEST_F(Copying, TheRootOfADriveThatIsNotThereIsNotReportedAsMade) {
  // A folder beside the one that stands for C:, mounted as E:. It raises LASTDRIVE to E, which is
  // what lets the editor accept D as a drive letter.
  std::filesystem::path e = pc.DriveFolder().parent_path() / "E";
  std::filesystem::create_directories(e);
  ASSERT_TRUE(pc.machine().dos().Mount('E', e));
  InstallerPc::Outcome o =
      pc.Run(kToEditor + "Home D Right Del Del Del Del Del Del Del Del Del Del Del Del Del Enter Enter Enter");
  EXPECT_EQ(o.exitCode, 3);
  EXPECT_EQ(state.lastDrive, 'E');
  // Thirteen Del after the drive letter remove the whole path, and the bare root remains. It has
  // no directory name to create, so no "Creating" line may appear below.
  EXPECT_EQ(Str(state.installPath), "D:\\");
  const std::string m = "Error creating install path: Invalid drive number (15)";
  EXPECT_EQ(BoxRow(o.Last(), m), " " + m + " ");
  for (const std::string& l : CopyTranscript(o.screens)) {
    EXPECT_EQ(l.rfind("Creating ", 0), std::string::npos) << l;
    EXPECT_EQ(l.find("MkDir succesful!"), std::string::npos) << l;
  }
  EXPECT_EQ(pc.machine().dos().CurrentDrive(), 'C');
  // The files must not end up on the neighbouring drive either.
  EXPECT_TRUE(std::filesystem::is_empty(e));
}

// ---- the start-up directory itself -------------------------------------------------

TEST_F(Copying, TheStartupDirectoryIsRefusedAndItsFilesStayIntact) {
  // Places a second package in C:\DRIVERS\6X86 and starts INSTALL there, so the default target is
  // its own source. Copying a file onto itself would empty it when the destination is created,
  // before a byte is read.
  Package("C:\\DRIVERS\\6X86\\");
  Files before = pc.DriveC();
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter End Backspace Backspace Backspace Enter Esc", "",
                                  "\\DRIVERS\\6X86");
  EXPECT_EQ(o.exitCode, 1);
  const std::string m = "Path Error: The package files are already in this directory";
  EXPECT_EQ(BoxRow(o.Before(6), m, 12), " " + m + " ");
  EXPECT_EQ(o.Before(7).Work(2), kEditorHeading) << "back in the editor";
  EXPECT_EQ(o.Before(7).Work(4), "     C:\\DRIVERS\\6X86\\");
  // Another directory goes on to the existence check.
  EXPECT_EQ(o.Last().Work(2), kCopyHeading);
  ExpectCopied("C:\\DRIVERS\\6X86\\");
  EXPECT_EQ(pc.DriveC(), before);
}

TEST_F(Copying, TheStartupDirectoryInAnotherCaseIsStillItself) {
  Package("C:\\DRIVERS\\6X86\\");
  // The editor starts with DRIVERS\6x86\, lower-case x.
  InstallerPc::Outcome o = pc.Run(kToEditor + "Enter Enter Esc", "", "\\DRIVERS\\6X86");
  EXPECT_EQ(o.exitCode, 1);
  const std::string m = "Path Error: The package files are already in this directory";
  EXPECT_EQ(BoxRow(o.Before(5), m, 12), " " + m + " ");
  EXPECT_EQ(o.Last().Work(2), kEditorHeading);
  ExpectCopied("C:\\DRIVERS\\6X86\\");
}

TEST_F(Copying, StartedFromARootTheSourceHasNoSecondBackslash) {
  // A current directory that is a root already ends in a backslash, C:\, while C:\6X86 does not.
  // The separator before the file name must be added in the second case and left out in the first.
  Package("C:\\");
  InstallerPc::Outcome o = pc.Run(kToEditor + "F6 Enter Enter Enter Enter", "", "\\");
  EXPECT_EQ(o.exitCode, 0);
  ExpectCopied("C:\\DRIVERS\\6X86\\");
}

TEST_F(Copying, AnotherDriveAndItsRoot) {
  // A second drive, once with a directory to create and once with its root, which exists and so
  // gets OK on the first line without a question.
  struct Case {
    const char* name;
    const char* keys;  // in the editor
    const char* firstLine;
    std::string folder;
  } cases[] = {
      {"ADirectory", "Home d Enter Enter Enter", "Checking existance of Install Path...", "DRIVERS/6X86"},
      {"TheRoot", "Home d Right Del Del Del Del Del Del Del Del Del Del Del Del Del Enter",
       "Checking existance of Install Path... OK", ""},
  };
  for (const auto& c : cases) {
    // Each round has a PC and a D: of its own, so nothing mounted or copied in the first can make
    // the second pass. Package writes to the fixture's PC, hence the loop that repeats its seeds
    // here.
    InstallerPc other;
    other.Autoexec("@ECHO OFF\r\n");
    int seed = 0;
    for (const PackageFile& f : kPackage) other.WriteFile(std::string("C:\\6X86\\") + f.name, Pattern(f.size, ++seed));
    sim_test::TempDir drive;
    const std::filesystem::path& d = drive.Path();
    other.machine().dos().Mount('D', d);
    InstallerPc::Outcome o = other.Run(kToEditor + c.keys + " Enter Enter");
    EXPECT_EQ(o.exitCode, 0) << c.name;
    EXPECT_EQ(CopyTranscript(o.screens).at(0), c.firstLine) << c.name;
    seed = 0;
    // For the root the folder is empty, and joining it adds no level: the files are looked for
    // directly in d.
    for (const PackageFile& f : kPackage)
      EXPECT_EQ(sim_test::ReadHost(d / c.folder / f.name), Pattern(f.size, ++seed)) << c.name << " " << f.name;
    EXPECT_EQ(other.machine().dos().CurrentDrive(), 'C') << c.name;
    EXPECT_EQ(other.machine().dos().CurrentDirectory('D'), "\\") << c.name << ": the search changes no directory";
  }
}

// ---- the path editor ----------------------------------------------------------------

struct EditCase {
  // Keys pressed in the editor and the state they leave: the text, the cursor and the number of
  // refused keys.
  const char* name;
  std::string keys;   // in the editor
  std::string field;  // row 4 of the work area from the drive letter on
  int cursorX;        // absolute
  // One beep for each key the editor refuses; cursor keys that cannot move any further stay
  // silent.
  size_t beeps;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// With the 13 characters F6 gives, 52 more make 65, one below the field's 66. The last place is
// kept for the closing backslash: at 65 a letter is refused unless the path already ends in a
// backslash, and at 66 nothing more goes in.
const std::string k52(52, 'A');
const EditCase kEditCases[] = {
    {"Initial", "", "C:\\DRIVERS\\6x86\\", 23, 0},
    {"F6", "F6", "C:\\DRIVERS\\6X86\\", 23, 0},
    {"F5", "F5", "C:\\6X86\\", 15, 0},
    {"LowerCaseTypedIsUpper", "'tools'", "C:\\DRIVERS\\6x86\\TOOLS", 28, 0},
    {"BackspaceDeletesBefore", "Left Left Backspace", "C:\\DRIVERS\\6x6\\", 20, 0},
    {"DelDeletesAt", "Home Right Del", "C:\\RIVERS\\6x86\\", 10, 0},
    {"DelPastTheEndBeeps", "Del", "C:\\DRIVERS\\6x86\\", 23, 1},
    {"RightStopsPastTheEnd", "Right Right", "C:\\DRIVERS\\6x86\\", 23, 0},
    {"LeftFromTheFirstToTheDrive", "Home Right Left", "C:\\DRIVERS\\6x86\\", 7, 0},
    {"BackspaceOnTheFirstToTheDrive", "Home Right Backspace", "C:\\DRIVERS\\6x86\\", 7, 0},
    {"RightFromTheDriveToTheFirst", "Home Right", "C:\\DRIVERS\\6x86\\", 10, 0},
    {"EndFromTheDrive", "Home End", "C:\\DRIVERS\\6x86\\", 23, 0},
    {"InsertedInTheMiddle", "Home Right Right '2'", "C:\\D2RIVERS\\6x86\\", 12, 0},
    {"ADriveLetterUpToLastDrive", "Home a", "A:\\DRIVERS\\6x86\\", 7, 0},
    {"ADriveLetterAboveLastDriveBeeps", "Home D", "C:\\DRIVERS\\6x86\\", 7, 1},
    {"NotALetterOnTheDriveBeeps", "Home 5 Backspace Del", "C:\\DRIVERS\\6x86\\", 7, 3},
    {"CharactersOutsideTheSetBeep", "Space Tab . $ - : F1 F4", "C:\\DRIVERS\\6x86\\", 23, 8},
    {"EveryCharacterOfTheSet", "'!\"#_~09AZ\\'", "C:\\DRIVERS\\6x86\\!\"#_~09AZ\\", 33, 0},
    {"At65OnlyAClosingBackslash", "F6 '" + k52 + "' B \\", "C:\\DRIVERS\\6X86\\" + k52 + "\\", 76, 1},
    {"At66Nothing", "F6 '" + k52 + "' \\ \\ B Left A", "C:\\DRIVERS\\6X86\\" + k52 + "\\", 75, 3},
    {"At65WithTheBackslashLastInserting",
     "F6 '" + std::string(51, 'A') + "' \\ Left C", "C:\\DRIVERS\\6X86\\" + std::string(51, 'A') + "C\\", 75, 0},
    {"At65WithoutTheBackslashNotInTheMiddle", "F6 '" + k52 + "' Home Right C",
     "C:\\DRIVERS\\6X86\\" + k52, 10, 1},
};

class Editing : public Copying, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Editing, TheFieldAndTheCursorAfterTheKeys) {
  const EditCase& c = GetParam();
  // Esc leaves the editor without checking the path, so the last screen shows just what the keys
  // did. The blank is added for non-empty keys alone, to separate them from Esc.
  InstallerPc::Outcome o = pc.Run(kToEditor + c.keys + (c.keys.empty() ? "" : " ") + "Esc");
  EXPECT_EQ(o.exitCode, 1);
  const Screen& s = o.Last();
  EXPECT_EQ(s.Work(2), kEditorHeading);
  EXPECT_EQ(s.Work(4), "     " + c.field);
  EXPECT_EQ(o.At(o.screens.size()).cursorX, c.cursorX);
  EXPECT_EQ(o.At(o.screens.size()).cursorY, 9);
  EXPECT_EQ(o.At(o.screens.size()).cursorShape, kStartShape) << "shown while editing";
  EXPECT_EQ(Beeps(), c.beeps);
  // The rest of the 66 columns stays blue, whatever was deleted.
  for (int x = 9; x <= 74; ++x) EXPECT_EQ(o.Attr(o.screens.size(), x + 1, 9) >> 4, 1) << x;
}

INSTANTIATE_TEST_SUITE_P(Keys, Editing, ::testing::ValuesIn(kEditCases), case_name::FromPrintTo{});

// ---- the path check ---------------------------------------------------------------

struct PathCheckCase {
  // The part below the root, without drive and first backslash, as CheckPath takes it.
  const char* path;
  installer::PathError error;
  int position;
};
void PrintTo(const PathCheckCase& c, std::ostream* os) { *os << (*c.path ? c.path : "empty"); }

// A backslash at the very start counts as double, because the root's own stands before it. Of two
// in a row the second is reported. For the length, seven names of 7 with their backslashes make
// 56: another 7 reach 63 and pass, an eighth character is at 64 and fails.
const PathCheckCase kPathCheckCases[] = {
    {"DRIVERS\\6X86\\", installer::PathError::kNone, 0},
    {"", installer::PathError::kNone, 0},
    {"PROGRAMS\\6X86\\", installer::PathError::kNone, 0},
    {"DRIVERS\\VERYLONGNAME\\", installer::PathError::kLongName, 17},
    {"ABCDEFGHI\\", installer::PathError::kLongName, 9},
    {"\\", installer::PathError::kDoubleSlash, 1},
    {"\\DRIVERS\\", installer::PathError::kDoubleSlash, 1},
    {"DRIVERS\\\\6X86\\", installer::PathError::kDoubleSlash, 9},
    {"A\\B\\\\", installer::PathError::kDoubleSlash, 5},
    // The first fault in the path is the one shown.
    {"VERYLONGNAME\\\\X\\", installer::PathError::kLongName, 9},
    {"A\\\\VERYLONGNAME\\", installer::PathError::kDoubleSlash, 3},
    // DOS makes no directory of more than 63 characters below the root; the
    // closing backslash does not count.
    {"AAAAAAA\\BBBBBBB\\CCCCCCC\\DDDDDDD\\EEEEEEE\\FFFFFFF\\GGGGGGG\\HHHHHHH\\", installer::PathError::kNone, 0},
    {"AAAAAAA\\BBBBBBB\\CCCCCCC\\DDDDDDD\\EEEEEEE\\FFFFFFF\\GGGGGGG\\HHHHHHHH\\", installer::PathError::kLongPath, 64},
    {"AAAAAAA\\BBBBBBB\\CCCCCCC\\DDDDDDD\\EEEEEEE\\FFFFFFF\\GGGGGGG\\HHHHHHH\\II\\", installer::PathError::kLongPath, 64},
    // A long name inside is shown first.
    {"AAAAAAA\\BBBBBBB\\CCCCCCC\\DDDDDDD\\EEEEEEE\\FFFFFFF\\GGGGGGG\\HHHHHHHHH\\", installer::PathError::kLongName, 65},
};

class PathCheck : public ::testing::TestWithParam<PathCheckCase> {};

TEST_P(PathCheck, TheErrorAndWhereItIs) {
  const PathCheckCase& c = GetParam();
  // Calls the check directly, without a PC or an editor; Refused below tests how its result is
  // shown.
  installer::PathCheck r = installer::CheckPath(installer::Text<77>(c.path));
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.position, c.position);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathCheck, ::testing::ValuesIn(kPathCheckCases), case_name::Numbered{});

// A path the check turns down, as the user sees it: the marked character, the box and the return
// to the editor.
struct RefusedCase {
  const char* name;
  const char* keys;
  const char* directory;  // the start-up directory
  std::string message;
  // Includes the closing backslash that Enter adds before the check.
  std::string field;  // after Enter
  // The position from CheckPath plus 9, as the path starts in column 10: position 17 of the long
  // name is column 26, position 64 of the long path column 73.
  int markX;          // absolute column of the red character
  const char* mark;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase kRefusedCases[] = {
    {"LongName", "Backspace Backspace Backspace Backspace Backspace 'verylongname'", "\\6X86",
     "Path Error: More than 8 characters in directory name (1)", "C:\\DRIVERS\\VERYLONGNAME\\", 26, "N"},
    {"DoubleSlash", "Home Right Right Right Right Right Right Right Right \\", "\\6X86", "Path Error: Double slash (2)",
     "C:\\DRIVERS\\\\6x86\\", 18, "\\"},
    {"F5AtARoot", "F5", "\\", "Path Error: Double slash (2)", "C:\\\\", 10, "\\"},
    // 65 characters and the closing backslash: the 64th is marked.
    {"LongerThanDosKeeps", "End 'ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFG'", "\\6X86",
     "Path Error: More than 63 characters in path (3)",
     "C:\\DRIVERS\\6x86\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFG\\", 73, "F"},
};

class Refused : public Copying, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, TheMarkTheBoxAndBackToEditing) {
  const RefusedCase& c = GetParam();
  Files before = pc.DriveC();
  // After the case's keys, the first Enter has the path checked, the second closes the box and Esc
  // leaves the editor again.
  InstallerPc::Outcome o = pc.Run(kToEditor + c.keys + " Enter Enter Esc", "", c.directory);
  EXPECT_EQ(o.exitCode, 1);
  // Counted from the end, since the cases differ in their number of keys: the last screen is the
  // one before Esc, and the box is the one before that.
  size_t box = o.screens.size() - 1;
  const Screen& s = o.Before(box);
  EXPECT_EQ(s.Work(4), "     " + c.field);
  EXPECT_EQ(s.At(c.markX, 9, 1), c.mark);
  EXPECT_EQ(o.Attr(box, c.markX, 9), 0x1C) << "light red on blue";
  // The character to the left keeps the field's light cyan, so the red marks the fault and not the
  // whole path up to it.
  EXPECT_EQ(o.Attr(box, c.markX - 1, 9), 0x1B);
  EXPECT_EQ(BoxRow(s, c.message, 12), " " + c.message + " ");
  int n = static_cast<int>(c.message.size());
  int left = 40 - n / 2;
  // The box is two columns wider than its message and has a blank row above it. Here the message
  // is in row 12 and the prompt in row 13, one lower than in the boxes of the copy, which is why
  // PromptRow is given the row.
  EXPECT_EQ(s.At(left, 11, n + 2), std::string(n + 2, ' '));
  EXPECT_EQ(PromptRow(s, c.message, "(Press any key to return)", 13), "(Press any key to return)");
  EXPECT_EQ(o.Attr(box, left, 12) >> 4, 4) << "a red box";
  EXPECT_EQ(o.At(box).cursorX, c.markX) << "the key is read on the marked character";
  EXPECT_EQ(o.At(box).cursorY, 9);
  EXPECT_EQ(o.At(box).cursorShape, kStartShape);
  // Redrawn, the cursor at the end of the path.
  const Screen& again = o.Last();
  EXPECT_EQ(again.Work(2), kEditorHeading);
  for (int y = 14; y <= 15; ++y) EXPECT_EQ(again.Row(y), "║" + std::string(78, ' ') + "║") << "the box is gone";
  EXPECT_EQ(again.Work(4), "     " + c.field);
  // Past the last character: column 9 of the work area and the path's length.
  EXPECT_EQ(o.At(o.screens.size()).cursorX, static_cast<int>(c.field.size()) - 3 + 10);
  // A refused path must leave no trace on the drive: the check comes before any directory is made.
  EXPECT_EQ(pc.DriveC(), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, Refused, ::testing::ValuesIn(kRefusedCases), case_name::FromPrintTo{});

}  // namespace
}  // namespace install_test

namespace install_test {
namespace {

// A name longer than DOS takes is refused as too long, never cut to a
// shorter name: DOS itself would cut the last part to 8 characters.
TEST(DosName, ATooLongNameStaysTooLong) {
  InstallerPc pc;
  std::string name = "C:\\" + std::string(80, 'A');  // 83 characters
  installer::Text<100> t(name.c_str());
  installer::DosName n(t);
  // The conversion keeps 80 of the 83 characters. That is still far beyond what DOS accepts, so
  // the shortened name cannot name some other file by chance.
  EXPECT_EQ(std::string(n.s), name.substr(0, 80));
  uint16_t io = 0;
  // The file calls run inside the simulated machine; io is captured by reference to bring the
  // result out for the checks after it.
  pc.machine().Run([&] {
    rt::File f;
    rt::Assign(f, n.s);
    rt::Rewrite(f);
    io = rt::IOResult();
  });
  // DOS error 3, path not found: the create call itself turned the name down.
  EXPECT_EQ(io, 3);
  // Eight A's are what would be on the drive if the name had been cut to a valid one instead.
  EXPECT_FALSE(std::filesystem::exists(pc.DriveFolder() / "AAAAAAAA"));
}

}  // namespace
}  // namespace install_test
