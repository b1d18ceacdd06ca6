// F2 and F3: korvane.cfg saved from and loaded into the set values.
#pragma once

#include <cstdint>

#include "hwlib/text.h"

namespace setup {

// Writes korvane.cfg into palvern's own directory; a result window.
void SaveConfig();
// Reads korvane.cfg from the current directory into the set values, writing
// the ARR bytes of the included regions at once; a result window.
void LoadConfig();

// The red windows: "DOS-error: " text " (" n ")", "Load Error: " message.
// Where korvane.cfg is missing and a save cut short left its new file,
// the DOS error goes on with ", a save cut short left " and its name.
void ShowDosError(uint16_t error, const hwlib::Text<12>& leftover = {});
void ShowLoadError(uint8_t error);

}  // namespace setup
