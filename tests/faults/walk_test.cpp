// Every DOS call of INSTALL's three actions, palvern's F2 and F3 and
// korvane -config failing in turn, with each kind of fault that applies;
// INSTALL's runs on a disk that goes bad for good, and killed at each call
// with a second run after.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/faults/paths.h"

namespace fault_walk {
namespace {

struct WalkCase {
  const Path* path;
  Kind kind;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.path->name << "_" << KindName(c.kind); }

std::vector<WalkCase> Cases() {
  std::vector<WalkCase> cases;
  for (const auto* paths : {&InstallerPaths(), &ConfigPaths()})
    for (const Path& p : *paths)
      for (Kind k : p.kinds) cases.push_back({&p, k});
  return cases;
}

class FaultWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FaultWalk, EveryCallFailingIsReportedAndLosesNothing) { Walk(*GetParam().path, GetParam().kind); }

INSTANTIATE_TEST_SUITE_P(Paths, FaultWalk, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// Killed at each call in turn, as by a power cut, then run again.
class KillWalk : public ::testing::TestWithParam<const Path*> {};

TEST_P(KillWalk, ASecondRunAfterAKillEndsWithTheChangeAndTheOldLinesKept) { WalkKills(*GetParam()); }

std::vector<const Path*> Killable() {
  std::vector<const Path*> paths;
  for (const Path& p : InstallerPaths())
    if (p.killed) paths.push_back(&p);
  return paths;
}

INSTANTIATE_TEST_SUITE_P(Paths, KillWalk, ::testing::ValuesIn(Killable()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace fault_walk
