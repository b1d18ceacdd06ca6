// C:\AUTOEXEC.BAT changed: the options replaced in memory, then the backup
// and the new file after the final confirmation.
#pragma once

namespace installer {

// The options of the found call lines replaced by the composed ones.
void ReplaceCallOptions();

// After the final confirmation: C:\AUTOEXEC.KRV, then the new
// C:\AUTOEXEC.BAT for the chosen action.
[[noreturn]] void BackupAndRewrite();

}  // namespace installer
