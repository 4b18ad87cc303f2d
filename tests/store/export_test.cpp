// Export: byte-for-byte copies, and never onto the card itself.
#include "export_fixture.h"
#include "tests/support/fake_filesystem.h"

namespace {

using testsupport::EntriesOf;
using testsupport::Export;
using testsupport::kSeparator;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

TEST_F(Export, CopiesTheBytesToNewAndExistingFiles) {
    // If the card is shorter than these 1000 bytes, an overwrite that didn't cut the old file
    // would leave a tail of "o" and fail the comparison.
    WriteBytes(outside / "old.vcf", std::string(1000, 'o'));
    for (const char* target : {"Jane Doe.vcf", "no extension", "old.vcf"}) {
        store::CardExport exporter(Folder(), "Jane Doe.vcf");
        exporter.CopyTo((outside / target).string());
        EXPECT_EQ(ReadBytes(outside / target), bytes) << target;
        // Listing the folder must work while the exporter is still alive.
        store::ListCardNames(Folder());
    }
    // An exact list, so a temporary file left beside the copies would fail here.
    EXPECT_EQ(EntriesOf(outside),
              (std::vector<std::string>{"Jane Doe.vcf", "no extension", "old.vcf"}));
    EXPECT_EQ(ReadBytes(Card("Jane Doe.vcf")), bytes);
}

TEST_F(Export, CardStaysOpenFromBeforeTheDialog) {
    const fs::path current = fs::current_path();
    // The constructor alone takes the card; the destination is first named in CopyTo, once the
    // user would have chosen it.
    store::CardExport exporter(Folder(), "Jane Doe.vcf");
    // The save dialog starts at drive C:, the root file system where there are no drive
    // letters; nothing changes the current directory.
    const std::string driveC = kSeparator == "/" ? "/" : "C:\\";
    EXPECT_EQ(Folder().Files().SystemRoot(), driveC);
    exporter.CopyTo((outside / "copy.vcf").string());
    EXPECT_EQ(fs::current_path(), current);
    EXPECT_EQ(ReadBytes(outside / "copy.vcf"), bytes);
    // A card added after the export still goes into the contacts folder.
    store::WriteCardFile(Folder(), "After Export.vcf", {"x"});
    EXPECT_TRUE(fs::exists(Card("After Export.vcf")));
}

TEST_F(Export, OntoTheCardItselfIsRefusedByWhateverPath) {
    std::vector<std::string> links = {"hard.vcf"};
    // A hard link is a second name for the same file, so no comparison of paths, however
    // normalised, can tell that it is the card.
    fs::create_hard_link(Card("Jane Doe.vcf"), outside / "hard.vcf");
    // Symbolic links need rights that Windows gives few users (and Wine none).
    std::error_code linkError;
    // The error_code overload reports a refusal instead of throwing. With "/" as separator the
    // link must succeed; elsewhere a failure only drops this case.
    fs::create_symlink(Card("Jane Doe.vcf"), outside / "link.vcf", linkError);
    if (kSeparator == "/") {
        ASSERT_FALSE(linkError) << linkError.message();
    }
    if (!linkError)
        links.push_back("link.vcf");
    // The second path goes up and down again, so it differs as text from the first but leads to
    // the same file.
    std::vector<std::string> paths = {
        Card("Jane Doe.vcf").string(),
        (contacts / ".." / "Contacts" / "." / "Jane Doe.vcf").string(),
    };
    for (const auto& link : links)
        paths.push_back((outside / link).string());
    for (const auto& path : paths) {
        {
            store::CardExport exporter(Folder(), "Jane Doe.vcf");
            try {
                exporter.CopyTo(path);
                // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining paths.
                ADD_FAILURE() << "exported onto itself through " << path;
            } catch (const store::StoreError& error) {
                // The error carries the path as the caller spelt it, not a resolved form.
                EXPECT_EQ(error.path(), path);
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            }
        }
        // Read once the export let go of the card (Windows holds it unshared till then).
        EXPECT_EQ(ReadBytes(Card("Jane Doe.vcf")), bytes);
    }
    // The refusals left no temporary file in either folder, and the links are still there under
    // their names.
    EXPECT_EQ(EntriesOf(contacts), std::vector<std::string>{"Jane Doe.vcf"});
    EXPECT_EQ(EntriesOf(outside), links);
}

TEST_F(Export, DestinationThatCantBeCreatedNamesIt) {
    store::CardExport exporter(Folder(), "Jane Doe.vcf");
    const std::string target = (outside / "no such folder" / "x.vcf").string();
    try {
        // The same exporter is used again below, so a failed CopyTo must leave it able to try
        // another destination.
        exporter.CopyTo(target);
        FAIL();
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.path(), target);
        EXPECT_NE(std::string(error.what()).find(target), std::string::npos);
    }
    // Here the destination's name exists but is a folder, which can't be opened as a file.
    fs::create_directory(outside / "Folder.vcf");
    EXPECT_THROW(exporter.CopyTo((outside / "Folder.vcf").string()), store::StoreError);
    // The first attempt must not have created the missing folder either.
    EXPECT_EQ(EntriesOf(outside), std::vector<std::string>{"Folder.vcf"});
    EXPECT_TRUE(EntriesOf(outside / "Folder.vcf").empty());
}


// A destination that fills up or goes away midway: the error names it and says so; a new
// destination is then not left behind at all.
using ExportFailures = testsupport::StoreTest;

// The numbers: a card of 300 bytes, an old file of 500 and room for 100, so each copy breaks off a
// third of the way through.
TEST_F(ExportFailures, MidwayFailureNamesTheDestination) {
    platform::testing::FakeFileSystem fake;
    fake.AddDrive('C');
    fake.AddDrive('E', platform::testing::kDriveRemovable);
    const std::string card(300, 'c');
    fake.AddFile("E:\\Contacts\\Jane Doe.vcf", card);
    fake.AddFile("C:\\Exports\\old.vcf", std::string(500, 'o'));
    UseFolder(fake, "E:\\");

    for (const char* target : {"C:\\Exports\\old.vcf", "C:\\Exports\\new.vcf"}) {
        SCOPED_TRACE(target);
        store::CardExport exporter(Folder(), "Jane Doe.vcf");
        // Set anew for each target, and lifted after it, so that both copies fail at the same
        // point.
        fake.FailWritesAfter(100);
        try {
            exporter.CopyTo(target);
            ADD_FAILURE() << "no error";
        } catch (const store::StoreError& error) {
            EXPECT_EQ(error.path(), target);
            // rfind with position 0 matches only at the start, so the message must begin with this
            // text; what follows it is left open.
            EXPECT_EQ(std::string(error.what()).rfind("Cannot write file \"" + std::string(target) +
                                                          "\". ",
                                                      0),
                      0u)
                << error.what();
        }
        fake.FailWritesAfter(std::nullopt);
    }
    // An existing destination is overwritten in place: its 500 old bytes are gone and the 100
    // written before the failure remain. Only a file the export itself created is removed, as the
    // next check shows for new.vcf.
    EXPECT_EQ(fake.Content("C:\\Exports\\old.vcf"), std::string(100, 'c'));
    EXPECT_EQ(fake.Entries("C:\\Exports\\"), std::vector<std::string>{"old.vcf"});
    EXPECT_EQ(fake.Content("E:\\Contacts\\Jane Doe.vcf"), card);
}

TEST_F(Export, MissingCardFailsBeforeTheDialog) {
    try {
        // No CopyTo follows: the constructor itself must throw.
        store::CardExport exporter(Folder(), "Nobody.vcf");
        FAIL();
    } catch (const store::StoreError& error) {
        // The error names the card's full path in the contacts folder, although only the file name
        // was passed in.
        EXPECT_EQ(error.path(), Card("Nobody.vcf").string());
    }
}

} // namespace
