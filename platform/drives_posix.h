#pragma once
// Drive letters and volumes of a POSIX system, for the file system of files_posix.cpp:
// the letters come from the mount table, and so does what is known of each volume.

#include "platform/drive_table.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::posix {

// True when the path begins with a drive letter and ":" ("E:\Contacts\", "c:x").
bool IsDrivePath(const std::string& path);

// The mounts of this process's mount namespace as they are now.
std::vector<Mount> ReadMountTable();

// The drive letters of the mounted volumes, taken afresh from the mount table at each call,
// so that a device plugged in or out since is seen.
class Drives {
public:
    // GetDriveTypeA's code of a root such as "E:\"; kDriveNoRootDir for no mounted volume.
    int DriveType(const std::string& root);
    // Makes the drive's mount point the current directory; nothing changes when it can't.
    void SetCurrentDrive(int drive);
    // The drive that holds the current directory; C: when none does.
    int CurrentDrive();
    // Maps "E:\Contacts\x" onto the drive's mount point; other paths are the system's own.
    // With known, a drive that is no longer mounted still maps to where it was.
    bool ToSystem(const std::string& path, std::string& system, bool known = false);

private:
    void Refresh();

    DriveTable table_;
};

// The current directory; empty when it can't be told.
std::string CurrentFolder();

// ---- Volumes ----------------------------------------------------------------------------
// True when the mounted volume of the device takes names without regard to letter case.
bool IgnoresCase(dev_t device);
// True when the open folder lies on a FAT volume, whose entries carry DOS attributes.
bool IsFatFolder(int dirFd);
// True when the entry of a FAT folder is a system file or the volume label.
bool IsSystemEntry(int dirFd, const char* name);

} // namespace platform::posix
