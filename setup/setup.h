// palvern's program-wide state, its screens and the drawing routine that
// walks their layout tables.
#pragma once

#include <cstdint>
#include <span>

#include "hwlib/colours.h"
#include "hwlib/conio.h"
#include "hwlib/ident.h"
#include "hwlib/text.h"
#include "runtime/crt.h"

namespace setup {

// Every screen, in the order the all-screens commands visit them (from
// CdNwBtb on); Main is screen set 0, CdNwBtb set 1, the CCRs set 2, the ARRs
// set 3 and the undocumented registers set 4.
enum class ScreenId : uint8_t {
  Main,
  CdNwBtb,
  Ccr0, Ccr1, Ccr2, Ccr3, Ccr4, Ccr5,
  Arr0, Arr1, Arr2, Arr3, Arr4, Arr5, Arr6, Arr7,
  Dbr0, Dir3, Idx34, Idx38, DorDbr, Counter,
};
inline constexpr unsigned kScreenCount = static_cast<unsigned>(ScreenId::Counter) + 1;
inline constexpr unsigned kScreenSets = 5;

constexpr ScreenId Screen(unsigned n) { return static_cast<ScreenId>(n); }
constexpr unsigned Number(ScreenId s) { return static_cast<unsigned>(s); }
constexpr ScreenId Offset(ScreenId first, unsigned n) { return Screen(Number(first) + n); }

// Sets of screens, one bit per ScreenId.
using ScreenMask = uint32_t;
constexpr ScreenMask Only(ScreenId s) { return ScreenMask{1} << Number(s); }
constexpr ScreenMask Range(ScreenId first, ScreenId last) {
  return (ScreenMask{2} << Number(last)) - (ScreenMask{1} << Number(first));
}
inline constexpr ScreenMask kEveryScreen = Range(ScreenId::Main, ScreenId::Counter);
inline constexpr ScreenMask kCcrScreens = Range(ScreenId::Ccr0, ScreenId::Ccr5);
inline constexpr ScreenMask kArrScreens = Range(ScreenId::Arr0, ScreenId::Arr7);
inline constexpr ScreenMask kUndocScreens = Range(ScreenId::Dbr0, ScreenId::Counter);

namespace key = hwlib::key;

// The run's state besides the set values (setvalues.h).
struct SetupState {
  // Navigation: the screen set and the sub-screen shown in sets 2, 3 and 4.
  uint8_t screenSet;    // 0..4
  uint8_t ccrScreen;    // 0..5
  uint8_t arrScreen;    // 0..7
  uint8_t undocScreen;  // 0..5: DBR0, DIR3, 34h, 38h, DOR0/DBR, counters
  char lastKey;         // the command character being dispatched
  uint16_t savedCursorShape;
  // Memory in KB as the Main Screen last found it: CMOS extended memory +
  // 1024, -1 above 64 MB, 0 when the CMOS gives 0 (the ARR7 check uses it).
  int32_t memorySizeKb;
  hwlib::ProcessorInfo processor;
  hwlib::Text<255> programDir;  // drive and directory with the closing backslash
};
extern SetupState state;

ScreenId CurrentScreen();

// ---- main.cpp ------------------------------------------------------------
[[noreturn]] void QuitSetup(uint8_t exitCode);
void DrawFrame();
// The key bar's window (rows 22-24, columns 2 to `right`) cleared blue.
void ClearKeyBar(uint8_t right = 79);
void DrawKeyBar();
void RedrawScreen();
void ShowAboutBox();

// ---- the screens' draw operations ------------------------------------------
void DrawMainScreen();                 // mainscreen.cpp
void DrawCdNwBtbScreen();              // bitscreens.cpp
void DrawCcrScreen(unsigned n);        // bitscreens.cpp
void DrawArrScreen(unsigned n);        // arrscreens.cpp
void DrawUndocScreen(unsigned n);      // undocscreens.cpp
// Eight bit rows, bit 7 first from `firstRow`: name, current bit (column
// 11), set value (column 13; blank for the bits in `hidden`). Reads the
// register once and returns what it read.
uint8_t DrawRegisterBits(uint8_t index, const uint8_t* setBits, uint8_t firstRow = 9, uint8_t hidden = 0);
// The meaning of an IORT value 0-9 (colours 11 and 10), then the rest of the
// line cleared.
void WriteIortText(uint8_t value);
// Keys of the bit-register screens.
void StepCd();
void StepNw();
void IortUp();
void IortDown();
// Whether a region's start suits its size code (ARR7's scale with `arr7`);
// when it does not, writes "  Address/Size conflict!" and a line end.
bool CheckArrAlignment(uint32_t start, uint8_t sizeCode, bool arr7);
// Keys of the address region screens: the address and size dialogs (both
// write the ARR at once) and the include flag.
void EnterArrAddress();
void SelectArrSize();
void ToggleArrInclude();
// Keys of the undocumented register screens: DIR3's nibbles, the byte
// dialog of DOR0/DBR1-DBR3 (for the key in state.lastKey), Z and P there,
// and the counter keys, which write at once.
void StepDir3High();
void StepDir3Low();
void EnterPatchByte();
void ZeroPatchBytes();
void LoadPipeloop();
void ClearCounterValue();
void ClearCounterDefine();
void EnterCounterDefine();
// F1: the help page of the current screen, then the general help chain.
void ShowScreenHelp();

// ---- drawing (layout.cpp) --------------------------------------------------

// The colours the screens use.
using namespace hwlib::colour;

// One piece of a layout: a text in a colour, then (when `value` is not 0) a
// value the screen writes. A piece with x = 0 continues where the previous
// one ended; otherwise it starts at screen column x, row y. A piece whose
// condition `when` (0: always) does not hold is left out.
struct [[gnu::packed]] Piece {  // packed: rows of constant tables
  uint8_t x, y;
  uint8_t colour;
  uint8_t when;
  uint8_t value;
  const char* text;
};
constexpr Piece At(uint8_t x, uint8_t y, uint8_t colour, const char* text, uint8_t value = 0) {
  return {x, y, colour, 0, value, text};
}
constexpr Piece Then(uint8_t colour, const char* text, uint8_t value = 0) {
  return {0, 0, colour, 0, value, text};
}
constexpr Piece Value(uint8_t colour, uint8_t value) { return {0, 0, colour, 0, value, ""}; }
constexpr Piece If(uint8_t when, Piece p) {
  p.when = when;
  return p;
}

// What a screen supplies to the walk: its conditions and values.
struct PieceHooks {
  bool (*holds)(uint8_t when);
  void (*write)(uint8_t value);
};
void DrawPieces(std::span<const Piece> pieces, const PieceHooks* hooks = nullptr);

// Labels in one column, one per row, the first on row y.
struct LabelColumn {
  uint8_t x, y;
  std::span<const char* const> texts;
};
void DrawLabels(const LabelColumn& labels);  // colour 14

// One entry of a screen's key help: keys in colour 14, text in colour 11;
// an entry without keys is an empty row.
struct KeyHelp {
  const char* keys;
  const char* text;
};

// The content area (columns 2-79, rows 6-19) cleared black and made the
// window; the title at column 6, row 7, yellow on blue.
void OpenContent(const char* title, uint16_t length);
// A second title row (the address region and undocumented screens have two).
void SecondTitle(const char* title, uint16_t length);
using hwlib::Length;
inline void OpenContent(const char* title) { OpenContent(title, Length(title)); }
inline void SecondTitle(const char* title) { SecondTitle(title, Length(title)); }
template <unsigned N>
void OpenContent(const hwlib::Text<N>& title) {
  OpenContent(title.Data(), static_cast<uint16_t>(title.Length()));
}
template <unsigned N>
void SecondTitle(const hwlib::Text<N>& title) {
  SecondTitle(title.Data(), static_cast<uint16_t>(title.Length()));
}
// The per-screen key help area (columns 56-79, rows 22-24) cleared blue and
// filled; the content area is the window again afterwards.
void DrawKeyHelp(std::span<const KeyHelp> help);

// Cursor to screen column x, row y, inside the current window.
void GotoScreen(uint8_t x, uint8_t y);
using hwlib::ConPut;
using hwlib::Say;
void ShowChar(char c);

// The message boxes' corners; the file messages' box may reach lower.
inline constexpr uint8_t kBoxLeft = 17, kBoxTop = 10, kBoxRight = 63, kBoxBottom = 13;
// The message box of the bulk commands and of the file messages: rows
// 10-13, columns 17-63 (wide: 14-68), blue; waits for a key.
void ShowMessageBox(const char* message, const char* returnLine, bool wide = false);
// A red window centred on `text` (rows 10-13) with "(Press a key to
// return)" under it; waits for a key.
void ShowErrorBox(const char* text, uint16_t length);
template <unsigned N>
void ShowErrorBox(const hwlib::Text<N>& text) {
  ShowErrorBox(text.Data(), static_cast<uint16_t>(text.Length()));
}

// One register's bits outside `keep` replaced by `value`, read and written
// in one bracket so that nothing can change the register in between.
void ReplaceCfgBits(uint8_t index, uint8_t keep, uint8_t value);

// A blue dialog window, cleared, with its fixed texts.
void OpenDialog(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<const Piece> texts);
// A hex entry field of the dialogs: `length` characters in colour 14 at
// screen column x, row y, then "h" in colour 11; the cursor (shown with the
// saved shape while the field is edited) on character `cursor` (1-based).
// A hex digit shifts in from the right through the characters in
// `editable` (bit n: character n + 1); an "x" shifted on becomes "0". With
// `noChange`, X makes every editable character "x". Enter accepts (true),
// Esc cancels; other keys are ignored.
struct HexField {
  uint8_t x, y;
  uint8_t width;  // cells cleared before each draw
  uint8_t length;
  uint8_t cursor;
  uint16_t editable;
  bool noChange;
};
bool EditHexField(const HexField& field, char* text);
// The value of a hex digit ("0"-"9", "A"-"F"), and of two.
uint8_t HexDigitValue(char c);
uint8_t HexByteValue(const char* twoDigits);

}  // namespace setup
