// Both engines held equal: each scenario runs on the host build of the
// logic and as the DOS executables themselves on the emulated core, and
// what they leave must be the same (engines.cpp names what may differ).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/case_name.h"
#include "tests/support/checked_runs.h"
#include "tests/support/host_files.h"

#include "tests/emu/engines.h"

namespace emu_test {
inline void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
}  // namespace emu_test

namespace {

using emu_test::Engine;
using emu_test::Scenario;
using emu_test::Step;

// INSTALL on a new PC: the package to C:\DRIVERS\6X86, korvane -c and
// lumiket -s called from C:\AUTOEXEC.BAT (the README's key script).
const char* const kInstallKeys =
    "Enter Enter Enter Space Down Space Down Space Enter F6 Enter Enter Enter Enter Enter Space Left Space Enter "
    "Enter Enter";
const char* const kInstalled = "C:\\DRIVERS\\6X86\\";

// The screens palvern has: the main screen, the register groups, the
// address regions, defaults (D), write (W), save (F2) and load (F3).
const char* const kPalvernKeys[] = {
    "Esc",
    "D W Enter Esc",
    "Down Down Right D Enter Esc",
    "Up Up Esc",
    "Down Down Right 4 F2 Enter Esc",
    "F3 Enter Esc",
    "F2 Enter F3 Enter W Enter Esc",
    "PgDn PgDn PgDn PgDn PgDn PgDn Esc",
    "Right Right Right Right Right Right Esc",
    "Down Down Down Down Down Down Down Down Down Down Esc",
    "F1 Esc Esc",
};

const char* const kKorvaneTails[] = {
    "",       " -v",     " -m:32",         " -m:32,129", " -k:12345", " -f",   " -f -p -j",
    " -f -j -v -l", " -c", " -c -v", " -d",       " -l",       " -V",  " -zzz", " -config -v",
};
const char* const kLumiketTails[] = {"", " -S", " -s -force -x -S", " -f", " -force -set", " -s", " -d"};

std::vector<Scenario> Table() {
  std::vector<Scenario> t;
  const char* const detected[] = {"6x86", "6x86mx", "6x86-early"};
  const char* const others[] = {"i486", "i386", "286", "8086"};
  for (const char* cpu : detected)
    for (const char* tail : kKorvaneTails)
      t.push_back({case_name::Identifier(std::string(cpu) + " korvane" + tail), cpu, {{"KORVANE.EXE", tail, ""}}});
  for (const char* cpu : others)
    for (const char* tail : {"", " -f", " -v", " -f -v", " -force -c"}) {
      t.push_back({case_name::Identifier(std::string(cpu) + " korvane" + tail), cpu, {{"KORVANE.EXE", tail, ""}}});
      // Forced on a 386 or 486: the TR1 write faults, the run-time error report.
      t.back().violations = std::string(tail).find('f') != std::string::npos && cpu[0] == 'i';
    }
  // lumiket twice: enabled, then disabled (or whatever the option does twice).
  for (const char* cpu : {"6x86", "6x86mx", "mii", "i486", "i386", "286", "8086"})
    for (const char* tail : kLumiketTails)
      t.push_back({case_name::Identifier(std::string(cpu) + " lumiket" + tail + " twice"), cpu,
                   {{"LUMIKET.EXE", tail, ""}, {"LUMIKET.EXE", tail, ""}}});
  for (const char* cpu : {"6x86", "6x86mx", "6x86l"})
    for (const char* keys : kPalvernKeys)
      t.push_back({case_name::Identifier(std::string(cpu) + " palvern " + keys), cpu, {{"PALVERN.EXE", "", keys}}});
  for (const char* cpu : {"i486", "i386", "286", "8086"})
    t.push_back({case_name::Identifier(std::string(cpu) + " palvern"), cpu, {{"PALVERN.EXE", "", "Esc"}}});
  t.push_back({"6x86_palvern_help_option", "6x86", {{"PALVERN.EXE", " /?", ""}}});
  t.push_back({"6x86_palvern_at_150_MHz", "6x86", {{"PALVERN.EXE", "", "Esc"}}, 150});

  // korvane -config after palvern's F2, on the default machine and a 6x86MX.
  for (const char* cpu : {"6x86", "6x86mx"})
    t.push_back({case_name::Identifier(std::string(cpu) + " palvern F2 then korvane config"),
                 cpu,
                 {{"PALVERN.EXE", "", "Down Down Right 4 F2 Enter Esc"},
                  {"KORVANE.EXE", " -config -v", ""},
                  {"KORVANE.EXE", " -c", ""}}});

  // INSTALL: install, then palvern F2 and the installed calls, a second
  // INSTALL (change), then uninstall.
  for (const char* cpu : {"6x86", "i486"}) {
    std::string d = kInstalled;
    t.push_back({case_name::Identifier(std::string(cpu) + " install change uninstall"),
                 cpu,
                 {{"INSTALL.EXE", "", kInstallKeys},
                  {d + "PALVERN.EXE", "", "Down Down Right 4 F2 Enter Esc"},
                  {d + "KORVANE.EXE", " -c", ""},
                  {d + "LUMIKET.EXE", " -s", ""},
                  {"INSTALL.EXE", "", "Enter Enter Enter Enter Enter Enter Enter Enter"},
                  {"INSTALL.EXE", "", "u Enter Space Down Space Enter Enter Enter Enter"}}});
  }
  t.push_back({"6x86_install_with_an_autoexec_bat",
               "6x86",
               {{"INSTALL.EXE", "", kInstallKeys}},
               0,
               {},
               false,
               {{"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\nKORVANE -v\r\n"}}});
  // INSTALL on each AUTOEXEC.BAT of the installer's fixtures: install,
  // change, uninstall.
  for (const auto& e : std::filesystem::directory_iterator(FIXTURES_DIR)) {
    std::string bat = sim_test::ReadHost(e.path());
    for (const char* keys : {kInstallKeys, "Enter Enter Enter Enter Enter Enter Enter Enter Enter",
                             "u Enter Space Down Space Enter Enter Enter Enter"})
      t.push_back({case_name::Identifier("6x86 install " + e.path().stem().string() + " " + keys).substr(0, 60),
                   "6x86",
                   {{"INSTALL.EXE", "", keys}},
                   0,
                   {},
                   false,
                   {{"C:\\AUTOEXEC.BAT", bat}}});
  }
  // palvern's counter screen, running: its count is the one field of a
  // screen that depends on time (engines.cpp).
  t.push_back({"6x86_palvern_counter_running", "6x86", {{"PALVERN.EXE", "", "Up Left S F 2 Enter Space Space Esc"}}});
  // The usage pages wait for a key between them on a 25-row screen, not on
  // a 50-row one; palvern and INSTALL on 50 rows.
  for (int rows : {25, 50}) {
    std::string r = "_" + std::to_string(rows) + "_rows";
    t.push_back({"6x86_korvane_usage" + r, "6x86", {{"KORVANE.EXE", " -zzz", "Space"}}});
    t.back().rows = rows;
    t.push_back({"6x86_palvern" + r, "6x86", {{"PALVERN.EXE", "", "Down Down Right D Enter F1 Esc Esc"}}});
    t.back().rows = rows;
    t.push_back({"6x86_install" + r, "6x86", {{"INSTALL.EXE", "", kInstallKeys}}});
    t.back().rows = rows;
  }
  t.push_back({"6x86_install_options", "6x86", {{"INSTALL.EXE", " x", ""}, {"INSTALL.EXE", " -install now", ""}}});

  // The fault walk: korvane -c reading the korvane.cfg palvern saved,
  // palvern saving it, INSTALL copying; each DOS call in turn fails,
  // meets a critical error with and without "fail" allowed (the program
  // ends through its handler with run-time error 152), or a Ctrl-Break.
  using Plan = sim::DosFaultPlan;
  struct Fault {
    const char* name;
    std::function<void(Plan&, unsigned)> inject;
  };
  const Fault faults[] = {
      {"fails", [](Plan& p, unsigned n) { p.FailCall(sim::DosCall::kAny, n, platform::kDosAccessDenied); }},
      {"critical", [](Plan& p, unsigned n) { p.CriticalError(sim::DosCall::kAny, n, sim::kCritNotReady); }},
      {"critical_no_fail",
       [](Plan& p, unsigned n) {
         p.CriticalError(sim::DosCall::kAny, n, sim::kCritNotReady, sim::kCritRetryAllowed | sim::kCritIgnoreAllowed);
       }},
      {"break", [](Plan& p, unsigned n) { p.CtrlBreak(sim::DosCall::kAny, n); }},
      {"disk_full", [](Plan& p, unsigned n) { p.DiskFullAfter(16 * (n - 1)); }},
  };
  const Step f2 = {"PALVERN.EXE", "", "F2 Enter Esc"};
  for (const Fault& f : faults)
    for (unsigned n = 1; n <= 8; ++n) {
      auto inject = [each = f.inject, n](Plan& p) { each(p, n); };
      t.push_back({std::string("walk_korvane_c_") + f.name + "_" + std::to_string(n), "6x86",
                   {f2, {"KORVANE.EXE", " -c -v", ""}}, 0, inject});
      t.push_back({std::string("walk_palvern_f2_") + f.name + "_" + std::to_string(n), "6x86", {f2}, 0, inject});
      t.push_back({std::string("walk_install_") + f.name + "_" + std::to_string(n), "6x86",
                   {{"INSTALL.EXE", "", kInstallKeys}}, 0, inject});
    }
  return t;
}

class Engines : public ::testing::TestWithParam<Scenario> {};

TEST_P(Engines, GiveTheSame) {
  std::optional<sim_test::ProtocolViolationsExpected> expected;
  if (GetParam().violations) expected.emplace();
  emu_test::ScenarioResult host = emu_test::RunScenario(GetParam(), Engine::kHost);
  emu_test::ScenarioResult emulated = emu_test::RunScenario(GetParam(), Engine::kEmulated);
  EXPECT_EQ(emu_test::FirstDifference(host, emulated), "") << GetParam().name;
  for (const auto& step : emulated.steps) EXPECT_GT(step.instructions, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Engines, ::testing::ValuesIn(Table()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
