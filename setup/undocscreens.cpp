// Screen set 4: the undocumented registers, in the order of undocScreen.
#include "setup/setup.h"

namespace setup {

namespace {
struct UndocTitles {
  const char* first;
  const char* second;  // nullptr: one title row
};
const UndocTitles kTitles[6] = {
    {" reg index 30h: Debug Register 0 (DBR0) ", nullptr},
    {" reg index FCh: CPUID Type & Family Patch Register (DIR3) ", nullptr},
    {" reg index 34h : ???? ", nullptr},
    {" reg index 38h : ???? ", nullptr},
    {" reg index 3Ch: Opcode Match Register     (DOR0)      ",
     " reg i 31h-33h: Opcode Patch Control Regs (DBR1-DBR3) "},
    {" reg index 10h: Counter Define Register ", " reg i 1Bh-18h: Counter Value Registers "},
};
const Piece kNotThereYet[] = {
    At(2, 10, kLightRed, "  Not there yet: the undocumented register screens show their titles only.")};
}  // namespace

void DrawUndocScreen(unsigned n) {
  OpenContent(kTitles[n].first);
  if (kTitles[n].second) SecondTitle(kTitles[n].second);
  DrawPieces(kNotThereYet);
  DrawKeyHelp({});
}

}  // namespace setup
