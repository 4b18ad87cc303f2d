#pragma once
// A real FAT32 volume for tests: a disk image made with tools/ipod-image and mounted with
// fusefat at /media/IPOD inside a private mount namespace of the test process (a tmpfs on
// /media). Tests of the fixture report themselves skipped (exit code 77, through RunTests)
// where such a mount can't be made: without the superuser or FUSE.

#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport::fat32 {

namespace fs = std::filesystem;

inline const fs::path kTools = KINFOLIO_TOOLS;
inline const fs::path kMountPoint = "/media/IPOD";

inline bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

inline std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Unmounts an image mounted by a test when the test ends, however it ends.
struct Unmount {
    fs::path point;
    ~Unmount() {
        if (::chdir("/") == 0)
            Shell(Quoted(kTools / "ipod-image") + " umount " + Quoted(point));
    }
};

class Fat32Volume : public testsupport::StoreTest {
protected:
    static void SetUpTestSuite() {
        try {
            folder.emplace("kinfolio-fat32");
        } catch (const std::system_error& error) {
            skip = "no temporary folder: " + std::string(error.what());
            return;
        }
        work = folder->path();
        image = work / "ipod.img";
        if (::geteuid() != 0)
            skip = "mounting needs the superuser";
        else if (::unshare(CLONE_NEWNS) != 0)
            skip = "no private mount namespace: " + std::string(std::strerror(errno));
        else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip = "mounts can't be made private: " + std::string(std::strerror(errno));
        else if ((::mkdir("/media", 0755), ::mount("tmpfs", "/media", "tmpfs", 0, "mode=755")) != 0)
            skip = "no tmpfs on /media: " + std::string(std::strerror(errno));
        else if (::mkdir(kMountPoint.c_str(), 0755) != 0)
            skip = "no mount point";
        else if (!Shell(Quoted(kTools / "ipod-image") + " make " + Quoted(image) +
                        " --cards 4 >/dev/null") ||
                 !Shell("MTOOLS_SKIP_CHECK=1 mdeltree -i " + Quoted(image) +
                        " ::/iPod_Control && MTOOLS_SKIP_CHECK=1 mmd -i " + Quoted(image) +
                        " ::/IPOD_CONTROL"))
            skip = "the iPod image could not be made";
        else if (!Shell(Quoted(kTools / "ipod-image") + " mount " + Quoted(image) + " " +
                        Quoted(kMountPoint)))
            skip = "fusefat could not mount the image (no FUSE here?)";
        else
            mounted = true;
    }

    static void TearDownTestSuite() {
        if (::chdir("/") != 0)
            return;
        if (mounted)
            Shell(Quoted(kTools / "ipod-image") + " umount " + Quoted(kMountPoint));
        mounted = false;
        ::umount2("/media", MNT_DETACH);
        folder.reset();
    }

    void SetUp() override {
        if (!skip.empty())
            GTEST_SKIP() << skip;
    }

    static inline std::string skip;
    static inline bool mounted = false;
    static inline std::optional<testsupport::TemporaryFolder> folder;
    static inline fs::path work, image;
};

// Runs the tests; 77 (skipped) when they passed but some could not run.
inline int RunTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return result;
}

} // namespace testsupport::fat32
