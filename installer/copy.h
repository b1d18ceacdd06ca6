// The install directory and the package files copied into it, and the byte
// copy that the backup of C:\AUTOEXEC.BAT shares.
#pragma once

#include <cstdint>

#include "installer/state.h"

namespace installer {

// Path editor, directory check or creation, copy; sets installPath.
void CopyPackageToNewDirectory();

// Runs until the user accepts a valid path (or ends the program); leaves
// DriveLetter and DirectoryPath set.
void PathEditor();

// Where a path is refused, and why.
enum class PathError : uint8_t { kNone = 0, kLongName = 1, kDoubleSlash = 2, kLongPath = 3 };
// DOS keeps at most 63 characters of a directory below a drive's root (its
// 64-byte current-directory field holds the closing zero too): a longer one
// cannot be made.
constexpr unsigned kDosDirectoryChars = 63;
struct PathCheck {
  PathError error;
  uint8_t position;  // 1-based, in DirectoryPath
};
PathCheck CheckPath(const Text<77>& directoryPath);
// CheckPath, with the error marked and shown; kNone when the path is good.
PathError ValidatePath();

// Makes the components of the install path that do not exist yet.
void CreateInstallPath();
// One package file from INSTALL's directory into the install directory;
// the bytes copied.
uint32_t CopyPackageFile(const char* name);
void CopyPackage();

// A byte copy through the one copy buffer. The steps number the errors as
// the messages show them: odd ones are the source's, even ones the
// destination's.
enum class CopyStep : uint8_t {
  kDone = 0,
  kOpenSource = 1,
  kOpenDestination = 2,
  kRead = 3,
  kWrite = 4,
  kCloseSource = 5,
  kCloseDestination = 6,
};
constexpr uint8_t kCopySteps = 7;
// By CopyStep: what the step did, with a blank after it.
extern const char* const kStepVerbs[kCopySteps];
struct CopyOutcome {
  CopyStep step;
  uint16_t code;   // the I/O result of the failed step
  uint32_t total;  // bytes read
};
// Copies until a read returns nothing; a write that stores fewer bytes than
// were read ends it as a write error (the disk is full). With `dots`, one
// "." after every 4th pass. Both files are closed whatever happens.
CopyOutcome CopyBytes(const char* from, const char* to, bool dots);
// Ends the program with the "Not enough memory" box when DOS could not give
// the copy buffer.
void RequireCopyBuffer();

}  // namespace installer
