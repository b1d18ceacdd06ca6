// The typical path through simpc, each program a run of its own on one
// machine: palvern saves korvane.cfg beside the package, INSTALL copies the
// package with it to C:\DRIVERS\6X86\ and installs both calls, the call
// lines of C:\AUTOEXEC.BAT do what they say, and uninstall gives back the
// lines the file had.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/installer/install_run.h"
#include "tests/support/text_str.h"

namespace install_test {
namespace {

const char* const kPackage[] = {"KORVANE.EXE", "KORVANE.TXT", "PALVERN.EXE", "PALVERN.TXT", "LUMIKET.EXE", "INSTALL.EXE"};

using sim_test::Words;

int Hex(const std::string& s) { return std::stoi(s, nullptr, 16); }

TEST_F(InstallTest, TheTypicalPathConfiguresCopiesInstallsAndUninstalls) {
  // The manuals beside the programs that the machine gets in C:\6X86.
  std::ofstream(machine.Dist() / "KORVANE.TXT", std::ios::binary) << "korvane manual\r\n\x1A";
  std::ofstream(machine.Dist() / "PALVERN.TXT", std::ios::binary) << "palvern manual\r\n";
  const std::vector<std::string> original = {"@ECHO OFF", "PROMPT $P$G", "PATH C:\\DOS;C:\\WINDOWS"};
  Autoexec(Dos(original));

  // palvern from the package's directory saves there: NO_LOCK set.
  simpc_test::SimpcResult p = machine.Run({"--keys", "Down Down Right 4 F2 Enter Esc", "palvern"});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  ASSERT_TRUE(Exists("C:\\6X86\\KORVANE.CFG"));

  // Copy, both calls at the beginning; F6 and Yes; -config and -set.
  InstallResult r = Install(
      "Enter Space Down Space Down Space Enter F6 Enter Enter Enter Enter Enter Space Left Space Enter Enter Enter");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : kPackage) {
    ASSERT_TRUE(Exists(std::string("C:\\DRIVERS\\6X86\\") + name)) << name;
    EXPECT_EQ(File(std::string("C:\\DRIVERS\\6X86\\") + name), File(std::string("C:\\6X86\\") + name)) << name;
  }
  // korvane.cfg after the six, with its size.
  const std::string cfg = File("C:\\6X86\\KORVANE.CFG");
  EXPECT_EQ(File("C:\\DRIVERS\\6X86\\KORVANE.CFG"), cfg);
  std::vector<std::string> copied;
  for (const Screen& s : r.screens)
    if (s.Work(2) == "     INSTALLING FILES TO NEW DIRECTORY:") copied = s.SubLines();
  ASSERT_GE(copied.size(), 3u);
  EXPECT_EQ(copied[copied.size() - 3].rfind("Copying INSTALL.EXE .", 0), 0u) << copied[copied.size() - 3];
  // A dot after every 4th pass of 2048 bytes, the last one reading nothing.
  size_t dots = ((cfg.size() + 2047) / 2048 + 1) / 4;
  std::string label = "Copying korvane.cfg ." + std::string(dots, '.');
  std::string count = std::to_string(cfg.size());
  EXPECT_EQ(copied[copied.size() - 2],
            label + std::string(31 - label.size(), ' ') + " " + std::string(6 - count.size(), ' ') + count +
                " bytes copied OK");
  EXPECT_EQ(copied.back(), "  File transfer complete. Press any key to continue.");
  const std::string installed = Dos({"@ECHO OFF", kKorvaneMarker, "C:\\DRIVERS\\6X86\\korvane.exe -c ", kLumiketMarker,
                                     "C:\\DRIVERS\\6X86\\LUMIKET.exe -s ", "PROMPT $P$G", "PATH C:\\DOS;C:\\WINDOWS"});
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), installed);
  EXPECT_EQ(File("C:\\AUTOEXEC.KRV"), Dos(original));
  std::vector<std::string> shown = r.Last().SubLines();
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 5, shown.end()),
            (std::vector<std::string>{"   AUTOEXEC.BAT updated succesfully", "  Files copied to a new dir, you can",
                                      "   delete the korvane package files", "   located in the current directory",
                                      "   (Press any key to return to DOS)"}));

  // What DOS does at boot with the two call lines: each program with its
  // options, from its own directory.
  int ccr1 = Hex(machine.Cfg("C1")), ccr4 = Hex(machine.Cfg("E8"));
  EXPECT_EQ(ccr1 & 0x10, 0);
  EXPECT_EQ(ccr4 & 0x80, 0) << "CPUID off at power-up";
  for (const char* call : {"C:\\DRIVERS\\6X86\\korvane.exe -c ", "C:\\DRIVERS\\6X86\\LUMIKET.exe -s "}) {
    std::vector<std::string> args = {"--strict", "--cwd", "C:\\"};
    for (const std::string& w : Words(call)) args.push_back(w);
    simpc_test::SimpcResult b = machine.Run(args);
    EXPECT_EQ(b.exitCode, 0) << call << b.out << b.err;
  }
  EXPECT_EQ(Hex(machine.Cfg("C1")), ccr1 | 0x10) << "korvane.cfg carried out";
  EXPECT_EQ(Hex(machine.Cfg("E8")) & 0x80, 0x80) << "CCR4 bit 7 set";

  // Uninstall both: the lines of the original file, byte for byte.
  r = Install("U Enter Space Down Space Enter Enter Enter");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(File("C:\\AUTOEXEC.BAT"), Dos(original));
  EXPECT_EQ(File("C:\\AUTOEXEC.KRV"), installed);
  EXPECT_TRUE(Exists("C:\\DRIVERS\\6X86\\KORVANE.EXE")) << "uninstall leaves the package";
}

}  // namespace
}  // namespace install_test
