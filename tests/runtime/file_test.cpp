// The DOS file layer run as a program on the simulated PC, with drive C: on
// a temporary folder: text files by line, blocks, the I/O result of every
// path, the pending-result rule, directories, search, and each injected fault.
#include "runtime/file.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/machine.h"
#include "runtime/system.h"
#include "tests/support/host_files.h"

namespace {

namespace fs = std::filesystem;
using sim::DosCall;
using sim_test::ReadHost;
using sim_test::TempDir;
using sim_test::WriteHost;


class FileLayer : public ::testing::Test {
 protected:
  // Drive C: is mounted before any test body runs, so a test can put host files in C() first and
  // then open them by their DOS names.
  FileLayer() { EXPECT_TRUE(m.dos().Mount('C', C())); }
  fs::path C() const { return c.Path(); }

  // body as the program's main block, C:\ current.
  sim::RunResult Run(const std::function<void()>& body, std::string* out = nullptr) {
    return m.Run(body, out);
  }
  // Every line of a text file as ReadLn gives it, up to Eof.
  std::vector<std::string> Lines(const char* name, uint8_t cap = 255, uint16_t* result = nullptr) {
    // Collects the lines inside the simulated program and hands them out afterwards. If Reset
    // fails, its result stays pending, Eof then answers true and the loop ends at once, so the
    // caller gets no lines and the code of the failed Reset.
    std::vector<std::string> lines;
    uint16_t r = 0;
    Run([&] {
      rt::TextFile f;
      rt::Assign(f, name);
      rt::Reset(f);
      // As large as the highest cap a uint8_t can hold, so no cap passed in can make ReadLn write
      // past it.
      char buf[255];
      while (!rt::Eof(f)) {
        uint8_t n = rt::ReadLn(f, buf, cap);
        lines.emplace_back(buf, n);
      }
      rt::Close(f);
      r = rt::IOResult();
    });
    if (result) *result = r;
    return lines;
  }

  // The folders stand before the machine because members are destroyed in reverse order: the
  // machine goes first, while the folders its drives lie on still exist.
  TempDir c, d;
  sim::Machine m;
};

// ---- text files ----

TEST_F(FileLayer, TextLinesAreWrittenWithCrLf) {
  // The 9s are a value no step here should give, so a result that was never stored cannot pass for
  // success. Other tests below start their results the same way.
  uint16_t results[3] = {9, 9, 9};
  Run([&] {
    rt::TextFile f;
    rt::Assign(f, "C:\\OUT.TXT");
    rt::Rewrite(f);
    results[0] = rt::IOResult();
    rt::WriteLn(f, "one", 3);
    rt::Write(f, "tw", 2);
    rt::WriteLn(f, "o", 1);
    rt::WriteLn(f, "", 0);
    // The buffer takes 128 bytes, so these 300 need several DOS writes within one line, and the
    // file must still show them unbroken.
    std::string longLine(300, 'x');  // more than one buffer
    rt::WriteLn(f, longLine.data(), static_cast<uint16_t>(longLine.size()));
    results[1] = rt::IOResult();
    rt::Close(f);
    results[2] = rt::IOResult();
  });
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(ReadHost(C() / "OUT.TXT"), "one\r\ntwo\r\n\r\n" + std::string(300, 'x') + "\r\n");
}

struct LinesCase {
  const char* label;
  std::string bytes;
  uint8_t cap;
  std::vector<std::string> lines;
};
class TextLines : public FileLayer, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(TextLines, ReadAsWritten) {
  WriteHost(C() / "IN.TXT", GetParam().bytes);
  uint16_t result = 9;
  // The result is filled in while this comparison evaluates Lines(), so it can be checked only
  // after it.
  EXPECT_EQ(Lines("IN.TXT", GetParam().cap, &result), GetParam().lines);
  EXPECT_EQ(result, 0);
}

// CR, LF and CR LF each end a line, but LF CR counts as two ends. In CrLfAcrossTwoBlocks the CR is
// byte 128, the last of the first block, and its LF opens the next one; taken separately they
// would give an extra empty line. With SmallCap, "abcdef" is cut to "abc" and "def" is dropped,
// not returned as the next line. The literals are split after \x1A because a following "a" or "c"
// would be read as another hex digit.
const LinesCase kLinesCases[] = {
    {"CrLf", "one\r\ntwo\r\n", 255, {"one", "two"}},
    {"LfOnly", "one\ntwo", 255, {"one", "two"}},
    {"CrOnly", "one\rtwo\r", 255, {"one", "two"}},
    {"EmptyLines", "a\r\n\r\n\nb", 255, {"a", "", "", "b"}},
    {"LfThenCrIsTwoEnds", "a\n\rb", 255, {"a", "", "b"}},
    {"CtrlZEndsTheFile", "a\r\nb\x1A" "c\r\n", 255, {"a", "b"}},
    {"CtrlZFirst", "\x1A" "abc", 255, {}},
    {"EmptyFile", "", 255, {}},
    {"CrLfAcrossTwoBlocks", std::string(127, 'x') + "\r\ny", 255, {std::string(127, 'x'), "y"}},
    {"LineOf255Kept", std::string(255, 'k') + "\r\nz", 255, {std::string(255, 'k'), "z"}},
    {"LongerLineCutAndRestSkipped", std::string(300, 's') + "\r\nz", 255, {std::string(255, 's'), "z"}},
    {"SmallCap", "abcdef\nxy\n", 3, {"abc", "xy"}},
};
INSTANTIATE_TEST_SUITE_P(Endings, TextLines, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileLayer, ReadLnAtTheEndReturnsZeroAndLeavesTheLine) {
  WriteHost(C() / "IN.TXT", "last");
  std::string after;
  bool eofBefore = true, eofAfter = false;
  Run([&] {
    rt::TextFile f;
    rt::Assign(f, "IN.TXT");
    rt::Reset(f);
    char buf[8];
    eofBefore = rt::Eof(f);
    rt::ReadLn(f, buf, 8);
    eofAfter = rt::Eof(f);
    // Marks the buffer so that a ReadLn at the end of the file that cleared or refilled it would
    // show. "zzz0" is the untouched mark followed by the returned length 0.
    std::memcpy(buf, "zzz", 3);
    uint8_t n = rt::ReadLn(f, buf, 8);
    after = std::string(buf, 3) + std::to_string(n);
    rt::Close(f);
  });
  EXPECT_FALSE(eofBefore);
  EXPECT_TRUE(eofAfter);
  EXPECT_EQ(after, "zzz0");
}

// ---- blocks ----

TEST_F(FileLayer, BlocksFileSizeAndTheEmptyWrite) {
  std::string data(3000, 0);
  // As 7 and 256 have no common factor, the pattern runs through all 256 byte values, including
  // CR, LF and Ctrl-Z, which a block file must pass through unchanged.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::vector<uint16_t> reads;
  uint32_t size = 0, sizeAgain = 0;
  uint16_t wrote = 0, empty = 9, result = 9;
  Run([&] {
    rt::File f;
    rt::Assign(f, "C:\\DATA.BIN");
    rt::Rewrite(f);
    wrote = rt::BlockWrite(f, data.data(), 3000);
    rt::Close(f);
    rt::Reset(f);
    // DOS takes a write of zero bytes as an order to set the file's length to the current
    // position. Passed on from here it would leave an empty file, and both sizes below would be 0.
    empty = rt::BlockWrite(f, data.data(), 0);  // at the start: must not cut the file
    rt::Close(f);
    rt::Reset(f, rt::Access::kRead);
    char buf[1024];
    size = rt::FileSize(f);
    reads.push_back(rt::BlockRead(f, buf, 1024));
    sizeAgain = rt::FileSize(f);  // and the position stays
    // The first read took 1024 of the 3000 bytes, so these give 1024, then the remaining 952, then
    // 0 at the end of the file.
    for (int i = 0; i < 3; ++i) reads.push_back(rt::BlockRead(f, buf, 1024));
    rt::Close(f);
    result = rt::IOResult();
  });
  EXPECT_EQ(wrote, 3000);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(size, 3000u);
  EXPECT_EQ(sizeAgain, 3000u);
  EXPECT_EQ(reads, (std::vector<uint16_t>{1024, 1024, 952, 0}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadHost(C() / "DATA.BIN"), data);
}

TEST_F(FileLayer, ReadOnlyFilesOpenOnlyForReading) {
  WriteHost(C() / "RO.TXT", "fixed\r\n");
  fs::permissions(C() / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
  std::vector<uint16_t> results;
  std::string line;
  Run([&] {
    rt::File f;
    rt::Assign(f, "C:\\RO.TXT");
    rt::Reset(f);  // read and write
    // The result is fetched after each step because a pending one would keep the next file
    // operation from being tried, and its code would be reported in place of the later one.
    results.push_back(rt::IOResult());
    rt::Reset(f, rt::Access::kRead);
    results.push_back(rt::IOResult());
    rt::BlockWrite(f, "x", 1);
    results.push_back(rt::IOResult());
    rt::Close(f);
    rt::Rewrite(f);
    results.push_back(rt::IOResult());
    rt::Erase("C:\\RO.TXT");
    results.push_back(rt::IOResult());
    rt::TextFile t;  // a text file opens for reading only, so it reads
    rt::Assign(t, "C:\\RO.TXT");
    rt::Reset(t);
    char buf[16];
    line.assign(buf, rt::ReadLn(t, buf, 16));
    rt::Close(t);
    results.push_back(rt::IOResult());
  });
  EXPECT_EQ(results, (std::vector<uint16_t>{5, 0, 5, 5, 5, 0}));
  EXPECT_EQ(line, "fixed");
  EXPECT_EQ(ReadHost(C() / "RO.TXT"), "fixed\r\n");
}

// ---- I/O results ----

struct ResultCase {
  const char* label;
  // Runs inside the simulated program and leaves its result pending; the test body fetches it
  // afterwards. A step that called IOResult itself would clear what the test is to see.
  std::function<void()> steps;
  uint16_t result;
};
class Results : public FileLayer, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(Results, OfEachPath) {
  // The table's steps count on this layout: IN.TXT is the one *.TXT file on C:, which makes
  // FindPastTheLast run out at the second search call, and D: is there so that the rename really
  // crosses two drives.
  WriteHost(C() / "IN.TXT", "in\r\n");
  fs::create_directory(C() / "DIR");
  ASSERT_TRUE(m.dos().Mount('D', d.Path()));
  uint16_t result = 9, after = 9;
  Run([&] {
    GetParam().steps();
    result = rt::IOResult();
    after = rt::IOResult();  // taken once, then clear
  });
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(after, 0);
}

// At namespace scope, so that the lambdas of the table can use them without captures. They keep
// their state from one case to the next, and therefore a case assigns the variable before using
// it.
rt::TextFile text;
rt::File block;
char line[8];

void OpenText(const char* name) {
  rt::Assign(text, name);
  rt::Reset(text);
}
void MakeText(const char* name) {
  rt::Assign(text, name);
  rt::Rewrite(text);
}

// NameLongerThan79 builds 3 + 77 = 80 characters, one too many. TooManyFiles relies on DOS giving
// a program 20 handles, five of them in use from the start, so 15 files open and the sixteenth
// gets 4. In GetDirMissingDrive, drives count from A: as 1, so 5 is E:, which is not mounted.
const ResultCase kResultCases[] = {
    {"ResetFine", [] { OpenText("IN.TXT"); rt::Close(text); }, 0},
    {"ResetMissingFile", [] { OpenText("NONE.TXT"); }, 2},
    {"ResetMissingFolder", [] { OpenText("C:\\NONE\\IN.TXT"); }, 3},
    {"ResetFolder", [] { OpenText("C:\\DIR"); }, 5},
    {"RewriteInMissingFolder", [] { MakeText("C:\\NONE\\OUT.TXT"); }, 3},
    {"RewriteFolder", [] { MakeText("C:\\DIR"); }, 5},
    {"NameLongerThan79", [] { OpenText(("C:\\" + std::string(77, 'A')).c_str()); }, 3},
    {"TooManyFiles", [] { static rt::File f[16]; for (rt::File& x : f) { rt::Assign(x, "IN.TXT"); rt::Reset(x); } }, 4},
    {"UnassignedText", [] { rt::TextFile f{}; rt::Reset(f); }, 102},
    {"UnassignedBlock", [] { rt::File f{}; rt::Rewrite(f); }, 102},
    {"GarbageFileVariable", [] { rt::TextFile f; std::memset(&f, 0x5A, sizeof f); rt::ReadLn(f, line, 8); }, 102},
    {"ReadLnClosed", [] { rt::Assign(text, "IN.TXT"); rt::ReadLn(text, line, 8); }, 103},
    {"CloseClosed", [] { rt::Assign(text, "IN.TXT"); rt::Close(text); }, 103},
    {"BlockReadClosed", [] { rt::Assign(block, "IN.TXT"); rt::BlockRead(block, line, 8); }, 103},
    {"FileSizeClosed", [] { rt::Assign(block, "IN.TXT"); rt::FileSize(block); }, 103},
    {"ReadLnOnOutput", [] { MakeText("OUT.TXT"); rt::ReadLn(text, line, 8); rt::Close(text); }, 104},
    {"EofOnOutput", [] { MakeText("OUT.TXT"); rt::Eof(text); rt::Close(text); }, 104},
    {"WriteLnOnInput", [] { OpenText("IN.TXT"); rt::WriteLn(text, "x", 1); rt::Close(text); }, 105},
    {"EraseMissing", [] { rt::Erase("C:\\NONE.TXT"); }, 2},
    {"EraseFolder", [] { rt::Erase("C:\\DIR"); }, 5},
    {"RenameAcrossDrives", [] { rt::Rename("C:\\IN.TXT", "D:\\IN.TXT"); }, 17},
    {"RenameOntoExisting", [] { rt::Rename("C:\\IN.TXT", "C:\\DIR"); }, 5},
    {"MkDirExisting", [] { rt::MkDir("C:\\DIR"); }, 5},
    {"MkDirInMissingFolder", [] { rt::MkDir("C:\\NONE\\SUB"); }, 3},
    {"ChDirMissing", [] { rt::ChDir("C:\\NONE"); }, 3},
    {"ChDirToMissingDrive", [] { rt::ChDir("Q:"); }, 15},
    {"ChDirToNoDriveLetter", [] { rt::ChDir("1:\\"); }, 15},
    {"GetDirMissingDrive", [] { char out[80]; rt::GetDir(5, out, 80); }, 15},
    {"FindNothing", [] { rt::SearchRec s; rt::FindFirst("C:\\*.EXE", 0, s); }, 18},
    {"FindInMissingFolder", [] { rt::SearchRec s; rt::FindFirst("C:\\NONE\\*.*", 0, s); }, 3},
    {"FindPastTheLast", [] { rt::SearchRec s; rt::FindFirst("C:\\*.TXT", 0, s); rt::FindNext(s); }, 18},
};
INSTANTIATE_TEST_SUITE_P(Paths, Results, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileLayer, TheFirstFailureStandsAndFileOperationsWaitForIt) {
  WriteHost(C() / "IN.TXT", "in\r\n");
  uint16_t result = 9;
  bool eof = false;
  uint8_t read = 9;
  int openInside = -1;
  Run([&] {
    rt::TextFile in, out, missing;
    rt::Assign(in, "IN.TXT");
    rt::Reset(in);
    rt::Assign(out, "OUT.TXT");
    rt::Rewrite(out);
    rt::Write(out, "before", 6);  // buffered, written before the failure
    // From here a failure is pending. Operations on open files do nothing, Erase and MkDir still
    // run but cannot replace the code, and Close still works. The single IOResult at the end must
    // therefore give 2, not the 3 of the Erase.
    rt::Assign(missing, "NONE.TXT");
    rt::Reset(missing);            // 2: pending from here
    rt::Erase("C:\\NONE\\X.TXT");  // 3 does not replace it
    rt::MkDir("C:\\MADE");         // names and folders still work
    rt::WriteLn(out, "after", 5);  // nothing
    char buf[8];
    read = rt::ReadLn(in, buf, 8);  // nothing
    eof = rt::Eof(in);              // a reading loop ends
    rt::TextFile again;
    rt::Assign(again, "AGAIN.TXT");
    rt::Rewrite(again);             // nothing
    rt::Close(in);                  // both close all the same
    rt::Close(out);
    // Counted while the program still runs, since DOS closes the files a program left open when it
    // ends, and a missed Close would not show afterwards.
    openInside = m.dos().OpenFiles();
    result = rt::IOResult();
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(read, 0);
  EXPECT_TRUE(eof);
  EXPECT_EQ(openInside, 0);
  EXPECT_EQ(ReadHost(C() / "OUT.TXT"), "before");
  EXPECT_FALSE(fs::exists(C() / "AGAIN.TXT"));
  EXPECT_TRUE(fs::is_directory(C() / "MADE"));
}

// ---- directories, drives, search, verify, memory ----

TEST_F(FileLayer, DirectoriesAndDrives) {
  ASSERT_TRUE(m.dos().Mount('D', d.Path()));
  fs::create_directories(d.Path() / "TOOLS");
  std::vector<std::string> seen;
  std::vector<uint16_t> results;
  auto dir = [&](uint8_t drive, uint8_t cap = 80) {
    char out[80];
    // GetDir returns the length, and the string is built from exactly that many characters, so the
    // result cut to five shows as "C:\SU".
    seen.emplace_back(out, rt::GetDir(drive, out, cap));
  };
  uint8_t letters = 0, after = 0;
  Run([&] {
    dir(0);
    rt::MkDir("SUB");
    rt::ChDir("sub");
    rt::MkDir("INNER");
    rt::ChDir("INNER");
    dir(0);
    dir(3, 5);  // cut to what fits
    rt::ChDir("D:\\TOOLS");  // also makes D: current
    dir(0);
    // Each drive keeps its own current directory: although D: is now current, C: still answers
    // with SUB\INNER, and going back with a bare "C:" lands there again.
    dir(3);
    rt::ChDir("C:\\NONE");   // changes nothing
    results.push_back(rt::IOResult());
    dir(0);
    rt::ChDir("C:");
    dir(0);
    // SetDrive and GetDrive count drives from 0, GetDir from 1 with 0 for the current one. C: is
    // therefore 2 in the check of after, but 3 in the calls of dir. Choosing a missing drive
    // leaves the current one and sets no I/O result.
    letters = rt::SetDrive(25);  // Z: is not there
    after = rt::GetDrive();
    results.push_back(rt::IOResult());
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\", "C:\\SUB\\INNER", "C:\\SU", "D:\\TOOLS", "C:\\SUB\\INNER",
                                            "D:\\TOOLS", "C:\\SUB\\INNER"}));
  EXPECT_EQ(results, (std::vector<uint16_t>{3, 0}));
  EXPECT_EQ(letters, 5);
  EXPECT_EQ(after, 2);
  EXPECT_TRUE(fs::is_directory(C() / "SUB" / "INNER"));
}

TEST_F(FileLayer, FindGoesThroughAFolder) {
  WriteHost(C() / "PKG" / "KORVANE.EXE", std::string(1234, 'k'));
  WriteHost(C() / "PKG" / "korvane.txt", "manual");
  // create_directory makes just the last folder of a path, so the files above, whose writing
  // brings PKG into being, have to come first.
  fs::create_directory(C() / "PKG" / "DOCS");
  std::vector<std::string> found;
  uint16_t last = 0;
  Run([&] {
    rt::SearchRec s;
    rt::FindFirst("C:\\PKG\\*.*", platform::kDosAttrDirectory, s);
    // IOResult both tests and clears the result of FindFirst or FindNext. The 18 that ends the
    // loop is used up here, so the next search starts with nothing pending.
    while (rt::IOResult() == 0) {
      found.push_back(std::string(s.name) + " " + std::to_string(s.attr) + " " + std::to_string(s.size));
      rt::FindNext(s);
    }
    // With attribute 0 the two plain files still match, though both carry 32. FindFirst gives one,
    // the first FindNext the other, and the second FindNext finds nothing more: 18.
    rt::FindFirst("C:\\PKG\\KORVANE.*", 0, s);
    rt::FindNext(s);
    rt::FindNext(s);
    last = rt::IOResult();
  });
  EXPECT_EQ(found, (std::vector<std::string>{". 16 0", ".. 16 0", "DOCS 16 0", "KORVANE.EXE 32 1234",
                                             "KORVANE.TXT 32 6"}));
  EXPECT_EQ(last, 18);
}

TEST_F(FileLayer, VerifyFlagAndLargestFreeBlock) {
  std::vector<uint32_t> seen;
  // The limit is in paragraphs of 16 bytes: 0x7F is 127, and 127 * 16 = 2032, the value MaxAvail
  // must report in bytes.
  m.dos().faults().SetLargestBlock(0x7F);  // too little for a 2048-byte buffer
  Run([&] {
    seen.push_back(rt::GetVerify());
    rt::SetVerify(true);
    seen.push_back(rt::GetVerify());
    rt::SetVerify(false);
    seen.push_back(rt::GetVerify());
    seen.push_back(rt::MaxAvail());
  });
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 0, 2032}));
  m.dos().faults().Clear();
  Run([&] { seen.push_back(rt::MaxAvail()); });
  EXPECT_EQ(seen.back(), 0x9000u * 16);
}

// ---- faults ----

TEST_F(FileLayer, DiskFullLeavesAPrefixAndReports101) {
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "line " + std::to_string(i % 10) + "..\r\n";  // 10 bytes a line
  // The 40 lines make 400 bytes. The first 128-byte buffer fits, leaving 72 bytes free; the second
  // is cut there. The pending 101 then stops the remaining lines, and Close must not try the
  // buffer again.
  m.dos().faults().DiskFullAfter(200);
  uint16_t result = 9;
  int writes = 0;
  Run([&] {
    rt::TextFile f;
    rt::Assign(f, "FULL.TXT");
    rt::Rewrite(f);
    for (int i = 0; i < 40; ++i) {
      std::string l = "line " + std::to_string(i % 10) + "..";
      rt::WriteLn(f, l.data(), static_cast<uint16_t>(l.size()));
    }
    rt::Close(f);
    result = rt::IOResult();
  });
  // Counts the log entries that begin with 40h, the DOS function for writing; rfind with position
  // 0 matches only at the start of an entry.
  for (const std::string& l : m.dos().Log()) writes += l.rfind("40h", 0) == 0;
  EXPECT_EQ(result, 101);
  EXPECT_EQ(writes, 2);  // 128 bytes, then 128 of which 72 fit; nothing after
  EXPECT_EQ(ReadHost(C() / "FULL.TXT"), expected.substr(0, 200));
}

TEST_F(FileLayer, BlockWriteThatStoresLessIs101) {
  m.dos().faults().DiskFullAfter(100);
  uint16_t stored = 0, result = 9, second = 9;
  Run([&] {
    rt::File f;
    rt::Assign(f, "FULL.BIN");
    rt::Rewrite(f);
    char buf[150] = {};
    stored = rt::BlockWrite(f, buf, 150);
    // The 101 of the first write is still pending, so this one returns 0 without a DOS call and
    // the file stays at 100 bytes.
    second = rt::BlockWrite(f, buf, 150);  // pending: not tried
    rt::Close(f);
    result = rt::IOResult();
  });
  EXPECT_EQ(stored, 100);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(result, 101);
  EXPECT_EQ(fs::file_size(C() / "FULL.BIN"), 100u);
}

struct InjectedCase {
  const char* label;
  DosCall call;
  // Counts from 1 among the calls of the chosen kind. CloseOfTheCopy has 2 because IN.TXT is
  // closed before OUT.TXT.
  unsigned nth;
  // The code DOS returns. DOS numbers 19 and up stand for critical errors 0 and up, and these
  // reach the program as 150 plus the critical code: 29 is code 10 and gives 160, 30 gives 161.
  // Codes such as 4 and 5 come through unchanged.
  uint16_t error;
  uint16_t result;
  std::string left;  // OUT.TXT afterwards
};
class Injected : public FileLayer, public ::testing::WithParamInterface<InjectedCase> {};

// Copies IN.TXT to OUT.TXT line by line, as a program does, with one call
// failing: the result is that failure's, every file is closed, and what was
// written is a prefix.
TEST_P(Injected, FailuresReachTheResult) {
  // The file has 204 bytes, so reading and writing it in 128-byte buffers takes more than one call
  // each, and the second line straddles the boundary.
  WriteHost(C() / "IN.TXT", std::string(100, 'a') + "\r\n" + std::string(100, 'b') + "\r\n");
  const InjectedCase& c = GetParam();
  m.dos().faults().FailCall(c.call, c.nth, c.error);
  uint16_t result = 9;
  int open = -1;
  Run([&] {
    rt::TextFile in, out;
    rt::Assign(in, "IN.TXT");
    rt::Reset(in);
    rt::Assign(out, "OUT.TXT");
    rt::Rewrite(out);
    char buf[255];
    while (!rt::Eof(in)) {
      uint8_t n = rt::ReadLn(in, buf, 255);
      rt::WriteLn(out, buf, n);
    }
    rt::Close(in);
    rt::Close(out);
    open = m.dos().OpenFiles();
    result = rt::IOResult();
  });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(ReadHost(C() / "OUT.TXT"), c.left);
}

// Must stay above the table, which takes substrings of it during start-up; objects of one source
// file are initialised in the order they are defined.
const std::string kAll = std::string(100, 'a') + "\r\n" + std::string(100, 'b') + "\r\n";
// In Nothing the hundredth read never comes, so the copy is complete. In SecondRead the first
// block holds the first line of 102 bytes and 26 bytes of the second. The read for the rest fails,
// the half line is not written, and Close still stores the 102 bytes that were buffered before the
// failure.
const InjectedCase kInjectedCases[] = {
    {"Nothing", DosCall::kRead, 100, 5, 0, kAll},
    {"FirstWrite", DosCall::kWrite, 1, 29, 160, ""},  // write fault, as a critical error number
    {"SecondWrite", DosCall::kWrite, 2, 5, 5, kAll.substr(0, 128)},
    {"SecondRead", DosCall::kRead, 2, 30, 161, kAll.substr(0, 102)},  // the first line
    {"CloseOfTheCopy", DosCall::kClose, 2, 5, 5, kAll},
    {"OpenOfTheCopy", DosCall::kCreate, 1, 4, 4, ""},
};
INSTANTIATE_TEST_SUITE_P(Calls, Injected, ::testing::ValuesIn(kInjectedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The program's INT 24h handler answers "fail" where it may: every critical
// error code reaches the I/O result as 150 + code.
class CriticalCodes : public FileLayer, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(CriticalCodes, ReachTheResultAs150Up) {
  uint8_t code = GetParam();
  m.dos().faults().CriticalError(DosCall::kWrite, 1, code);
  uint16_t result = 9;
  std::string out;
  sim::RunResult r = Run(
      [&] {
        rt::File f;
        rt::Assign(f, "OUT.BIN");
        rt::Rewrite(f);
        rt::BlockWrite(f, "abc", 3);
        rt::Close(f);
        result = rt::IOResult();
      },
      &out);
  // An exit code of 0 and empty output show that the program went on after the critical error and
  // ended normally, with no run-time error message.
  EXPECT_EQ(result, 150 + code);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(fs::file_size(C() / "OUT.BIN"), 0u);
}
// The end of Range is excluded, so the codes are 0 to 12 and the results 150 to 162.
INSTANTIATE_TEST_SUITE_P(Codes, CriticalCodes, ::testing::Range<uint8_t>(0, 13),
                         [](const auto& info) { return "Code" + std::to_string(info.param); });

// ReportExit is a plain function and cannot capture, so the test leaves the previous exit
// procedure here for it.
rt::ExitProc savedExit;
void ReportExit() {
  char line[40];
  int n = std::snprintf(line, sizeof line, "exit procedure, code %u\r\n", rt::ExitCode());
  rt::StdWrite(line, static_cast<uint16_t>(n));
  // Puts the earlier procedure back in its place, so that the rest of the exit goes on as if
  // ReportExit had not been hooked in.
  rt::SetExitProc(savedExit);
}

// Where DOS does not allow "fail" (which it would turn into an abort past
// the exit procedures), the program ends through them: 150 + code.
TEST_F(FileLayer, CriticalErrorWithoutFailEndsThroughTheExitProcedures) {
  // The answers allowed are retry and ignore, without fail, so the error cannot come back to
  // Rewrite as an I/O result. The code here is 2, hence 150 + 2 = 152 as exit code and in both
  // lines of output.
  m.dos().faults().CriticalError(DosCall::kCreate, 1, sim::kCritNotReady, sim::kCritRetryAllowed | sim::kCritIgnoreAllowed);
  std::string out;
  bool after = false;
  sim::RunResult r = Run(
      [&] {
        savedExit = rt::GetExitProc();
        rt::SetExitProc(ReportExit);
        rt::TextFile f;
        rt::Assign(f, "A:\\OUT.TXT");
        rt::Rewrite(f);
        after = true;
      },
      &out);
  EXPECT_FALSE(r.stopped);
  // Control never returned from Rewrite, although stopped is false: the run ended through the
  // normal exit path.
  EXPECT_FALSE(after);
  EXPECT_EQ(r.exitCode, 152);
  // At the failing call: the run's first operation.
  EXPECT_EQ(out, "exit procedure, code 152\r\nRuntime error 152 at 0000:0001.\r\n");
}

TEST_F(FileLayer, CtrlBreakIsIgnored) {
  m.dos().faults().CtrlBreak(DosCall::kWrite, 1);
  uint16_t result = 9;
  sim::RunResult r = Run([&] {
    rt::TextFile f;
    rt::Assign(f, "OUT.TXT");
    rt::Rewrite(f);
    rt::WriteLn(f, "all of it", 9);
    rt::Close(f);
    result = rt::IOResult();
  });
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadHost(C() / "OUT.TXT"), "all of it\r\n");
}

// Every DOS call of a block copy fails in turn: each run reports a result,
// closes both files and leaves a prefix of the source, never more.
TEST_F(FileLayer, CopyWithEachCallFailingInTurn) {
  std::string src(5000, 0);
  // The pattern repeats every 251 bytes, which does not divide the 2048-byte block, so a block
  // lost, doubled or out of place would differ from the source.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<char>(i % 251);
  WriteHost(C() / "SRC.BIN", src);
  auto copy = [&](uint16_t& result, int& open) {
    rt::File in, out;
    rt::Assign(in, "SRC.BIN");
    rt::Reset(in, rt::Access::kRead);
    rt::Assign(out, "DST.BIN");
    rt::Rewrite(out);
    static char buf[2048];
    uint16_t n, stored;
    // Without a failure the passes move 2048, 2048, 904 and 0 bytes. A failed read gives n = 0 and
    // a failed write gives stored different from n, so either ends the loop.
    do {
      n = rt::BlockRead(in, buf, sizeof buf);
      stored = rt::BlockWrite(out, buf, n);
    } while (n > 0 && stored == n);
    rt::Close(in);
    rt::Close(out);
    open = m.dos().OpenFiles();
    result = rt::IOResult();
  };
  // Emptied so that the log's length after one copy without faults is the number of DOS calls the
  // loop below has to fail.
  m.dos().ClearLog();
  uint16_t result = 9;
  int open = -1;
  Run([&] { copy(result, open); });
  size_t calls = m.dos().Log().size();
  ASSERT_EQ(result, 0);
  ASSERT_EQ(ReadHost(C() / "DST.BIN"), src);
  for (size_t nth = 1; nth <= calls; ++nth) {
    // Removes the previous copy, which would otherwise be there to be read when the failing call
    // comes before DST.BIN is created.
    fs::remove(C() / "DST.BIN");
    m.dos().faults().FailCall(DosCall::kAny, static_cast<unsigned>(nth), 5);
    Run([&] { copy(result, open); });
    EXPECT_EQ(result, 5) << "call " << nth << " failing";
    EXPECT_EQ(open, 0) << "call " << nth << " failing";
    std::string dst = ReadHost(C() / "DST.BIN");
    // An empty file passes as a prefix too. One longer than the source cannot, because substr
    // stops at the end of src and the two lengths then differ.
    EXPECT_EQ(dst, src.substr(0, dst.size())) << "call " << nth << " failing";
  }
}

}  // namespace
