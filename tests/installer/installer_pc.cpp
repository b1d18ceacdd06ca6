/*
 * Runs INSTALL inside the test process on a simulated PC whose drive C: is a temporary host
 * folder. The file helpers turn DOS paths into host paths under that same folder, so a test lays
 * its files down before Run and reads the result after it. Run loads the key script, hooks the key
 * waits to record what the screen and DOS look like, and then starts the program.
 */
#include "tests/installer/installer_pc.h"

#include <fstream>
#include <stdexcept>

#include "installer/installer.h"
#include "platform/sim/keyboard.h"
#include "tests/support/host_files.h"

namespace install_test {

namespace fs = std::filesystem;

InstallerPc::InstallerPc() : machine_("6x86") {
  fs::create_directories(base_ / "C" / "6X86");
  // The programs the calls start, beside INSTALL.EXE as in the package.
  for (const char* name : {"INSTALL.EXE", "KORVANE.EXE", "LUMIKET.EXE"})
    std::ofstream(base_ / "C" / "6X86" / name, std::ios::binary) << "MZ placeholder";
  machine_.dos().Mount('C', base_ / "C");
}

void InstallerPc::WriteFile(const std::string& dosPath, const std::string& bytes) const {
  sim_test::WriteHost(sim_test::HostPath(base_, dosPath), bytes);
}

void InstallerPc::Autoexec(const std::string& bytes) const {
  WriteFile("C:\\AUTOEXEC.BAT", bytes);
  WriteFile("C:\\CONFIG.SYS", "FILES=30\r\n");
}

std::string InstallerPc::ReadFile(const std::string& dosPath) const {
  return sim_test::ReadHost(sim_test::HostPath(base_, dosPath));
}

Files InstallerPc::DriveC() const { return DriveFiles(base_ / "C"); }

InstallerPc::Outcome InstallerPc::Run(const std::string& keys, const std::string& tail,
                                      const std::string& directory, const std::string& program) {
  Outcome o;
  sim::KeyScript script = sim::ParseKeyScript(keys);
  if (!script.error.empty()) throw std::invalid_argument(script.error);
  machine_.keyboard().SetScript(std::move(script.keys));
  std::string all;
  // One call adds to the text, the colours and the moments together, so that the same snapshot
  // number means the same key wait in each.
  machine_.OnKeyWait([&](const std::string& snapshot) {
    all += snapshot;
    std::vector<uint8_t> attrs;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) attrs.push_back(machine_.screen().At(x, y).attr);
    o.attributes.push_back(std::move(attrs));
    o.moments.push_back({machine_.screen().CursorX(), machine_.screen().CursorY(), machine_.video().CursorShape(),
                         machine_.dos().GetVerify(), machine_.dos().Log().size()});
  });
  sim::Program p;
  p.main = installer::Main;
  p.commandTail = tail;
  // "A:\" gives drive A and directory "\", while "\6X86" has no colon and stays on C.
  bool withDrive = directory.size() >= 2 && directory[1] == ':';
  p.drive = withDrive ? directory[0] : 'C';
  p.directory = withDrive ? directory.substr(2) : directory;
  p.path = program;
  if (p.path.empty()) {
    p.path = std::string(1, p.drive) + ":" + p.directory;
    // A root already ends in a backslash: "A:\" becomes "A:\INSTALL.EXE", "\6X86" becomes
    // "C:\6X86\INSTALL.EXE".
    if (p.path.back() != '\\') p.path += '\\';
    p.path += "INSTALL.EXE";
  }
  sim::RunResult r = machine_.Run(p, [](const char*, std::size_t) { return true; });
  o.exitCode = r.exitCode;
  o.stopped = r.stopped;
  o.screens = ParseScreens(all);
  // The hook refers to the locals o and all, so it is taken off before they go.
  machine_.OnKeyWait(nullptr);
  return o;
}

}  // namespace install_test
