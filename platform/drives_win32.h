#pragma once
// Drive letters on Windows: types, the current drive. Used by the Win32 file system.

#include <string>

namespace platform::win32 {

// GetDriveTypeA of a root such as "E:\"; an empty removable drive asks the user nothing.
int DriveType(const std::string& root);
// Makes drive 0 (A) .. 25 (Z) current; nothing changes when it can't be entered.
void SetCurrentDrive(int drive);
// The current drive, 0 for A; -1 when the current directory is on no drive letter.
int CurrentDrive();

} // namespace platform::win32
