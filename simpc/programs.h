// The package programs the simulated PC can run, by their file names.
#pragma once

#include <span>
#include <string_view>

namespace simpc {

struct ProgramEntry {
  const char* fileName;   // upper case 8.3, as on the package disk
  const char* shortName;  // what simpc run takes for C:\6X86\fileName: "korvane"
  void (*main)();
  // Owns the whole screen and works by keys: on a terminal it gets the
  // full-screen view (simpc/tui.h); others write lines and a report.
  bool fullScreen = false;
};

std::span<const ProgramEntry> ProgramTable();
// By file name, any case; nullptr if the logic is not in simpc.
const ProgramEntry* FindProgram(std::string_view fileName);

// The short names "korvane", "palvern", "lumiket", "install" (any case):
// the file name in C:\6X86, or nullptr for anything else.
const char* ShortNameFile(std::string_view name);

}  // namespace simpc
