// Discovery over Windows's own drive letters. tools/wine-run maps A:, B:, D: (a CD-ROM
// drive), E:, F: and G: to empty folders; each case puts iPod folders on some of them.
#include "store/store.h"
#include "win32_support.h"
#include "tests/support/system_files.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

struct DriveCase {
    const char* name;
    std::vector<std::string> folders; // made before the attempt, "E:\iPod_Control"
    bool found;
    const char* root; // the iPod's root found ("" when none)
};

// The current directory's drive letter, as GetCurrentDirectoryA spells it.
char CurrentLetter() {
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[0])));
}

class RealDrives : public ::testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override {
        for (char letter : {'A', 'B', 'D', 'E', 'F', 'G'})
            win32test::RequireDrive(letter);
        for (char letter : {'A', 'B', 'D', 'E', 'F', 'G'})
            win32test::EmptyFolder(std::string{letter, ':', '\\'});
        SetCurrentDirectoryA("C:\\");
    }
    void TearDown() override { SetCurrentDirectoryA("C:\\"); }
};

TEST_P(RealDrives, OneScan) {
    const DriveCase& c = GetParam();
    EXPECT_EQ(GetDriveTypeA("D:\\"), static_cast<UINT>(DRIVE_CDROM));
    for (const auto& folder : c.folders)
        ASSERT_TRUE(win32test::MakeFolder(folder)) << folder;

    // A: and B: are never searched, nor the CD-ROM drive while another letter counts.
    platform::FileSystem& system = SystemFiles();
    const std::vector<std::string> roots = system.VolumeRoots();
    for (const char* root : {"A:\\", "B:\\", "D:\\"})
        EXPECT_EQ(std::count(roots.begin(), roots.end(), root), 0) << root;
    for (const char* root : {"C:\\", "E:\\", "F:\\", "G:\\"})
        EXPECT_EQ(std::count(roots.begin(), roots.end(), root), 1) << root;
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));

    int prompts = 0;
    const std::optional<store::ContactsFolder> folder = store::DiscoverIpod(system, [&] {
        ++prompts;
        return store::NoIpodChoice::Exit;
    });
    EXPECT_EQ(folder.has_value(), c.found);
    EXPECT_EQ(prompts, c.found ? 0 : 1);
    EXPECT_EQ(folder ? folder->Root() : std::string(), c.root);
    // The search enters no drive: the current directory stays where it was.
    EXPECT_EQ(CurrentLetter(), 'C');
    if (folder) {
        EXPECT_EQ(store::ListCardNames(*folder), std::vector<std::string>{});
        EXPECT_EQ(CurrentLetter(), 'C');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealDrives,
    ::testing::Values(
        DriveCase{"LowestCompleteIpodWinsAndAAndBAreNeverLookedAt",
                  {"A:\\iPod_Control", "A:\\Contacts", "B:\\iPod_Control", "B:\\Contacts",
                   "E:\\iPod_Control", "E:\\Contacts", "G:\\iPod_Control", "G:\\Contacts"},
                  true,
                  "E:\\"},
        DriveCase{"CdromIsSkippedEvenWithACompleteIpod",
                  {"D:\\iPod_Control", "D:\\Contacts", "G:\\iPod_Control", "G:\\Contacts"},
                  true,
                  "G:\\"},
        DriveCase{"FolderLetterCaseDoesNotMatter",
                  {"F:\\IPOD_CONTROL", "F:\\CONTACTS"},
                  true,
                  "F:\\"},
        DriveCase{"FirstIpodWithoutContactsDecides",
                  {"E:\\iPod_Control", "G:\\iPod_Control", "G:\\Contacts"},
                  false,
                  ""},
        DriveCase{"OnlyAAndBHoldIpods",
                  {"A:\\iPod_Control", "A:\\Contacts", "B:\\iPod_Control", "B:\\Contacts"},
                  false,
                  ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RealDrivesCurrent, ACdromThatIsCurrentIsACandidateOnlyWithoutALowerLetter) {
    // C: always counts, so a CD-ROM drive D: that is current is given up.
    win32test::RequireDrive('D');
    win32test::EmptyFolder("D:\\");
    ASSERT_TRUE(win32test::MakeFolder("D:\\iPod_Control"));
    ASSERT_TRUE(win32test::MakeFolder("D:\\Contacts"));
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    EXPECT_FALSE(store::FindIpodRoot(SystemFiles()).has_value());
    EXPECT_EQ(CurrentLetter(), 'D');
    SetCurrentDirectoryA("C:\\");
    win32test::EmptyFolder("D:\\");
}

} // namespace
