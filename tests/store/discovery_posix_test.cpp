// Discovery on the system's own file system, where a folder of the memory file system
// /dev/shm stands in for the iPod's volume and /tmp is another volume: POSIX only.
#include "support.h"
#include "tests/support/mapped_drive.h"

#include <sys/stat.h>

#include <stdlib.h>

namespace {

using DiscoveryLoop = testsupport::StoreTest;

// The iPod's Contacts is a symbolic link: to a folder under /tmp, on another device, it is
// no contacts folder; to a folder beside it, it is.
TEST_F(DiscoveryLoop, ContactsLinkedOffTheVolumeOnARealFileSystem) {
    namespace files = std::filesystem;
    char ipodPattern[] = "/dev/shm/kinfolio-ipod-XXXXXX";
    char elsewherePattern[] = "/tmp/kinfolio-elsewhere-XXXXXX";
    struct stat shm {};
    struct stat tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm and /tmp are not two volumes here";
    ASSERT_NE(::mkdtemp(ipodPattern), nullptr);
    ASSERT_NE(::mkdtemp(elsewherePattern), nullptr);
    const files::path ipod = ipodPattern, elsewhere = elsewherePattern;
    files::create_directory(ipod / "iPod_Control");
    files::create_directory(ipod / "Cards");
    files::create_symlink(elsewhere, ipod / "Contacts");

    MappedDrive drive(ipod.string());
    EXPECT_FALSE(store::DiscoverIpod(drive, nullptr).has_value());
    // A link that stays on the iPod's volume is its contacts folder.
    files::remove(ipod / "Contacts");
    files::create_symlink(ipod / "Cards", ipod / "Contacts");
    const std::optional<store::ContactsFolder> folder = store::DiscoverIpod(drive, nullptr);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->Path(), ipod.string() + "/Contacts/");

    files::remove_all(ipod);
    files::remove_all(elsewhere);
}

} // namespace
