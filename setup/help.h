// The help pages: a title and a body of coloured text lines.
#pragma once

#include <span>

#include "setup/setup.h"

namespace setup {

struct HelpPage {
  const char* title;  // one blank at each end
  // Lines separated by "\n", each starting in yellow; bytes 01h-04h switch
  // to yellow, light cyan, light red, light green; 05h with a column and a
  // row byte goes on in a window from there to column 79, row 19.
  const char* body;
};

// The page F1 shows on a screen.
const HelpPage& ScreenHelpPage(ScreenId screen);
// General help pages 1-3 and the final notes.
std::span<const HelpPage> GeneralHelpPages();
// A page in the content area (blue), its title yellow on black.
void DrawHelpPage(const HelpPage& page);

}  // namespace setup
