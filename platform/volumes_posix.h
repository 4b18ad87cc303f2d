#pragma once
// The volumes of a POSIX system, for the file system of files_posix.cpp: what the mount
// table and the FAT driver tell of them.

#include "platform/mount_table.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::posix {

// The mounts of this process's mount namespace as they are now.
std::vector<Mount> ReadMountTable();

// ---- Volumes ----------------------------------------------------------------------------
// True when the mounted volume of the device takes names without regard to letter case.
bool IgnoresCase(dev_t device);
// True when the open folder lies on a FAT volume, whose entries carry DOS attributes.
bool IsFatFolder(int dirFd);
// True when the entry of a FAT folder is a system file or the volume label.
bool IsSystemEntry(int dirFd, const char* name);

} // namespace platform::posix
