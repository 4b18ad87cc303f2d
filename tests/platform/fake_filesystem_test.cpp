#include "tests/support/fake_filesystem.h"

#include <gtest/gtest.h>

namespace {

using platform::OpenMode;
using platform::testing::FakeAttributes;
using platform::testing::FakeFileSystem;

// A is left out although it is removable like E, which is listed as soon as it can be entered. D
// is missing as a CD-ROM drive.
TEST(FakeFileSystem, VolumeRootsAreTheDrivesThatCanBeEntered) {
    FakeFileSystem fs;
    fs.AddDrive('A', platform::testing::kDriveRemovable);
    fs.AddDrive('C');
    fs.AddDrive('D', platform::testing::kDriveCdrom);
    fs.AddDrive('E', platform::testing::kDriveRemovable, false);
    fs.AddDrive('F', platform::testing::kDriveRemote);
    EXPECT_EQ(fs.VolumeRoots(), (std::vector<std::string>{"C:\\", "F:\\"}));
    fs.SetEnterable('E', true);
    EXPECT_EQ(fs.VolumeRoots(), (std::vector<std::string>{"C:\\", "E:\\", "F:\\"}));
    fs.RemoveDrive('C');
    // Being the current drive gets D listed even though it is a CD-ROM; the roots stay in letter
    // order.
    fs.ForceCurrentDrive('D');
    EXPECT_EQ(fs.VolumeRoots(), (std::vector<std::string>{"D:\\", "E:\\", "F:\\"}));
}

TEST(FakeFileSystem, FoldersAndFilesIgnoreLetterCase) {
    FakeFileSystem fs;
    fs.AddDrive('E');
    fs.AddFolder("E:\\iPod_Control");
    // No folder E:\Contacts was added: adding the file is enough for its path to exist.
    fs.AddFile("E:\\Contacts\\Jane Doe.vcf", "card");
    EXPECT_TRUE(fs.DirectoryExists("E:\\IPOD_CONTROL\\"));
    EXPECT_FALSE(fs.DirectoryExists("E:\\Contacts\\Jane Doe.vcf"));
    EXPECT_TRUE(fs.FileExists("e:\\contacts\\JANE DOE.VCF"));
    // The drive letter comes back in upper case, "e:" as "E:".
    EXPECT_EQ(fs.NativePath("e:\\Contacts\\Jane Doe.vcf"), "E:\\Contacts\\Jane Doe.vcf");
    fs.SetEnterable('E', false);
    EXPECT_FALSE(fs.FileExists("E:\\Contacts\\Jane Doe.vcf"));
}

// The attributes are read-only, hidden and system, in that order. Only the system file is dropped:
// hidden and read-only ones are listed, in the order they were added and not sorted.
TEST(FakeFileSystem, ListFilesLeavesOutFoldersAndSystemFiles) {
    FakeFileSystem fs;
    fs.AddDrive('E');
    fs.AddFile("E:\\C\\b.vcf");
    fs.AddFile("E:\\C\\hidden.vcf", "", FakeAttributes{false, true, false});
    fs.AddFile("E:\\C\\system.vcf", "", FakeAttributes{false, false, true});
    fs.AddFile("E:\\C\\a.VCF", "", FakeAttributes{true, false, false});
    fs.AddFile("E:\\C\\note.txt");
    fs.AddFolder("E:\\C\\Old.vcf");
    platform::FileNames found;
    std::error_code ec;
    ASSERT_TRUE(fs.ListFiles("E:\\C\\", "*.vcf", found, ec)) << ec.message();
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()),
              (std::vector<std::string>{"b.vcf", "hidden.vcf", "a.VCF"}));
    EXPECT_FALSE(fs.ListFiles("E:\\Nowhere\\", "*.vcf", found, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs.DeleteFile("E:\\C\\a.VCF")); // read-only
    EXPECT_TRUE(fs.DeleteFile("E:\\C\\b.vcf"));
    EXPECT_FALSE(fs.HasFile("E:\\C\\b.vcf"));
}

TEST(FakeFileSystem, WritesFailWhereTold) {
    FakeFileSystem fs;
    fs.AddDrive('E');
    fs.AddFolder("E:\\C");
    std::error_code ec;
    auto file = fs.OpenFile("E:\\C\\x.tmp", OpenMode::CreateNew, ec);
    ASSERT_TRUE(file) << ec.message();
    // The limit counts bytes: of the 5 in "hello" the first 3 are stored before the write fails,
    // leaving "hel" as a full disk would.
    fs.FailWritesAfter(3);
    EXPECT_FALSE(file->Write("hello", 5, ec));
    EXPECT_EQ(ec, std::errc::no_space_on_device);
    EXPECT_EQ(fs.Content("E:\\C\\x.tmp"), "hel");
    fs.FailWritesAfter(std::nullopt);
    EXPECT_FALSE(fs.OpenFile("E:\\C\\x.tmp", OpenMode::CreateNew, ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    // Identity is that of the file, not of the spelling used to open it.
    auto again = fs.OpenFile("e:\\c\\X.TMP", OpenMode::Read, ec);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->SameFileAs(*file));
    ASSERT_TRUE(fs.ReplaceFile("E:\\C\\x.tmp", "E:\\C\\y.vcf", true, ec));
    EXPECT_EQ(fs.Content("E:\\C\\y.vcf"), "hel");
    EXPECT_FALSE(fs.HasFile("E:\\C\\x.tmp"));
}

} // namespace

namespace {

TEST(FakeFileSystem, KindsWritingInPlaceAndVolumes) {
    platform::testing::FakeFileSystem fake;
    fake.AddDrive('C');
    fake.AddDrive('E', platform::testing::kDriveRemovable);
    fake.AddFile("E:\\Contacts\\Jane Doe.vcf", "old content");
    fake.AddFile("E:\\Locked.vcf", "x", {true, false, false});
    EXPECT_EQ(fake.KindOf("E:\\contacts\\jane doe.VCF"), platform::PathKind::File);
    EXPECT_EQ(fake.KindOf("E:\\Contacts"), platform::PathKind::Folder);
    EXPECT_EQ(fake.KindOf("E:\\Nothing"), platform::PathKind::Missing);

    std::error_code ec;
    // Writing starts at the first byte and cuts nothing off, so 3 bytes over "old content" give
    // "NEW content".
    auto file = fake.OpenExistingForWriting("E:\\Contacts\\Jane Doe.vcf", ec);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("NEW", 3, ec));
    EXPECT_EQ(fake.Content("E:\\Contacts\\Jane Doe.vcf"), "NEW content");
    EXPECT_FALSE(fake.OpenExistingForWriting("E:\\New.vcf", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fake.HasFile("E:\\New.vcf"));
    EXPECT_FALSE(fake.OpenExistingForWriting("E:\\Contacts", ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);
    EXPECT_FALSE(fake.OpenExistingForWriting("E:\\Locked.vcf", ec));
    EXPECT_EQ(ec, std::errc::permission_denied);

    EXPECT_TRUE(fake.OnSameVolume("E:\\", "E:\\Contacts\\"));
    EXPECT_FALSE(fake.OnSameVolume("E:\\", "C:\\"));
    EXPECT_FALSE(fake.OnSameVolume("E:\\", "E:\\Missing\\"));
    // The move takes along what lies below the folder, while its neighbour Locked.vcf stays on the
    // drive's own volume.
    fake.PlaceOnOtherVolume("E:\\Contacts");
    EXPECT_FALSE(fake.OnSameVolume("E:\\", "E:\\Contacts\\"));
    EXPECT_TRUE(fake.OnSameVolume("E:\\Contacts", "E:\\Contacts\\Jane Doe.vcf"));
    EXPECT_TRUE(fake.OnSameVolume("E:\\", "E:\\Locked.vcf"));
}

} // namespace
