// The run-time library's start-up data: the command tail split into
// parameters and the program's path, from the PSP and the environment.
// Input: a byte; even: a path line and a command tail as DOS hands them
// over (EXEC); odd: the PSP's length byte, its 127 tail bytes and the
// environment block as raw bytes, whatever a caller left there.
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/system.h"
#include "tests/fuzz/harness.h"

namespace {
constexpr size_t kTailBytes = 127;    // 81h-FFh
constexpr size_t kPathMax = 127;      // the run-time library keeps this much
constexpr size_t kEnvironmentMax = 4096;

struct Seen {
  std::vector<std::string> params;
  std::string path, dir;
  bool outOfRangeEmpty = true;
} seen;

struct Raw {
  uint8_t length;
  std::string tail, environment;
} raw;

void Record() {
  seen = Seen{};
  for (int i = 1; i <= rt::ParamCount(); ++i) seen.params.push_back(rt::ParamStr(i));
  seen.path = rt::ProgramPath();
  seen.outOfRangeEmpty = !*rt::ParamStr(-1) && !*rt::ParamStr(rt::ParamCount() + 1) &&
                         seen.path == rt::ParamStr(0);
  char dir[256];
  seen.dir.assign(dir, rt::ProgramDir(dir, sizeof dir - 1));
}

// What a caller could have left in the PSP and the environment: written
// over what EXEC made, then the start-up runs again.
void RawMain() {
  uint16_t psp = platform::PspSegment();
  uint16_t env = platform::FarRead16(psp, platform::kPspEnvironment);
  // The environment block ends where the PSP starts; the start-up may read
  // on past an unended one.
  uint32_t room = psp > env ? (psp - env) * 16u : kEnvironmentMax;
  for (uint32_t i = 0; i < room && i < kEnvironmentMax; ++i)
    platform::FarWrite8(env, static_cast<uint16_t>(i), i < raw.environment.size() ? static_cast<uint8_t>(raw.environment[i]) : 0);
  platform::FarWrite8(psp, platform::kPspTail, raw.length);
  for (size_t i = 0; i < kTailBytes; ++i)
    platform::FarWrite8(psp, static_cast<uint16_t>(platform::kPspTail + 1 + i),
                        i < raw.tail.size() ? static_cast<uint8_t>(raw.tail[i]) : 0);
  rt::Start();
  Record();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  bool rawMode = in.Byte() & 1;
  sim::Machine m("6x86");
  fuzz::Run run;
  std::vector<std::string> words;
  std::string path;
  if (rawMode) {
    raw.length = in.Byte();
    raw.tail = in.Bytes(kTailBytes);
    raw.environment = in.Bytes(kEnvironmentMax);
    run.program.main = RawMain;
    std::string tail = raw.tail;
    tail.resize(kTailBytes, '\0');
    words = fuzz::TailWords(tail, raw.length < kTailBytes ? raw.length : kTailBytes);
  } else {
    path = in.Line(160);
    run.program.main = Record;
    run.program.path = path;
    run.program.commandTail = in.Rest();
    words = fuzz::TailWords(run.program.commandTail);
    path = path.substr(0, path.find('\0')).substr(0, kPathMax);
  }
  fuzz::Expect expect;
  expect.exitCodes = {0};
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);

  auto list = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& w : v) s += "[" + w + "]";
    return s;
  };
  fuzz::Require(seen.params == words, "the parameters " + list(seen.params) + " are not the words " + list(words), o);
  fuzz::Require(seen.outOfRangeEmpty, "ParamStr outside 1..ParamCount", o);
  fuzz::Require(seen.path.size() <= kPathMax, "a path longer than 127 characters", o);
  if (!rawMode) fuzz::Require(seen.path == path, "the path is not the one EXEC gave: " + seen.path, o);
  size_t slash = seen.path.rfind('\\');
  std::string dir = slash == std::string::npos ? "" : seen.path.substr(0, slash + 1);
  fuzz::Require(seen.dir == dir, "the program's directory is not its path up to the last backslash", o);
  return 0;
}
