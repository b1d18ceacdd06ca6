#include "installer/rewrite.h"

#include "installer/state.h"
#include "installer/ui.h"

namespace installer {

void ReplaceCallOptions() {
  for (const ProgramEntry& p : kPrograms) {
    int16_t i = state.*p.callLine;
    if (i <= 0) continue;
    Line line = GetLine(i);
    const Text<77>& options = state.*p.options;
    int k = -1;
    for (unsigned at = 0; at + 1 < line.Length(); ++at)
      if (line[at] == ' ' && line[at + 1] == '-') {
        k = static_cast<int>(at);
        break;
      }
    Line replaced;
    if (k >= 0) {
      replaced.AddRange(line, 0, static_cast<unsigned>(k + 1));  // up to and including the blank
    } else {
      replaced.Add(line);
      if (options.Length() > 0) replaced.Add(' ');
    }
    replaced.Add(options);
    SetLine(i, replaced);
  }
}

void BackupAndRewrite() { NotThereYet("Writing AUTOEXEC.BAT"); }

}  // namespace installer
