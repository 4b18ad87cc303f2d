#include "platform/drive_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::DriveTable;
using platform::kDriveCdrom;
using platform::kDriveFixed;
using platform::kDriveRemote;
using platform::kDriveRemovable;
using platform::ParseMountInfo;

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

TEST(DriveTable, LettersFollowTheMountTable) {
    DriveTable table;
    table.Update(ParseMountInfo(kMountInfo));
    struct Expected {
        char letter;
        const char* mountPoint;
        int type;
    };
    const Expected expected[] = {
        {'C', "/", kDriveFixed},
        {'D', "/media/IPOD", kDriveRemovable},
        {'E', "/media/cdrom", kDriveCdrom},
        {'F', "/media/user/My Disk", kDriveRemovable},
        {'G', "/mnt/dvd", kDriveCdrom},
        {'H', "/run/media/user/STICK", kDriveRemovable},
        {'I', "/boot/efi", kDriveFixed},
        {'J', "/home", kDriveFixed},
        {'K', "/srv/share", kDriveRemote},
    };
    for (const auto& e : expected) {
        const DriveTable::Drive* drive = table.Find(e.letter - 'A');
        ASSERT_NE(drive, nullptr) << e.letter;
        EXPECT_EQ(drive->mountPoint, e.mountPoint) << e.letter;
        EXPECT_EQ(drive->driveType, e.type) << e.letter;
        EXPECT_TRUE(drive->mounted);
    }
    for (char letter : {'A', 'B', 'L', 'Z'})
        EXPECT_EQ(table.Find(letter - 'A'), nullptr) << letter;
    EXPECT_EQ(table.DriveOf("/media/IPOD/Contacts"), 'D' - 'A');
    EXPECT_EQ(table.DriveOf("/media/IPODX"), 'C' - 'A');
    EXPECT_EQ(table.DriveOf("/proc/self"), 'C' - 'A');
}

TEST(DriveTable, LettersStayWithTheirVolumes) {
    DriveTable table;
    table.Update(ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                "2 1 0:9 / /media/IPOD rw - fuse.fusefat fusefat rw\n"));
    ASSERT_NE(table.Find(3), nullptr);
    // A stick that sorts first arrives, the iPod goes and comes back.
    table.Update(ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                "3 1 8:17 / /media/ASTICK rw - vfat /dev/sdb1 rw\n"));
    EXPECT_EQ(table.Find(3)->mountPoint, "/media/IPOD");
    EXPECT_FALSE(table.Find(3)->mounted);
    EXPECT_EQ(table.Find(4)->mountPoint, "/media/ASTICK");
    table.Update(ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                "3 1 8:17 / /media/ASTICK rw - vfat /dev/sdb1 rw\n"
                                "4 1 0:9 / /media/IPOD rw - fuse.fusefat fusefat rw\n"));
    EXPECT_TRUE(table.Find(3)->mounted);
    EXPECT_EQ(table.Find(3)->mountPoint, "/media/IPOD");
}

TEST(DriveTable, MalformedLinesAreSkipped) {
    auto mounts = ParseMountInfo("garbage\n\n1 0 8:1 / / rw - ext4 /dev/sda1 rw\n1 2 3\n");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].type, "ext4");
}

// The device number ties a mount to a file's st_dev; the type tells how names compare.
TEST(DriveTable, MountsTellTheirDeviceAndWhetherLetterCaseCounts) {
    const auto mounts = ParseMountInfo(kMountInfo);
    struct Expected {
        const char* mountPoint;
        const char* device;
        bool ignoresCase;
    };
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
        ASSERT_NE(mount, mounts.end()) << e.mountPoint;
        EXPECT_EQ(mount->device, e.device) << e.mountPoint;
        EXPECT_EQ(platform::IgnoresLetterCase(*mount), e.ignoresCase) << e.mountPoint;
    }
}

} // namespace
