// Discovery on the in-memory file system.
#include "support.h"
#include "tests/support/fake_filesystem.h"

#include <functional>

namespace {

using platform::kDriveCdrom;
using platform::kDriveFixed;
using platform::kDriveRemote;
using platform::kDriveRemovable;
using platform::testing::FakeFileSystem;
using platform::testing::ScopedFakeFileSystem;

struct DriveSpec {
    char letter;
    int type;
    bool enterable;
    bool ipodControl;
    bool contacts;
};

struct DiscoveryCase {
    const char* name;
    std::vector<DriveSpec> drives;
    char startDrive;
    bool found;
    const char* contactsDir; // expected ContactsDir ("" when none)
    char currentAfter;       // current drive after the attempt
};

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
    fs.ForceCurrentDrive(c.startDrive);
}

using Discovery = testsupport::StoreTestWithParam<DiscoveryCase>;

TEST_P(Discovery, OneAttempt) {
    const DiscoveryCase& c = GetParam();
    ScopedFakeFileSystem scoped;
    Build(scoped.fake, c);
    int prompts = 0;
    const store::DiscoveryOutcome outcome = store::FindiPodDrive([&] {
        ++prompts;
        return store::NoIpodChoice::CheckAgain;
    });
    EXPECT_EQ(outcome == store::DiscoveryOutcome::Found, c.found);
    EXPECT_NE(outcome, store::DiscoveryOutcome::ExitChosen);
    EXPECT_EQ(store::ContactsDir, c.contactsDir);
    EXPECT_EQ(prompts, c.found ? 0 : 1);
    EXPECT_EQ(scoped.fake.CurrentDrive(), c.currentAfter - 'A');
    for (const auto& root : scoped.fake.DriveTypeQueries())
        EXPECT_TRUE(root != "A:\\" && root != "B:\\") << root;
    for (int drive : scoped.fake.SetDriveCalls()) {
        EXPECT_GE(drive, 2);
        for (const auto& d : c.drives) {
            if (d.type == kDriveCdrom) {
                EXPECT_NE(drive, d.letter - 'A') << "a CD-ROM drive was entered";
            }
        }
    }
}

const DriveSpec kC{'C', kDriveFixed, true, false, false};

INSTANTIATE_TEST_SUITE_P(
    Cases, Discovery,
    ::testing::Values(
        DiscoveryCase{"IpodOnAandBIsNeverAsked",
                      {{'A', kDriveRemovable, true, true, true},
                       {'B', kDriveRemovable, true, true, true},
                       kC},
                      'C',
                      false,
                      "",
                      'C'},
        DiscoveryCase{"LowestCompleteIpodWins",
                      {kC,
                       {'E', kDriveRemovable, true, true, true},
                       {'G', kDriveRemovable, true, true, true}},
                      'C',
                      true,
                      "E:\\Contacts\\",
                      'G'},
        DiscoveryCase{"FirstIpodWithoutContactsDecides",
                      {kC,
                       {'E', kDriveRemovable, true, true, false},
                       {'G', kDriveRemovable, true, true, true}},
                      'C',
                      false,
                      "",
                      'G'},
        DiscoveryCase{
            "CdromIsNotEntered", {kC, {'D', kDriveCdrom, true, true, true}}, 'C', false, "", 'C'},
        DiscoveryCase{"CdromThatWasCurrentWithNoLowerLetter",
                      {{'D', kDriveCdrom, true, true, true}},
                      'D',
                      true,
                      "D:\\Contacts\\",
                      'D'},
        DiscoveryCase{"CdromThatWasCurrentButCIsEntered",
                      {kC, {'D', kDriveCdrom, true, true, true}},
                      'D',
                      false,
                      "",
                      'C'},
        DiscoveryCase{"EmptyCardReaderIsNoCandidate",
                      {kC, {'E', kDriveRemovable, false, true, true}},
                      'C',
                      false,
                      "",
                      'C'},
        DiscoveryCase{
            "CurrentDriveIsTheHighestEnteredLetter",
            {kC, {'E', kDriveRemovable, true, true, true}, {'F', kDriveRemote, true, false, false}},
            'C',
            true,
            "E:\\Contacts\\",
            'F'},
        DiscoveryCase{"NoDrivesAtAll", {}, 'C', false, "", 'C'}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using DiscoveryLoop = testsupport::StoreTest;

TEST_F(DiscoveryLoop, RetriesUntilTheIpodIsConnected) {
    ScopedFakeFileSystem scoped;
    scoped.fake.AddDrive('C');
    int prompts = 0;
    const store::DiscoveryOutcome outcome = store::DiscoverIpod([&] {
        if (++prompts == 3) { // connected before the third OK
            scoped.fake.AddDrive('E', kDriveRemovable);
            scoped.fake.AddFolder("E:\\iPod_Control");
            scoped.fake.AddFolder("E:\\Contacts");
        }
        // Any value but Exit retries (the window closed from its title bar gives 2).
        return prompts == 1 ? static_cast<store::NoIpodChoice>(2) : store::NoIpodChoice::CheckAgain;
    });
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(outcome, store::DiscoveryOutcome::Found);
    EXPECT_EQ(store::ContactsDir, "E:\\Contacts\\");
}

TEST_F(DiscoveryLoop, ExitEndsTheLoop) {
    ScopedFakeFileSystem scoped;
    scoped.fake.AddDrive('C');
    int prompts = 0;
    const store::DiscoveryOutcome outcome = store::DiscoverIpod([&] {
        ++prompts;
        return store::NoIpodChoice::Exit;
    });
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(outcome, store::DiscoveryOutcome::ExitChosen);
    EXPECT_TRUE(store::ContactsDir.empty());
}

// A Contacts that leads to another volume (a symbolic link off the iPod) counts as missing:
// the prompt comes, nothing is found, and a complete iPod on a later letter isn't used.
TEST_F(DiscoveryLoop, ContactsOnAnotherVolumeIsMissing) {
    ScopedFakeFileSystem scoped;
    scoped.fake.AddDrive('C');
    for (char letter : {'E', 'G'}) {
        scoped.fake.AddDrive(letter, kDriveRemovable);
        scoped.fake.AddFolder(std::string(1, letter) + ":\\iPod_Control");
        scoped.fake.AddFile(std::string(1, letter) + ":\\Contacts\\Jane Doe.vcf");
    }
    scoped.fake.PlaceOnOtherVolume("E:\\Contacts");
    int prompts = 0;
    EXPECT_EQ(store::FindiPodDrive([&] {
                  ++prompts;
                  return store::NoIpodChoice::Exit;
              }),
              store::DiscoveryOutcome::ExitChosen);
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(store::ContactsDir.empty());

    // What lies inside the contacts folder doesn't matter: only the folder itself does.
    ScopedFakeFileSystem inside;
    inside.fake.AddDrive('C');
    inside.fake.AddDrive('E', kDriveRemovable);
    inside.fake.AddFolder("E:\\iPod_Control");
    inside.fake.AddFolder("E:\\Contacts\\Elsewhere");
    inside.fake.PlaceOnOtherVolume("E:\\Contacts\\Elsewhere");
    EXPECT_EQ(store::FindiPodDrive(nullptr), store::DiscoveryOutcome::Found);
    EXPECT_EQ(store::ContactsDir, "E:\\Contacts\\");
}

TEST_F(DiscoveryLoop, ListingFollowsDiscoveryOntoTheIpod) {
    ScopedFakeFileSystem scoped;
    scoped.fake.AddDrive('C');
    scoped.fake.AddDrive('E', kDriveRemovable);
    scoped.fake.AddFolder("E:\\iPod_Control");
    scoped.fake.AddFile("E:\\Contacts\\Jane Doe.vcf");
    scoped.fake.AddFile("E:\\Contacts\\System.vcf", "", {false, false, true});
    scoped.fake.AddDrive('F', kDriveRemote);
    ASSERT_EQ(store::DiscoverIpod([] { return store::NoIpodChoice::Exit; }),
              store::DiscoveryOutcome::Found);
    EXPECT_EQ(scoped.fake.CurrentDrive(), 'F' - 'A');
    EXPECT_EQ(store::ListCardNames(), std::vector<std::string>{"Jane Doe"});
    EXPECT_EQ(scoped.fake.CurrentDirectory(), "E:\\Contacts\\");
}

} // namespace
