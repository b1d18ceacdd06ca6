// One run of a package program on a machine folder's PC, as simpc run and
// each program line of simpc boot make it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
};

struct ProgramEnd {
  sim::RunResult result;
  std::vector<std::string> protocol;  // the checker's entries recorded during the run
};

// Runs the program with its standard output to `out`. After a normal end
// the checker checks what must hold at the end of every run (MAPEN closed).
ProgramEnd RunProgram(sim::Machine& m, const ProgramStart& start, sim::StdoutSink out);

// The checker's entries on standard error, one "simpc: protocol: " line each.
void WriteProtocol(const std::vector<std::string>& entries);

}  // namespace simpc
