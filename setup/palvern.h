// palvern: the full-screen register setup utility.
#pragma once

namespace setup {

void Main();

// What palvern writes before its screen opens, and the form of its
// not-detected line: kNotDetected, the class, ",", DIR0 and ")". The DOS
// start-up writes the same texts where the processor cannot run palvern.
inline constexpr const char kBanner[] = "Cyrix/IBM/ST 6x86 (M1) Setup program v0.78";
inline constexpr const char kNoParameters[] =
    "This program takes no parameters. See the file PALVERN.TXT for details.";
inline constexpr const char kNotDetected[] = "Cyrix/IBM/ST 6x86 (M1) CPU not detected! (";

// Exit codes.
inline constexpr unsigned char kExitOk = 0;          // Esc
inline constexpr unsigned char kExitParameters = 1;  // any parameter given
inline constexpr unsigned char kExitNotDetected = 4; // not a 6x86 (M1)
// After a run-time error the exit code is the error number.

}  // namespace setup
