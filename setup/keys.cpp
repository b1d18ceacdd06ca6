/*
 * Constant tables of key names and their texts, handed out as spans over static storage. The two
 * kinds of table are drawn differently: the bars are Piece lists that DrawPieces walks in order,
 * so a piece without a position goes on where the last text ended, while a screen's key help is a
 * list of rows that DrawKeyHelp sets one below the other. Nothing here makes a key act; that is up
 * to the command table in main.cpp, so a changed key has to be changed in both places.
 */
#include "setup/keys.h"

namespace setup {

namespace {

const Piece kKeyBar[] = {
    At(2, 22, kYellow, " F1: "), Then(kLightCyan, "Help"),
    At(2, 23, kYellow, " F2: "), Then(kLightCyan, "Save"),
    At(2, 24, kYellow, " F3: "), Then(kLightCyan, "Load"),
    At(12, 22, kYellow, " \x18\x19: "), Then(kLightCyan, "Next screen sets"),
    At(12, 23, kYellow, " \x1B\x1A: "), Then(kLightCyan, "Move within sets"),
    At(12, 24, kYellow, "Esc: "), Then(kLightCyan, "Exit Program"),
    At(35, 22, kYellow, "D: "), Then(kLightCyan, "Set reg Defaults"),
    At(35, 23, kYellow, "M: "), Then(kLightCyan, "Move Reg -> Set"),
    At(35, 24, kYellow, "W: "), Then(kLightCyan, "Write Set -> Reg"),
};

// Only the first piece has a position. The others follow it on row 22, so a longer text pushes all
// the later ones to the right.
const Piece kScreenHelpKeys[] = {
    At(2, 22, kYellow, " F1: "), Then(kLightCyan, "General Help"),
    Then(kYellow, "  A: "), Then(kLightCyan, "About"),
    Then(kYellow, "  Any other: "), Then(kLightCyan, "Return"),
};
const Piece kGeneralHelpKeys[] = {
    At(2, 22, kYellow, " F1: "), Then(kLightCyan, "Next Screen"),
    Then(kYellow, "   A: "), Then(kLightCyan, "About"),
    Then(kYellow, "  Any other: "), Then(kLightCyan, "Return"),
};

// ---- each screen's key help -------------------------------------------------

const KeyHelp kCdNwBtbHelp[] = {
    {"    4-0: ", "Set bit value"},
    {"      C: ", "Cache en/dis"},
    {"      S: ", "Cache Strategy"},
};
const KeyHelp kAllBitsHelp[] = {{"    7-0: ", "Set bit value"}};
const KeyHelp kCcr3Help[] = {{"    3-0: ", "Set bit value"}};
const KeyHelp kCcr4Help[] = {{"    7-3: ", "Set bit value"}, {"PgUp/Dn: ", "Set IORT"}};
const KeyHelp kArrHelp[] = {
    {"    7-0: ", "Set bit value"},
    {"    A/S: ", "Set Addr/Size"},
    {"      I: ", "Include"},
};
// The row with null keys prints nothing but still takes a line: row 22 stays blank, T lands on row
// 23 and F on row 24.
const KeyHelp kDir3Help[] = {{nullptr, nullptr}, {"      T: ", "Change Type"}, {"      F: ", "Change Family"}};
const KeyHelp kDorDbrHelp[] = {
    {"  C,1-3: ", "Change Reg 3n"},
    {"      Z: ", "Zero Set"},
    {"      P: ", "\"PIPELOOP\""},
};
const KeyHelp kCounterHelp[] = {
    {"      S: ", "Set definition"},
    {"      Z: ", "Zero def"},
    {"      0: ", "Zero Counter"},
};

// By ScreenId.
const std::span<const KeyHelp> kScreenKeyHelp[kScreenCount] = {
    {},            kCdNwBtbHelp,  kAllBitsHelp, kAllBitsHelp, kAllBitsHelp, kCcr3Help,   kCcr4Help, kAllBitsHelp,
    kArrHelp,      kArrHelp,      kArrHelp,     kArrHelp,     kArrHelp,     kArrHelp,    kArrHelp,  kArrHelp,
    kAllBitsHelp,  kDir3Help,     kAllBitsHelp, kAllBitsHelp, kDorDbrHelp,  kCounterHelp,
};

}  // namespace

std::span<const Piece> KeyBar() { return kKeyBar; }
// The screen number indexes the table without a range check, so the rows must stand in ScreenId
// order.
std::span<const KeyHelp> ScreenKeyHelp(ScreenId screen) { return kScreenKeyHelp[Number(screen)]; }
std::span<const Piece> ScreenHelpKeyBar() { return kScreenHelpKeys; }
std::span<const Piece> GeneralHelpKeyBar() { return kGeneralHelpKeys; }

}  // namespace setup
