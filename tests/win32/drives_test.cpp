// Discovery over Windows's own drive letters. tools/wine-run maps A:, B:, D: (a CD-ROM
// drive), E:, F: and G: to empty folders; each case puts iPod folders on some of them.
#include "store/internal.h"
#include "store/store.h"
#include "win32_support.h"

#include <set>

namespace {

// The system's file system, with a log of the drive calls the store makes through it.
class DriveLog : public platform::FileSystem {
public:
    explicit DriveLog(platform::FileSystem& real) : real_(real) {}

    int DriveType(const std::string& root) override {
        typeQueries.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))));
        return real_.DriveType(root);
    }
    void SetCurrentDrive(int drive) override {
        entered.insert(drive);
        real_.SetCurrentDrive(drive);
    }
    int CurrentDrive() override { return real_.CurrentDrive(); }
    bool DirectoryExists(const std::string& path) override { return real_.DirectoryExists(path); }
    bool SetCurrentDir(const std::string& path) override { return real_.SetCurrentDir(path); }
    platform::FileNames FindFiles(const std::string& pattern) override {
        return real_.FindFiles(pattern);
    }
    platform::FileNames EntryNames() override { return real_.EntryNames(); }
    bool MakeFolder(const std::string& path, std::error_code& ec) override {
        return real_.MakeFolder(path, ec);
    }
    bool RemoveFolder(const std::string& path) override { return real_.RemoveFolder(path); }
    bool ListFolder(const std::string& path, platform::FileNames& names,
                    std::error_code& ec) override {
        return real_.ListFolder(path, names, ec);
    }
    bool SameEntry(const std::string& a, const std::string& b) override {
        return real_.SameEntry(a, b);
    }
    std::unique_ptr<platform::File> OpenLocked(const std::string& path,
                                               std::error_code& ec) override {
        return real_.OpenLocked(path, ec);
    }
    bool DeleteFile(const std::string& path) override { return real_.DeleteFile(path); }
    std::string NativePath(const std::string& path) override { return real_.NativePath(path); }
    std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                             std::error_code& ec) override {
        return real_.OpenFile(path, mode, ec);
    }
    bool ReadWholeFile(const std::string& path, std::string& content,
                       std::error_code& ec) override {
        return real_.ReadWholeFile(path, content, ec);
    }
    bool FileExists(const std::string& path) override { return real_.FileExists(path); }
    bool ReplaceFile(const std::string& from, const std::string& to, bool durable,
                     std::error_code& ec) override {
        return real_.ReplaceFile(from, to, durable, ec);
    }
    bool RenameToNewName(const std::string& from, const std::string& to,
                         std::error_code& ec) override {
        return real_.RenameToNewName(from, to, ec);
    }
    std::string SiblingPath(const std::string& path, const std::string& name) override {
        return real_.SiblingPath(path, name);
    }
    platform::PathKind KindOf(const std::string& path) override { return real_.KindOf(path); }
    std::unique_ptr<platform::File> OpenExistingForWriting(const std::string& path,
                                                           std::error_code& ec) override {
        return real_.OpenExistingForWriting(path, ec);
    }
    bool OnSameVolume(const std::string& a, const std::string& b) override {
        return real_.OnSameVolume(a, b);
    }
    bool SyncVolume(const std::string& path, std::error_code& ec) override {
        return real_.SyncVolume(path, ec);
    }

    std::set<char> typeQueries;
    std::set<int> entered;

private:
    platform::FileSystem& real_;
};

struct DriveCase {
    const char* name;
    std::vector<std::string> folders; // made before the attempt, "E:\iPod_Control"
    bool found;
    const char* contactsDir;
};

class RealDrives : public ::testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override {
        for (char letter : {'A', 'B', 'D', 'E', 'F', 'G'})
            win32test::RequireDrive(letter);
        for (char letter : {'A', 'B', 'D', 'E', 'F', 'G'})
            win32test::EmptyFolder(std::string{letter, ':', '\\'});
        store::ContactsDir.clear();
        store::internal::ForgetContactsDir();
        SetCurrentDirectoryA("C:\\");
    }
    void TearDown() override {
        platform::setFileSystem(nullptr);
        SetCurrentDirectoryA("C:\\");
        store::ContactsDir.clear();
        store::internal::ForgetContactsDir();
    }
};

TEST_P(RealDrives, OneAttempt) {
    const DriveCase& c = GetParam();
    EXPECT_EQ(platform::fileSystem().DriveType("D:\\"), platform::kDriveCdrom);
    EXPECT_EQ(platform::fileSystem().DriveType("E:\\"), platform::kDriveFixed);
    for (const auto& folder : c.folders)
        ASSERT_TRUE(win32test::MakeFolder(folder)) << folder;

    DriveLog log(platform::fileSystem());
    platform::setFileSystem(&log);
    int prompts = 0;
    const store::DiscoveryOutcome outcome = store::FindiPodDrive([&] {
        ++prompts;
        return store::NoIpodChoice::CheckAgain;
    });
    EXPECT_EQ(outcome == store::DiscoveryOutcome::Found, c.found);
    EXPECT_EQ(prompts, c.found ? 0 : 1);
    EXPECT_EQ(store::ContactsDir, c.contactsDir);

    // A: and B: are not even asked for their type; the CD-ROM drive is never entered.
    EXPECT_EQ(log.typeQueries.count('A') + log.typeQueries.count('B'), 0u);
    EXPECT_EQ(log.entered.count(0) + log.entered.count(1), 0u);
    EXPECT_EQ(log.typeQueries.count('D'), 1u);
    EXPECT_EQ(log.entered.count(3), 0u);
    // Every drive that could be entered was: the last of them (Wine's Z:) stays current.
    EXPECT_EQ(log.entered.count(4) + log.entered.count(6), 2u);
    EXPECT_EQ(platform::fileSystem().CurrentDrive(), 25);

    if (c.found) {
        // The listing then takes the process onto the iPod.
        EXPECT_EQ(store::ListCardNames(), std::vector<std::string>{});
        EXPECT_EQ(platform::fileSystem().CurrentDrive(), c.contactsDir[0] - 'A');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealDrives,
    ::testing::Values(
        DriveCase{"LowestCompleteIpodWinsAndAAndBAreNeverLookedAt",
                  {"A:\\iPod_Control", "A:\\Contacts", "B:\\iPod_Control", "B:\\Contacts",
                   "E:\\iPod_Control", "E:\\Contacts", "G:\\iPod_Control", "G:\\Contacts"},
                  true,
                  "E:\\Contacts\\"},
        DriveCase{"CdromIsSkippedEvenWithACompleteIpod",
                  {"D:\\iPod_Control", "D:\\Contacts", "G:\\iPod_Control", "G:\\Contacts"},
                  true,
                  "G:\\Contacts\\"},
        DriveCase{"FolderLetterCaseDoesNotMatter",
                  {"F:\\IPOD_CONTROL", "F:\\CONTACTS"},
                  true,
                  "F:\\Contacts\\"},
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
    // C: can always be entered, so a CD-ROM drive D: that was current is given up.
    win32test::RequireDrive('D');
    win32test::EmptyFolder("D:\\");
    ASSERT_TRUE(win32test::MakeFolder("D:\\iPod_Control"));
    ASSERT_TRUE(win32test::MakeFolder("D:\\Contacts"));
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    store::ContactsDir.clear();
    EXPECT_EQ(store::FindiPodDrive([] { return store::NoIpodChoice::Exit; }),
              store::DiscoveryOutcome::ExitChosen);
    EXPECT_EQ(store::ContactsDir, "");
    SetCurrentDirectoryA("C:\\");
    win32test::EmptyFolder("D:\\");
}

} // namespace
