/*
 * Turns the call log of a clean run into Call records, picks from them the faults of one kind, and
 * reruns the path once for each fault. A fault is aimed by service and by its number among that
 * service's calls, both read from the clean log, so the method rests on a rerun making the same
 * calls up to the fault; Walk compares the two logs to prove it. The kServices table drives both
 * ends: Calls recognises log lines by its prefixes, and FaultsOf reads from it which faults a
 * service can meet.
 */
#include "tests/faults/walk.h"

#include <gtest/gtest.h>

#include "tests/support/text_str.h"

namespace fault_walk {

namespace {

using sim::DosCall;

// How each service is logged, and the fault each kind aims at it: the DOS
// error of a plain failure, the critical-error code DOS would raise.
struct Service {
  // Must equal the first word of a log line exactly, since Calls matches on it.
  const char* prefix;  // "3Ch"
  DosCall call;
  const char* verb;
  // What the second word of the log line is: a path, a handle number, or nothing that Calls should
  // read.
  enum Names : uint8_t { kNone, kPath, kHandle } names;
  uint16_t error;        // 0: a plain failure does not apply
  int critical;          // -1: a critical error does not apply
};
// A service without a row here is dropped from Calls altogether. The chdir and getcwd rows yield
// no fault of any kind, but they still become calls at which WalkKills kills the run.
const Service kServices[] = {
    {"3Ch", DosCall::kCreate, "create", Service::kPath, platform::kDosAccessDenied, sim::kCritWriteProtect},
    {"3Dh", DosCall::kOpen, "open", Service::kPath, platform::kDosTooManyOpenFiles, sim::kCritNotReady},
    {"3Eh", DosCall::kClose, "close", Service::kHandle, platform::kDosInvalidHandle, sim::kCritGeneralFailure},
    {"3Fh", DosCall::kRead, "read", Service::kHandle, platform::kDosAccessDenied, sim::kCritReadFault},
    {"40h", DosCall::kWrite, "write", Service::kHandle, platform::kDosAccessDenied, sim::kCritWriteFault},
    {"42h", DosCall::kSeek, "seek", Service::kHandle, platform::kDosInvalidHandle, sim::kCritSeek},
    {"41h", DosCall::kDelete, "delete", Service::kPath, platform::kDosAccessDenied, sim::kCritWriteProtect},
    {"56h", DosCall::kRename, "rename", Service::kPath, platform::kDosAccessDenied, sim::kCritWriteProtect},
    {"39h", DosCall::kMkDir, "mkdir", Service::kPath, platform::kDosAccessDenied, sim::kCritWriteProtect},
    {"4Eh", DosCall::kFindFirst, "find", Service::kPath, 0, sim::kCritNotReady},
    {"4Fh", DosCall::kFindNext, "find next", Service::kNone, 0, sim::kCritNotReady},
    {"48h", DosCall::kLargestBlock, "free memory", Service::kNone, 0, -1},
    // Directory state, not files: their failures are run-time errors by design.
    {"3Bh", DosCall::kChDir, "chdir", Service::kPath, 0, -1},
    {"47h", DosCall::kGetCurDir, "getcwd", Service::kNone, 0, -1},
};

// Returns nullptr for a service without a row. FaultsOf uses the result unchecked, so its calls
// must come from Calls, which takes services from this table.
const Service* ServiceOf(DosCall c) {
  for (const Service& s : kServices)
    if (s.call == c) return &s;
  return nullptr;
}

using sim_test::Upper;
using sim_test::Words;

constexpr uint16_t kFirstFileHandle = 5;  // 0-4 are DOS's own
// A critical error with code n is reported as 150 + n: write-protect, code 0, gives 150, and drive
// not ready, code 2, gives 152.
constexpr uint16_t kFirstCriticalResult = 150;
constexpr uint16_t kDiskWriteError = 101;
constexpr uint16_t kTooLittleMemory = 0x7F;  // paragraphs: less than a 2048-byte buffer

}  // namespace

// Goes through the log once, in order, because a handle can be traced to its file only if the open
// that returned it was seen first. Lines whose first word is not in kServices are skipped, yet
// index still counts them, as it is a place in the whole log.
std::vector<Call> Calls(const std::vector<std::string>& log) {
  std::vector<Call> calls;
  std::map<DosCall, unsigned> counts;
  std::map<std::pair<DosCall, std::string>, unsigned> met;
  struct Opened {
    std::string file;
    DosCall via;
    unsigned ordinal;
  };
  std::map<unsigned, Opened> handles;
  uint64_t grown = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    const std::string& line = log[i];
    std::vector<std::string> w = Words(line);
    const Service* s = nullptr;
    for (const Service& k : kServices)
      if (!w.empty() && w[0] == k.prefix) s = &k;
    if (!s) continue;
    Call c;
    c.service = s->call;
    c.index = i;
    // Counts the calls on DOS's own handles too, although they get no file name: Arm aims by this
    // number, so it must count all calls of the service.
    c.nth = ++counts[s->call];
    c.line = line;
    c.via = s->call;
    size_t arrow = line.find(" -> ");
    std::string result = arrow == std::string::npos ? "" : line.substr(arrow + 4);
    if (s->names == Service::kPath && w.size() > 1) {
      c.file = Upper(w[1]);
      c.ordinal = ++met[{s->call, c.file}];
      // An open that failed has "error" here and returned no handle, so nothing is noted for it.
      if (result.rfind("handle ", 0) == 0)
        handles[static_cast<unsigned>(std::stoul(result.substr(7)))] = {c.file, s->call, c.ordinal};
    } else if (s->names == Service::kHandle && w.size() > 1) {
      unsigned h = static_cast<unsigned>(std::stoul(w[1]));
      auto it = handles.find(h);
      // Calls on handles 0-4, or on a handle with no open in the log, keep an empty file name, and
      // FaultsOf then leaves them out.
      if (h >= kFirstFileHandle && it != handles.end()) {
        c.file = it->second.file;
        c.via = it->second.via;
        c.ordinal = it->second.ordinal;
      }
      if ((s->call == DosCall::kRead || s->call == DosCall::kWrite) && w.size() > 2)
        c.count = static_cast<uint16_t>(std::stoul(w[2]));
      // DOS hands out a closed handle's number again, so the old file must not stay tied to it.
      if (s->call == DosCall::kClose) handles.erase(h);
    }
    c.grown = grown;
    // Added after c.grown is set, so a write does not count itself, and by the bytes written, not
    // those asked for. After a first write of 512 bytes, the second call has grown = 512.
    if (s->call == DosCall::kWrite && !c.file.empty() && result.rfind("error", 0) != 0) grown += std::stoul(result);
    calls.push_back(c);
  }
  return calls;
}

// The test suite builds its parameterized test names from these, so they must be distinct and hold
// only letters, digits or underscores, as gtest demands.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::kError: return "Error";
    case Kind::kCritical: return "CriticalError";
    case Kind::kCriticalNoFail: return "CriticalErrorWithoutFail";
    case Kind::kDiskFull: return "DiskFull";
    case Kind::kLowMemory: return "LowMemory";
    case Kind::kWriteProtectedFrom: return "WriteProtectedFrom";
    case Kind::kReadsFailFrom: return "ReadsFailFrom";
  }
  return "?";
}

bool Persistent(Kind k) { return k == Kind::kWriteProtectedFrom || k == Kind::kReadsFailFrom; }

// A plain DOS error keeps its own number, and a critical one is moved up by 150. A short write is
// no error to DOS, so the program has to notice the missing bytes itself and report 101.
uint16_t Fault::Result() const {
  switch (kind) {
    case Kind::kError: return value;
    case Kind::kCritical:
    case Kind::kCriticalNoFail:
    case Kind::kWriteProtectedFrom:
    case Kind::kReadsFailFrom: return static_cast<uint16_t>(kFirstCriticalResult + value);
    case Kind::kDiskFull: return kDiskWriteError;
    case Kind::kLowMemory: return 0;
  }
  return 0;
}

// Serves as the trace of a failing assertion. A call without a file leaves the name out: "free
// memory (48h #1): 127 paragraphs free".
std::string Fault::Name() const {
  const Service* s = ServiceOf(at.service);
  std::string n = std::string(s ? s->verb : "?") + (at.file.empty() ? "" : " " + at.file) + " (" +
                  (s ? s->prefix : "?") + " #" + std::to_string(at.nth) + "): ";
  switch (kind) {
    case Kind::kError: return n + "error " + std::to_string(value);
    case Kind::kCritical: return n + "critical error " + std::to_string(value) + ", fail";
    case Kind::kCriticalNoFail: return n + "critical error " + std::to_string(value) + " without fail";
    case Kind::kDiskFull: return n + "disk full after " + std::to_string(bytes) + " bytes";
    case Kind::kLowMemory: return n + std::to_string(value) + " paragraphs free";
    case Kind::kWriteProtectedFrom: return n + "write-protected from here on";
    case Kind::kReadsFailFrom: return n + "every read fails from here on";
  }
  return n;
}

std::vector<Fault> FaultsOf(const std::vector<Call>& calls, Kind kind) {
  std::vector<Fault> faults;
  for (const Call& c : calls) {
    const Service* s = ServiceOf(c.service);
    // Find next names no file in the log but still reads the disk, so it is let in by its service.
    bool onFile = !c.file.empty() || c.service == DosCall::kFindNext;
    switch (kind) {
      case Kind::kError:
        if (s->error && onFile) faults.push_back({kind, c, s->error, 0});
        break;
      case Kind::kCritical:
      case Kind::kCriticalNoFail:
        if (s->critical >= 0 && onFile) faults.push_back({kind, c, static_cast<uint16_t>(s->critical), 0});
        break;
      // The limit is a total for the whole run, not for this write: with grown = 1000 and count =
      // 512 it is 1256, so the write gets 256 bytes. A write of 0 bytes has no middle and is left
      // out.
      case Kind::kDiskFull:
        // Half of the write still fits.
        if (c.service == DosCall::kWrite && !c.file.empty() && c.count > 0)
          faults.push_back({kind, c, 0, c.grown + c.count / 2});
        break;
      case Kind::kLowMemory:
        if (c.service == DosCall::kLargestBlock) faults.push_back({kind, c, kTooLittleMemory, 0});
        break;
      // From each call the fault meets on: the calls between two of them
      // would make the same run.
      case Kind::kWriteProtectedFrom: {
        // A close counts as a write only where the handle came from a create; closing a file
        // opened with 3Dh does not.
        bool writes = c.service == DosCall::kCreate || c.service == DosCall::kWrite ||
                      c.service == DosCall::kDelete || c.service == DosCall::kRename ||
                      c.service == DosCall::kMkDir || (c.service == DosCall::kClose && c.via == DosCall::kCreate);
        // The value is not passed on by Arm for the two lasting kinds; it is there so that Result
        // gives the right number.
        if (writes && !c.file.empty()) faults.push_back({kind, c, sim::kCritWriteProtect, 0});
        break;
      }
      case Kind::kReadsFailFrom:
        if (c.service == DosCall::kRead && !c.file.empty()) faults.push_back({kind, c, sim::kCritReadFault, 0});
        break;
    }
  }
  return faults;
}

// Has to run before the program makes its first call, on the DosFs of that one run, or the
// numbering would no longer match the clean log.
void Arm(sim::DosFs& dos, const Fault& f) {
  switch (f.kind) {
    case Kind::kError: dos.faults().FailCall(f.at.service, f.at.nth, f.value); break;
    case Kind::kCritical:
      dos.faults().CriticalError(f.at.service, f.at.nth, static_cast<uint8_t>(f.value), sim::kCritAllAllowed);
      break;
    // The fail bit is left out of the allowed answers, which is what sets this kind apart from
    // kCritical.
    case Kind::kCriticalNoFail:
      dos.faults().CriticalError(f.at.service, f.at.nth, static_cast<uint8_t>(f.value),
                        sim::kCritRetryAllowed | sim::kCritIgnoreAllowed);
      break;
    case Kind::kDiskFull: dos.faults().DiskFullAfter(f.bytes); break;
    case Kind::kLowMemory: dos.faults().LowMemory(f.at.nth, f.value); break;
    case Kind::kWriteProtectedFrom: dos.faults().WriteProtectedFrom(f.at.service, f.at.nth); break;
    case Kind::kReadsFailFrom: dos.faults().ReadsFailFrom(f.at.service, f.at.nth); break;
  }
}

// A number missing from the table fails the test but does not end it: "?" comes back and the walk
// goes on.
std::string ErrorText(uint16_t n) {
  static const std::map<uint16_t, std::string> kTexts = {
      {4, "Too many open files"},     {5, "File access denied"},       {6, "Invalid file handle"},
      {101, "Disk write error"},      {150, "Disk is write-protected"}, {152, "Drive not ready"},
      {156, "Disk seek error"},       {160, "Device write fault"},      {161, "Device read fault"},
      {162, "Hardware failure"},
  };
  auto it = kTexts.find(n);
  if (it == kTexts.end()) ADD_FAILURE() << "no text for " << n << " in the walk's table";
  return it == kTexts.end() ? "?" : it->second;
}

// ErrorText is called only if the pattern holds {text}, so a message without it can be filled for
// a number that has no text, such as 0. "{n}: {text}" with 5 gives "5: File access denied".
std::string Fill(const std::string& pattern, uint16_t n) {
  std::string s = pattern;
  for (size_t at; (at = s.find("{text}")) != std::string::npos;) s.replace(at, 6, ErrorText(n));
  for (size_t at; (at = s.find("{n}")) != std::string::npos;) s.replace(at, 3, std::to_string(n));
  return s;
}

// An open that failed is not counted, while a close is counted whatever its result, so a close
// that was made to fail does not show up as a file left open.
int LeftOpen(const std::vector<std::string>& log) {
  int n = 0;
  for (const std::string& l : log) {
    if ((l.rfind("3Ch ", 0) == 0 || l.rfind("3Dh ", 0) == 0) && l.find("-> handle") != std::string::npos) ++n;
    if (l.rfind("3Eh ", 0) == 0) --n;
  }
  return n;
}

// The clean run must succeed first, since all expectations are measured against it. An ASSERT that
// fails returns from Walk and skips the remaining faults, while an EXPECT lets the loop go on.
void Walk(const Path& path, Kind kind) {
  Outcome clean = path.run(nullptr, nullptr);
  ASSERT_EQ(clean.exitCode, 0) << clean.stopReason;
  ASSERT_FALSE(clean.stopped) << clean.stopReason;
  ASSERT_TRUE(clean.succeeded);
  ASSERT_EQ(clean.failure, "");
  ASSERT_EQ(clean.invariant, "");
  std::vector<Fault> faults = FaultsOf(Calls(clean.log), kind);
  ASSERT_FALSE(faults.empty()) << "no call of the path meets " << KindName(kind);
  ::testing::Test::RecordProperty("faults", static_cast<int>(faults.size()));
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.Name());
    Outcome o = path.run(&f, &clean);
    Expected e = path.expect(f);
    EXPECT_EQ(o.exitCode, e.exitCode) << o.stopReason;
    EXPECT_FALSE(o.stopped) << o.stopReason;
    EXPECT_EQ(o.failure, e.message);
    EXPECT_EQ(o.succeeded, e.ridesOut);
    EXPECT_EQ(o.invariant, "");
    // DOS closes what a program ends with open.
    if (kind != Kind::kCriticalNoFail) {
      EXPECT_EQ(LeftOpen(o.log), 0);
    }
    size_t waitsBefore = 0;
    // A wait holds the number of DOS calls made before it, so w <= index means it came before the
    // faulty call. With index 5 and clean waits at 2, 5 and 9, two came before; if e.waits is 1,
    // the run must show three.
    for (size_t w : clean.waits) waitsBefore += w <= f.at.index;
    EXPECT_EQ(o.waits.size(), e.ridesOut ? clean.waits.size() : waitsBefore + e.waits)
        << "keys waited for after the fault";
    // The same calls up to the fault, and the fault where it was aimed (a
    // run-time error leaves the call unanswered, so unlogged).
    for (size_t i = 0; i < f.at.index && i < o.log.size(); ++i) ASSERT_EQ(o.log[i], clean.log[i]) << "call " << i;
    if (kind == Kind::kCriticalNoFail) continue;
    // Guards the indexing below: a run that ended before reaching the faulty call has no line
    // there.
    ASSERT_GT(o.log.size(), f.at.index);
    const std::string& hit = o.log[f.at.index];
    // Compares just the service prefix with its blank, such as "3Ch ", because the result after
    // the arrow now differs.
    EXPECT_EQ(hit.substr(0, 4), f.at.line.substr(0, 4));
    if (kind == Kind::kLowMemory) {
      // 7Fh is kTooLittleMemory as logged, so the two must change together.
      EXPECT_EQ(hit, "48h FFFFh -> 7Fh");
    } else if (kind == Kind::kDiskFull) {
      EXPECT_EQ(hit.substr(hit.find(" -> ")), " -> " + std::to_string(f.at.count / 2));
    } else {
      EXPECT_NE(hit.find(" -> error "), std::string::npos) << hit;
    }
  }
}

// Checks the clean run first, then leaves each kill and the second run to path.killed, which
// returns what is wrong as text.
void WalkKills(const Path& path) {
  ASSERT_TRUE(path.killed) << path.name << " has no walk of kills";
  Outcome clean = path.run(nullptr, nullptr);
  ASSERT_EQ(clean.exitCode, 0) << clean.stopReason;
  ASSERT_EQ(clean.invariant, "");
  std::vector<Call> calls = Calls(clean.log);
  ASSERT_FALSE(calls.empty());
  ::testing::Test::RecordProperty("kills", static_cast<int>(calls.size()));
  // Takes in calls that no fault kind applies to, such as those on DOS's own handles, since a
  // power cut can come at any of them.
  for (const Call& c : calls) {
    SCOPED_TRACE("killed at " + c.line);
    EXPECT_EQ(path.killed(c, clean), "");
  }
}

}  // namespace fault_walk
