// C:\AUTOEXEC.BAT changed: the options replaced in memory, then the backup
// and the new file after the final confirmation.
#pragma once

namespace installer {

// The options of the found call lines replaced by the composed ones.
void ReplaceCallOptions();
// Before the final confirmation of an install or a parameter change: no call
// line would be longer than DOS reads of a batch line, or the program ends
// with nothing written.
void RequireShortCalls();
// Before the final confirmation of an install: the file with the new pairs
// would still read back, or the program ends with nothing written.
void RequireRoomForCalls();
// Before the final confirmation of a parameter change: the file with the
// options replaced would still read back, or the program ends with nothing
// written.
void RequireRoomForOptions();

// At start, before anything else: C:\AUTOEXEC.BAT missing beside the backup
// (or the new file) of a run that was stopped while it replaced it. The user
// may put that back, or quit with everything as it is.
void RecoverInterruptedRun();

// C:\AUTOEXEC.BAT copied byte for byte to C:\AUTOEXEC.KRV, or the program
// ends with C:\AUTOEXEC.BAT untouched. The copy is made under another name
// and takes the place of the older backup only when it is complete.
void BackupAutoexec();

// The new C:\AUTOEXEC.BAT of each action, with its closing message. The new
// file is written beside the old one and takes its place only once it is
// complete, so C:\AUTOEXEC.BAT is either the old file or the new one.
void WriteInstalledCalls();
void RemoveCalls();
void WriteUpdatedParameters();

// After the final confirmation: the backup, then the new C:\AUTOEXEC.BAT
// for the chosen action.
[[noreturn]] void BackupAndRewrite();

}  // namespace installer
