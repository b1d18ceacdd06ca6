/*
 * Maps a machine folder to DOS drives, runs one program on it and prints what the run recorded.
 * ReadExecutable goes first for an emulated run, since its bytes must be in the ProgramStart that
 * RunProgram gets.
 */
#include "simpc/program_run.h"

#include <cstdio>
#include <iostream>

#include "platform/sim/guesses.h"
#include "simpc/errors.h"

namespace simpc {

void MountDrives(sim::DosFs& dos, const std::filesystem::path& root) {
  // Drive C is the subfolder C of root.
  for (char d = 'A'; d <= 'Z'; ++d) dos.Mount(d, root / std::string(1, d));
}

ProgramEnd RunProgram(sim::Machine& m, const ProgramStart& start, sim::StdoutSink out) {
  ProgramEnd end;
  sim::Program p;
  p.emulated = start.emulated;
  // Only the host branch reads start.entry, which may be null for an emulated run.
  p.main = start.emulated ? sim::emu::ExecutableMain(m, start.executable, &end.emu) : start.entry->main;
  p.path = start.path;
  p.commandTail = start.commandTail;
  p.drive = start.drive;
  p.directory = start.directory;
  // The checker may hold earlier entries: with 3 before and 5 after, end.protocol gets the last 2.
  size_t seen = m.checker().Entries().size();
  end.result = m.Run(p, std::move(out));
  // Done before the copy below, so that its findings are in it.
  if (!end.result.stopped && end.result.exitCode < kFirstRunTimeError) m.checker().CheckEndOfRun();
  end.protocol.assign(m.checker().Entries().begin() + static_cast<std::ptrdiff_t>(seen), m.checker().Entries().end());
  return end;
}

void WriteProtocol(const std::vector<std::string>& entries) {
  std::fflush(stdout);
  for (const std::string& e : entries) std::cerr << "simpc: protocol: " << e << "\n";
}

void WriteEmuLog(const sim::emu::Report& report) {
  std::fflush(stdout);
  for (const std::string& e : report.log) std::cerr << "simpc: emu: " << e << "\n";
}

std::vector<uint8_t> ReadExecutable(sim::DosFs& dos, const std::string& path) {
  uint16_t handle = 0;
  if (dos.Open(path.c_str(), platform::kDosOpenRead, handle) != 0) throw UsageError{path + ": cannot read the file"};
  std::vector<uint8_t> bytes;
  uint8_t buffer[32768];
  uint16_t done = 0;
  while (dos.Read(handle, buffer, sizeof buffer, done) == 0 && done > 0) {
    bytes.insert(bytes.end(), buffer, buffer + done);
    if (bytes.size() > 0xA0000) break;  // more than conventional memory holds
  }
  dos.Close(handle);
  // The PSP fills 256 bytes, 0x10 paragraphs, so the program's image starts that many segments
  // after it.
  std::string why = sim::emu::CheckExecutable(bytes, sim::guess::kPspSegment + 0x10);
  if (!why.empty()) throw UsageError{path + ": DOS cannot load it (" + why + ")"};
  return bytes;
}

}  // namespace simpc
