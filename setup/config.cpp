/*
 * Saves the set values to the config file or loads them back, and tells the user the outcome in a
 * box. Saving passes the writer read views of the set values and their defaults; loading lets the
 * reader fill the set values in place.
 */
#include "setup/config.h"

#include "hwlib/cfgfile.h"
#include "hwlib/conio.h"
#include "runtime/crt.h"
#include "setup/setup.h"
#include "setup/setvalues.h"

namespace setup {

namespace {

const Piece kSaved[] = {
    At(kBoxLeft, 11, kYellow, "  Set data written to Config file "),
    Then(kLightCyan, hwlib::kConfigFileName),
    At(kBoxLeft, 12, kLightGreen, "            (Press a key to return)"),
};
const Piece kLoaded[] = {
    At(kBoxLeft, 11, kYellow, " Set data loaded from Config file "),
    Then(kLightCyan, hwlib::kConfigFileName),
    At(kBoxLeft, 12, kYellow, "    Only ARR (not RCR) data written to regs"),
    At(kBoxLeft, 13, kLightGreen, "            (Press a key to return)"),
};

// Holds the box until a key is read; which key does not matter. bottom is one row below the last
// text row: 13 for two lines, 14 for three.
void ShowResultBox(uint8_t bottom, std::span<const Piece> pieces) {
  OpenDialog(kBoxLeft, kBoxTop, kBoxRight, bottom, pieces);
  hwlib::ReadCommandKey();
}

}  // namespace

void ShowDosError(uint16_t error, const hwlib::Text<12>& leftover) {
  hwlib::Text<96> s("DOS-error: ");
  s.Add(hwlib::DosErrorWithNumber(error));
  // An empty leftover means there is no file name to mention.
  if (leftover.Length()) s.Add(", a save cut short left ").Add(leftover);
  ShowErrorBox(s);
}

void ShowLoadError(uint8_t error) {
  hwlib::Text<48> s("Load Error: ");
  ShowErrorBox(s.Add(hwlib::ConfigErrorText(error)));
}

void SaveConfig() {
  // The file never holds a d: the writer puts the default in its place.
  uint16_t error = hwlib::WriteConfigFile(state.programDir.Data(), static_cast<uint8_t>(state.programDir.Length()),
                                          hwlib::ViewOf(setValues), hwlib::ViewOf(DefaultSetValues));
  if (error)
    ShowDosError(error);
  else
    ShowResultBox(13, kSaved);
}

void LoadConfig() {
  hwlib::CfgReadResult r =
      hwlib::ReadConfigFile("", 0, hwlib::FieldsOf(setValues), hwlib::CfgSkipped::Keep);
  if (r.formatError) ShowLoadError(r.formatError);
  if (r.ioError) ShowDosError(r.ioError, r.leftover);
  // The two errors are tested separately, so both can be reported in turn; success needs neither.
  if (!r.formatError && !r.ioError) ShowResultBox(14, kLoaded);
}

}  // namespace setup
