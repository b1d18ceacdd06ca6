// The fault plan on its own (what it decides for each call, counted as they
// come), then carried out: a disk that stays write-protected or unreadable,
// and a run killed at a call, on the simulated PC.
#include "platform/sim/dos_faults.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/machine.h"
#include "runtime/system.h"
#include "tests/support/host_files.h"

namespace {

using sim::DosCall;
using sim::DosFaultPlan;
using Kind = DosFaultPlan::Decision::Kind;

// A decision written short: "-" none, "fail 29", "crit 0/0" (code/tries),
// "break", "killed".
std::string Text(const DosFaultPlan::Decision& d) {
  // A kill hides whatever else the decision holds, so a case that expects "killed" says nothing
  // about the error, code or break beside it.
  if (d.killed) return "killed";
  std::string s = d.ctrlBreak ? "break" : "";
  // A break can come with a failure, so the parts are joined by a space: ctrlBreak with error 6
  // reads "break fail 6". With no break the string is still empty and no space is put in.
  if (d.kind == Kind::kFail) s += (s.empty() ? "" : " ") + std::string("fail ") + std::to_string(d.error);
  if (d.kind == Kind::kCritical)
    s += (s.empty() ? "" : " ") + std::string("crit ") + std::to_string(d.code) + "/" + std::to_string(d.tries);
  return s.empty() ? "-" : s;
}

// The write flag goes to Decide beside the service, because a create also changes the disk: write
// protection stops kCreate as well as kWrite, but lets kOpen, kRead and this kClose through.
struct Call {
  DosCall call;
  bool writes;
};
constexpr Call kOpen{DosCall::kOpen, false}, kRead{DosCall::kRead, false}, kWrite{DosCall::kWrite, true},
    kCreate{DosCall::kCreate, true}, kMem{DosCall::kLargestBlock, false}, kClose{DosCall::kClose, false};

// One row of the table. The arming step is a plain function pointer, so its lambda can't capture
// anything. The decisions need one entry for each call, since the two lists are compared whole.
struct PlanCase {
  const char* label;
  void (*arm)(DosFaultPlan&);
  std::vector<Call> calls;
  std::vector<std::string> decisions;
};
class Plans : public ::testing::TestWithParam<PlanCase> {};

// Each row gets a fresh plan, and its calls go in strictly in order, because the plan counts as it
// decides.
TEST_P(Plans, DecideEachCallAsItComes) {
  DosFaultPlan plan;
  GetParam().arm(plan);
  std::vector<std::string> got;
  for (const Call& c : GetParam().calls) got.push_back(Text(plan.Decide(c.call, c.writes)));
  EXPECT_EQ(got, GetParam().decisions);
}

// The memory query is treated in two ways under kAny. A once-only fault passes over it: armed for
// 2, it lands on the read after the two queries. A lasting read fault and a kill do count it:
// read, query, read makes that last read the third call.
const PlanCase kPlanCases[] = {
    {"NthCallOfAServiceOnce", [](DosFaultPlan& p) { p.FailCall(DosCall::kWrite, 2, 29); },
     {kWrite, kRead, kWrite, kWrite}, {"-", "-", "fail 29", "-"}},
    {"AnyOnceFaultSkipsTheMemoryQuery", [](DosFaultPlan& p) { p.FailCall(DosCall::kAny, 2, 5); },
     {kOpen, kMem, kMem, kRead, kRead}, {"-", "-", "-", "fail 5", "-"}},
    {"CriticalErrorWithItsTries",
     [](DosFaultPlan& p) { p.CriticalError(DosCall::kCreate, 1, sim::kCritNotReady, sim::kCritAllAllowed, 3); },
     {kCreate, kCreate}, {"crit 2/3", "-"}},
    {"BreakComesWithTheFailure",
     [](DosFaultPlan& p) {
       // Both are due at the first read and come out in one decision. Both are then spent, so the
       // second read gets "-".
       p.CtrlBreak(DosCall::kRead, 1);
       p.FailCall(DosCall::kRead, 1, 6);
     },
     {kRead, kRead}, {"break fail 6", "-"}},
    {"WriteProtectedFromTheSecondOpenOn", [](DosFaultPlan& p) { p.WriteProtectedFrom(DosCall::kOpen, 2); },
     {kCreate, kOpen, kWrite, kOpen, kRead, kWrite, kCreate, kClose, kWrite},
     {"-", "-", "-", "-", "-", "crit 0/0", "crit 0/0", "-", "crit 0/0"}},
    {"WriteProtectedCallItselfWrites", [](DosFaultPlan& p) { p.WriteProtectedFrom(DosCall::kWrite, 1); },
     {kRead, kWrite, kWrite}, {"-", "crit 0/0", "crit 0/0"}},
    {"ReadsFailFromTheThirdCallOn", [](DosFaultPlan& p) { p.ReadsFailFrom(DosCall::kAny, 3, sim::kCritCrc); },
     {kRead, kMem, kRead, kWrite, kRead}, {"-", "-", "crit 4/0", "-", "crit 4/0"}},
    {"OnceFaultBeforeThePersistentOne",
     [](DosFaultPlan& p) {
       // The single failure wins on the read it is due at, without ending the lasting fault: read
       // 2 gives "fail 5" and read 3 is back to "crit 11/0".
       p.ReadsFailFrom(DosCall::kRead, 1);
       p.FailCall(DosCall::kRead, 2, 5);
     },
     {kRead, kRead, kRead}, {"crit 11/0", "fail 5", "crit 11/0"}},
    {"KilledAtTheNthCallCountingTheMemoryQuery", [](DosFaultPlan& p) { p.KillAt(DosCall::kAny, 3); },
     {kOpen, kMem, kRead}, {"-", "-", "killed"}},
    {"KillOutweighsAFailureDueThen",
     [](DosFaultPlan& p) {
       p.FailCall(DosCall::kClose, 1, 6);
       p.KillAt(DosCall::kClose, 1);
     },
     {kClose}, {"killed"}},
    {"ClearDisarmsEverything",
     [](DosFaultPlan& p) {
       // One call is already counted here, so if Clear left the kill armed, the first listed write
       // would be the second call and read "killed".
       p.WriteProtectedFrom(DosCall::kAny, 1);
       p.KillAt(DosCall::kAny, 2);
       p.Decide(DosCall::kOpen, false);
       p.Clear();
     },
     {kWrite, kWrite, kRead}, {"-", "-", "-"}},
};
// The label becomes part of the test name, so it must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Faults, Plans, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FaultPlan, TheDiskAndMemoryHaveTheirRoomBackAfterClear) {
  DosFaultPlan plan;
  uint64_t free = plan.FreeBytes();
  uint16_t block = plan.LargestBlock();
  EXPECT_GT(free, 1u << 20);
  plan.DiskFullAfter(10);
  plan.Grew(4);
  EXPECT_EQ(plan.FreeBytes(), 6u);
  plan.Grew(100);
  EXPECT_EQ(plan.FreeBytes(), 0u);  // never below nothing
  // The low figure starts at the second query. Decide does the counting and LargestBlock only
  // reports, so each query is decided first and read afterwards.
  plan.LowMemory(2, 0x7F);
  plan.Decide(DosCall::kLargestBlock, false);
  EXPECT_EQ(plan.LargestBlock(), block);
  plan.Decide(DosCall::kLargestBlock, false);
  EXPECT_EQ(plan.LargestBlock(), 0x7F);
  plan.Clear();
  EXPECT_EQ(plan.FreeBytes(), free);
  EXPECT_EQ(plan.LargestBlock(), block);
}

// ---- carried out by the simulated DOS ----

class CarriedOut : public ::testing::Test {
 protected:
  CarriedOut() {
    sim_test::WriteHost(c.Path() / "OLD.TXT", "old");
    EXPECT_TRUE(dos.Mount('C', c.Path()));
    dos.StartProgram('C', "\\");
    sim::DosFs::Handlers h;
    // Every question is noted and answered with "fail", so a call that meets a critical error
    // returns 83 to its caller.
    h.critical = [this](uint8_t ah, uint8_t code) {
      asked.push_back(std::to_string(ah) + "/" + std::to_string(code));
      return uint8_t{sim::kCritFail};
    };
    dos.SetHandlers(h);
  }
  sim_test::TempDir c;
  sim::DosFs dos;
  std::vector<std::string> asked;  // AH/code of each INT 24h question
};

TEST_F(CarriedOut, AWriteProtectedDiskStaysSoAndReadsStillWork) {
  uint16_t h = 0, n = 0, r = 0;
  ASSERT_EQ(dos.Create("NEW.TXT", 0, h), 0);
  ASSERT_EQ(dos.Write(h, "abc", 3, n), 0);
  // Armed only after the create and first write, so "abc" reaches the disk and the next call is
  // the first one counted.
  dos.faults().WriteProtectedFrom(DosCall::kAny, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dos.Write(h, "def", 3, n), 83) << "write " << i;
  EXPECT_EQ(dos.Close(h), 83) << "the close of a written file updates the directory";
  // The close reports an error but still gives up its handle.
  EXPECT_EQ(dos.OpenFiles(), 0);
  EXPECT_EQ(dos.Open("OLD.TXT", platform::kDosOpenRead, r), 0);
  char buf[8];
  EXPECT_EQ(dos.Read(r, buf, sizeof buf, n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(dos.Close(r), 0) << "nothing written: nothing to update";
  EXPECT_EQ(dos.Delete("OLD.TXT"), 83);
  EXPECT_EQ(dos.Rename("OLD.TXT", "X.TXT"), 83);
  EXPECT_EQ(dos.MkDir("D"), 83);
  EXPECT_EQ(dos.Create("OTHER.TXT", 0, h), 83);
  EXPECT_EQ(dos.ExtendedError().error, 19);  // write-protected
  // Eight questions: three writes, the close, delete, rename, mkdir and create. AH is 63 = 1
  // (writing) + 6 (data area) + 8 + 16 + 32 (fail, retry and ignore allowed); code 0 is
  // write-protected.
  EXPECT_EQ(asked, std::vector<std::string>(8, "63/0")) << "fail, retry, ignore; data area; writing";
  EXPECT_EQ(sim_test::ReadHost(c.Path() / "NEW.TXT"), "abc");
  EXPECT_EQ(sim_test::ReadHost(c.Path() / "OLD.TXT"), "old");
  EXPECT_FALSE(std::filesystem::exists(c.Path() / "OTHER.TXT"));
}

TEST_F(CarriedOut, NoRetryHelpsADiskGoneBad) {
  sim::DosFs::Handlers h;
  int retries = 0;
  // Answers 1 to 49 ask for a retry and the 50th gives up, so the single read below ends with
  // retries at 50. Without that limit a lasting fault would be retried forever.
  h.critical = [&retries](uint8_t, uint8_t) { return uint8_t{++retries < 50 ? sim::kCritRetry : sim::kCritFail}; };
  dos.SetHandlers(h);
  dos.faults().ReadsFailFrom(DosCall::kRead, 1);
  uint16_t r = 0, n = 0;
  char buf[8];
  ASSERT_EQ(dos.Open("OLD.TXT", platform::kDosOpenRead, r), 0);
  EXPECT_EQ(dos.Read(r, buf, sizeof buf, n), 83);
  EXPECT_EQ(retries, 50);
  EXPECT_EQ(dos.ExtendedError().error, 19 + sim::kCritReadFault);
}

// Killed at the third call: the write that would have come is not made, no
// exit procedure runs, and the files keep what was written before.
bool exitProcRan = false;
// The exit procedure is passed as a plain function, so its mark has to live outside the test body.
void MarkExit() { exitProcRan = true; }

TEST(PowerCut, TheRunEndsAtTheCallWithFilesAsTheyAre) {
  sim_test::TempDir c;
  sim::Machine m;
  ASSERT_TRUE(m.dos().Mount('C', c.Path()));
  // The create is call 1, the write of "first" call 2 and the write of "second" call 3, where
  // control leaves the program for good and `after` stays false.
  m.dos().faults().KillAt(DosCall::kAny, 3);
  exitProcRan = false;
  bool after = false;
  sim::RunResult r = m.Run([&] {
    rt::SetExitProc(MarkExit);
    uint16_t h = 0, n = 0;
    platform::DosCreate("C:\\HALF.TXT", 0, h);
    platform::DosWrite(h, "first", 5, n);
    platform::DosWrite(h, "second", 6, n);
    after = true;
  });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stopReason, "the power went off");
  EXPECT_FALSE(after);
  EXPECT_FALSE(exitProcRan);
  EXPECT_EQ(sim_test::ReadHost(c.Path() / "HALF.TXT"), "first");
  EXPECT_EQ(m.dos().OpenFiles(), 0);
  // The log holds just the two calls that were carried out. The file gets handle 5 because DOS
  // gives 0 to 4 to the standard devices; "40h 5 5 -> 5" is handle 5, five bytes asked, five
  // written.
  EXPECT_EQ(m.dos().Log(), (std::vector<std::string>{"3Ch C:\\HALF.TXT -> handle 5", "40h 5 5 -> 5"}));
}

}  // namespace
