#include "platform/sim/dos_process.h"

#include "platform/platform.h"
#include "platform/sim/guesses.h"

namespace sim {

namespace {
constexpr size_t kTailMax = 126;  // and the CR: 127 bytes at 81h-FFh
}  // namespace

uint16_t DosProcess::Psp() const { return guess::kPspSegment; }
uint16_t DosProcess::Environment() const { return guess::kEnvironmentSegment; }

void DosProcess::Start(const std::string& path, const std::string& tail) {
  path_ = path;
  exitCode_ = 0;

  uint16_t env = Environment();
  uint16_t off = 0;
  auto put = [&](const std::string& s) {
    for (char c : s) memory_.FarPoke(env, off++, static_cast<uint8_t>(c));
    memory_.FarPoke(env, off++, 0);
  };
  put(guess::kEnvironmentStrings);  // each string ends with its 0
  memory_.FarPoke(env, off++, 0);  // the empty one: the end of the strings
  memory_.FarPoke16(env, off, 1);  // one string follows: the program's path
  off = static_cast<uint16_t>(off + 2);
  put(path);

  uint16_t psp = Psp();
  for (uint16_t i = 0; i < 0x100; ++i) memory_.FarPoke(psp, i, 0);
  memory_.FarPoke(psp, 0, 0xCD), memory_.FarPoke(psp, 1, 0x20);  // INT 20h
  memory_.FarPoke16(psp, platform::kPspEnvironment, env);
  size_t n = tail.size() < kTailMax ? tail.size() : kTailMax;
  memory_.FarPoke(psp, platform::kPspTail, static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i)
    memory_.FarPoke(psp, static_cast<uint16_t>(platform::kPspTail + 1 + i), static_cast<uint8_t>(tail[i]));
  memory_.FarPoke(psp, static_cast<uint16_t>(platform::kPspTail + 1 + n), '\r');
}

}  // namespace sim
