// The keys palvern takes and the texts that name them on the screen: the
// command table the main loop dispatches by, the fixed key bar, each
// screen's key help and the key bars of the help pages. PALVERN.TXT lists
// the same keys; its test reads these tables.
#pragma once

#include <span>

#include "setup/setup.h"

namespace setup {

// A command character of ReadCommandKey (or a range of them), the screens
// where it acts, and what it does there.
struct [[gnu::packed]] Command {  // packed: rows of constant tables
  char first, last;
  ScreenMask screens;
  void (*act)();
};
// The first row that matches acts; a key no row takes only redraws.
std::span<const Command> Commands();

// The fixed key bar (rows 22-24): pairs of pieces, a key in colour 14 and
// its text in colour 11.
std::span<const Piece> KeyBar();
// A screen's key help (columns 56-79, rows 22-24); the Main Screen has none.
std::span<const KeyHelp> ScreenKeyHelp(ScreenId screen);
// The key bars of a screen's help page and of the general help pages, in
// pairs like the fixed one.
std::span<const Piece> ScreenHelpKeyBar();
std::span<const Piece> GeneralHelpKeyBar();

}  // namespace setup
