// The simulated DOS on its own: drives on temporary host folders, names and
// paths, handles, files, directories, search, and each injected fault.
#include "platform/sim/dos_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/host_files.h"

namespace {

namespace fs = std::filesystem;
using sim::DosCall;
using sim::DosFs;

using sim_test::ReadHost;
using sim_test::TempDir;
using sim_test::WriteHost;

// Runs DosFs against real temporary host folders and checks two things after each step: the DOS
// error number a call returns, with 0 for success, and what the host folder then holds. The
// fixture builds a folder tree with awkward names and links, mounts it as C: and starts a program
// in its root, so a test begins with a current drive and directory. The parameterized suites
// derive from the same fixture, so each table row gets a fresh tree and a fresh DosFs. Later tests
// plant faults and handlers before the call that is to meet them, because the counting starts when
// the fault is set.
class DosFsTest : public ::testing::Test {
 protected:
  // Drive C: is a folder inside another, which holds what a path must never reach.
  DosFsTest() {
    fs::create_directory(C());
    WriteHost(C() / "README.TXT", "hi");
    // No separate call creates Sub, so WriteHost has to make the missing parent folder. The mixed
    // case matters: DOS paths in the tests say SUB\NOTE.TXT and must still find this file.
    WriteHost(C() / "Sub" / "Note.txt", "note");
    // This name does not fit 8.3, so DOS must not see it. The next file has the name that
    // LONGFILENAME.TXTS is cut to, and the different contents show which of the two was opened.
    WriteHost(C() / "LongFileName.txt", "long");
    WriteHost(C() / "LONGFILE.TXT", "cut");
    // These two names differ only in case, so the tree needs a host file system that tells case
    // apart. In byte order the upper-case name sorts first, and its contents prove that it is the
    // one chosen.
    WriteHost(C() / "UPPER.TXT", "upper");
    WriteHost(C() / "upper.txt", "lower");
    fs::create_directory(C() / "DIR");
    // Lies next to the drive's folder, exactly where ..\SECRET.TXT would lead if a path could
    // climb above the drive's root.
    WriteHost(outside.Path() / "SECRET.TXT", "secret");
    // Three kinds of link: to a file inside the drive, to a folder outside it and to a folder
    // inside it. The tests expect all three to be treated as absent, wherever they point.
    fs::create_symlink(C() / "README.TXT", C() / "LINK.TXT");
    fs::create_directory_symlink(outside.Path(), C() / "OUT");
    fs::create_directory_symlink(C() / "Sub", C() / "INSIDE");
    // An ASSERT macro returns from its function and so cannot be used in a constructor. If the
    // mount fails, the test goes on and its later checks fail too.
    EXPECT_TRUE(dos.Mount('C', C()));
    dos.StartProgram('C', "\\");
  }
  fs::path C() const { return outside.Path() / "DRIVE"; }

  // Opens, reads everything, closes: the DOS error of the open, else 0 and *bytes.
  uint16_t Slurp(const char* path, std::string* bytes = nullptr) {
    // A single read of at most 512 bytes is enough for the small files here; a longer file would
    // come back cut. When the open fails, *bytes keeps its old value.
    uint16_t h = 0;
    if (uint16_t e = dos.Open(path, platform::kDosOpenRead, h)) return e;
    char buf[512];
    uint16_t n = 0;
    EXPECT_EQ(dos.Read(h, buf, sizeof buf, n), 0);
    if (bytes) bytes->assign(buf, n);
    EXPECT_EQ(dos.Close(h), 0);
    return 0;
  }

  // Creates or empties the file, writes it in one call and closes it. The result is the error of
  // Create or else of Close; a failed write shows up only as a failed expectation. The length is
  // narrowed to 16 bits, so a string over 65535 bytes would fail the comparison of n with its
  // size.
  uint16_t Make(const char* path, const std::string& bytes) {
    uint16_t h = 0;
    if (uint16_t e = dos.Create(path, 0, h)) return e;
    uint16_t n = 0;
    EXPECT_EQ(dos.Write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), n), 0);
    EXPECT_EQ(n, bytes.size());
    return dos.Close(h);
  }

  // Drive 0 means the current drive and 1 means A:, so C: is 3 here, while GetDrive and SetDrive
  // count C: as 2. An error is turned into text such as "error 15", so that one string comparison
  // covers both outcomes.
  std::string CurDir(uint8_t drive = 0) {
    // Room for 63 characters and the terminator, which is the longest directory path without its
    // drive and leading backslash.
    char path[64];
    uint16_t e = dos.GetCurDir(drive, path);
    return e ? "error " + std::to_string(e) : std::string(path);
  }

  // Declared before dos, so it is constructed first and destroyed last: the host folder's owner
  // outlives the DosFs mounted on it.
  TempDir outside;
  DosFs dos;
};

// ---- names and paths ----

struct OpenCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only characters
  // that googletest accepts there.
  const char* label;
  const char* path;
  uint16_t error;
  // Compared only when error is 0; the rows that fail leave it empty.
  const char* bytes;
};

class OpenPaths : public DosFsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenPaths, AsDosFindsThem) {
  std::string bytes;
  EXPECT_EQ(Slurp(GetParam().path, &bytes), GetParam().error) << GetParam().path;
  if (!GetParam().error) {
    EXPECT_EQ(bytes, GetParam().bytes);
  }
}

// Error 2 means the last part of the path was not found, 3 that a folder on the way was not. That
// is why LINK.TXT gives 2 but OUT\SECRET.TXT gives 3. LONGFILENAME.TXTS is cut to LONGFILE.TXT and
// so reads "cut", not "long". NUL opens in any existing folder and reads as zero bytes.
const OpenCase kOpenCases[] = {
    {"Absolute", "C:\\README.TXT", 0, "hi"},
    {"AnyCase", "c:\\ReadMe.txt", 0, "hi"},
    {"RelativeToTheRoot", "README.TXT", 0, "hi"},
    {"WithoutDrive", "\\SUB\\NOTE.TXT", 0, "note"},
    {"HostFolderInMixedCase", "C:\\sub\\note.TXT", 0, "note"},
    {"SlashesAsSeparators", "C:/sub/note.txt", 0, "note"},
    {"DotAndDotDot", "C:\\SUB\\.\\..\\SUB\\NOTE.TXT", 0, "note"},
    {"NameCutTo8Dot3", "C:\\LONGFILENAME.TXTS", 0, "cut"},
    {"TwoHostNamesTheFirstInByteOrder", "C:\\UPPER.TXT", 0, "upper"},
    {"HostNameThatIsNot8Dot3IsNotOnTheDrive", "C:\\LONGFI~1.TXT", 2, ""},
    {"AboveTheRootIsTheRoot", "C:\\..\\README.TXT", 0, "hi"},
    {"AboveTheRootFromBelow", "C:\\SUB\\..\\..\\..\\README.TXT", 0, "hi"},
    {"AboveTheRootNeverOutside", "C:\\..\\SECRET.TXT", 2, ""},
    {"FileLinkIsNotOnTheDrive", "C:\\LINK.TXT", 2, ""},
    {"FolderLinkOutsideIsNotOnTheDrive", "C:\\OUT\\SECRET.TXT", 3, ""},
    {"FolderLinkInsideIsNotOnTheDriveEither", "C:\\INSIDE\\NOTE.TXT", 3, ""},
    {"MissingFile", "C:\\NOPE.TXT", 2, ""},
    {"MissingFolder", "C:\\NOPE\\README.TXT", 3, ""},
    {"FileUsedAsFolder", "C:\\README.TXT\\X", 3, ""},
    {"Folder", "C:\\DIR", 5, ""},
    {"DriveNotThere", "D:\\README.TXT", 3, ""},
    {"Wildcard", "C:\\READ*.TXT", 2, ""},
    {"TwoDots", "C:\\README.TXT.BAK", 2, ""},
    {"TwoBackslashes", "C:\\\\README.TXT", 3, ""},
    {"BackslashAtTheEnd", "C:\\SUB\\", 3, ""},
    {"Empty", "", 2, ""},
    {"NulDevice", "C:\\SUB\\NUL", 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Names, OpenPaths, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Where the shell finds a program or a directory: the full path DOS has
// for it, or its error.
struct ResolveCase {
  const char* label;
  const char* path;
  // Tells Resolve which kind is wanted. The other kind counts as not found: \DIR asked for as a
  // file gives 2, and NOTE.TXT asked for as a directory gives 3.
  bool directory;
  uint16_t error;
  const char* full;
  // Set only in the wildcard rows. It separates a name that can never be valid from one that is
  // merely missing, since both carry the same error number.
  bool badName = false;
};

class ResolvePaths : public DosFsTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolvePaths, GiveDosFullPathOrItsError) {
  const ResolveCase& c = GetParam();
  // Starts every row in \SUB, so a relative path cannot pass by accident from the root. For
  // example, ..\..\README.TXT goes up to the root, stays there on the second step and resolves to
  // C:\README.TXT.
  ASSERT_EQ(dos.ChDir("\\SUB"), 0);
  DosFs::Resolved r = dos.Resolve(c.path, c.directory);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.path, c.full);
  EXPECT_EQ(r.badName, c.badName);
  // The newest log entry must still be the ChDir above, whose service number is 3Bh. Calling rfind
  // with position 0 tests only whether the string starts with that text.
  EXPECT_TRUE(dos.Log().back().rfind("3Bh", 0) == 0) << "Resolve is no service call: " << dos.Log().back();
}

// A drive that is not there gives 15 here, while Open answers 3 for the same path. The full path
// comes back in DOS form, upper case and cut to 8.3, even where the host name is in mixed case.
const ResolveCase kResolveCases[] = {
    {"FileFromTheCurrentDirectory", "note.txt", false, 0, "C:\\SUB\\NOTE.TXT"},
    {"FileInTheRoot", "c:/readme.txt", false, 0, "C:\\README.TXT"},
    {"NameCutTo8Dot3", "\\LONGFILENAME.TXTS", false, 0, "C:\\LONGFILE.TXT"},
    {"AboveTheRootIsTheRoot", "..\\..\\README.TXT", false, 0, "C:\\README.TXT"},
    {"DirectoryIsNoFile", "\\DIR", false, 2, ""},
    {"DeviceIsNoFile", "NUL", false, 2, ""},
    {"MissingFile", "NOPE.TXT", false, 2, ""},
    {"MissingFolder", "\\NOPE\\README.TXT", false, 3, ""},
    {"FolderLink", "\\OUT\\SECRET.TXT", false, 3, ""},
    {"Wildcard", "READ*.TXT", false, 2, "", true},
    {"DriveNotThere", "D:\\README.TXT", false, 15, ""},
    {"Directory", "..\\dir", true, 0, "C:\\DIR"},
    {"CurrentDirectory", ".", true, 0, "C:\\SUB"},
    {"Root", "C:\\", true, 0, "C:\\"},
    {"FileIsNoDirectory", "NOTE.TXT", true, 3, ""},
    {"WildcardDirectory", "S*", true, 3, "", true},
};
INSTANTIATE_TEST_SUITE_P(Names, ResolvePaths, ::testing::ValuesIn(kResolveCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DosFsTest, PathLongerThanDosTakesIsPathNotFound) {
  // C:\SUB has 6 characters and each \. adds 2, so the loop ends at exactly 118. \NOTE.TXT adds 9
  // more, which makes 127. Both paths name the same file once the dots are dropped, so only the
  // length as typed can make the second one fail.
  std::string path = "C:\\SUB";
  while (path.size() < 118) path += "\\.";
  EXPECT_EQ(Slurp((path + "\\NOTE.TXT").c_str()), 0);     // 127 characters
  EXPECT_EQ(Slurp((path + "\\.\\NOTE.TXT").c_str()), 3);  // 129
}

TEST_F(DosFsTest, DirectoryPathsHoldAtMost66Characters) {
  std::string path = "C:";
  // Each round adds 8 characters, a backslash and a 7-letter name, so 2 + 7 * 8 = 58 after the
  // loop. A further 9 make 67, which is refused, and a further 8 make 66, which is accepted.
  for (int i = 0; i < 7; ++i) {
    path += "\\ABCDEF" + std::to_string(i);
    ASSERT_EQ(dos.MkDir(path.c_str()), 0) << path;
  }
  EXPECT_EQ(dos.MkDir((path + "\\ABCDEFGH").c_str()), 3);  // 67
  path += "\\ABCDEFG";                                       // 66
  ASSERT_EQ(dos.MkDir(path.c_str()), 0);
  EXPECT_EQ(dos.ChDir(path.c_str()), 0);
  EXPECT_EQ(CurDir().size(), 63u);
  // The limit applies to the full path, not to the text given: X in this directory would make 68
  // characters. The limit is for directories only, so the file created next may have a path of 75.
  EXPECT_EQ(dos.MkDir("X"), 3);
  EXPECT_EQ(Make("FILE.TXT", "deep"), 0);
  EXPECT_EQ(Slurp((path + "\\FILE.TXT").c_str()), 0);
}

// 3Ah takes only an empty directory that is no drive's current one.
TEST_F(DosFsTest, RmDirRemovesAnEmptyDirectoryOnly) {
  // DIR has to hold something for the "not empty" answer. It can be removed at the end only
  // because NEW has gone first.
  ASSERT_EQ(dos.MkDir("C:\\DIR\\NEW"), 0);
  EXPECT_EQ(dos.RmDir("C:\\DIR"), 5) << "not empty";
  EXPECT_EQ(dos.RmDir("C:\\README.TXT"), 3) << "a file";
  EXPECT_EQ(dos.RmDir("C:\\NONE"), 3);
  EXPECT_EQ(dos.RmDir("C:\\NUL"), 3) << "a device";
  // A current directory gives its own error, 16. Going back to the root lifts it, and the same
  // directory can then be removed.
  ASSERT_EQ(dos.ChDir("C:\\DIR\\NEW"), 0);
  EXPECT_EQ(dos.RmDir("C:\\DIR\\NEW"), 16) << "the current directory";
  ASSERT_EQ(dos.ChDir("C:\\"), 0);
  EXPECT_EQ(dos.RmDir("c:\\dir\\new"), 0);
  EXPECT_FALSE(fs::exists(C() / "DIR" / "NEW"));
  EXPECT_EQ(dos.RmDir("C:\\DIR"), 0);
  EXPECT_FALSE(fs::exists(C() / "DIR"));
  EXPECT_EQ(dos.Log().back(), "3Ah C:\\DIR -> ok");
}

TEST_F(DosFsTest, NewNamesAreUpperCaseAndAnExistingNameIsReused) {
  EXPECT_EQ(Make("c:\\sub\\new.txt", "new"), 0);
  EXPECT_EQ(Make("C:\\SUB\\NOTE.TXT", "rewritten"), 0);
  EXPECT_EQ(Make("C:\\SUB\\VERYLONGNAME.TEXT", "cut"), 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(C() / "Sub")) names.push_back(e.path().filename().string());
  // A directory iterator returns entries in no fixed order, so the names are sorted before the
  // comparison. By bytes NEW.TXT comes before Note.txt, because 'E' is less than 'o'.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NEW.TXT", "Note.txt", "VERYLONG.TEX"}));
  // Create found the mixed-case host file and wrote into it; a second file NOTE.TXT would have
  // shown up in the list above.
  EXPECT_EQ(ReadHost(C() / "Sub" / "Note.txt"), "rewritten");
}

struct MakeCase {
  const char* label;
  const char* path;
  // The two answers for the same path, with Create called first. MkDir therefore sees whatever
  // Create has left behind.
  uint16_t create, mkdir;
};
class MakePaths : public DosFsTest, public ::testing::WithParamInterface<MakeCase> {};

TEST_P(MakePaths, CreateAndMkDirAnswer) {
  uint16_t h = 0;
  uint16_t e = dos.Create(GetParam().path, 0, h);
  EXPECT_EQ(e, GetParam().create) << "create " << GetParam().path;
  if (!e) {
    EXPECT_EQ(dos.Close(h), 0);
  }
  EXPECT_EQ(dos.MkDir(GetParam().path), GetParam().mkdir) << "mkdir " << GetParam().path;
}

// An existing file may be created again, which empties it, but a directory of that name gives 5. A
// name that cannot be made gives 3, not the 2 that opening it would give.
const MakeCase kMakeCases[] = {
    {"ExistingFile", "C:\\README.TXT", 0, 5},
    {"ExistingFolder", "C:\\DIR", 5, 5},
    {"MissingFolder", "C:\\NOPE\\X.TXT", 3, 3},
    {"BadName", "C:\\A+B.TXT", 3, 3},
    {"Wildcard", "C:\\A?.TXT", 3, 3},
    {"TheRoot", "C:\\", 3, 3},
    {"DriveNotThere", "Q:\\X", 3, 3},
    {"LinkName", "C:\\OUT\\X", 3, 3},
};
INSTANTIATE_TEST_SUITE_P(Names, MakePaths, ::testing::ValuesIn(kMakeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DosFsTest, CreateOverALinkMakesNoFileOutside) {
  // The target does not exist yet. A plain host open with the create flag would follow the link
  // and make the file outside the drive, which is what must not happen.
  fs::create_symlink(outside.Path() / "NEW.TXT", C() / "NEW.TXT");
  uint16_t h = 0;
  // The link is not on the drive, and a file cannot be made under its name.
  EXPECT_NE(dos.Create("C:\\NEW.TXT", 0, h), 0);
  EXPECT_FALSE(fs::exists(outside.Path() / "NEW.TXT"));
}

// A file with another link (a machine folder copied with hard links shares
// it): DOS writes into a file of its own under that name and the other
// link keeps the old bytes, whichever way the file is written.
TEST_F(DosFsTest, HardLinkedFilesAreNeverWrittenThrough) {
  struct Way {
    const char* label;
    std::function<void()> write;
    std::string after;  // the drive's file
  };
  // The lambdas below capture these by reference, so they have to be declared before the table and
  // live as long as it does.
  uint16_t h = 0, n = 0;
  uint32_t pos = 0;
  const Way ways[] = {
      {"create", [&] { EXPECT_EQ(Make("C:\\SHARED.TXT", "new"), 0); }, "new"},
      {"open for writing",
       [&] {
         // An ASSERT inside a lambda leaves only the lambda, so the checks in the loop still run
         // after a failure here. Opening for writing does not empty the file: XY replaces the
         // first two of its bytes and "tside bytes" stays.
         ASSERT_EQ(dos.Open("C:\\SHARED.TXT", platform::kDosOpenWrite, h), 0);
         EXPECT_EQ(dos.Write(h, "XY", 2, n), 0);
         EXPECT_EQ(dos.Close(h), 0);
       },
       "XYtside bytes"},
      {"open for reading and writing, cut at 3",
       [&] {
         ASSERT_EQ(dos.Open("C:\\SHARED.TXT", platform::kDosOpenReadWrite, h), 0);
         EXPECT_EQ(dos.Seek(h, platform::kDosSeekStart, 3, pos), 0);
         // A write of zero bytes sets the file's length to the current position. At 3, "outside
         // bytes" becomes "out".
         EXPECT_EQ(dos.Write(h, "", 0, n), 0);
         EXPECT_EQ(dos.Close(h), 0);
       },
       "out"},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.label);
    // Every round starts from a new link, since create_hard_link throws when the name is taken. In
    // the first round there is nothing to remove, which is no error.
    fs::remove(C() / "SHARED.TXT");
    WriteHost(outside.Path() / "TARGET.TXT", "outside bytes");
    fs::create_hard_link(outside.Path() / "TARGET.TXT", C() / "SHARED.TXT");
    w.write();
    EXPECT_EQ(ReadHost(outside.Path() / "TARGET.TXT"), "outside bytes");
    EXPECT_EQ(ReadHost(C() / "SHARED.TXT"), w.after);
    // A count of 1 proves that the name on the drive now belongs to a separate file, even if the
    // contents happened to agree.
    EXPECT_EQ(fs::hard_link_count(outside.Path() / "TARGET.TXT"), 1u);
  }
  // No scratch file is left, and reading shares the file as it is.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(C())) entries += e.path().filename().string().rfind(".dos-", 0) == 0;
  EXPECT_EQ(entries, 0);
  // Here the drive's file is the one that gets a second link. The count must still be 2 after the
  // read, as a private copy is made for writing only.
  fs::create_hard_link(C() / "SHARED.TXT", outside.Path() / "READER.TXT");
  EXPECT_EQ(Slurp("C:\\SHARED.TXT"), 0);
  EXPECT_EQ(fs::hard_link_count(C() / "SHARED.TXT"), 2u);
}

// A file of the drive with a single link is written in place.
TEST_F(DosFsTest, AFileOfItsOwnIsWrittenInPlace) {
  // The inode number tells a file that was rewritten from one that was replaced under the same
  // name. Both ways of writing, through Open and through Create, lie between the two stat calls.
  struct stat before {}, after {};
  ASSERT_EQ(::stat((C() / "README.TXT").c_str(), &before), 0);
  uint16_t h = 0, n = 0;
  ASSERT_EQ(dos.Open("C:\\README.TXT", platform::kDosOpenReadWrite, h), 0);
  EXPECT_EQ(dos.Write(h, "HI", 2, n), 0);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(Make("C:\\README.TXT", "again"), 0);
  ASSERT_EQ(::stat((C() / "README.TXT").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadHost(C() / "README.TXT"), "again");
}

// ---- read-only files ----

TEST_F(DosFsTest, ReadOnlyFilesOpenForReadingOnly) {
  uint16_t h = 0;
  // Attribute 01h is read-only. On the host it is kept as a missing owner write permission, which
  // is checked once the handle is closed.
  ASSERT_EQ(dos.Create("C:\\RO.TXT", 0x01, h), 0);
  uint16_t n = 0;
  EXPECT_EQ(dos.Write(h, "abc", 3, n), 0);  // the new file's handle still writes
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(fs::status(C() / "RO.TXT").permissions() & fs::perms::owner_write, fs::perms::none);

  // Both opens that allow writing, creating over the file and deleting it are refused with 5, and
  // the read afterwards shows that none of them touched the contents.
  EXPECT_EQ(dos.Open("C:\\RO.TXT", platform::kDosOpenWrite, h), 5);
  EXPECT_EQ(dos.Open("C:\\RO.TXT", platform::kDosOpenReadWrite, h), 5);
  EXPECT_EQ(dos.Create("C:\\RO.TXT", 0, h), 5);
  EXPECT_EQ(dos.Delete("C:\\RO.TXT"), 5);
  std::string bytes;
  EXPECT_EQ(Slurp("C:\\RO.TXT", &bytes), 0);
  EXPECT_EQ(bytes, "abc");
  // A handle opened for reading refuses writes, one for writing refuses reads.
  ASSERT_EQ(dos.Open("C:\\RO.TXT", platform::kDosOpenRead, h), 0);
  EXPECT_EQ(dos.Write(h, "x", 1, n), 5);
  EXPECT_EQ(dos.Close(h), 0);
  ASSERT_EQ(dos.Open("C:\\README.TXT", platform::kDosOpenWrite, h), 0);
  char c;
  EXPECT_EQ(dos.Read(h, &c, 1, n), 5);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(dos.Open("C:\\README.TXT", 3, h), 12);  // not an access code
}

// ---- handles and data ----

TEST_F(DosFsTest, FifteenFilesOpenAtOnceTheSixteenthGetsNoHandle) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    uint16_t h = 0;
    ASSERT_EQ(dos.Open("C:\\README.TXT", platform::kDosOpenRead, h), 0) << i;
    handles.push_back(h);
  }
  // Handles 0 to 4 are the standard ones, so a program's files get 5 to 19, and 20 handles in all
  // are the limit.
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  uint16_t h = 0;
  EXPECT_EQ(dos.Open("C:\\README.TXT", platform::kDosOpenRead, h), 4);
  EXPECT_EQ(dos.Create("C:\\MORE.TXT", 0, h), 4);
  // The missing handle must be noticed before the host file is made, or a failed Create would
  // leave an empty MORE.TXT behind.
  EXPECT_FALSE(fs::exists(C() / "MORE.TXT"));
  EXPECT_EQ(dos.OpenFiles(), 15);
  // Frees a handle in the middle, so that the next open shows the lowest free number being used
  // again.
  EXPECT_EQ(dos.Close(12), 0);
  EXPECT_EQ(dos.Open("C:\\README.TXT", platform::kDosOpenRead, h), 0);
  EXPECT_EQ(h, 12);
  dos.EndProgram();
  EXPECT_EQ(dos.OpenFiles(), 0);
  EXPECT_EQ(dos.Close(12), 6);
}

TEST_F(DosFsTest, HandlesThatAreNotOpen) {
  char buf[4];
  uint16_t n = 0;
  uint32_t pos = 0;
  // The first and last handle a program can get, the first number past the table, and the largest
  // 16-bit value. None is open, so each gives 6.
  for (uint16_t h : {5, 19, 20, 0xFFFF}) {
    EXPECT_EQ(dos.Read(h, buf, 4, n), 6) << h;
    EXPECT_EQ(dos.Write(h, buf, 4, n), 6) << h;
    EXPECT_EQ(dos.Seek(h, 0, 0, pos), 6) << h;
    EXPECT_EQ(dos.Close(h), 6) << h;
  }
}

TEST_F(DosFsTest, ConsoleHandlesAndTheConDevice) {
  std::string shown, out;
  bool full = false;
  dos.SetConsoleOutput([&shown](const char* d, std::size_t n) { shown.append(d, n); });
  // Returns false to say that the bytes could not be stored. Write then reports no error but a
  // count of 0, which is how DOS tells a program that the disk is full.
  dos.SetStandardOutput([&](const char* d, std::size_t n) {
    if (!full) out.append(d, n);
    return !full;
  });
  uint16_t n = 0, h = 0;
  EXPECT_EQ(dos.Write(1, "one ", 4, n), 0);
  EXPECT_EQ(n, 4);
  full = true;  // a redirected standard output on a full disk
  EXPECT_EQ(dos.Write(1, "lost", 4, n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(out, "one ");
  // Handle 2 goes to the console callback and not to the standard output, so redirecting the
  // output does not catch it.
  EXPECT_EQ(dos.Write(2, "two ", 4, n), 0);
  EXPECT_EQ(dos.Write(4, "printer ", 8, n), 0);  // PRN: no printer, lost
  // A device name counts in any folder and with any extension, so this opens the console and no
  // host file appears.
  ASSERT_EQ(dos.Create("C:\\SUB\\CON.TXT", 0, h), 0);
  EXPECT_EQ(dos.Write(h, "con", 3, n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(shown, "two con");
  EXPECT_FALSE(fs::exists(C() / "Sub" / "CON.TXT"));
  EXPECT_EQ(dos.MkDir("C:\\NUL"), 5);
}

TEST_F(DosFsTest, ReadWriteSeekAndTheZeroLengthWrite) {
  uint16_t h = 0, n = 0;
  uint32_t pos = 0;
  ASSERT_EQ(dos.Create("C:\\DATA.BIN", 0, h), 0);
  EXPECT_EQ(dos.Write(h, "0123456789", 10, n), 0);
  // The end is at 10, and 4 back from it is 6. The read asks for 16 bytes and gets the 4 that are
  // left; the next one gets 0 and still no error.
  EXPECT_EQ(dos.Seek(h, platform::kDosSeekEnd, -4, pos), 0);
  EXPECT_EQ(pos, 6u);
  char buf[16] = {};
  EXPECT_EQ(dos.Read(h, buf, 16, n), 0);
  EXPECT_EQ(std::string(buf, n), "6789");
  EXPECT_EQ(dos.Read(h, buf, 16, n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(dos.Seek(h, platform::kDosSeekStart, 4, pos), 0);
  EXPECT_EQ(dos.Write(h, "", 0, n), 0);  // cuts the file here
  EXPECT_EQ(fs::file_size(C() / "DATA.BIN"), 4u);
  // The cut left the position at 4, so it is now 6 while the file has 4 bytes. Seeking past the
  // end does not lengthen the file; the write that follows does.
  EXPECT_EQ(dos.Seek(h, platform::kDosSeekCurrent, 2, pos), 0);
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(dos.Write(h, "X", 1, n), 0);  // past the end: the gap is zeros
  // The length is passed because the text contains zero bytes, at which a plain C string would
  // end.
  EXPECT_EQ(ReadHost(C() / "DATA.BIN"), std::string("0123\0\0X", 7));
  EXPECT_EQ(dos.Seek(h, platform::kDosSeekStart, -1, pos), 0);  // DOS keeps it
  EXPECT_EQ(pos, 0xFFFFFFFFu);
  EXPECT_EQ(dos.Read(h, buf, 16, n), 0);
  EXPECT_EQ(n, 0);
  // Only 0, 1 and 2 are valid starting points for a seek; 3 gives error 1.
  EXPECT_EQ(dos.Seek(h, 3, 0, pos), 1);
  EXPECT_EQ(dos.Close(h), 0);
}

// ---- names: delete, rename ----

struct NameCase {
  const char* label;
  const char* from;
  const char* to;  // nullptr: delete
  uint16_t error;
};
class NameChanges : public DosFsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameChanges, AnswerAsDos) {
  // INNER lets the table tell a folder renamed in its place from one moved elsewhere. D: has to be
  // mounted, so that the rename across drives meets two real drives and answers 17.
  fs::create_directory(C() / "DIR" / "INNER");
  ASSERT_TRUE(dos.Mount('D', outside.Path()));
  uint16_t e = GetParam().to ? dos.Rename(GetParam().from, GetParam().to) : dos.Delete(GetParam().from);
  EXPECT_EQ(e, GetParam().error);
}

// Rename never overwrites. README.TXT to readme.txt gives 5 as well, because both are the same DOS
// name and it exists already. A file may move to another folder of its drive, but a folder may
// only change its name within its parent.
const NameCase kNameCases[] = {
    {"DeleteFile", "c:\\readme.txt", nullptr, 0},
    {"DeleteMissing", "C:\\NOPE.TXT", nullptr, 2},
    {"DeleteInMissingFolder", "C:\\NOPE\\X.TXT", nullptr, 3},
    {"DeleteFolder", "C:\\DIR", nullptr, 5},
    {"DeleteWildcard", "C:\\*.TXT", nullptr, 2},
    {"DeleteLink", "C:\\LINK.TXT", nullptr, 2},
    {"RenameFile", "C:\\README.TXT", "C:\\READ.ME", 0},
    {"RenameIntoAnotherFolder", "C:\\README.TXT", "C:\\DIR\\README.TXT", 0},
    {"RenameOntoAnExistingFile", "C:\\README.TXT", "C:\\UPPER.TXT", 5},
    {"RenameChangingTheCaseOnly", "C:\\README.TXT", "C:\\readme.txt", 5},
    {"RenameMissing", "C:\\NOPE.TXT", "C:\\X.TXT", 2},
    {"RenameIntoMissingFolder", "C:\\README.TXT", "C:\\NOPE\\X.TXT", 3},
    {"RenameAcrossDrives", "C:\\README.TXT", "D:\\README.TXT", 17},
    {"RenameFolderInPlace", "C:\\DIR\\INNER", "C:\\DIR\\OUTER", 0},
    {"MoveFolder", "C:\\DIR\\INNER", "C:\\INNER", 5},
    {"RenameToBadName", "C:\\README.TXT", "C:\\A;B", 3},
};
INSTANTIATE_TEST_SUITE_P(Names, NameChanges, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DosFsTest, RenameAndDeleteChangeTheHostFolder) {
  ASSERT_EQ(dos.Rename("C:\\SUB\\NOTE.TXT", "C:\\DIR\\MOVED.TXT"), 0);
  EXPECT_EQ(ReadHost(C() / "DIR" / "MOVED.TXT"), "note");
  EXPECT_FALSE(fs::exists(C() / "Sub" / "Note.txt"));
  ASSERT_EQ(dos.Delete("C:\\DIR\\MOVED.TXT"), 0);
  EXPECT_TRUE(fs::is_empty(C() / "DIR"));
  // A current directory cannot be renamed away.
  ASSERT_EQ(dos.ChDir("C:\\SUB"), 0);
  EXPECT_EQ(dos.Rename("C:\\SUB", "C:\\SUB2"), 5);
}

// ---- directories and drives ----

TEST_F(DosFsTest, CurrentDirectoryPerDrive) {
  ASSERT_TRUE(dos.Mount('D', outside.Path()));
  // Made after the mount and still found later, so the drive's contents are looked up on the host
  // when they are needed.
  fs::create_directory(outside.Path() / "TOOLS");
  EXPECT_EQ(CurDir(), "");
  EXPECT_EQ(dos.ChDir("sub"), 0);
  EXPECT_EQ(CurDir(), "SUB");
  EXPECT_EQ(dos.ChDir(".."), 0);
  EXPECT_EQ(dos.ChDir(".."), 0);  // the root stays
  EXPECT_EQ(CurDir(), "");
  EXPECT_EQ(dos.ChDir("\\DIR"), 0);
  // Changing the directory of another drive does not make that drive current. Each drive remembers
  // its own directory.
  EXPECT_EQ(dos.ChDir("D:\\TOOLS"), 0);  // D:'s directory; C: stays current
  EXPECT_EQ(dos.GetDrive(), 2);
  EXPECT_EQ(CurDir(), "DIR");
  EXPECT_EQ(CurDir(4), "TOOLS");
  EXPECT_EQ(CurDir(3), "DIR");
  // Each of the three failures must leave the current directory as it was, which the following
  // CurDir confirms.
  EXPECT_EQ(dos.ChDir("C:\\NOPE"), 3);
  EXPECT_EQ(dos.ChDir("C:\\README.TXT"), 3);
  EXPECT_EQ(dos.ChDir("C:\\OUT"), 3);
  EXPECT_EQ(CurDir(), "DIR");
  EXPECT_EQ(CurDir(5), "error 15");
  EXPECT_EQ(CurDir(27), "error 15");
  EXPECT_EQ(Slurp("..\\README.TXT"), 0);  // relative to C:\DIR
  // With a drive but no leading backslash, the path starts from that drive's own directory. D: is
  // in \TOOLS, so .. leads to its root, where SECRET.TXT lies.
  EXPECT_EQ(Slurp("D:..\\SECRET.TXT"), 0);
}

TEST_F(DosFsTest, DrivesAndLastDrive) {
  EXPECT_EQ(dos.DriveLetters(), 5);  // LASTDRIVE=E
  // SetDrive returns the number of drive letters and not an error, so only GetDrive shows whether
  // the change took place.
  EXPECT_EQ(dos.SetDrive(3), 5);     // D: is not there: C: stays
  EXPECT_EQ(dos.GetDrive(), 2);
  ASSERT_TRUE(dos.Mount('D', outside.Path()));
  EXPECT_EQ(dos.SetDrive(3), 5);
  EXPECT_EQ(dos.GetDrive(), 3);
  ASSERT_TRUE(dos.Mount('G', outside.Path()));  // more drives than LASTDRIVE: DOS knows them all
  // Drives count from 0 here, so 6 is G:. Its mount raises the number of letters from 5 to 7.
  EXPECT_EQ(dos.SetDrive(6), 7);
  EXPECT_EQ(dos.GetDrive(), 6);
  dos.SetLastDrive('Z');
  // Z: is now a permitted letter but has no folder behind it, so G: stays current.
  EXPECT_EQ(dos.SetDrive(25), 26);
  EXPECT_EQ(dos.GetDrive(), 6);
  EXPECT_FALSE(dos.Mount('E', C() / "README.TXT"));
  EXPECT_FALSE(dos.Mount('E', C() / "OUT"));  // a link is not a folder for a drive
  EXPECT_TRUE(dos.Mounted('D'));
  dos.Unmount('D');
  EXPECT_FALSE(dos.Mounted('D'));
}

TEST_F(DosFsTest, StartProgramTakesTheShellsDirectoryWhereItExists) {
  dos.StartProgram('c', "\\sub");
  EXPECT_EQ(CurDir(), "SUB");
  EXPECT_EQ(dos.CurrentDirectory('C'), "\\SUB");
  // A start directory that does not exist falls back to the root, and the start itself does not
  // fail.
  dos.StartProgram('C', "\\NOPE");
  EXPECT_EQ(dos.CurrentDirectory('C'), "\\");
  dos.StartProgram('D', "\\");  // a drive that is not there is still the current one
  EXPECT_EQ(dos.CurrentDrive(), 'D');
  EXPECT_EQ(CurDir(), "error 15");
}

// ---- search ----

std::vector<std::string> FindAll(DosFs& dos, const char* pattern, uint8_t attr, uint16_t* last = nullptr) {
  std::vector<std::string> names;
  // The search has no handle: everything FindNext needs travels in this block, so the same one is
  // passed from call to call.
  platform::DosDta dta{};
  uint16_t e = dos.FindFirst(pattern, attr, dta);
  while (!e) {
    names.push_back(dta.name);
    e = dos.FindNext(dta);
  }
  // Holds the error that ended the loop: that of FindFirst when nothing matched, else the 18 that
  // FindNext gives after the last match.
  if (last) *last = e;
  return names;
}

struct FindCase {
  const char* label;
  const char* pattern;
  uint8_t attr;
  std::vector<std::string> names;
  uint16_t error;  // of the first call when nothing is found
};
class Finds : public DosFsTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(Finds, MatchAsDosMatches) {
  // Adds names of one, two and three letters, one without an extension, a folder and a link, so
  // that every pattern has something it must leave out.
  WriteHost(C() / "Sub" / "A.TXT", "");
  WriteHost(C() / "Sub" / "AB.TXT", "");
  WriteHost(C() / "Sub" / "ABC", "");
  WriteHost(C() / "Sub" / "B.DAT", "");
  fs::create_directory(C() / "Sub" / "INNER.D");
  fs::create_symlink(C() / "README.TXT", C() / "Sub" / "LINK.TXT");
  uint16_t last = 0;
  EXPECT_EQ(FindAll(dos, GetParam().pattern, GetParam().attr, &last), GetParam().names);
  EXPECT_EQ(last, GetParam().names.empty() ? GetParam().error : 18);
}

const FindCase kFindCases[] = {
    {"StarDotStar", "C:\\SUB\\*.*", 0, {"A.TXT", "AB.TXT", "ABC", "B.DAT", "NOTE.TXT"}, 0},
    {"WithFolders", "C:\\SUB\\*.*", 0x10, {".", "..", "A.TXT", "AB.TXT", "ABC", "B.DAT", "INNER.D", "NOTE.TXT"}, 0},
    {"StarAloneWantsNoExtension", "C:\\SUB\\*", 0x10, {".", "..", "ABC"}, 0},
    {"QuestionMarkMatchesNothingToo", "C:\\SUB\\A?.TXT", 0, {"A.TXT", "AB.TXT"}, 0},
    {"StarEndsItsPart", "C:\\SUB\\A*Z.TXT", 0, {"A.TXT", "AB.TXT"}, 0},
    {"Extension", "C:\\SUB\\*.DAT", 0x3F, {"B.DAT"}, 0},
    {"OneName", "c:\\sub\\note.txt", 0, {"NOTE.TXT"}, 0},
    {"NoMatch", "C:\\SUB\\*.EXE", 0x10, {}, 18},
    {"LinksAreNotFound", "C:\\SUB\\LINK.TXT", 0x3F, {}, 18},
    {"RootHasNoDots", "C:\\*.", 0x10, {"DIR", "SUB"}, 0},
    {"VolumeLabel", "C:\\*.*", 0x08, {}, 18},
    {"MissingFolder", "C:\\NOPE\\*.*", 0, {}, 3},
    {"FolderThroughALink", "C:\\OUT\\*.*", 0, {}, 3},
    {"EndsInABackslash", "C:\\SUB\\", 0, {}, 3},
};
INSTANTIATE_TEST_SUITE_P(Patterns, Finds, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DosFsTest, FindFillsTheDtaAndKeepsItsStateThere) {
  // More than 65535 bytes, so the size is right only if its upper bytes are filled in too: 70000
  // is 1 * 65536 + 4464.
  WriteHost(C() / "DIR" / "A.TXT", std::string(70000, 'a'));
  WriteHost(C() / "DIR" / "B.TXT", "b");
  // With no write permission left, the file must show up as read-only: 21h in place of the 20h of
  // A.TXT.
  fs::permissions(C() / "DIR" / "B.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // 1999-12-31 23:59:58 UTC
  timespec times[2] = {{946684798, 0}, {946684798, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (C() / "DIR" / "A.TXT").c_str(), times, 0), 0);
  platform::DosDta dta{};
  ASSERT_EQ(dos.FindFirst("C:\\DIR\\*.TXT", 0, dta), 0);
  EXPECT_STREQ(dta.name, "A.TXT");
  EXPECT_EQ(dta.attr, 0x20);
  // The size is stored low byte first. The top byte is made unsigned before the shift, as shifting
  // it by 24 as an int could reach the sign bit.
  uint32_t size = dta.size[0] | dta.size[1] << 8 | dta.size[2] << 16 | static_cast<uint32_t>(dta.size[3]) << 24;
  EXPECT_EQ(size, 70000u);
  // DOS packs hours, minutes and half seconds into 16 bits, so 58 seconds are stored as 29. The
  // date counts years from 1980, which makes 1999 a 19.
  EXPECT_EQ(dta.time[0] | dta.time[1] << 8, 23 << 11 | 59 << 5 | 29);
  EXPECT_EQ(dta.date[0] | dta.date[1] << 8, 19 << 9 | 12 << 5 | 31);
  platform::DosDta copy = dta;  // the search goes on from any copy of the DTA
  ASSERT_EQ(dos.FindNext(dta), 0);
  EXPECT_STREQ(dta.name, "B.TXT");
  EXPECT_EQ(dta.attr, 0x21);
  ASSERT_EQ(dos.FindNext(copy), 0);
  EXPECT_STREQ(copy.name, "B.TXT");
  EXPECT_EQ(dos.FindNext(dta), 18);
  // A block that no FindFirst has filled holds no search, and it must end with "no more files"
  // like a finished one.
  platform::DosDta garbage{};
  EXPECT_EQ(dos.FindNext(garbage), 18);
}

// ---- flags, memory, extended error ----

TEST_F(DosFsTest, VerifyLargestBlockAndExtendedError) {
  EXPECT_FALSE(dos.GetVerify());
  dos.SetVerify(true);
  EXPECT_TRUE(dos.GetVerify());
  // Service 48h counts in paragraphs of 16 bytes, so 0x9000 is 576 KB.
  EXPECT_EQ(dos.LargestBlock(), 0x9000);
  dos.faults().SetLargestBlock(0x7F);
  EXPECT_EQ(dos.LargestBlock(), 0x7F);

  EXPECT_EQ(Slurp("C:\\NOPE\\X"), 3);
  platform::DosExtError x = dos.ExtendedError();
  EXPECT_EQ(x.error, 3);
  EXPECT_EQ(x.errorClass, 8);  // not found
  EXPECT_EQ(x.locus, 2);       // block device
  // A successful call does not clear the stored error, so the 3 from before is still reported.
  EXPECT_EQ(Slurp("C:\\README.TXT"), 0);
  EXPECT_EQ(dos.ExtendedError().error, 3);  // about the last call that failed
  uint16_t h = 0;
  EXPECT_EQ(dos.Open("C:\\DIR", 0, h), 5);
  EXPECT_EQ(dos.ExtendedError().errorClass, 3);  // authorization
}

// A program's query of the largest block is a DOS call: logged, and memory
// can run short from a chosen query on; other faults do not count it.
TEST_F(DosFsTest, MemoryShortFromTheNthQuery) {
  dos.ClearLog();
  // Fails the second call that counts. The three queries below must not use it up, so the Open is
  // the first and the Close the second.
  dos.faults().FailCall(DosCall::kAny, 2, 5);
  dos.faults().LowMemory(2, 0x7F);
  EXPECT_EQ(dos.QueryLargestBlock(), 0x9000);
  EXPECT_EQ(dos.QueryLargestBlock(), 0x7F);
  EXPECT_EQ(dos.QueryLargestBlock(), 0x7F);
  EXPECT_EQ(dos.Log(), (std::vector<std::string>{"48h FFFFh -> 9000h", "48h FFFFh -> 7Fh", "48h FFFFh -> 7Fh"}));
  uint16_t h = 0;
  EXPECT_EQ(dos.Open("readme.txt", 0, h), 0) << "the first call that counts for kAny";
  EXPECT_EQ(dos.Close(h), 5);
  dos.faults().Clear();
  EXPECT_EQ(dos.QueryLargestBlock(), 0x9000);
}

TEST_F(DosFsTest, EveryCallIsLogged) {
  uint16_t h = 0, n = 0;
  char buf[8];
  dos.ClearLog();
  ASSERT_EQ(dos.Open("readme.txt", 0, h), 0);
  dos.Read(h, buf, 8, n);
  dos.Close(h);
  dos.Open("NOPE", 2, h);
  platform::DosDta dta{};
  dos.FindFirst("*.TXT", 0, dta);
  dos.FindFirst("*.EXE", 0, dta);
  // The log shows the path as the program passed it, not the resolved one. LONGFILE.TXT is the
  // first match because LINK.TXT, which would sort before it, is a link.
  EXPECT_EQ(dos.Log(), (std::vector<std::string>{"3Dh readme.txt read -> handle 5", "3Fh 5 8 -> 2", "3Eh 5 -> ok",
                                                 "3Dh NOPE read/write -> error 2", "4Eh *.TXT 00h -> LONGFILE.TXT",
                                                 "4Eh *.EXE 00h -> error 18"}));
}

// However long the run, the log keeps its last calls in bounded memory.
TEST_F(DosFsTest, TheLogKeepsTheLastCallsOfALongRun) {
  uint16_t h = 0, n = 0;
  char c;
  ASSERT_EQ(dos.Open("readme.txt", 0, h), 0);
  dos.ClearLog();
  // Several times the limit, so that old entries have to be dropped more than once, and not a
  // round multiple of it.
  const size_t calls = 3 * DosFs::kLogLimit + 7;
  for (size_t i = 0; i < calls; ++i) dos.Read(h, &c, 1, n);
  dos.Close(h);
  EXPECT_LE(dos.Log().size(), DosFs::kLogLimit);
  EXPECT_GE(dos.Log().size(), DosFs::kLogLimit / 2);
  // Nothing may vanish uncounted: the entries kept and those dropped add up to all the reads and
  // the one Close.
  EXPECT_EQ(dos.LogDropped() + dos.Log().size(), calls + 1);
  EXPECT_EQ(dos.Log().back(), "3Eh 5 -> ok");
  // README.TXT has 2 bytes and each read takes 1, so every read from the third on returns 0.
  EXPECT_EQ(dos.Log()[dos.Log().size() - 2], "3Fh 5 1 -> 0");
  dos.ClearLog();
  EXPECT_EQ(dos.LogDropped(), 0u);
}

// ---- faults ----

TEST_F(DosFsTest, FailTheNthCallOfAService) {
  uint16_t h = 0, n = 0;
  ASSERT_EQ(dos.Create("C:\\OUT.TXT", 0, h), 0);
  // Counted from here on and used once: the first write passes, the second gives 29 and the third
  // passes again.
  dos.faults().FailCall(DosCall::kWrite, 2, 29);
  EXPECT_EQ(dos.Write(h, "one", 3, n), 0);
  EXPECT_EQ(dos.Write(h, "two", 3, n), 29);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(dos.Write(h, "six", 3, n), 0);
  dos.faults().FailCall(DosCall::kAny, 2, 5);  // counts every service
  char c;
  uint32_t pos = 0;
  EXPECT_EQ(dos.Seek(h, 0, 0, pos), 0);
  EXPECT_EQ(dos.Read(h, &c, 1, n), 5);
  dos.faults().FailCall(DosCall::kClose, 1, 6);
  EXPECT_EQ(dos.Close(h), 6);
  EXPECT_EQ(dos.OpenFiles(), 0);  // given back all the same
  // The failed write stored nothing and did not move the position, so "six" follows "one"
  // directly.
  EXPECT_EQ(ReadHost(C() / "OUT.TXT"), "onesix");
}

TEST_F(DosFsTest, DiskFullStoresWhatFits) {
  uint16_t h = 0, n = 0;
  uint32_t pos = 0;
  ASSERT_EQ(dos.Create("C:\\OUT.TXT", 0, h), 0);
  // Leaves room for 10 new bytes. The first write takes 6 of them, and the last long one gets only
  // the remaining 4 of the 6 it asks for.
  dos.faults().DiskFullAfter(10);
  EXPECT_EQ(dos.Write(h, "123456", 6, n), 0);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(dos.Seek(h, 0, 0, pos), 0);
  EXPECT_EQ(dos.Write(h, "abc", 3, n), 0);  // over what is there: needs no space
  EXPECT_EQ(n, 3);
  EXPECT_EQ(dos.Seek(h, 2, 0, pos), 0);
  EXPECT_EQ(dos.Write(h, "789012", 6, n), 0);  // no error, a short count
  EXPECT_EQ(n, 4);
  EXPECT_EQ(dos.Write(h, "x", 1, n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(dos.Close(h), 0);
  // "abc" lies over "123", then come "456" and the "7890" that still fitted.
  EXPECT_EQ(ReadHost(C() / "OUT.TXT"), "abc4567890");
  dos.faults().Clear();
  EXPECT_EQ(Make("C:\\MORE.TXT", "fits again"), 0);
}

struct CriticalCase {
  const char* label;
  // A bit mask of the answers DOS offers for this error. It is also part of the value the handler
  // receives in ah.
  uint8_t allowed;
  std::vector<uint8_t> answers;  // one per question
  // How many attempts in a row meet the error. It can be larger than the number of answers when an
  // answer other than retry ends the call early.
  unsigned tries;
  uint16_t error;     // of the write; 0xFFFF: DOS aborted the program
  std::string stored;
};
class Criticals : public DosFsTest, public ::testing::WithParamInterface<CriticalCase> {};

TEST_P(Criticals, TheHandlersAnswerDecides) {
  const CriticalCase& c = GetParam();
  std::vector<uint8_t> asked;
  size_t next = 0;
  std::string aborted;
  DosFs::Handlers handlers;
  handlers.critical = [&](uint8_t ah, uint8_t code) {
    asked.push_back(ah);
    EXPECT_EQ(code, sim::kCritNotReady);
    // at() throws when the handler is asked more often than the row expects, so a retry that never
    // ends fails the test and does not loop.
    return c.answers.at(next++);
  };
  handlers.abort = [&](const std::string& why) {
    aborted = why;
    // DOS does not return to a program it has ended, so the handler leaves Write by throwing. The
    // int is caught below, and e keeps its 0xFFFF as the sign of an abort.
    throw 1;
  };
  dos.SetHandlers(handlers);
  uint16_t h = 0, n = 0;
  // Done before the fault is planted, so the file exists in every row and an aborted write leaves
  // it empty.
  ASSERT_EQ(dos.Create("C:\\OUT.TXT", 0, h), 0);
  dos.faults().CriticalError(DosCall::kWrite, 1, sim::kCritNotReady, c.allowed, c.tries);
  uint16_t e = 0xFFFF;
  try {
    e = dos.Write(h, "data", 4, n);
  } catch (int) {
  }
  EXPECT_EQ(e, c.error);
  EXPECT_EQ(aborted.empty(), c.error != 0xFFFF) << aborted;
  EXPECT_EQ(asked.size(), c.answers.size());
  for (uint8_t ah : asked) EXPECT_EQ(ah, c.allowed | 0x06 | 0x01);  // data area, writing
  // The call itself says only 83, that the handler chose to fail; the extended error gives the
  // underlying cause.
  if (e == 83) {
    EXPECT_EQ(dos.ExtendedError().error, 21);  // 19 + drive not ready
  }
  // After an abort or a failure the file is still open. Ending the program closes it before the
  // host file is compared.
  dos.EndProgram();
  EXPECT_EQ(ReadHost(C() / "OUT.TXT"), c.stored);
}

// An answer that was not offered is replaced: ignore becomes fail, and fail becomes abort. In
// RetryUntilItWorks the first two attempts meet the error, both are answered with retry, and the
// third stores "data". An ignored error lets the call go through, so its bytes are stored as well.
const CriticalCase kCriticalCases[] = {
    {"Fail", sim::kCritAllAllowed, {sim::kCritFail}, 1, 83, ""},
    {"FailNotAllowedAborts", sim::kCritRetryAllowed | sim::kCritIgnoreAllowed, {sim::kCritFail}, 1, 0xFFFF, ""},
    {"Abort", sim::kCritAllAllowed, {sim::kCritAbort}, 1, 0xFFFF, ""},
    {"Ignore", sim::kCritAllAllowed, {sim::kCritIgnore}, 1, 0, "data"},
    {"IgnoreNotAllowedIsFail", sim::kCritFailAllowed, {sim::kCritIgnore}, 1, 83, ""},
    {"RetryUntilItWorks", sim::kCritAllAllowed, {sim::kCritRetry, sim::kCritRetry}, 2, 0, "data"},
    {"RetryThenFail", sim::kCritAllAllowed, {sim::kCritRetry, sim::kCritFail}, 3, 83, ""},
    {"UnknownAnswerAborts", sim::kCritAllAllowed, {7}, 1, 0xFFFF, ""},
};
INSTANTIATE_TEST_SUITE_P(Answers, Criticals, ::testing::ValuesIn(kCriticalCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DosFsTest, CtrlBreakAsksTheProgramsHandler) {
  int breaks = 0;
  DosFs::Handlers handlers;
  // True lets the program go on. The first break makes the count 1 and returns true, the second
  // makes it 2 and returns false, which leads to the abort handler.
  handlers.ctrlBreak = [&breaks] { return ++breaks < 2; };
  handlers.abort = [](const std::string& why) { throw std::string(why); };
  dos.SetHandlers(handlers);
  dos.faults().CtrlBreak(DosCall::kOpen, 1);
  EXPECT_EQ(Slurp("C:\\README.TXT"), 0);  // the handler let it go on
  EXPECT_EQ(breaks, 1);
  // The first call of any kind is the Open inside Slurp, so the exception comes out of Slurp
  // before anything is read.
  dos.faults().CtrlBreak(DosCall::kAny, 1);
  EXPECT_THROW(Slurp("C:\\README.TXT"), std::string);
  EXPECT_EQ(breaks, 2);
  // Takes both handlers away. The next break then ends in the default, which throws a
  // runtime_error and not the string used above.
  dos.SetHandlers({});
  dos.faults().CtrlBreak(DosCall::kAny, 1);  // DOS's own handler ends the program
  EXPECT_THROW(Slurp("C:\\README.TXT"), std::runtime_error);
}

}  // namespace
