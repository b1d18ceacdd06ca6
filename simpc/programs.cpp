/*
 * Holds the fixed table that ties DOS file names and short names to the entry functions linked
 * into simpc, and searches it without regard to case.
 */
#include "simpc/programs.h"

#include <cctype>

#include "cpuidtoggle/lumiket.h"
#include "installer/installer.h"
#include "optimizer/korvane.h"
#include "platform/sim/text.h"
#include "setup/palvern.h"

namespace simpc {

namespace {
// The full-screen programs (palvern, INSTALL) say so: they get the terminal view.
const ProgramEntry kPrograms[] = {
    {"KORVANE.EXE", "korvane", &optimizer::Main},
    {"LUMIKET.EXE", "lumiket", &cpuidtoggle::Main},
    {"PALVERN.EXE", "palvern", &setup::Main, true},
    {"INSTALL.EXE", "install", &installer::Main, true},
};

using sim::SameIgnoringCase;
}  // namespace

std::span<const ProgramEntry> ProgramTable() { return kPrograms; }

// The result points into the static table, so it stays valid and must not be freed.
const ProgramEntry* FindProgram(std::string_view fileName) {
  for (const ProgramEntry& p : kPrograms)
    if (SameIgnoringCase(p.fileName, fileName)) return &p;
  return nullptr;
}

// "Korvane" gives "KORVANE.EXE", a name that FindProgram accepts.
const char* ShortNameFile(std::string_view name) {
  for (const ProgramEntry& p : kPrograms)
    if (SameIgnoringCase(p.shortName, name)) return p.fileName;
  return nullptr;
}

}  // namespace simpc
