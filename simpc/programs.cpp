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
    {"KORVANE.EXE", &optimizer::Main},
    {"LUMIKET.EXE", &cpuidtoggle::Main},
    {"PALVERN.EXE", &setup::Main, true},
    {"INSTALL.EXE", &installer::Main, true},
};

struct ShortName {
  const char* name;
  const char* file;
};
const ShortName kShortNames[] = {
    {"korvane", "KORVANE.EXE"},
    {"palvern", "PALVERN.EXE"},
    {"lumiket", "LUMIKET.EXE"},
    {"install", "INSTALL.EXE"},
};

using sim::SameIgnoringCase;
}  // namespace

std::span<const ProgramEntry> ProgramTable() { return kPrograms; }

const ProgramEntry* FindProgram(std::string_view fileName) {
  for (const ProgramEntry& p : kPrograms)
    if (SameIgnoringCase(p.fileName, fileName)) return &p;
  return nullptr;
}

const char* ShortNameFile(std::string_view name) {
  for (const ShortName& s : kShortNames)
    if (SameIgnoringCase(s.name, name)) return s.file;
  return nullptr;
}

}  // namespace simpc
