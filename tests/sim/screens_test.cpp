// simpc with a key script and screen snapshots, and the BIOS settings of a
// machine: --keys, --screens, --rows, --set cmos.* / vbe.* / seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/sim/simpc_runner.h"
#include "tests/support/host_files.h"

namespace {

using simpc_test::SimpcResult;
using simpc_test::SimpcTest;
namespace fs = std::filesystem;

using simpc_test::kSanitized;

// korvane pauses its usage page for a key on a screen of fewer than 41 rows.
constexpr const char* kPause = "    << Press any key for parameter descriptions >>";

// The 25 rows of that pause: the first page, standard output as CON writes
// it, above the prompt.
std::string PauseRows(const std::string& option) {
  return "\nCyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78\n\nUnknown parameter on command line: " + option +
         "\n\nThis program configures the 6x86 for high performance\nSee the file KORVANE.TXT for details. Usage:\n"
         "KORVANE [-config][-x][-FLOP][-susphlt][-SADS][-MMXPLUS]\n"
         "        [-linbuf][-manbuf:ADDR,SIZE][-killbuf[:ADDR|ARR]][-justbuf]\n"
         "        [-nowb][-defbtb][-ARR0+1][-susphlt][-verbose][-peek][-force]\n"
         "    start program without parameters for default optimization.\n\n" +
         kPause + "\n" + std::string(12, '\n');
}

TEST_F(SimpcTest, KeyScriptAnswersAWaitAndEachWaitIsASnapshot) {
  fs::path screens = machine.Dir().parent_path() / "screens.txt";
  SimpcResult r = machine.Run({"--keys", "Enter", "--screens", screens.string(), "korvane", "-zz"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sim_test::ReadHost(screens), "---- screen 1, waiting for key 1 of 1\n" + PauseRows("-zz"));
  // On 50 rows there is no pause, and the report is the same.
  SimpcResult tall = machine.Run({"--rows", "50", "korvane", "-zz"});
  EXPECT_EQ(tall.exitCode, 1) << tall.err;
  EXPECT_EQ(tall.out, r.out);
}

// Standard output is on the screen as CON writes it, and still byte for byte
// on simpc's standard output, the same as without a snapshot.
TEST_F(SimpcTest, StandardOutputIsOnTheScreenSnapshot) {
  fs::path screens = machine.Dir().parent_path() / "usage.txt";
  SimpcResult shot = machine.Run({"--keys", "Space", "--screens", screens.string(), "korvane", "-?"});
  SimpcResult plain = machine.Run({"--keys", "Space", "korvane", "-?"});
  EXPECT_EQ(shot.exitCode, 1);
  EXPECT_EQ(shot.out, plain.out);
  EXPECT_NE(shot.out.find("\r\nUnknown parameter on command line: -?\r\n"), std::string::npos);
  EXPECT_EQ(sim_test::ReadHost(screens), "---- screen 1, waiting for key 1 of 1\n" + PauseRows("-?"));
  // The text on standard error leaves standard output out: it is there already.
  EXPECT_EQ(plain.err.find("Unknown parameter"), std::string::npos) << plain.err;
}

// INSTALL's path editor refuses a drive letter above LASTDRIVE with its
// beep; the snapshot at the next wait notes it after the screen.
TEST_F(SimpcTest, ABeepIsNotedAfterTheSnapshotOfTheNextWait) {
  machine.WriteFile("C:\\AUTOEXEC.BAT", "@echo off\r\n");
  machine.WriteFile("C:\\CONFIG.SYS", "FILES=30\r\n");
  fs::path screens = machine.Dir().parent_path() / "screens.txt";
  SimpcResult r = machine.Run({"--keys", "Enter Space Enter Home Z Esc", "--screens", screens.string(), "install"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::vector<std::string> shots;
  std::istringstream in(sim_test::ReadHost(screens));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("---- screen ", 0) == 0) shots.emplace_back();
    ASSERT_FALSE(shots.empty()) << line;
    shots.back() += line + "\n";
  }
  ASSERT_EQ(shots.size(), 6u);
  for (size_t i = 0; i < shots.size(); ++i) {
    bool beeped = i == 5;  // the wait for Esc, after Z
    EXPECT_EQ(shots[i].size() > 7 && shots[i].substr(shots[i].size() - 7) == "(beep)\n", beeped) << shots[i];
    EXPECT_EQ(shots[i].find("(beep"), beeped ? shots[i].size() - 7 : std::string::npos) << i;
  }
  EXPECT_NE(shots[5].find("\n\u2551     C:\\DRIVERS\\6x86\\ "), std::string::npos) << "the drive stays C:";
}

// A long script runs to its end, and the run's memory does not grow with
// it: palvern redraws a screen set for each of 40,000 keys, then Esc ends it.
TEST_F(SimpcTest, AScriptOfFortyThousandKeysRunsToItsEndInBoundedMemory) {
  std::string keys = "'";
  for (int i = 0; i < 19999; ++i) keys += "za";  // Down and Up by their letters
  keys += "z' Esc";
  SimpcResult r = machine.Run({"--keys", keys, "palvern"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  if (!kSanitized) EXPECT_LT(r.maxResidentKb, 64 * 1024);  // the sanitizers' shadow memory comes on top
}

TEST_F(SimpcTest, WaitingForAKeyThatCannotComeStopsWith125) {
  struct Case {
    std::vector<std::string> options;
    const char* err;
    const char* heading;  // of the last snapshot
  } cases[] = {
      {{}, "simpc: the program waits for a key but standard input is no terminal (--keys types a key script)\n",
       "---- screen 1, waiting for a key"},
      {{"--keys", ""}, "simpc: the program waits for a key but the key script has ended\n",
       "---- screen 1, waiting for a key after the end of the script"},
  };
  for (const Case& c : cases) {
    fs::path screens = machine.Dir().parent_path() / "last.txt";
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--screens", screens.string(), "korvane", "-zz"});
    SimpcResult r = machine.Run(args);
    EXPECT_EQ(r.exitCode, 125);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(sim_test::ReadHost(screens), std::string(c.heading) + "\n" + PauseRows("-zz"));
  }
  EXPECT_NE(machine.Simpc({"run", "--help"}).out.find("\n  125  the program was stopped: it waits for a key"),
            std::string::npos);
}

TEST_F(SimpcTest, BadKeyScriptsAndRowsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--keys", "F2 Hyper", "korvane"},
       "simpc: --keys: unknown key \"Hyper\" (a key name such as F1, Enter or PgDn, one character, or quoted text)\n"},
      {{"--keys", "'abc", "korvane"}, "simpc: --keys: unterminated quoted text: 'abc\n"},
      {{"--rows", "43", "korvane"}, "simpc: --rows 43: the screen has 25 or 50 rows\n"},
      {{"--rows", "abc", "korvane"}, "simpc: --rows abc: the screen has 25 or 50 rows\n"},
  };
  // Each case is turned down with 2 and an empty standard output. A row count can be a proper
  // number and still be refused, as 43 is.
  for (const Case& c : cases) {
    SimpcResult r = machine.Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// What korvane -peek finds of the video card, after settings of the machine.
std::vector<std::string> PeekedCard(const simpc_test::TempMachine& m, std::vector<std::string> sets) {
  std::vector<std::string> args;
  // Each setting takes a --set of its own. With no settings the run shows what the machine has
  // kept from earlier ones.
  for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
  args.insert(args.end(), {"korvane", "-p"});
  SimpcResult r = m.Run(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> found;
  std::istringstream in(r.out);
  // getline removes only the LF, so a CR is still at the end of the line. A line that matched is
  // not empty, so size() - 1 cannot wrap.
  for (std::string line; std::getline(in, line);)
    if (line.find("Frame Buffer") != std::string::npos || line.find("Video Memory") != std::string::npos)
      found.push_back(line.substr(0, line.size() - 1));  // without the CR
  return found;
}

// The runs share one machine and build on each other: each expects the settings left by those
// before it, so their order matters.
TEST_F(SimpcTest, VideoCardSettingsPersistAndReachThePrograms) {
  // A new machine has the profile's card: E0000000h / 100000h = E00h = 3584 MB.
  EXPECT_EQ(PeekedCard(machine, {}),
            (std::vector<std::string>{"> Linear Frame Buffer detected at 3584 MB", "> 2 MB Video Memory detected"}));
  // C0000000h / 100000h = C00h = 3072 MB, and 4096 KB are 4 MB.
  EXPECT_EQ(PeekedCard(machine, {"vbe.lfb=C0000000", "vbe.memkb=4096"}),
            (std::vector<std::string>{"> Linear Frame Buffer detected at 3072 MB", "> 4 MB Video Memory detected"}));
  EXPECT_EQ(PeekedCard(machine, {}),  // kept by the machine
            (std::vector<std::string>{"> Linear Frame Buffer detected at 3072 MB", "> 4 MB Video Memory detected"}));
  // Mode 201h answers on a 1.2 BIOS, which gives no frame buffer address. That reads as "not
  // detected", unlike "detection failed" below, where no VBE answers at all. The memory size is
  // still the one set earlier.
  EXPECT_EQ(PeekedCard(machine, {"vbe.modes=201", "vbe.version=1.2"}),
            (std::vector<std::string>{"> Linear Frame Buffer not detected", "> 4 MB Video Memory detected"}));  // 0 MB
  EXPECT_EQ(PeekedCard(machine, {"vbe=off"}), (std::vector<std::string>{"> Linear Frame Buffer detection failed",
                                                                         "> Video Memory Size detection failed"}));

  // The program does not matter here; the run only carries the settings into the machine's state.
  SimpcResult set = machine.Run({"--set", "cmos.extmem=64513", "--set", "vbe.oem=My Card", "--set", "seed=77",
                                 "lumiket"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  nlohmann::json bios = nlohmann::json::parse(machine.StateJson())["bios"];
  EXPECT_EQ(bios["cmos.extmem"], 64513);
  // vbe=off came in an earlier run and still holds. It hides the card without resetting it:
  // version, memory, address and modes keep their values, and the name can be set meanwhile.
  EXPECT_EQ(bios["vbe"], "off");
  EXPECT_EQ(bios["vbe.version"], "1.2");
  EXPECT_EQ(bios["vbe.oem"], "My Card");
  EXPECT_EQ(bios["vbe.memkb"], 4096);
  EXPECT_EQ(bios["vbe.lfb"], "C0000000");
  EXPECT_EQ(bios["vbe.modes"], "201");
  EXPECT_FALSE(bios.contains("seed"));  // the seed holds for one run
  std::string summary = machine.Simpc({"state", "--machine", machine.Dir().string()}).out;
  EXPECT_NE(summary.find("CMOS     extended memory 64513 KB\n"), std::string::npos) << summary;
  // The summary goes by the switch and names no card, though the state still holds one.
  EXPECT_NE(summary.find("VBE      none (a plain VGA BIOS)\n"), std::string::npos) << summary;
}

// The values fail at an edge or in their form: 65536 is one above what 16 bits hold, "12k" has a
// letter after the number, and "100,,101" has an empty item. The limit of 4194303 KB is one KB
// short of 4 GB.
TEST_F(SimpcTest, BadBiosSettingsAreUsageErrors) {
  struct Case {
    const char* set;
    const char* err;
  } cases[] = {
      {"cmos.extmem=65536", "simpc: --set cmos.extmem=65536: the extended memory is a whole number of KB from 0 to 65535\n"},
      {"cmos.extmem=12k", "simpc: --set cmos.extmem=12k: the extended memory is a whole number of KB from 0 to 65535\n"},
      {"vbe=yes", "simpc: --set vbe=yes: vbe is on or off\n"},
      {"vbe.version=2", "simpc: --set vbe.version=2: the version is a digit, a point and a digit, such as 2.0\n"},
      {"vbe.lfb=1G", "simpc: --set vbe.lfb=1G: \"1G\" is not a hex dword\n"},
      {"vbe.modes=100,,101",
       "simpc: --set vbe.modes=100,,101: the modes are hex numbers separated by commas, such as 100,101,201\n"},
      {"vbe.memkb=-1", "simpc: --set vbe.memkb=-1: the video memory is a whole number of KB from 0 to 4194303\n"},
      {"seed=x", "simpc: --set seed=x: the seed is a whole number\n"},
  };
  // The message repeats the setting as it was typed, so each case spells out its full text.
  for (const Case& c : cases) {
    SimpcResult r = machine.Run({"--set", c.set, "lumiket"});
    EXPECT_EQ(r.exitCode, 2) << c.set;
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace

namespace {

TEST_F(SimpcTest, StateFileBiosPart) {
  // Creates the state file that the rest of the test edits, hence ASSERT: without it there is
  // nothing to parse.
  ASSERT_EQ(machine.Run({"--cpu", "6x86mx", "lumiket"}).exitCode, 0);
  nlohmann::json doc = nlohmann::json::parse(machine.StateJson());
  // A state file from before the BIOS settings: the profile's are taken.
  doc.erase("bios");
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // simpc reads it.
  std::ofstream(machine.StateFile()) << doc.dump();
  nlohmann::json bios = nlohmann::json::parse(machine.StateJson())["bios"];
  // 64512 KB and 4096 KB are the defaults of the 6x86mx, the profile this state was made with.
  EXPECT_EQ(bios["cmos.extmem"], 64512);
  EXPECT_EQ(bios["vbe.memkb"], 4096);
  struct Case {
    nlohmann::json bios;
    const char* reason;
  } cases[] = {
      {5, "\"bios\" is not an object"},
      {nlohmann::json::object(), "no \"cmos.extmem\""},
  };
  // Leaving the part out is accepted, as above, but a part that is there must be an object with
  // its keys: an empty one is not filled up from the profile.
  for (const Case& c : cases) {
    // Everything else in the document stays as simpc wrote it, so the error can only come from
    // this part.
    doc["bios"] = c.bios;
    std::ofstream(machine.StateFile()) << doc.dump();
    SimpcResult r = machine.Run({"lumiket"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "simpc: " + machine.StateFile().string() + ": corrupt state file: " + c.reason + "\n");
  }
}

}  // namespace
