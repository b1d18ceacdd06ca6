// simpc against what the host puts in its way: a state file that is no
// file, what killed runs left in and beside a machine folder, outputs that
// cannot be written, and bytes of the user's that must not reach the
// terminal in a message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/sim/simpc_runner.h"
#include "tests/support/host_files.h"

namespace {

using simpc_test::FolderEntries;
using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
using simpc_test::Spawn;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// A run that would block is cut off: exit code 124 instead of simpc's own.
const Spawn kBounded{.prefix = {"timeout", "5"}};

// The message up to where a command adds its own advice after a ';'.
std::string RefusalOf(const std::string& err) { return err.substr(0, err.find_first_of(";\n")); }

// ---- a state file that is not a regular file ----

class NotAFile : public SimpcTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
    fs::remove(machine.StateFile());
  }
  // Every command that reads the state refuses it at once and leaves it.
  void RefusedByEach(const std::string& kind) {
    for (const Args& args : {Args{"state"}, Args{"state", "--json"}, Args{"run", "lumiket"}, Args{"reset"},
                             Args{"boot"}}) {
      SimpcResult r = machine.Simpc(args, kBounded);
      EXPECT_EQ(r.exitCode, 2) << args[0];
      EXPECT_EQ(r.out, "") << args[0];
      EXPECT_EQ(RefusalOf(r.err),
                "simpc: " + machine.StateFile().string() + ": the state file is not a regular file but " + kind)
          << args[0];
    }
  }
};

TEST_F(NotAFile, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  ASSERT_EQ(mkfifo(machine.StateFile().c_str(), 0644), 0);
  RefusedByEach("a named pipe");
  EXPECT_TRUE(fs::is_fifo(machine.StateFile()));
}

TEST_F(NotAFile, AFolderIsRefused) {
  fs::create_directory(machine.StateFile());
  RefusedByEach("a folder");
  EXPECT_TRUE(fs::is_directory(machine.StateFile()));
}

// A device that reads without end (/dev/zero) is never read, nor opened.
TEST_F(NotAFile, ACharacterDeviceIsNeverRead) {
  if (mknod(machine.StateFile().c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0)
    GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
  RefusedByEach("a character device");
}

// A new power-on replaces what is there, as it does a corrupt file.
TEST_F(NotAFile, ResetWithAProfilePowersOnAnew) {
  ASSERT_EQ(mkfifo(machine.StateFile().c_str(), 0644), 0);
  SimpcResult r = machine.Simpc({"reset", "--cpu", "6x86"}, kBounded);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(machine.StateFile())));
  EXPECT_EQ(machine.Simpc({"state"}, kBounded).exitCode, 0);
}

// A file far larger than any state simpc writes is not read (4 GB would
// take longer than the time the run is given).
TEST_F(NotAFile, AHugeFileIsRefusedUnread) {
  {
    int fd = open(machine.StateFile().c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{4} << 30), 0);  // 4 GB, sparse
    close(fd);
  }
  for (const Args& args : {Args{"state"}, Args{"run", "lumiket"}}) {
    SimpcResult r = machine.Simpc(args, kBounded);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.err, "simpc: " + machine.StateFile().string() +
                         ": the state file is larger than 1 MB; simpc does not write such a file\n")
        << args[0];
  }
}

// ---- what killed runs leave behind ----

// The folder a first run makes beside the machine, as a run killed before
// it moved the folder into place leaves it: a machine all but done.
fs::path DeadFirstRun(const simpc_test::TempMachine& machine, const std::string& letters) {
  fs::path p = machine.Base() / (".machine.new-" + letters);
  sim_test::WriteHost(p / "C" / "6X86" / "LUMIKET.EXE", "MZ");
  sim_test::WriteHost(p / "machine.json.tmp-99999-1", "{");
  return p;
}

TEST_F(SimpcTest, TheNextRunRemovesTheFolderOfAKilledFirstRun) {
  DeadFirstRun(machine, "aB3dE9");
  DeadFirstRun(machine, "Zz0000");
  SimpcResult r = machine.Run({"lumiket"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FolderEntries(machine.Base()), (Args{"dist", "machine"}));
  // And so does any later command on the machine, a reading one too.
  DeadFirstRun(machine, "q1w2e3");
  EXPECT_EQ(machine.Simpc({"state"}).exitCode, 0);
  EXPECT_EQ(FolderEntries(machine.Base()), (Args{"dist", "machine"}));
}

// A folder some run holds locked is that run's, being made now; names that
// only look alike are not simpc's.
TEST_F(SimpcTest, TheFolderOfALiveFirstRunAndOtherNamesStay) {
  fs::path live = DeadFirstRun(machine, "L1v3R0");
  int fd = open(live.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  sim_test::WriteHost(machine.Base() / ".machine.new-abc" / "x", "too short for mkdtemp");
  sim_test::WriteHost(machine.Base() / ".machine.new-abc_ef" / "x", "not mkdtemp's letters");
  sim_test::WriteHost(machine.Base() / ".other.new-abcdef" / "x", "another machine's");
  sim_test::WriteHost(machine.Base() / ".machine.new-ghijkl", "a file");
  SimpcResult r = machine.Run({"lumiket"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  close(fd);
  EXPECT_EQ(FolderEntries(machine.Base()), (Args{".machine.new-L1v3R0", ".machine.new-abc", ".machine.new-abc_ef",
                                                 ".machine.new-ghijkl", ".other.new-abcdef", "dist", "machine"}));
  EXPECT_EQ(sim_test::ReadHost(live / "C" / "6X86" / "LUMIKET.EXE"), "MZ");
}

// The temporary state file of a run stopped by a signal (Ctrl-C in the
// terminal) goes with the next command on the machine, a reading one too.
TEST_F(SimpcTest, AnyNextCommandRemovesATemporaryStateFileLeftBehind) {
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  for (const Args& args : {Args{"state"}, Args{"run", "lumiket"}, Args{"reset"}}) {
    sim_test::WriteHost(machine.Dir() / "machine.json.tmp-12345-678", "{\"profile\":");
    SimpcResult r = machine.Simpc(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(FolderEntries(machine.Dir()), (Args{"C", "machine.json"})) << args[0];
  }
}

}  // namespace

namespace {

// ---- outputs that cannot be written ----

TEST_F(SimpcTest, SnapshotsToAFullDiskEndTheRunWithTwo) {
  SimpcResult r = machine.Run({"--keys", "Space", "--screens", "/dev/full", "korvane", "-V"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "simpc: --screens /dev/full: cannot write the file: No space left on device\n");
  // The run is one all the same: the machine was made and keeps its state.
  EXPECT_EQ(machine.Simpc({"state"}).exitCode, 0);
}

// ---- the user's bytes in a message ----

struct EchoCase {
  const char* name;
  Args args;
  const char* shown;  // how the bad part is shown in the message
};
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }
class EchoedBytes : public SimpcTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(EchoedBytes, AreShownEscaped) {
  SimpcResult r = machine.Simpc(GetParam().args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(GetParam().shown), std::string::npos) << r.err;
  for (unsigned char c : r.err) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << ": " << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EchoedBytes,
    ::testing::Values(EchoCase{"escape sequence in a key script", {"run", "--keys", "\x1b[2J", "lumiket"}, "\\x1B[2J"},
                      EchoCase{"invalid UTF-8 in a key script", {"run", "--keys", "F1 \xff\xfe", "lumiket"}, "\\xFF\\xFE"},
                      EchoCase{"a cut UTF-8 sequence", {"run", "--keys", "\xc3", "lumiket"}, "\\xC3"},
                      EchoCase{"an overlong escape", {"run", "--cpu", "\xc0\x9b", "lumiket"}, "\\xC0\\x9B"},
                      EchoCase{"a C1 control", {"run", "--cpu", "x\xc2\x9b" "31m", "lumiket"}, "x\\xC2\\x9B31m"},
                      EchoCase{"a bell in a command", {"bo\aot"}, "\"bo\\x07ot\""},
                      EchoCase{"a line end in an option", {"run", "--rows", "2\n5", "lumiket"}, "--rows 2\\x0A5"}),
    case_name::FromPrintTo{});

// What is printable stays as it is: DOS paths with their backslashes, and
// characters beyond ASCII.
TEST_F(SimpcTest, PrintableBytesOfAMessageStayAsTheyAre) {
  SimpcResult r = machine.Simpc({"run", "--cpu", "Zilog-Z80\u00e9\u4e2d", "lumiket"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.rfind("simpc: unknown processor profile \"Zilog-Z80\u00e9\u4e2d\"", 0), 0u) << r.err;
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  r = machine.Run({"C:\\TOOLS\\NONE.EXE"});
  EXPECT_EQ(r.err, "simpc: C:\\TOOLS\\NONE.EXE: program file not found\n");
}

}  // namespace

namespace {

// A line of C:\AUTOEXEC.BAT named on standard error is shown, never acted
// on: an escape sequence in it, or a byte of code page 437, is escaped.
TEST_F(SimpcTest, ASkippedBatchLineIsShownEscaped) {
  ASSERT_EQ(machine.Run({"lumiket"}).exitCode, 0);
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@echo off\r\nLH C:\\DOS\\\x1b[2JMOUSE.COM /\xc4\r\n");
  SimpcResult r = machine.Simpc({"boot"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("simpc: line 2 skipped: LH C:\\DOS\\\\x1B[2JMOUSE.COM /\\xC4\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

}  // namespace
