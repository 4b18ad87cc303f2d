// Discovery on the in-memory file system.
#include "support.h"
#include "tests/support/fake_filesystem.h"

#include <functional>

namespace {

using platform::testing::FakeFileSystem;
using platform::testing::kDriveCdrom;
using platform::testing::kDriveFixed;
using platform::testing::kDriveRemote;
using platform::testing::kDriveRemovable;

struct DriveSpec {
    char letter;
    int type;
    // False stands for a drive that has a letter but can't be entered, such as a card reader
    // without a card. Its folders are still added, so a scan that ignored this flag would find
    // them.
    bool enterable;
    bool ipodControl;
    bool contacts;
};

struct DiscoveryCase {
    const char* name;
    std::vector<DriveSpec> drives;
    // The drive that is current before the scan starts. It matters for CD-ROM drives, as the cases
    // below show.
    char startDrive;
    bool found;
    const char* root; // the iPod's root found ("" when none)
};

// Turns a table row into a file system. The upper-case IPOD_CONTROL is deliberate contrast to the
// iPod_Control of the later tests: both spellings have to be found.
void Build(FakeFileSystem& fs, const DiscoveryCase& c) {
    for (const auto& d : c.drives) {
        fs.AddDrive(d.letter, d.type, true);
        std::string root = std::string(1, d.letter) + ":\\";
        if (d.ipodControl)
            fs.AddFolder(root + "IPOD_CONTROL");
        if (d.contacts)
            fs.AddFolder(root + "Contacts");
        fs.SetEnterable(d.letter, d.enterable);
    }
    // The letter need not belong to a drive that was added: NoDrivesAtAll starts on C with an
    // empty file system.
    fs.ForceCurrentDrive(c.startDrive);
}

using Discovery = testsupport::StoreTestWithParam<DiscoveryCase>;

// FindIpodRoot and DiscoverIpod run one after the other on the same file system and must agree.
// The callback has to answer Exit, because nothing ever changes here and any other answer would
// repeat the scan forever.
TEST_P(Discovery, OneScan) {
    const DiscoveryCase& c = GetParam();
    FakeFileSystem fake;
    Build(fake, c);
    const std::optional<std::string> root = store::FindIpodRoot(fake);
    EXPECT_EQ(root.has_value(), c.found);
    EXPECT_EQ(root.value_or(""), c.root);
    int prompts = 0;
    const std::optional<store::ContactsFolder> folder = store::DiscoverIpod(fake, [&] {
        ++prompts;
        return store::NoIpodChoice::Exit;
    });
    EXPECT_EQ(folder.has_value(), c.found);
    // A find on the first scan must not bother the user, and a failed one asks exactly once.
    EXPECT_EQ(prompts, c.found ? 0 : 1);
    if (folder) {
        EXPECT_EQ(folder->Path(), std::string(c.root) + "Contacts\\");
    }
}

// An ordinary hard disk that can be entered but has neither folder, so it is never the answer
// itself.
const DriveSpec kC{'C', kDriveFixed, true, false, false};

// The scan goes up the letters and stops at the first drive with the control folder. If E has no
// Contacts, nothing is found, although G is complete. A CD-ROM isn't entered, yet D counts if it
// was already current and no lower letter exists; put C before it and the same D is missed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Discovery,
    ::testing::Values(
        DiscoveryCase{"IpodOnAandBIsNeverAsked",
                      {{'A', kDriveRemovable, true, true, true},
                       {'B', kDriveRemovable, true, true, true},
                       kC},
                      'C',
                      false,
                      ""},
        DiscoveryCase{"LowestCompleteIpodWins",
                      {kC,
                       {'E', kDriveRemovable, true, true, true},
                       {'G', kDriveRemovable, true, true, true}},
                      'C',
                      true,
                      "E:\\"},
        DiscoveryCase{"FirstIpodWithoutContactsDecides",
                      {kC,
                       {'E', kDriveRemovable, true, true, false},
                       {'G', kDriveRemovable, true, true, true}},
                      'C',
                      false,
                      ""},
        DiscoveryCase{
            "CdromIsNotEntered", {kC, {'D', kDriveCdrom, true, true, true}}, 'C', false, ""},
        DiscoveryCase{"CdromThatWasCurrentWithNoLowerLetter",
                      {{'D', kDriveCdrom, true, true, true}},
                      'D',
                      true,
                      "D:\\"},
        DiscoveryCase{"CdromThatWasCurrentAfterALowerLetter",
                      {kC, {'D', kDriveCdrom, true, true, true}},
                      'D',
                      false,
                      ""},
        DiscoveryCase{"EmptyCardReaderIsNoCandidate",
                      {kC, {'E', kDriveRemovable, false, true, true}},
                      'C',
                      false,
                      ""},
        DiscoveryCase{
            "ARemoteDriveAfterTheIpodChangesNothing",
            {kC, {'E', kDriveRemovable, true, true, true}, {'F', kDriveRemote, true, false, false}},
            'C',
            true,
            "E:\\"},
        DiscoveryCase{"NoDrivesAtAll", {}, 'C', false, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using DiscoveryLoop = testsupport::StoreTest;

TEST_F(DiscoveryLoop, RetriesUntilTheIpodIsConnected) {
    FakeFileSystem fake;
    fake.AddDrive('C');
    int prompts = 0;
    // The callback changes the file system while DiscoverIpod is still running, so each retry must
    // look at the drives afresh and not reuse an earlier result.
    const std::optional<store::ContactsFolder> folder = store::DiscoverIpod(fake, [&] {
        // The drive appears during the third prompt, after three failed scans. The fourth scan
        // finds it, which is why the count stays at 3.
        if (++prompts == 3) { // connected before the third OK
            fake.AddDrive('E', kDriveRemovable);
            fake.AddFolder("E:\\iPod_Control");
            fake.AddFolder("E:\\Contacts");
        }
        // Any value but Exit retries (the window closed from its title bar gives 2).
        return prompts == 1 ? static_cast<store::NoIpodChoice>(2) : store::NoIpodChoice::CheckAgain;
    });
    EXPECT_EQ(prompts, 3);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->Path(), "E:\\Contacts\\");
    // Root is the drive alone, while Path includes the contacts folder and its closing backslash.
    EXPECT_EQ(folder->Root(), "E:\\");
}

TEST_F(DiscoveryLoop, ExitEndsTheLoop) {
    FakeFileSystem fake;
    fake.AddDrive('C');
    int prompts = 0;
    const std::optional<store::ContactsFolder> folder = store::DiscoverIpod(fake, [&] {
        ++prompts;
        return store::NoIpodChoice::Exit;
    });
    // A count of 1 shows that Exit returns at once, without another scan or prompt.
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(folder.has_value());
}

// A Contacts that leads to another volume (a symbolic link off the iPod) counts as missing:
// the prompt comes, nothing is found, and a complete iPod on a later letter isn't used.
TEST_F(DiscoveryLoop, ContactsOnAnotherVolumeIsMissing) {
    FakeFileSystem fake;
    fake.AddDrive('C');
    // Both drives are built alike, so the placement of E's Contacts below is the only difference
    // between them.
    for (char letter : {'E', 'G'}) {
        fake.AddDrive(letter, kDriveRemovable);
        fake.AddFolder(std::string(1, letter) + ":\\iPod_Control");
        fake.AddFile(std::string(1, letter) + ":\\Contacts\\Jane Doe.vcf");
    }
    fake.PlaceOnOtherVolume("E:\\Contacts");
    int prompts = 0;
    EXPECT_FALSE(store::DiscoverIpod(fake, [&] {
                     ++prompts;
                     return store::NoIpodChoice::Exit;
                 }).has_value());
    EXPECT_EQ(prompts, 1);

    // What lies inside the contacts folder doesn't matter: only the folder itself does.
    FakeFileSystem inside;
    inside.AddDrive('C');
    inside.AddDrive('E', kDriveRemovable);
    inside.AddFolder("E:\\iPod_Control");
    inside.AddFolder("E:\\Contacts\\Elsewhere");
    inside.PlaceOnOtherVolume("E:\\Contacts\\Elsewhere");
    // "none" can't be mistaken for a root, so a failed search shows up plainly in the comparison.
    EXPECT_EQ(store::FindIpodRoot(inside).value_or("none"), "E:\\");
}

TEST_F(DiscoveryLoop, ListingFollowsDiscoveryOntoTheIpod) {
    FakeFileSystem fake;
    fake.AddDrive('C');
    fake.AddDrive('E', kDriveRemovable);
    fake.AddFolder("E:\\iPod_Control");
    // Contacts isn't added separately: the fake makes the folder from the file's path, and
    // discovery depends on that here.
    fake.AddFile("E:\\Contacts\\Jane Doe.vcf");
    // With its third flag set this card has to stay out of the listing, although its name ends in
    // .vcf like the other's.
    fake.AddFile("E:\\Contacts\\System.vcf", "", {false, false, true});
    fake.AddDrive('F', kDriveRemote);
    const std::optional<store::ContactsFolder> folder =
        store::DiscoverIpod(fake, [] { return store::NoIpodChoice::Exit; });
    ASSERT_TRUE(folder.has_value());
    // The names come without their extension. Drive F follows the iPod and has no cards, so a
    // listing that used the last drive looked at would come back empty.
    EXPECT_EQ(store::ListCardNames(*folder), std::vector<std::string>{"Jane Doe"});
}

} // namespace
