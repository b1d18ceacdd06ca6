// C:\AUTOEXEC.BAT read into memory and examined before it is changed.
#pragma once

#include <cstdint>

#include "installer/state.h"

namespace installer {

constexpr const char kAutoexecPath[] = "C:\\AUTOEXEC.BAT";

// Leading spaces removed, letters in upper case (the code-page-437 a-ring,
// a-umlaut and o-umlaut too): the form every search here works on.
Line NormalizeLine(const Line& line);
bool Contains(const Line& s, const char* word, unsigned length);
bool BeginsWithRem(const Line& s);

// The heading of the examination of C:\AUTOEXEC.BAT, with an empty help bar;
// the output goes below it.
void StartAnalysisScreen();
// Fills BatchLines and lineCount, or ends the program.
void ReadAutoexec();
// Before installing: a program already installed, earlier calls, ECHO OFF,
// labels. May end the program.
void InstallCheck();
// Before uninstalling or changing parameters: the installed call lines.
void InstalledCallScan();
// The line the user accepts as a call of the program, or 0.
int16_t PossibleCallSearch(const ProgramEntry& program);
// Ends the program as a file read that long does unless the lines held,
// with `lines` more lines of `bytes` more characters, would read back: a
// file INSTALL wrote must not be one it refuses to read (and so to
// uninstall from) the next time.
void RequireReadableFile(int16_t lines, uint16_t bytes);

}  // namespace installer
