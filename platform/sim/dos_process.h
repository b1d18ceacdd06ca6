// DOS's side of the one program that runs: the program segment prefix with
// the command tail, the environment block that ends with the program's path,
// where handles 1 and 2 lead (standard output, the console), and the exit
// code. Drives, directories and the handle table are the simulated DOS's
// files (dos_fs.h), whose handles 1 and 2 write here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/sim/memory.h"

namespace sim {

// Receives the program's standard output; returns false when the write failed.
using StdoutSink = std::function<bool(const char* data, std::size_t length)>;

class DosProcess {
 public:
  explicit DosProcess(Memory& memory) : memory_(memory) {}

  // EXEC: the environment and the PSP written into memory (the tail cut to
  // the 126 bytes DOS has room for, then CR), handle 1 to `out`.
  void Start(const std::string& path, const std::string& tail, StdoutSink out);
  uint16_t Psp() const;
  uint16_t Environment() const;

  // Handle 2 is the console (CON): its characters go to the BIOS teletype.
  void OnConsole(std::function<void(uint8_t)> teletype) { console_ = std::move(teletype); }
  // INT 21h 40h: 0 or a DOS error code. A sink that fails stored nothing:
  // to the program that is a full disk.
  uint16_t Write(uint16_t handle, const void* data, uint16_t length, uint16_t& written);

  const std::string& Path() const { return path_; }

  uint8_t ExitCode() const { return exitCode_; }
  void SetExitCode(uint8_t code) { exitCode_ = code; }

 private:
  Memory& memory_;
  StdoutSink stdout_;
  std::function<void(uint8_t)> console_;
  std::string path_;
  uint8_t exitCode_ = 0;
};

}  // namespace sim
