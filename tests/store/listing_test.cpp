// Listing and removal in real folders.
#include "support.h"
#include "tests/support/fake_filesystem.h"
#include "tests/support/system_files.h"


namespace {

using testsupport::ContactsFolderTest;
using testsupport::EntriesOf;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

using Listing = ContactsFolderTest;

// One row of the listing table: files are written and folders created inside Contacts, and
// expected is the list in its exact order. The name becomes part of the test's name, so it must be
// unique in the table and hold only letters and digits.
struct ListingCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> expected;
};

class ListingCases : public ContactsFolderTest,
                     public ::testing::WithParamInterface<ListingCase> {};

// Holds ListCardNames and the names from ListCards to the same row, so the two can't come to
// differ in content or order.
TEST_P(ListingCases, ListsCardsSorted) {
    for (const auto& file : GetParam().files)
        WriteBytes(Card(file), "x");
    // A folder may carry a card's extension too, as "Old.vcf" does; the regular-file check below
    // fails if one gets listed.
    for (const auto& folder : GetParam().folders)
        fs::create_directory(Card(folder));
    const fs::path current = fs::current_path();
    EXPECT_EQ(store::ListCardNames(Folder()), GetParam().expected);
    EXPECT_EQ(fs::current_path(), current); // listing reads the folder where it is
    std::vector<std::string> listed;
    for (const auto& card : store::ListCards(Folder())) {
        listed.push_back(card.name);
        EXPECT_TRUE(fs::is_regular_file(Card(card.fileName))) << card.fileName;
    }
    EXPECT_EQ(listed, GetParam().expected);
}

// "Bob" comes before "BOBBY" because, letter case aside, it is the shorter of two names that start
// alike. "._Jane Doe" comes before ".hidden" as '_' (0x5F) is below 'h' (0x68); folding to
// capitals would put 'H' (0x48) first. Only a final ".vcf" is cut, so ".vcf" itself becomes the
// empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListingCases,
    ::testing::Values(ListingCase{"Empty", {}, {}, {}},
                      ListingCase{"CaseOfExtensionAndFoldersAndOtherFiles",
                                  {"Jane Doe.vcf", "adam Smith.VCF", "Bob.txt"},
                                  {"Old.vcf"},
                                  {"adam Smith", "Jane Doe"}},
                      ListingCase{
                          "OnlyTheLastExtensionIsCut", {"J. R. Smith.vcf"}, {}, {"J. R. Smith"}},
                      ListingCase{"HiddenAndDotNamesAreListed",
                                  {"._Jane Doe.vcf", ".vcf", ".hidden.vcf"},
                                  {},
                                  {"", "._Jane Doe", ".hidden"}},
                      ListingCase{"SortedWithoutRegardToCase",
                                  {"zed.vcf", "Bob.vcf", "alice.vcf", "BOBBY.vcf", "Carl.vcf"},
                                  {},
                                  {"alice", "Bob", "BOBBY", "Carl", "zed"}},
                      ListingCase{"NamesThatAreNotCards", {"a.vcf.bak", "vcf", "b.vcfx"}, {}, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Listing, ReadOnlyCardIsNotRemovedAndOthersAre) {
    WriteBytes(Card("Jane Doe.vcf"), "x");
    WriteBytes(Card("Kept Card.vcf"), "x");
    WriteBytes(Card(".vcf"), "x");
    // On POSIX, removing a file depends on the folder's permissions and not on the file's mode, so
    // the system alone wouldn't keep this card: the refusal has to come from the code under test.
    testsupport::MakeReadOnly(Card("Kept Card.vcf"));
    store::ListCardNames(Folder());
    store::DeleteCardFile(Folder(), "Jane Doe");
    store::DeleteCardFile(Folder(), "Kept Card");
    store::DeleteCardFile(Folder(), "");              // the entry of ".vcf"
    store::DeleteCardFile(Folder(), "Nobody At All"); // no such card: nothing happens
    EXPECT_EQ(EntriesOf(contacts), std::vector<std::string>{"Kept Card.vcf"});
    EXPECT_EQ(store::ListCardNames(Folder()), std::vector<std::string>{"Kept Card"});
}

TEST_F(Listing, RemovalNeverReachesAnotherFolder) {
    // "../Jane Doe" with ".vcf" added would reach this file from Contacts. The inside card catches
    // the opposite mistake: cutting the path down to its last part and removing the card of that
    // name.
    WriteBytes(root / "Jane Doe.vcf", "outside");
    WriteBytes(Card("Jane Doe.vcf"), "inside");
    store::ListCardNames(Folder());
    for (const char* name : {"../Jane Doe", "/tmp/../Jane Doe", "C:\\Jane Doe"})
        store::DeleteCardFile(Folder(), name);
    EXPECT_TRUE(fs::exists(root / "Jane Doe.vcf"));
    EXPECT_TRUE(fs::exists(Card("Jane Doe.vcf")));
}

// The iPod goes away while the current directory is elsewhere: nothing of the other folder
// is listed, removed, written or read.
TEST_F(Listing, ContactsFolderGoneAndCurrentDirectoryElsewhere) {
    WriteBytes(Card("Jane Doe.vcf"), "inside");
    store::ListCardNames(Folder());
    fs::path elsewhere = root / "Elsewhere";
    fs::create_directory(elsewhere);
    // Has the name of the card that vanishes, so a path that lost its folder and fell back to the
    // current directory would find it.
    WriteBytes(elsewhere / "Jane Doe.vcf", "outside");
    // Goes back to the starting directory however the test ends, even on a failed assertion or an
    // exception. Otherwise later tests would start in a folder that is removed along with root.
    struct PutBack {
        fs::path folder;
        ~PutBack() { fs::current_path(folder); }
    } putBack{fs::current_path()};
    fs::current_path(elsewhere);
    fs::remove_all(contacts);

    try {
        store::ListCardNames(Folder());
        FAIL() << "listing a missing contacts folder succeeded";
    } catch (const store::StoreError& error) {
        EXPECT_NE(std::string(error.what()).find(contacts.string()), std::string::npos)
            << error.what();
    }
    store::DeleteCardFile(Folder(), "Jane Doe");
    EXPECT_THROW(store::WriteCardFile(Folder(), "New Card.vcf", {"x"}), store::StoreError);
    EXPECT_THROW(store::ReadCardFile(Folder(), "Jane Doe.vcf"), store::StoreError);
    EXPECT_FALSE(store::CardFileExists(Folder(), "Jane Doe.vcf"));
    EXPECT_EQ(EntriesOf(elsewhere), std::vector<std::string>{"Jane Doe.vcf"});
    EXPECT_EQ(testsupport::ReadBytes(elsewhere / "Jane Doe.vcf"), "outside");
}

TEST_F(Listing, ARootWithoutContactsFolderIsAnError) {
    // Nothing creates "Elsewhere" in this test. The ContactsFolder is built outside EXPECT_THROW,
    // so building it must succeed and the error must come from the listing.
    const store::ContactsFolder empty(SystemFiles(), (root / "Elsewhere").string());
    EXPECT_THROW(store::ListCardNames(empty), store::StoreError);
}

using ListingFake = testsupport::StoreTest;

// System files are left out; the real folders here have no such attribute.
TEST_F(ListingFake, SystemCardsAreLeftOut) {
    platform::testing::FakeFileSystem fake;
    fake.AddDrive('E', platform::testing::kDriveRemovable);
    fake.AddFile("E:\\Contacts\\Jane Doe.vcf");
    // The three flags are read-only, hidden and system, in that order; only the last keeps a card
    // out of the list.
    fake.AddFile("E:\\Contacts\\Hidden One.vcf", "", {false, true, false});
    fake.AddFile("E:\\Contacts\\Read Only.vcf", "", {true, false, false});
    fake.AddFile("E:\\Contacts\\System One.vcf", "", {false, false, true});
    UseFolder(fake, "E:\\");
    EXPECT_EQ(store::ListCardNames(Folder()),
              (std::vector<std::string>{"Hidden One", "Jane Doe", "Read Only"}));
    store::DeleteCardFile(Folder(), "Read Only");
    EXPECT_TRUE(fake.HasFile("E:\\Contacts\\Read Only.vcf"));
}

// Each contacts folder writes into its own file system's folder, whatever another one did.
TEST_F(ListingFake, EachFileSystemIsWrittenThroughItsOwnFolder) {
    for (const char* content : {"first", "second"}) {
        platform::testing::FakeFileSystem fake;
        fake.AddDrive('C');
        fake.AddDrive('E', platform::testing::kDriveRemovable);
        fake.AddFolder("E:\\Contacts");
        UseFolder(fake, "E:\\");
        // Only the first pass lists before it writes, so the second shows that a write needs no
        // listing before it.
        if (std::string(content) == "first")
            store::ListCardNames(Folder());
        store::WriteCardFile(Folder(), "Jane Doe.vcf", {content});
        EXPECT_EQ(fake.Content("E:\\Contacts\\Jane Doe.vcf"), std::string(content) + "\r\n");
        EXPECT_EQ(fake.Entries("C:\\"), std::vector<std::string>{});
    }
}

} // namespace
