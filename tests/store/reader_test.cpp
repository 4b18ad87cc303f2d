// The card reader: one table of cards that read, one of cards that don't, then files.
#include "support.h"
#include "tests/support/system_files.h"

#include <cstring>

namespace {

using testsupport::CardText;
using testsupport::ContactsFolderTest;
using testsupport::FillAddress;
using testsupport::Named;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

// Jane Doe's card as written, with one line swapped for another.
std::vector<std::string> JaneWith(std::size_t index, std::string line) {
    // The index follows the order in which BuildCardLines writes: 2 is the name, 3 the formatted
    // name, 4 the note, 5 the phone, 6 the fax, 7 the address, 8 the website and 9 the email. If
    // that order changes, the tables below swap or drop the wrong lines.
    auto lines = store::BuildCardLines(Named("Jane", "Doe"));
    lines[index] = std::move(line);
    return lines;
}

struct ReadCase {
    const char* name;
    std::vector<std::string> lines;
    store::ContactCard expected;
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

// Compares the whole card, so a field that the case doesn't set must come back empty, and a value
// that lands in the wrong field fails too.
TEST_P(Reading, GivesTheFields) {
    EXPECT_EQ(store::ParseCardLines(GetParam().lines), GetParam().expected);
}

// Prefixes match in any letter case, but values keep their bytes, blanks included. The name is
// split at its first semicolon: "n:Doe;Jane;Ann" gives the last name "Doe" and the first name
// "Jane;Ann".
INSTANTIATE_TEST_SUITE_P(
    Cases, Reading,
    ::testing::Values(
        ReadCase{"JaneDoe", JaneWith(0, "begin:vcard"), Named("Jane", "Doe")},
        ReadCase{"Address", JaneWith(7, "adr;home:;;12 Elm Road;Halifax;NS;;Canada"),
                 Named("Jane", "Doe", FillAddress)},
        ReadCase{"OtherOrderAndUpperCasePrefixes",
                 {"END:VCARD", "TEL;HOME:555", "EMAIL;PREF;INTERNET:j@x", "N:Doe;Jane",
                  "ADR;HOME:;;1 Rd;Town;ST;;Land", "URL;HOME:w", "Note:hi", "Tel;Fax:6",
                  "BEGIN:VCARD"},
                 Named("Jane", "Doe",
                       [](store::ContactCard& c) {
                           // Lines are found by prefix, not by place: here the end line comes
                           // first, the begin line last, and there is no formatted name at all.
                           c.Phone = "555";
                           c.Email = "j@x";
                           c.Address = "1 Rd";
                           c.City = "Town";
                           c.ProvinceState = "ST";
                           c.Country = "Land";
                           c.Website = "w";
                           c.Note = "hi";
                           c.Fax = "6";
                       })},
        ReadCase{"BlanksAndBytesKept", JaneWith(5, "tel;home: 555 \xe9"),
                 Named("Jane", "Doe", [](store::ContactCard& c) { c.Phone = " 555 \xe9"; })},
        ReadCase{"LaterSemicolonsStayInFirstName", JaneWith(2, "n:Doe;Jane;Ann"),
                 Named("Jane;Ann", "Doe")},
        ReadCase{"SemicolonInsideAnAddressComponent",
                 JaneWith(7, "adr;home:;;Flat 2;12 Elm Road;Halifax;NS;;Canada"),
                 Named("Jane", "Doe",
                       [](store::ContactCard& c) {
                           // The address is cut by position: the texts up to the next three
                           // semicolons are street, city and province, here "Flat 2", "12 Elm
                           // Road" and "Halifax". One character is then skipped, normally the
                           // second semicolon of "NS;;Canada", and the rest is the country. Here
                           // the skipped character is the "N" of "NS", which leaves "S;;Canada".
                           c.Address = "Flat 2";
                           c.City = "12 Elm Road";
                           c.ProvinceState = "Halifax";
                           c.Country = "S;;Canada";
                       })},
        ReadCase{"NoteOverSeveralLinesAndAPrefixInIt",
                 [] {
                     // As written for a note "first line\r\ntel;home:123" and phone 555.
                     auto lines =
                         store::BuildCardLines(Named("Jane", "Doe", [](store::ContactCard& c) {
                             c.Note = "first line";
                             c.Phone = "555";
                         }));
                     // Index 5 is the phone's line, so the stray line lands between the note and
                     // "tel;home:555". The first line with the prefix wins, which gives "123", and
                     // the note ends with its own line.
                     lines.insert(lines.begin() + 5, "tel;home:123");
                     return lines;
                 }(),
                 Named("Jane", "Doe",
                       [](store::ContactCard& c) {
                           c.Note = "first line";
                           c.Phone = "123";
                       })},
        ReadCase{"FormattedNameIsNeverRead", JaneWith(3, "fn:Someone Else"), Named("Jane", "Doe")},
        ReadCase{"EmptyAndIndentedLinesAreNeverTaken",
                 [] {
                     // The card still reads with an empty line in place of "begin:vcard", so the
                     // reader must not insist on that line.
                     auto lines = JaneWith(0, "");
                     lines.push_back(" n:Wrong;Name");
                     lines.push_back(" tel;home:999");
                     return lines;
                 }(),
                 Named("Jane", "Doe")},
        ReadCase{"LineThatIsExactlyThePrefix", JaneWith(2, "n:;"), Named("", "")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct BadCase {
    const char* name;
    std::vector<std::string> lines;
    const char* why; // part of the message
};

class NotACard : public ::testing::TestWithParam<BadCase> {};

// Only a StoreError passes: an exception of another type escapes the catch and fails the test, as
// does a normal return.
TEST_P(NotACard, IsAClearError) {
    try {
        store::ParseCardLines(GetParam().lines);
        FAIL() << "read as a card";
    } catch (const store::StoreError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().why), std::string::npos)
            << error.what();
    }
}

std::vector<std::string> JaneWithout(std::size_t index) {
    auto lines = JaneWith(0, "begin:vcard");
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    return lines;
}

// Messages quote the missing prefix. An address line needs six semicolons, those of its prefix
// included: "adr;home:;;a;b;c" has five, and "adr;home:;;a;b;c;" has the sixth but nothing after
// it, which is an error of its own. "N;CHARSET=UTF-8:" doesn't start with "n:", so that card
// counts as having no name line.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotACard,
    ::testing::Values(
        BadCase{"Empty", {}, "empty"}, BadCase{"OnlyAnEmptyLine", {""}, "\"n:\""},
        BadCase{"NoName", JaneWithout(2), "\"n:\""}, BadCase{"NoNote", JaneWithout(4), "\"note:\""},
        BadCase{"NoPhone", JaneWithout(5), "\"tel;home:\""},
        BadCase{"NoFax", JaneWithout(6), "\"tel;fax:\""},
        BadCase{"NoAddress", JaneWithout(7), "\"adr;home:;;\""},
        BadCase{"NoWebsite", JaneWithout(8), "\"url;home:\""},
        BadCase{"NoEmail", JaneWithout(9), "\"email;pref;internet:\""},
        BadCase{"NameWithoutSemicolon", JaneWith(2, "n:Doe Jane"), "\";\""},
        BadCase{"AddressWithFiveSemicolons", JaneWith(7, "adr;home:;;a;b;c"), "six"},
        BadCase{"AddressEndingAtItsSixthSemicolon", JaneWith(7, "adr;home:;;a;b;c;"), "sixth"},
        BadCase{"AddressOfAnotherWriter", JaneWith(7, "ADR;HOME:;;;"), "six"},
        BadCase{"NameLineOfAnotherWriter", JaneWith(2, "N;CHARSET=UTF-8:Doe;Jane"), "\"n:\""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using ReadingFiles = ContactsFolderTest;

TEST_F(ReadingFiles, LineEndsOfEveryKind) {
    store::ListCardNames(Folder());
    const auto body =
        store::BuildCardLines(Named("Jane", "Doe", [](store::ContactCard& c) { c.Phone = "1"; }));
    // "\r\r\n" is what a CR LF becomes when text mode on Windows expands its LF once more.
    for (const char* end : {"\r\n", "\n", "\r", "\r\r\n"}) {
        std::string text = CardText(body, end);
        WriteBytes(Card("Jane Doe.vcf"), text);
        EXPECT_EQ(store::ReadCardFile(Folder(), "Jane Doe.vcf").Phone, "1");
        // Cuts exactly one line end, one to three characters long, so the last line stops at the
        // end of the file.
        text.resize(text.size() - std::strlen(end)); // last line without a line end
        text.replace(text.find("note:"), 5, "note:x");
        WriteBytes(Card("Jane Doe.vcf"), text);
        EXPECT_EQ(store::ReadCardFile(Folder(), "Jane Doe.vcf").Note, "x");
    }
}

TEST_F(ReadingFiles, MissingCardNamesTheFile) {
    store::ListCardNames(Folder());
    try {
        store::ReadCardFile(Folder(), "Gone Away.vcf");
        FAIL();
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.path(), Card("Gone Away.vcf").string());
        // The system's own text for a missing file ("No such file or directory" on Linux).
        std::string content;
        std::error_code ec;
        // Asks the same file system for its error, so the expected message follows the system's
        // own wording instead of a fixed text.
        ASSERT_FALSE(
            SystemFiles().ReadWholeFile(Card("Gone Away.vcf").string(), content, ec));
        ASSERT_EQ(ec, std::errc::no_such_file_or_directory);
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" +
                                                 Card("Gone Away.vcf").string() + "\". " +
                                                 ec.message() + ".");
    }
}

TEST_F(ReadingFiles, MalformedCardNamesTheFile) {
    // ParseCardLines is given lines only and can't know the file, so ReadCardFile has to put the
    // path into the error.
    WriteBytes(Card("Empty.vcf"), "");
    store::ListCardNames(Folder());
    try {
        store::ReadCardFile(Folder(), "Empty.vcf");
        FAIL();
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.path(), Card("Empty.vcf").string());
        EXPECT_NE(std::string(error.what()).find(Card("Empty.vcf").string()), std::string::npos);
    }
}

// Cards by other programs: each one reads as a card (the first of a file may have no name,
// but never nothing at all).
TEST_F(ReadingFiles, CardsOfOtherWriters) {
    const fs::path fixtures = KINFOLIO_OTHER_WRITERS;
    if (!fs::is_directory(fixtures))
        GTEST_SKIP() << "the cards of other writers are not beside the checkout: no folder "
                     << fixtures;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".vcf")
            continue;
        ++files;
        fs::copy_file(entry.path(), contacts / entry.path().filename());
        store::ListCardNames(Folder());
        const std::string name = entry.path().filename().string();
        try {
            store::ContactCard card = store::ReadCardFile(Folder(), name);
            // Reading without an error isn't enough: a card with every field empty would mean that
            // no line was understood.
            EXPECT_NE(card, store::ContactCard{}) << name;
        } catch (const store::StoreError& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // Keeps the test from passing on a folder with few or no cards, where the loop would check
    // next to nothing.
    EXPECT_GT(files, 10);
}

} // namespace
