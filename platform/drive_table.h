#pragma once
// Drive letters for a system without them: C: is the root file system, D: to Z: the other
// mounted storage volumes, those under the removable-media folders first, then the rest,
// each group in path order. A letter, once given, stays with its mount point for the life
// of the table, so that a volume mounted later never moves another one's letter; a volume
// that goes away keeps its letter, unmounted, and gets it back when it returns.

#include "platform/filesystem.h"

#include <array>
#include <optional>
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

class DriveTable {
public:
    // C:, the root file system; the other volumes take the letters after it.
    static constexpr int kRootDrive = 2;
    static constexpr int kDriveCount = 26;

    struct Drive {
        std::string mountPoint;
        std::string type;
        bool mounted = false;
        int driveType = kDriveUnknown;
    };

    // Takes the system's mounts as they are now.
    void Update(const std::vector<Mount>& mounts);

    // The drive of number 0 (A) .. 25 (Z); nullptr when the letter is not given.
    const Drive* Find(int drive) const;
    // The mounted drive whose folder holds the path (an absolute path), the deepest one;
    // -1 when none does.
    int DriveOf(const std::string& path) const;

private:
    std::array<std::optional<Drive>, kDriveCount> drives_;
};

} // namespace platform
