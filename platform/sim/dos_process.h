// DOS's side of the one program that runs: the program segment prefix with
// the command tail, the environment block that ends with the program's path,
// and the exit code. Drives, directories and the handle table, standard
// output and the console among them, are the simulated DOS's files
// (dos_fs.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/sim/memory.h"

namespace sim {

class DosProcess {
 public:
  explicit DosProcess(Memory& memory) : memory_(memory) {}

  // EXEC: the environment and the PSP written into memory (the tail cut to
  // the 126 bytes DOS has room for, then CR).
  void Start(const std::string& path, const std::string& tail);
  uint16_t Psp() const;
  uint16_t Environment() const;

  const std::string& Path() const { return path_; }

  uint8_t ExitCode() const { return exitCode_; }
  void SetExitCode(uint8_t code) { exitCode_ = code; }

 private:
  Memory& memory_;
  std::string path_;
  uint8_t exitCode_ = 0;
};

}  // namespace sim
