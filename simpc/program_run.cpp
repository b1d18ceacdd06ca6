#include "simpc/program_run.h"

#include <cstdio>
#include <iostream>

namespace simpc {

void MountDrives(sim::DosFs& dos, const std::filesystem::path& root) {
  for (char d = 'A'; d <= 'Z'; ++d) dos.Mount(d, root / std::string(1, d));
}

ProgramEnd RunProgram(sim::Machine& m, const ProgramStart& start, sim::StdoutSink out) {
  sim::Program p;
  p.main = start.entry->main;
  p.path = start.path;
  p.commandTail = start.commandTail;
  p.drive = start.drive;
  p.directory = start.directory;
  size_t seen = m.checker().Entries().size();
  ProgramEnd end;
  end.result = m.Run(p, std::move(out));
  if (!end.result.stopped && end.result.exitCode < kFirstRunTimeError) m.checker().CheckEndOfRun();
  end.protocol.assign(m.checker().Entries().begin() + static_cast<std::ptrdiff_t>(seen), m.checker().Entries().end());
  return end;
}

void WriteProtocol(const std::vector<std::string>& entries) {
  std::fflush(stdout);
  for (const std::string& e : entries) std::cerr << "simpc: protocol: " << e << "\n";
}

}  // namespace simpc
