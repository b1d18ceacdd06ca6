// The install directory and the package files copied into it.
#pragma once

namespace installer {

// Path editor, directory check or creation, copy; sets InstallPath.
void CopyPackageToNewDirectory();

}  // namespace installer
