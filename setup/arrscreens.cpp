// Screen set 3: the address regions ARR0-ARR7 with their RCRs.
#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "setup/setup.h"

namespace setup {

namespace {
const Piece kNotThereYet[] = {At(2, 10, kLightRed, "  Not there yet: the address region screens show their titles only.")};

void AddIndex(hwlib::Text<64>& t, uint8_t index) {
  hwlib::AddHexByte(t, index);
  t.Add('h');
}
}  // namespace

void DrawArrScreen(unsigned n) {
  hwlib::Text<64> arr, rcr;
  if (n == 7) {
    arr.Assign(" reg i D9h-DBh: Address Region Register 7 (ARR7) ");
    rcr.Assign(" reg index E3h: Region Control Register 7 (RCR7) ");
  } else {
    char digit = static_cast<char>('0' + n);
    arr.Assign(" reg i ");
    AddIndex(arr, hwlib::ArrIndexTable[n][2]);
    arr.Add('-');
    AddIndex(arr, hwlib::ArrIndexTable[n][0]);
    arr.Add(": Address Region Register ").Add(digit).Add(" (ARR").Add(digit).Add(") ");
    rcr.Assign(" reg index ");
    AddIndex(rcr, hwlib::RcrIndexTable[n]);
    rcr.Add(": Region Control Register ").Add(digit).Add(" (RCR").Add(digit).Add(") ");
  }
  OpenContent(arr);
  SecondTitle(rcr);
  DrawPieces(kNotThereYet);
  DrawKeyHelp({});
}

}  // namespace setup
