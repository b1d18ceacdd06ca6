// INSTALL run on a simulated PC built in the test, for what a run through
// simpc cannot show: the state it decided, the colours on the screen, DOS
// faults injected into its file operations.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "installer/state.h"
#include "platform/sim/machine.h"
#include "tests/installer/install_run.h"
#include "tests/support/host_files.h"
#include "tests/support/text_str.h"

namespace install_test {

// Line i of INSTALL's line store, as it will be written (of AUTOEXEC.BAT as
// it read it, trailing blanks included).
inline std::string LineText(int i) { return sim_test::Str(installer::LineAsRead(static_cast<int16_t>(i))); }

class InstallerPc {
 public:
  InstallerPc();
  InstallerPc(const InstallerPc&) = delete;
  InstallerPc& operator=(const InstallerPc&) = delete;

  sim::Machine& machine() { return machine_; }
  std::filesystem::path DriveFolder() const { return base_ / "C"; }  // the host folder of C:
  void WriteFile(const std::string& dosPath, const std::string& bytes) const;
  // C:\AUTOEXEC.BAT, and a C:\CONFIG.SYS so that neither is asked for.
  void Autoexec(const std::string& bytes) const;
  std::string ReadFile(const std::string& dosPath) const;
  // Every file of drive C: but the package folder.
  Files DriveC() const;

  struct Outcome {
    int exitCode = -1;
    bool stopped = false;
    std::vector<Screen> screens;
    std::vector<std::vector<uint8_t>> attributes;  // per snapshot: 80x25 attribute bytes
    struct Moment {
      int cursorX, cursorY;  // absolute
      uint16_t cursorShape;
      bool verify;
      size_t dosCalls;  // the simulated DOS's log had this many lines
    };
    std::vector<Moment> moments;  // per snapshot
    const Screen& Last() const { return screens.back(); }
    const Screen& Before(size_t n) const { return screens.at(n - 1); }
    uint8_t Attr(size_t snapshot, int x, int y) const { return attributes.at(snapshot - 1).at((y - 1) * 80 + x - 1); }
    const Moment& At(size_t snapshot) const { return moments.at(snapshot - 1); }
  };
  // Runs INSTALL with the key script (and the command tail), started from
  // `directory` of C: or from a directory of another drive ("A:\"). INSTALL
  // is `program`, or by default the INSTALL.EXE of that directory (the usual
  // start, from the package's directory).
  Outcome Run(const std::string& keys, const std::string& tail = "", const std::string& directory = "\\6X86",
              const std::string& program = "");

 private:
  sim_test::TempDir dir_;  // removed after the machine
  std::filesystem::path base_ = dir_.Path();
  sim::Machine machine_;
};

}  // namespace install_test
