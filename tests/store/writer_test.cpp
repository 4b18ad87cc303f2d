// The card format and writing, in real folders and, for injected failures, in memory.
#include "support.h"
#include "tests/support/fake_filesystem.h"

namespace {

using testsupport::CardText;
using testsupport::ContactsFolderTest;
using testsupport::EntriesOf;
using testsupport::FillAddress;
using testsupport::Named;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

TEST(CardFormat, JaneDoeIsTheExact140Bytes) {
    const std::string expected = "begin:vcard\r\nversion:3.0\r\nn:Doe;Jane\r\nfn:Doe Jane\r\n"
                                 "note:\r\ntel;home:\r\ntel;fax:\r\nadr;home:;;;;;;\r\n"
                                 "url;home:\r\nemail;pref;internet:\r\nend:vcard\r\n";
    ASSERT_EQ(expected.size(), 140u);
    EXPECT_EQ(CardText(store::BuildCardLines(Named("Jane", "Doe"))), expected);
    EXPECT_EQ(store::CardFileName(Named("Jane", "Doe")), "Jane Doe.vcf");
}

struct LineCase {
    const char* name;
    store::ContactCard card;
    std::size_t index; // line checked
    std::string line;
};

store::ContactCard With(void (*fill)(store::ContactCard&)) {
    return Named("Jane", "Doe", fill);
}

class CardLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CardLines, LineIsAsWritten) {
    auto lines = store::BuildCardLines(GetParam().card);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[GetParam().index], GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardLines,
    ::testing::Values(
        LineCase{"FullAddress", With(FillAddress), 7, "adr;home:;;12 Elm Road;Halifax;NS;;Canada"},
        LineCase{"CountryAlone", With([](store::ContactCard& c) { c.Country = "Canada"; }), 7,
                 "adr;home:;;;;;;Canada"},
        LineCase{"SemicolonInNameAddsAComponent", Named("Jane", "Do;e"), 2, "n:Do;e;Jane"},
        LineCase{"FormattedNameLastFirst", Named("Jane", "Doe"), 3, "fn:Doe Jane"},
        LineCase{"CommasAndSemicolonsVerbatim",
                 With([](store::ContactCard& c) { c.Phone = "555;1,2\\3"; }), 5,
                 "tel;home:555;1,2\\3"},
        LineCase{"BlanksKept", With([](store::ContactCard& c) { c.Email = " a@b "; }), 9,
                 "email;pref;internet: a@b "},
        LineCase{"BytesOutsideAscii", With([](store::ContactCard& c) {
                     c.City = "Montr\xe9"
                              "al";
                 }),
                 7,
                 "adr;home:;;;Montr\xe9"
                 "al;;;"},
        LineCase{"Website", With([](store::ContactCard& c) { c.Website = "www.x.example"; }), 8,
                 "url;home:www.x.example"},
        LineCase{"Fax", With([](store::ContactCard& c) { c.Fax = "555-0100"; }), 6,
                 "tel;fax:555-0100"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CardFormat, TrailingBlankStaysInTheFileName) {
    EXPECT_EQ(store::CardFileName(Named("Jane ", "Doe")), "Jane  Doe.vcf");
}

using Writing = ContactsFolderTest;

TEST_F(Writing, NoteWithALineBreakGivesTwelveLines) {
    store::ListCardNames(Folder());
    store::ContactCard card = Named("Jane", "Doe");
    card.Note = "first\r\nsecond";
    store::WriteCardFile(Folder(), "Jane Doe.vcf", store::BuildCardLines(card));
    std::string bytes = ReadBytes(Card("Jane Doe.vcf"));
    std::size_t lineEnds = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2))
        ++lineEnds;
    EXPECT_EQ(lineEnds, 12u);
    EXPECT_NE(bytes.find("\r\nnote:first\r\nsecond\r\ntel;home:"), std::string::npos);
}

TEST_F(Writing, ReplacingLeavesExactlyTheNewTextAndNoTemporaryFile) {
    store::ListCardNames(Folder());
    store::ContactCard full = Named("Jane", "Doe");
    full.Note = std::string(500, 'n');
    store::WriteCardFile(Folder(), "Jane Doe.vcf", store::BuildCardLines(full));
    EXPECT_TRUE(store::CardFileExists(Folder(), "Jane Doe.vcf"));
    store::WriteCardFile(Folder(), "Jane Doe.vcf", store::BuildCardLines(Named("Jane", "Doe")));
    EXPECT_EQ(fs::file_size(Card("Jane Doe.vcf")), 140u);
    EXPECT_EQ(EntriesOf(contacts), std::vector<std::string>{"Jane Doe.vcf"});
}

TEST_F(Writing, CardReadBackEqualsWhatWasWritten) {
    store::ListCardNames(Folder());
    // Fields are UTF-8; the card holds them in the card encoding and gives them back.
    store::ContactCard card{"J\xc3\xa9r\xc3\xb4me",
                            "O'Brien",
                            "Flat 2, 12 Elm Road",
                            "Halifax",
                            "NS",
                            "Canada",
                            " 555 ",
                            "555-0100",
                            "j@x.example",
                            "www.x.example",
                            "Met, at; the fair"};
    store::WriteCardFile(Folder(), store::CardFileName(card), store::EncodeCardLines(card, Folder().CardEncoding()));
    EXPECT_EQ(store::ReadCardFile(Folder(), "J\xc3\xa9r\xc3\xb4me O'Brien.vcf"), card);
}

class RefusedNames : public ContactsFolderTest,
                     public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedNames, NothingIsTouchedAndTheErrorNamesTheFile) {
    WriteBytes(Card("Jane Doe.vcf"), "old");
    store::ListCardNames(Folder());
    const std::string name = "Jane" + GetParam() + "Doe.vcf";
    try {
        store::WriteCardFile(Folder(), name, store::BuildCardLines(Named("Jane", "Doe")));
        FAIL() << "written";
    } catch (const store::StoreError& error) {
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
    EXPECT_EQ(EntriesOf(contacts), std::vector<std::string>{"Jane Doe.vcf"});
    EXPECT_EQ(EntriesOf(root), std::vector<std::string>{"Contacts"});
    EXPECT_FALSE(store::CardFileExists(Folder(), name));
}

INSTANTIATE_TEST_SUITE_P(Characters, RefusedNames,
                         ::testing::Values("\\", "/", ":", "*", "?", "\"", "<", ">", "|",
                                           std::string(1, '\x01'), "\t", "\n",
                                           std::string(1, '\x1f'), std::string(1, '\x7f'),
                                           "/../../"));

TEST_F(Writing, FailureLeavesTheOldCardAndNoTemporaryFile) {
    fs::create_directory(Card("Folder.vcf"));
    WriteBytes(Card("Locked.vcf"), "old");
    testsupport::MakeReadOnly(Card("Locked.vcf"));
    store::ListCardNames(Folder());
    for (const char* name : {"Folder.vcf", "Locked.vcf"}) {
        try {
            store::WriteCardFile(Folder(), name, {"new"});
            ADD_FAILURE() << name << " written";
        } catch (const store::StoreError& error) {
            EXPECT_EQ(error.path(), (contacts / name).string());
            EXPECT_NE(std::string(error.what()).find((contacts / name).string()),
                      std::string::npos);
        }
    }
    EXPECT_EQ(ReadBytes(Card("Locked.vcf")), "old");
    EXPECT_EQ(EntriesOf(contacts), (std::vector<std::string>{"Folder.vcf", "Locked.vcf"}));
}

// A device that fills up, won't flush or won't rename: the old card stays whole.
struct InjectedFailure {
    const char* name;
    void (*inject)(platform::testing::FakeFileSystem&);
};

using AtomicReplace = testsupport::StoreTestWithParam<InjectedFailure>;

TEST_P(AtomicReplace, OldCardIntactAndNothingLeft) {
    platform::testing::FakeFileSystem fake;
    fake.AddDrive('E', platform::testing::kDriveRemovable);
    const std::string old = CardText(store::BuildCardLines(Named("Jane", "Doe")));
    fake.AddFile("E:\\Contacts\\Jane Doe.vcf", old);
    UseFolder(fake, "E:\\");
    store::ListCardNames(Folder());
    GetParam().inject(fake);
    store::ContactCard card = Named("Jane", "Doe");
    card.Note = "a longer note than before";
    try {
        store::WriteCardFile(Folder(), "Jane Doe.vcf", store::BuildCardLines(card));
        FAIL() << "the failure went unnoticed";
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.path(), "E:\\Contacts\\Jane Doe.vcf");
        EXPECT_NE(std::string(error.what()).find("E:\\Contacts\\Jane Doe.vcf"), std::string::npos);
    }
    EXPECT_EQ(fake.Content("E:\\Contacts\\Jane Doe.vcf"), old);
    EXPECT_EQ(fake.Entries("E:\\Contacts\\"), std::vector<std::string>{"Jane Doe.vcf"});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AtomicReplace,
    ::testing::Values(
        InjectedFailure{"DeviceFullAtOnce", [](auto& f) { f.FailWritesAfter(0); }},
        InjectedFailure{"DeviceFullHalfway", [](auto& f) { f.FailWritesAfter(60); }},
        InjectedFailure{"DeviceGone",
                        [](auto& f) { f.FailWritesAfter(10, std::errc::no_such_device); }},
        InjectedFailure{"FlushFails", [](auto& f) { f.FailFlush(std::errc::io_error); }},
        InjectedFailure{"RenameFails",
                        [](auto& f) { f.FailReplace(std::errc::read_only_file_system); }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
