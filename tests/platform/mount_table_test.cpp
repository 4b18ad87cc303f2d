/*
 * Feeds mount tables as text to the parser and checks what is made of the result, so no real mount
 * is needed. ParseMountInfo turns each usable line into a mount with its folder, device and type.
 * StorageVolumeOrder then picks and orders the folders worth searching, and IgnoresLetterCase
 * judges a single mount by itself.
 */
#include "platform/mount_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::ParseMountInfo;

// In each line the third field is the device, the fifth the mount folder, and the type follows the
// lone dash. A space in a folder name is written as \040, so "My\040Disk" must be read as "My
// Disk". The last line mounts a tmpfs on /media after the volumes below it, which must still be
// listed.
const char* const kMountInfo =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
    "23 27 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
    "26 23 0:24 / /dev/pts rw,relatime - devpts devpts rw\n"
    "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n"
    "40 27 0:50 / /run rw - tmpfs tmpfs rw\n"
    "41 27 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
    "42 27 8:2 / /home rw - ext4 /dev/sda2 rw\n"
    "43 27 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
    "44 27 0:60 / /media/user/My\\040Disk rw - exfat /dev/sdc1 rw\n"
    "45 27 0:61 / /media/IPOD rw - fuse.fusefat fusefat rw\n"
    "46 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "47 27 0:62 / /srv/share rw - nfs4 server:/share rw\n"
    "48 40 0:63 / /run/media/user/STICK rw - vfat /dev/sdd1 rw\n"
    "49 27 0:64 / /mnt/dvd ro - udf /dev/sr1 ro\n"
    "50 40 0:65 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "51 27 0:66 / /media rw - tmpfs tmpfs rw\n";

// The root file system, then the removable-media folders, then the rest, each in path order;
// pseudo file systems, system-internal folders and optical discs left out.
TEST(MountTable, VolumesInTheOrderTheyAreSearched) {
    EXPECT_EQ(platform::StorageVolumeOrder(ParseMountInfo(kMountInfo)),
              (std::vector<std::string>{"/", "/media/IPOD/", "/media/user/My Disk/",
                                        "/run/media/user/STICK/", "/boot/efi/", "/home/",
                                        "/srv/share/"}));
}

// A later mount on the same folder hides the earlier one; the table is read as it is now.
TEST(MountTable, TheTopMountOfAFolderCountsOnce) {
    // ASTICK comes before IPOD by path, though IPOD was mounted first. The two IPOD lines give one
    // entry.
    EXPECT_EQ(platform::StorageVolumeOrder(
                  ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 "2 1 0:9 / /media/IPOD rw - fuse.fusefat fusefat rw\n"
                                 "3 1 8:17 / /media/ASTICK rw - vfat /dev/sdb1 rw\n"
                                 "4 2 8:18 / /media/IPOD rw - vfat /dev/sdc1 rw\n")),
              (std::vector<std::string>{"/", "/media/ASTICK/", "/media/IPOD/"}));
    // Even an empty table yields the root, so the search has somewhere to start.
    EXPECT_EQ(platform::StorageVolumeOrder({}), std::vector<std::string>{"/"});
}

// Free text, an empty line and a line with too few fields are dropped without losing the good line
// among them.
TEST(MountTable, MalformedLinesAreSkipped) {
    auto mounts = ParseMountInfo("garbage\n\n1 0 8:1 / / rw - ext4 /dev/sda1 rw\n1 2 3\n");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].type, "ext4");
}

// The device number ties a mount to a file's st_dev; the type tells how names compare.
TEST(MountTable, MountsTellTheirDeviceAndWhetherLetterCaseCounts) {
    const auto mounts = ParseMountInfo(kMountInfo);
    struct Expected {
        const char* mountPoint;
        const char* device;
        bool ignoresCase;
    };
    // The FAT family ignores case, fusefat included. The disc at /media/cdrom is here too: parsing
    // keeps it, and only the volume order leaves it out.
    const Expected expected[] = {
        {"/", "254:0", false},
        {"/boot/efi", "8:1", true},
        {"/media/user/My Disk", "0:60", true},
        {"/media/IPOD", "0:61", true},
        {"/media/cdrom", "11:0", false},
        {"/srv/share", "0:62", false},
    };
    for (const auto& e : expected) {
        auto mount = std::find_if(mounts.begin(), mounts.end(),
                                  [&](const auto& m) { return m.mountPoint == e.mountPoint; });
        // Stops the test before an end iterator would be dereferenced below.
        ASSERT_NE(mount, mounts.end()) << e.mountPoint;
        EXPECT_EQ(mount->device, e.device) << e.mountPoint;
        EXPECT_EQ(platform::IgnoresLetterCase(*mount), e.ignoresCase) << e.mountPoint;
    }
}

} // namespace
