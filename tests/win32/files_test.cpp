// The Win32 file system layer and the store in drive E:, a folder that tools/wine-run maps.
#include "store/import.h"
#include "store/internal.h"
#include "store/store.h"
#include "win32_support.h"
#include "tests/support/system_files.h"

#include <algorithm>

namespace {

using platform::OpenMode;

class DriveE : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::RequireDrive('E');
        win32test::EmptyFolder("E:\\");
        ASSERT_TRUE(win32test::MakeFolder("E:\\iPod_Control"));
        ASSERT_TRUE(win32test::MakeFolder("E:\\Contacts"));
        // The layer's own calls below name files relative to the contacts folder.
        ASSERT_TRUE(SetCurrentDirectoryA("E:\\Contacts"));
    }
    void TearDown() override {
        SetCurrentDirectoryA("C:\\");
        win32test::EmptyFolder("E:\\");
    }
    // The folder the store works on; the current directory is no business of the store's.
    store::ContactsFolder folder{SystemFiles(), "E:\\"};
};

TEST_F(DriveE, ListingTakesPlainReadOnlyAndHiddenFilesOnly) {
    win32test::WriteFile("E:\\Contacts\\Jane Doe.vcf", "x");
    win32test::WriteFile("E:\\Contacts\\Read Only.vcf", "x", FILE_ATTRIBUTE_READONLY);
    win32test::WriteFile("E:\\Contacts\\Hidden One.vcf", "x", FILE_ATTRIBUTE_HIDDEN);
    win32test::WriteFile("E:\\Contacts\\System One.vcf", "x", FILE_ATTRIBUTE_SYSTEM);
    win32test::WriteFile("E:\\Contacts\\adam Smith.VCF", "x");
    win32test::WriteFile("E:\\Contacts\\b.vcfx", "x");
    ASSERT_TRUE(win32test::MakeFolder("E:\\Contacts\\Old.vcf"));
    ASSERT_EQ(GetFileAttributesA("E:\\Contacts\\System One.vcf") & FILE_ATTRIBUTE_SYSTEM,
              static_cast<DWORD>(FILE_ATTRIBUTE_SYSTEM))
        << "this file system keeps no system attribute";
    EXPECT_EQ(store::ListCardNames(folder),
              (std::vector<std::string>{"adam Smith", "Hidden One", "Jane Doe", "Read Only"}));
    EXPECT_EQ(folder.Path(), "E:\\Contacts\\");
    EXPECT_EQ(SystemFiles().NativePath("Jane Doe.vcf"), "E:\\Contacts\\Jane Doe.vcf");
}

// Names are the program's text (UTF-8); on the disk they are in the ANSI code page, as other
// Windows programs see them. A letter the code page lacks makes no file at all.
TEST_F(DriveE, NamesOutsideAsciiAreTheAnsiCodePagesOnDisk) {
    folder.SetCardEncoding("windows-1252");
    store::ContactCard card;
    card.FirstName = "J\xC3\xA9r\xC3\xB4me"; // Jérôme
    card.LastName = "Dupr\xC3\xA9";          // Dupré
    card.City = "Montr\xC3\xA9"
                "al";
    const std::string fileName = store::CardFileName(card);
    store::WriteCardFile(folder, fileName, store::EncodeCardLines(card, folder.CardEncoding()));
    // The ANSI name on the disk: 0xE9, 0xF4 as windows-1252 has them.
    EXPECT_NE(GetFileAttributesA("E:\\Contacts\\J\xE9r\xF4me Dupr\xE9.vcf"),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(store::ListCardNames(folder),
              std::vector<std::string>{"J\xC3\xA9r\xC3\xB4me Dupr\xC3\xA9"});
    EXPECT_EQ(store::ReadCardFile(folder, fileName), card);
    EXPECT_TRUE(store::CardFileExists(folder, fileName));
    // A letter windows-1252 lacks: refused by the system layer, nothing written.
    EXPECT_THROW(store::WriteCardFile(folder, "\xC5\x81ukasz Nowak.vcf", {"x"}), store::StoreError);
    EXPECT_EQ(store::ListCardNames(folder).size(), 1u);
}

TEST_F(DriveE, ReadOnlyAttributeRefusesReplaceDeleteAndWrite) {
    const std::string old = "begin:vcard\r\nold\r\n";
    win32test::WriteFile("E:\\Contacts\\Locked.vcf", old, FILE_ATTRIBUTE_READONLY);
    store::ListCardNames(folder);
    auto& sys = SystemFiles();
    win32test::WriteFile("E:\\Contacts\\new.tmp", "new");
    std::error_code ec;
    EXPECT_FALSE(sys.ReplaceFile("new.tmp", "Locked.vcf", true, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    EXPECT_FALSE(ec.message().empty());
    EXPECT_FALSE(sys.DeleteFile("Locked.vcf"));
    EXPECT_FALSE(sys.OpenFile("Locked.vcf", OpenMode::CreateOrOpen, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    EXPECT_TRUE(sys.FileExists("new.tmp"));

    try {
        store::WriteCardFile(folder, "Locked.vcf", {"new"});
        FAIL() << "a read-only card was replaced";
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.path(), "E:\\Contacts\\Locked.vcf");
        EXPECT_NE(std::string(error.what()).find("\"E:\\Contacts\\Locked.vcf\""), std::string::npos)
            << error.what();
    }
    store::DeleteCardFile(folder, "Locked");
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Locked.vcf"), old);
    // Nothing but the two files: the temporary file of the failed write is gone.
    platform::FileNames found;
    ASSERT_TRUE(sys.ListFiles("E:\\Contacts", "*", found, ec)) << ec.message();
    std::vector<std::string> names(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Locked.vcf", "new.tmp"}));
}

TEST_F(DriveE, ReplaceIsOneStepOverAnOldFileAndARenameForANewOne) {
    store::ListCardNames(folder);
    store::WriteCardFile(folder, "Jane Doe.vcf", {"first", "card"});
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Jane Doe.vcf"), "first\r\ncard\r\n");
    store::WriteCardFile(folder, "Jane Doe.vcf", {"second"});
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Jane Doe.vcf"), "second\r\n");
    // The same card through another letter case is replaced, not doubled.
    EXPECT_TRUE(store::CardFileExists(folder, "JANE DOE.vcf"));
    store::WriteCardFile(folder, "JANE DOE.VCF", {"third"});
    EXPECT_EQ(store::ListCardNames(folder), std::vector<std::string>{"Jane Doe"});
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Jane Doe.vcf"), "third\r\n");
    // A folder in the way is refused with the system's words.
    ASSERT_TRUE(win32test::MakeFolder("E:\\Contacts\\Folder.vcf"));
    EXPECT_THROW(store::WriteCardFile(folder, "Folder.vcf", {"x"}), store::StoreError);
    EXPECT_EQ(store::ListCardNames(folder), std::vector<std::string>{"Jane Doe"});
}

TEST_F(DriveE, ListFolderGivesEveryEntryAndANewNameIsNeverTakenAway) {
    win32test::WriteFile("E:\\Contacts\\Jane Doe.vcf", "jane");
    win32test::WriteFile("E:\\Contacts\\new.tmp", "new");
    ASSERT_TRUE(win32test::MakeFolder("E:\\Contacts\\Old.vcf"));
    auto& sys = SystemFiles();
    platform::FileNames entries;
    std::error_code ec;
    ASSERT_TRUE(sys.ListFolder("E:\\Contacts\\", entries, ec)) << ec.message();
    std::vector<std::string> names(entries.begin(), entries.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Jane Doe.vcf", "Old.vcf", "new.tmp"}));

    EXPECT_FALSE(sys.RenameToNewName("new.tmp", "JANE DOE.vcf", ec));
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Jane Doe.vcf"), "jane");
    EXPECT_TRUE(sys.RenameToNewName("new.tmp", "Rick Roe.vcf", ec)) << ec.message();
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Rick Roe.vcf"), "new");
}

TEST_F(DriveE, ExportHoldsTheCardUnsharedAndRefusesCopyingOntoIt) {
    win32test::WriteFile("E:\\Contacts\\Jane Doe.vcf", "card bytes\r\n");
    store::ListCardNames(folder);
    ASSERT_TRUE(win32test::MakeFolder("E:\\Exports"));
    {
        store::CardExport exporter(folder, "Jane Doe.vcf");
        // Held without sharing: nobody else can open, replace or delete it meanwhile.
        std::error_code ec;
        EXPECT_FALSE(SystemFiles().OpenFile("E:\\Contacts\\Jane Doe.vcf", OpenMode::Read, ec));
        EXPECT_TRUE(ec);
        EXPECT_FALSE(DeleteFileA("E:\\Contacts\\Jane Doe.vcf"));
        // The save dialog starts at C:\\; nothing changes the current directory.
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        EXPECT_STREQ(current, "E:\\Contacts");
        EXPECT_EQ(SystemFiles().SystemRoot(), "C:\\");
        exporter.CopyTo("E:\\Exports\\copy.vcf");
        for (const char* self : {"E:\\Contacts\\Jane Doe.vcf", "e:\\CONTACTS\\jane doe.VCF",
                                 "E:\\Exports\\..\\Contacts\\.\\Jane Doe.vcf"}) {
            try {
                exporter.CopyTo(self);
                ADD_FAILURE() << "copied onto itself through " << self;
            } catch (const store::StoreError& error) {
                EXPECT_EQ(error.path(), SystemFiles().NativePath(self));
            }
        }
    }
    EXPECT_EQ(win32test::ReadFile("E:\\Exports\\copy.vcf"), "card bytes\r\n");
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Jane Doe.vcf"), "card bytes\r\n");
    EXPECT_EQ(store::ListCardNames(folder), std::vector<std::string>{"Jane Doe"});
}

TEST_F(DriveE, FilesKnowThemselvesByAnyLetterCase) {
    store::ListCardNames(folder);
    auto& sys = SystemFiles();
    std::error_code ec;
    auto file = sys.OpenFile("a.vcf", OpenMode::CreateNew, ec);
    ASSERT_TRUE(file) << ec.message();
    ASSERT_TRUE(file->Write("hello", 5, ec));
    ASSERT_TRUE(file->Flush(ec));
    EXPECT_EQ(file->Size(ec), 5u);
    EXPECT_FALSE(sys.OpenFile("A.VCF", OpenMode::CreateNew, ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    ASSERT_TRUE(file->Close(ec));
    file.reset();
    auto a = sys.OpenFile("a.vcf", OpenMode::Read, ec);
    ASSERT_TRUE(a) << ec.message();
    win32test::WriteFile("E:\\Contacts\\b.vcf", "hello");
    auto b = sys.OpenFile("E:\\Contacts\\b.vcf", OpenMode::Read, ec);
    ASSERT_TRUE(b);
    EXPECT_FALSE(a->SameFileAs(*b));
    std::string content;
    EXPECT_FALSE(sys.ReadWholeFile("missing.vcf", content, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(sys.DirectoryExists("E:\\IPOD_CONTROL\\"));
    EXPECT_FALSE(sys.FileExists("E:\\iPod_Control"));
    EXPECT_EQ(sys.SiblingPath("E:\\Contacts\\c.vcf", "t.tmp"), "E:\\Contacts\\t.tmp");
    EXPECT_EQ(sys.SiblingPath("c.vcf", "t.tmp"), "t.tmp");
    for (const char* name : {"Jane Doe.vcf", ".vcf"})
        EXPECT_TRUE(platform::IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "a\\b.vcf", "a/b", "C:x", "Jane:stream.vcf"})
        EXPECT_FALSE(platform::IsPlainFileName(name)) << name;
}

// What a path names: files (read-only ones too), folders, nothing, and the devices that
// Windows puts in every folder.
TEST_F(DriveE, KindOfTellsFilesFoldersDevicesAndNothing) {
    win32test::WriteFile("E:\\Contacts\\Jane Doe.vcf", "x");
    win32test::WriteFile("E:\\Contacts\\Locked.vcf", "x", FILE_ATTRIBUTE_READONLY);
    const struct {
        const char* path;
        platform::PathKind kind;
    } cases[] = {
        {"E:\\Contacts\\Jane Doe.vcf", platform::PathKind::File},
        {"e:\\contacts\\JANE DOE.VCF", platform::PathKind::File},
        {"E:\\Contacts\\Locked.vcf", platform::PathKind::File},
        {"E:\\Contacts", platform::PathKind::Folder},
        {"E:\\", platform::PathKind::Folder},
        {"E:\\Contacts\\Nobody.vcf", platform::PathKind::Missing},
        {"E:\\No Folder\\Nobody.vcf", platform::PathKind::Missing},
        {"E:\\Contacts\\NUL", platform::PathKind::Other},
        {"E:\\Contacts\\nul.vcf", platform::PathKind::Other},
        {"CON", platform::PathKind::Other},
        {"E:\\Contacts\\com1.vcf", platform::PathKind::Other},
        {"\\\\.\\NUL", platform::PathKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemFiles().KindOf(c.path), c.kind) << c.path;
}

// A person named as a device gets a card that Windows opens as a file: the name as the
// person has it is a device here, the card the import writes is a file holding the card.
TEST_F(DriveE, PeopleNamedAsDevicesGetCardsThatAreFiles) {
    const char* people[] = {"Con", "aux", "NUL", "Prn", "Com1", "lpt9"};
    std::string book;
    for (const char* person : people) {
        EXPECT_EQ(SystemFiles().KindOf(std::string("E:\\Contacts\\") + person + ".vcf"),
                  platform::PathKind::Other)
            << person << " is no device name here";
        book += std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;") + person +
                ";;;\r\nTEL:1\r\nEND:VCARD\r\n";
    }
    win32test::WriteFile("E:\\book.vcf", book);
    const store::ImportPlan plan = store::PlanImport(folder, {"E:\\book.vcf"});
    const store::ImportSummary summary = store::RunImport(folder, plan, store::ExistingCards::Skip);
    EXPECT_EQ(summary.imported, std::size(people)) << store::DescribeSummary(summary);
    for (const char* person : people) {
        const std::string path = std::string("E:\\Contacts\\") + person + "_.vcf";
        EXPECT_EQ(SystemFiles().KindOf(path), platform::PathKind::File) << path;
        EXPECT_EQ(store::ReadCardFile(folder, std::string(person) + "_.vcf").FirstName, person);
    }
    // Written by name, a device name is refused rather than sent to the device.
    store::ContactCard card;
    card.FirstName = "Con";
    EXPECT_THROW(store::WriteCardFile(folder, "Con.vcf",
                                      store::EncodeCardLines(card, folder.CardEncoding())),
                 store::StoreError);
}

// Writing into an existing file: it is opened at its start with its content until resized;
// nothing is ever created, and what is no writable file is refused with its reason.
TEST_F(DriveE, OpenExistingForWritingWritesOnlyIntoAWritableFile) {
    win32test::WriteFile("E:\\Contacts\\Jane Doe.vcf", "old content");
    std::error_code ec;
    auto file = SystemFiles().OpenExistingForWriting("E:\\Contacts\\Jane Doe.vcf", ec);
    ASSERT_TRUE(file) << ec.message();
    EXPECT_EQ(file->Size(ec), 11u);
    ASSERT_TRUE(file->Write("new", 3, ec)) << ec.message();
    ASSERT_TRUE(file->Close(ec)) << ec.message();
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Jane Doe.vcf"), "new content");

    win32test::WriteFile("E:\\Contacts\\Locked.vcf", "kept", FILE_ATTRIBUTE_READONLY);
    const struct {
        const char* path;
        std::errc error;
    } refused[] = {
        {"E:\\Contacts\\Nobody.vcf", std::errc::no_such_file_or_directory},
        {"E:\\No Folder\\Nobody.vcf", std::errc::no_such_file_or_directory},
        {"E:\\Contacts", std::errc::is_a_directory},
        {"E:\\Contacts\\Locked.vcf", std::errc::permission_denied},
        {"E:\\Contacts\\NUL", std::errc::operation_not_supported},
        {"E:\\Contacts\\con.vcf", std::errc::operation_not_supported},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(SystemFiles().OpenExistingForWriting(c.path, ec)) << c.path;
        EXPECT_EQ(ec, c.error) << c.path << ": " << ec.message();
        EXPECT_FALSE(ec.message().empty()) << c.path;
    }
    EXPECT_EQ(GetFileAttributesA("E:\\Contacts\\Nobody.vcf"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(win32test::ReadFile("E:\\Contacts\\Locked.vcf"), "kept");
}

// One volume per drive letter; a path that names nothing lies on none.
TEST_F(DriveE, OnSameVolumeComparesTheDrives) {
    win32test::RequireDrive('F');
    win32test::WriteFile("E:\\Contacts\\Jane Doe.vcf", "x");
    auto& sys = SystemFiles();
    EXPECT_TRUE(sys.OnSameVolume("E:\\", "E:\\Contacts\\"));
    EXPECT_TRUE(sys.OnSameVolume("e:\\contacts\\Jane Doe.vcf", "E:\\iPod_Control"));
    EXPECT_FALSE(sys.OnSameVolume("E:\\", "F:\\"));
    EXPECT_FALSE(sys.OnSameVolume("E:\\Contacts\\", "C:\\"));
    EXPECT_FALSE(sys.OnSameVolume("E:\\", "E:\\Nothing\\"));
    EXPECT_FALSE(sys.OnSameVolume("E:\\Nothing\\", "E:\\"));
}

// What an import stands on: a folder listed by its path, one entry known by two spellings,
// a lock file nobody else can open while it is held, and staging folders that a killed
// import left at the root removed while the held one stays.
TEST_F(DriveE, FoldersByPathEntriesByIdentityAndLocks) {
    auto& fs = SystemFiles();
    win32test::WriteFile("E:\\Contacts\\Jane Doe.vcf", "x");
    platform::FileNames names;
    std::error_code ec;
    ASSERT_TRUE(fs.ListFolder("E:\\Contacts", names, ec)) << ec.message();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              std::vector<std::string>{"Jane Doe.vcf"});
    EXPECT_FALSE(fs.ListFolder("E:\\Missing", names, ec));
    EXPECT_TRUE(ec);

    EXPECT_TRUE(fs.SameEntry("E:\\Contacts", "e:\\iPod_Control\\..\\CONTACTS\\"));
    EXPECT_TRUE(fs.SameEntry("E:\\Contacts\\Jane Doe.vcf", "E:\\CONTACTS\\JANE DOE.VCF"));
    EXPECT_FALSE(fs.SameEntry("E:\\Contacts", "E:\\iPod_Control"));
    EXPECT_FALSE(fs.SameEntry("E:\\Contacts\\Gone.vcf", "E:\\Contacts\\Gone.vcf"));

    ASSERT_TRUE(win32test::MakeFolder("E:\\~kinfolio0000beef.tmp"));
    auto lock = fs.OpenLocked("E:\\~kinfolio0000beef.tmp\\~kinfolio.lock", ec);
    ASSERT_TRUE(lock) << ec.message();
    // Unshared: another opener, in this process or another, is refused while it is held.
    EXPECT_FALSE(fs.OpenLocked("E:\\~kinfolio0000beef.tmp\\~kinfolio.lock", ec));
    EXPECT_EQ(ec, std::errc::resource_unavailable_try_again);

    ASSERT_TRUE(win32test::MakeFolder("E:\\~kinfolio0badf00d.tmp"));
    win32test::WriteFile("E:\\~kinfolio0badf00d.tmp\\~kinfolio12345678.tmp", "BEGIN:VCARD");
    store::RemoveImportLeftovers(folder);
    EXPECT_EQ(GetFileAttributesA("E:\\~kinfolio0badf00d.tmp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA("E:\\~kinfolio0000beef.tmp"), INVALID_FILE_ATTRIBUTES);
    lock.reset();
    store::RemoveImportLeftovers(folder);
    EXPECT_EQ(GetFileAttributesA("E:\\~kinfolio0000beef.tmp"), INVALID_FILE_ATTRIBUTES);
}

TEST(Collation, UserLocaleWithoutRegardToCase) {
    EXPECT_EQ(platform::CompareNames("Jane", "jANE"), 0);
    EXPECT_LT(platform::CompareNames("adam", "Bob"), 0);
    EXPECT_GT(platform::CompareNames("Bob", "adam"), 0);
    EXPECT_LT(platform::CompareNames("Bob", "bobby"), 0);
    EXPECT_LT(platform::CompareNames("", "a"), 0);
    // Accented letters sort with their base letter, not after "z" as their bytes would.
    EXPECT_LT(platform::CompareNames("\xc9mile", "Zed"), 0);
    const int first = platform::CompareNames("\xff", "\xfe");
    EXPECT_NE(first, 0);
    EXPECT_EQ(platform::CompareNames("\xfe", "\xff"), -first);
}

} // namespace
