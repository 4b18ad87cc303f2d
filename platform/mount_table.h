#pragma once
// The mount table of a POSIX system, read as discovery needs it: which mounts are storage
// volumes, and in which order they are searched for an iPod.

#include "platform/filesystem.h"

#include <string>
#include <vector>

namespace platform {

struct Mount {
    std::string mountPoint;
    std::string type;   // "ext4", "vfat", "fuse.fusefat"
    std::string source; // "/dev/sdb1", "fusefat"
    std::string device; // the volume's device number as "major:minor" ("8:17")
};

// The mounts of a /proc/<pid>/mountinfo text, in its order; octal escapes undone.
std::vector<Mount> ParseMountInfo(const std::string& text);

// False for pseudo and system-internal file systems (proc, sysfs, tmpfs, squashfs...).
bool IsStorageVolume(const Mount& mount);

// True when the folder lies under /media, /run/media, /mnt or /Volumes.
bool IsRemovableLocation(const std::string& mountPoint);

// True for file systems that take names without regard to letter case (FAT and the like).
bool IgnoresLetterCase(const Mount& mount);

// The folders of the storage volumes, each ending in "/", in the order they are searched:
// the root file system first, then the volumes under the removable-media folders, then the
// rest, each group in path order. Optical discs are left out.
std::vector<std::string> StorageVolumeOrder(const std::vector<Mount>& mounts);

} // namespace platform
