// One run of a package program on a machine folder's PC, as simpc run and
// each program line of simpc boot make it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/emu/emu.h"
#include "platform/sim/machine.h"
#include "simpc/programs.h"

namespace simpc {

// Run-time errors end a program with their number, this and up; any lower
// exit code is a normal end.
inline constexpr int kFirstRunTimeError = 100;

// Each drive is the folder of the machine named by its letter; a letter
// without a folder is no drive.
void MountDrives(sim::DosFs& dos, const std::filesystem::path& root);

struct ProgramStart {
  const ProgramEntry* entry;
  std::string path;  // "C:\6X86\KORVANE.EXE"
  std::string commandTail;
  char drive;        // the current drive and its directory it starts in
  std::string directory;
  // The file's own bytes, run on the emulated core instead of the host
  // build of its logic (entry may then be null).
  bool emulated = false;
  std::vector<uint8_t> executable = {};
};

struct ProgramEnd {
  sim::RunResult result;
  std::vector<std::string> protocol;  // the checker's entries recorded during the run
  sim::emu::Report emu;                // an emulated run's instructions and service log
};

// Runs the program with its standard output to `out`. After a normal end
// the checker checks what must hold at the end of every run (MAPEN closed).
ProgramEnd RunProgram(sim::Machine& m, const ProgramStart& start, sim::StdoutSink out);

// The checker's entries on standard error, one "simpc: protocol: " line each;
// an emulated run's services the package does not use, one "simpc: emu: "
// line each.
void WriteProtocol(const std::vector<std::string>& entries);
void WriteEmuLog(const sim::emu::Report& report);

// The file at DOS path `path` on the drives of `dos`, read whole, and
// checked as an executable DOS can load; UsageError when it is none.
std::vector<uint8_t> ReadExecutable(sim::DosFs& dos, const std::string& path);

}  // namespace simpc
