// Import of address-book files as one card per person, and the back-up of every card.
#include "platform/text_encoding.h"
#include "store/export.h"
#include "store/import.h"
#include "store/vcard.h"
#include "support.h"
#include "tests/support/fake_filesystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

namespace store {
// Field by field in failure messages.
void PrintTo(const ContactCard& c, std::ostream* out) {
    *out << "{First=" << c.FirstName << "|Last=" << c.LastName << "|Address=" << c.Address
         << "|City=" << c.City << "|Province=" << c.ProvinceState << "|Country=" << c.Country
         << "|Phone=" << c.Phone << "|Fax=" << c.Fax << "|Email=" << c.Email
         << "|Website=" << c.Website << "|Note=" << c.Note << "}";
}
} // namespace store

namespace {

// What the program's reader shows of a card that an import wrote from this mapping: the
// eleven fields (a card without any name named by its e-mail address), and of a note that
// runs over several lines its first line, as for every card this program writes.
store::ContactCard AsShown(store::ContactCard card) {
    if (card.FirstName.empty() && card.LastName.empty())
        card.FirstName = card.Email;
    card.Note = card.Note.substr(0, card.Note.find_first_of("\r\n"));
    return card;
}

using testsupport::ContactsFolderTest;
using testsupport::EntriesOf;
using testsupport::Named;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

std::string Crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// ---- Splitting a file into cards ---------------------------------------------------------

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> cards;
};

std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, CardsInFileOrder) {
    EXPECT_EQ(store::SplitCards(GetParam().bytes), GetParam().cards);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Split,
    ::testing::Values(
        SplitCase{"TwoCardsTextAround",
                  "junk\r\nBEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n\r\nbegin:vcard\nFN:B\nend:vcard",
                  {"BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n", "begin:vcard\nFN:B\nend:vcard"}},
        SplitCase{"NestedAgentStaysInItsCard",
                  "BEGIN:VCARD\nAGENT:\nBEGIN:VCARD\nFN:X\nEND:VCARD\nFN:A\nEND:VCARD\n",
                  {"BEGIN:VCARD\nAGENT:\nBEGIN:VCARD\nFN:X\nEND:VCARD\nFN:A\nEND:VCARD\n"}},
        SplitCase{"CardTheFileEndsInIsLeftOut",
                  "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\n",
                  {"BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n"}},
        SplitCase{"NoteMentioningBeginIsNoCard",
                  "BEGIN:VCARD\r\nNOTE:BEGIN:VCARD is\r\nEND:VCARD\r\n",
                  {"BEGIN:VCARD\r\nNOTE:BEGIN:VCARD is\r\nEND:VCARD\r\n"}},
        SplitCase{"NoCardAtAll", "Name,Phone\r\nJane,555\r\n", {}},
        SplitCase{"Utf8MarkGoesWithEveryCard",
                  "\xEF\xBB\xBF"
                  "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\nEND:VCARD\n",
                  {"\xEF\xBB\xBF"
                   "BEGIN:VCARD\nFN:A\nEND:VCARD\n",
                   "\xEF\xBB\xBF"
                   "BEGIN:VCARD\nFN:B\nEND:VCARD\n"}},
        SplitCase{
            "Utf16BecomesMarkedUtf8",
            Utf16Le("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n"),
            {"\xEF\xBB\xBF"
             "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n",
             "\xEF\xBB\xBF"
             "BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n"}}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- Values of megabytes -----------------------------------------------------------------

// A card whose one value runs to megabytes: the card file holds it as the writer writes it,
// in the card encoding, whichever way the value was written and whatever that encoding
// makes of its size.
struct LongValueCase {
    const char* name;
    const char* encoding;
    const char* version;
    const char* property; // up to the ":"; a NOTE, else a property that gives an extra line
    const char* written;  // repeated to a few megabytes, as the card writes it
    const char* text;     // the same, as the person's text (the note's line breaks CR LF)
    const char* last;     // once, after the repeats (written as text)
};

class LongValue : public ::testing::TestWithParam<LongValueCase> {};

// The card file of a person of those fields, the extra line (when not empty, in UTF-8) before
// the last of the writer's lines, or the refusal that the writer gives for the fields.
std::string CardFileOf(const store::ContactCard& fields, const std::string& extra,
                       const std::string& encoding) {
    std::vector<std::string> lines;
    try {
        lines = store::EncodeCardLines(fields, encoding);
    } catch (const store::StoreError& error) {
        return std::string("refused: ") + error.what();
    }
    if (!extra.empty()) {
        std::string encoded;
        std::size_t failedAt = 0;
        if (!platform::EncodeText(extra, encoding, encoded, failedAt))
            return "unencodable extra line";
        lines.insert(lines.end() - 1, encoded);
    }
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t offset = static_cast<std::size_t>(at.first - a.begin());
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(offset) + ": \"" + a.substr(offset, 40) +
           "\" against \"" + b.substr(offset, 40) + "\"";
}

TEST_P(LongValue, IsWrittenAsTheWriterWritesIt) {
    const LongValueCase& c = GetParam();
    const std::size_t repeats = (5u << 19) / std::strlen(c.written); // 2.5 MB, several pieces
    std::string written, text;
    for (std::size_t i = 0; i < repeats; ++i) {
        written += c.written;
        text += c.text;
    }
    written += c.last;
    text += c.last;
    const bool note = std::string_view(c.property).substr(0, 4) == "NOTE";
    store::ContactCard fields = Named("Ann", "Long");
    if (note)
        fields.Note = text;
    const std::string extra = note ? std::string() : "title:" + text;
    const std::string expected = CardFileOf(fields, extra, c.encoding);

    // The card's text sized to the card, as the reader hands over one that is mostly its value.
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:") + c.version +
                             "\r\nN:Long;Ann;;;\r\n" + c.property + ":" + written +
                             "\r\nEND:VCARD\r\n";
    std::string bytes;
    try {
        bytes = store::PersonOfCard(std::string(card), c.encoding).bytes;
    } catch (const store::StoreError& error) {
        bytes = std::string("refused: ") + error.what();
    }
    EXPECT_TRUE(bytes == expected) << FirstDifference(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, LongValue,
    ::testing::Values(
        LongValueCase{"Ascii", "windows-1252", "3.0", "NOTE", "x", "x", ""},
        LongValueCase{"AccentsAcrossPieceEnds", "windows-1252", "3.0", "NOTE", "abcd\xC3\xA9"
                      "fgh", "abcd\xC3\xA9"
                      "fgh", "!"},
        LongValueCase{"EscapedLineBreaks", "windows-1252", "3.0", "NOTE", "one\\ntwo\\, ",
                      "one\r\ntwo, ", ""},
        LongValueCase{"FoldedLines", "windows-1252", "3.0", "NOTE", "abcdefgh\r\n ", "abcdefgh",
                      "."},
        LongValueCase{"QuotedPrintable", "windows-1252", "2.1", "NOTE;ENCODING=QUOTED-PRINTABLE",
                      "=C3=A9t=C3=A9 ", "\xC3\xA9t\xC3\xA9 ", ""},
        // Two bytes of UTF-8 become four: the encoded note outgrows the note's memory.
        LongValueCase{"EncodingLongerThanUtf8", "GB18030", "3.0", "NOTE", "\xC2\x80",
                      "\xC2\x80", "end"},
        LongValueCase{"CharacterRefusedInALaterPiece", "windows-1252", "3.0", "NOTE", "x", "x",
                      "\xE4\xB8\xAD"},
        LongValueCase{"ExtraLine", "windows-1252", "3.0", "TITLE", "t\xC3\xA9", "t\xC3\xA9",
                      ""}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- Names -------------------------------------------------------------------------------

TEST(SafeCardName, ReplacesWhatFatCantHoldAndCutsAtACharacter) {
    EXPECT_EQ(store::SafeCardName("A/B\\C:D*E?F\"G<H>I|J\tK"), "A_B_C_D_E_F_G_H_I_J_K");
    EXPECT_EQ(store::SafeCardName("Zoë Ünal"), "Zoë Ünal");
    const std::string longName = std::string(199, 'x') + "é" + "tail";
    const std::string safe = store::SafeCardName(longName);
    EXPECT_EQ(safe, std::string(199, 'x')); // "é" would straddle the limit: cut before it
}

// Names Windows opens as a device whatever their extension get "_" after the device's name,
// in Add (CardFileName), import and sync (SafeCardName) alike; every other name is kept.
TEST(DeviceNames, GetAnUnderscoreWhereWindowsWouldOpenADevice) {
    const std::pair<const char*, const char*> cases[] = {
        {"Con", "Con_"},         {"aux", "aux_"},       {"NUL", "NUL_"},
        {"Prn", "Prn_"},         {"Com1", "Com1_"},     {"lpt9", "lpt9_"},
        {"COM0", "COM0_"},       {"Conin$", "Conin$_"}, {"CONOUT$", "CONOUT$_"},
        {"Com\xC2\xB9", "Com\xC2\xB9_"},   // superscript one
        {"Con  ", "Con_  "},     {"Aux .x", "Aux_ .x"}, {"Nul.tar", "Nul_.tar"},
        // Not devices: a longer word, a number of two digits, a name that only starts so.
        {"Con Smith", "Con Smith"}, {"Connie", "Connie"}, {"Com10", "Com10"},
        {"Com", "Com"},          {"Lpt", "Lpt"},        {" Con", " Con"},
        {"Auxiliary", "Auxiliary"}, {"Com\xC2\xB4", "Com\xC2\xB4"},
    };
    for (const auto& [person, expected] : cases) {
        EXPECT_EQ(store::AvoidDeviceName(person), expected) << person;
        EXPECT_EQ(store::SafeCardName(person), expected) << person;
        EXPECT_EQ(store::IsDeviceName(std::string(person) + ".vcf"),
                  std::string(person) != expected)
            << person;
        EXPECT_FALSE(store::IsDeviceName(std::string(expected) + ".vcf")) << person;
    }
    store::ContactCard card;
    card.FirstName = "Aux";
    card.LastName = ".net";
    EXPECT_EQ(store::CardFileName(card), "Aux_ .net.vcf");
    card.LastName = "Smith";
    EXPECT_EQ(store::CardFileName(card), "Aux Smith.vcf");
}

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The names a card of the contacts folder may have on every system the iPod meets; what the
// sync's state file names is held to it.
TEST(CardNameProblem, RefusesWhatIsNoPlainCardName) {
    const std::pair<std::string, bool> cases[] = {
        {"Jane Doe.vcf", true},           {"Zoë Ünal 2.VCF", true},
        {std::string(251, 'x') + ".vcf", true},
        {std::string(252, 'x') + ".vcf", false},               // 256 UTF-16 units
        {Repeated("\xE4\xB8\xAD", 200) + ".vcf", true},           // 600 bytes, 204 units
        {Repeated("\xF0\x9F\x98\x80", 126) + ".vcf", false},      // 2 units each
        {"../../victim.txt", false},      {"..", false},          {".", false},
        {"", false},                      {"sub/card.vcf", false}, {"sub\\card.vcf", false},
        {"C:card.vcf", false},            {"Con.vcf", false},     {"lpt1 .vcf", false},
        {"notes.txt", false},             {"iTunesDB", false},    {"a\tb.vcf", false},
        {".vcf", false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(store::CardNameProblem(name).empty(), plain) << name;
}

// ---- Planning and writing ----------------------------------------------------------------

class Import : public ContactsFolderTest {
protected:
    void SetUp() override {
        ContactsFolderTest::SetUp();
        Folder().SetCardEncoding("windows-1252");
        store::ListCardNames(Folder());
    }
    void TearDown() override {
        Folder().SetCardEncoding("");
        ContactsFolderTest::TearDown();
    }
    std::string Source(const std::string& name, const std::string& bytes) {
        const fs::path path = root / name;
        WriteBytes(path, bytes);
        return path.string();
    }
    std::map<std::string, std::string> Cards() const {
        std::map<std::string, std::string> cards;
        for (const auto& name : EntriesOf(contacts))
            cards[name] = ReadBytes(contacts / name);
        return cards;
    }
};

const std::string kMixedBook =
    // 2.1, quoted-printable in windows-1252, with a soft line break.
    Crlf({"BEGIN:VCARD", "VERSION:2.1",
          "N;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=", "=FCrgen",
          "TEL;HOME;VOICE:+49 30 1234", "END:VCARD"}) +
    // 3.0 with escapes, and a second card of the same name.
    Crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;Jane;;;", "FN:Jane Doe",
          "NOTE:line one\\nline two\\, with a comma", "EMAIL;TYPE=INTERNET:jane@example.com",
          "END:VCARD"}) +
    Crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;Jane;;;", "TEL;TYPE=CELL:555 0101", "END:VCARD"}) +
    // 4.0, a tel: URI, and only an organisation.
    Crlf({"BEGIN:VCARD", "VERSION:4.0", "ORG:Acme Tools;Sales",
          "TEL;VALUE=uri;TYPE=work:tel:+1-555-0100", "END:VCARD"}) +
    // A name FAT can't hold.
    Crlf({"BEGIN:VCARD", "VERSION:3.0", "N:B/C;A:D;;;", "END:VCARD"}) +
    // A card with nothing to call it by, amid the good ones.
    Crlf({"BEGIN:VCARD", "VERSION:3.0", "TEL:555", "END:VCARD"}) +
    // Only an e-mail address.
    Crlf({"BEGIN:VCARD", "VERSION:3.0", "EMAIL:solo@example.com", "END:VCARD"});

TEST_F(Import, OneCardPerPersonNamedAsTheWriterNamesThem) {
    const std::string book = Source("book.vcf", kMixedBook);
    const store::ImportPlan plan = store::PlanImport(Folder(), {book});
    ASSERT_EQ(plan.unreadable.size(), 1u);
    EXPECT_EQ(plan.unreadable[0].source.position, 6u);
    EXPECT_NE(plan.unreadable[0].message.find("card 6 of \"" + book + "\""), std::string::npos)
        << plan.unreadable[0].message;

    const std::vector<store::PlannedCard> cards = store::PlannedCards(Folder(), plan.files);
    std::vector<std::string> names;
    for (const auto& card : cards)
        names.push_back(card.fileName);
    // A card with no last name is named without a blank nobody typed.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Jürgen Müller.vcf", "Jane Doe.vcf", "Jane Doe 2.vcf",
                                        "Acme Tools.vcf", "A_D B_C.vcf", "solo@example.com.vcf"}));
    EXPECT_EQ(plan.people, 6u);
    EXPECT_EQ(plan.AlreadyThere(), 0u);

    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_EQ(summary.imported, 6u);
    EXPECT_FALSE(summary.Complete()); // the unreadable card
    EXPECT_EQ(Cards().size(), 6u);

    // The card encoding, not UTF-8, and the writer's own lines.
    // The file name is the program's text, UTF-8, whatever the system's narrow encoding.
    const std::string mueller = ReadBytes(contacts / fs::path(u8"Jürgen Müller.vcf"));
    EXPECT_NE(mueller.find("n:M\xFCller;J\xFCrgen\r\n"), std::string::npos) << mueller;
    EXPECT_NE(mueller.find("tel;home:+49 30 1234\r\n"), std::string::npos) << mueller;

    // What the program's reader shows is what the mapping of the original card gives.
    const std::vector<std::string> texts = store::SplitCards(kMixedBook);
    const std::size_t positions[] = {1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < std::size(positions); ++i) {
        const std::vector<store::VCard> original =
            store::ParseVCards(texts[positions[i] - 1], "windows-1252");
        ASSERT_EQ(original.size(), 1u);
        EXPECT_EQ(store::ReadCardFile(Folder(), cards[i].fileName),
                  AsShown(store::MapToContactCard(original[0])))
            << cards[i].fileName;
    }
    const store::ContactCard solo = store::ReadCardFile(Folder(), "solo@example.com.vcf");
    EXPECT_EQ(solo.FirstName, "solo@example.com");
    EXPECT_EQ(solo.Email, "solo@example.com");
}

TEST_F(Import, CarriesWhatTheIpodShowsAndCountsTheRest) {
    const std::string book =
        Source("full.vcf", Crlf({"BEGIN:VCARD",
                                 "VERSION:3.0",
                                 "N:Ray;Zoe;;;",
                                 "FN:Zoe Ray",
                                 "TEL;TYPE=HOME:111",
                                 "TEL;TYPE=CELL:222",
                                 "TEL;TYPE=WORK,FAX:333",
                                 "TEL;TYPE=HOME:444",
                                 "EMAIL;TYPE=WORK:w@example.com",
                                 "EMAIL;TYPE=PREF:p@example.com",
                                 "ADR;TYPE=WORK:;;1 Work St;Worktown;WS;111;Workland",
                                 "ADR;TYPE=HOME:;;2 Home Rd;Hometown;HS;222;Homeland",
                                 "ORG:Acme;Lab",
                                 "TITLE:Chief\\, Tools",
                                 "BDAY:1980-02-03",
                                 "URL:https://one.example",
                                 "URL;TYPE=WORK:https://two.example",
                                 "NOTE:hello",
                                 "PHOTO;ENCODING=b;TYPE=JPEG:AAAA",
                                 "X-SKYPE:zoe",
                                 "UID:123",
                                 "END:VCARD"}));
    const store::ImportPlan plan = store::PlanImport(Folder(), {book});
    ASSERT_EQ(plan.people, 1u);
    EXPECT_EQ(plan.leftOut, 3u); // PHOTO, X-SKYPE, UID
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_TRUE(summary.Complete());
    EXPECT_EQ(summary.leftOut, 3u);

    const std::string bytes = ReadBytes(contacts / "Zoe Ray.vcf");
    const std::string expected =
        Crlf({"begin:vcard", "version:3.0", "n:Ray;Zoe", "fn:Ray Zoe", "note:hello", "tel;home:111",
              "tel;fax:333", "adr;home:;;2 Home Rd;Hometown 222;HS;;Homeland",
              "url;home:https://one.example", "email;pref;internet:p@example.com",
              "tel;type=cell:222", "tel;type=home:444", "email;type=work:w@example.com",
              "adr;type=work:;;1 Work St;Worktown;WS;111;Workland", "org:Acme;Lab",
              "title:Chief\\, Tools", "bday:1980-02-03", "url;type=work:https://two.example",
              "end:vcard"});
    EXPECT_EQ(bytes, expected);
    // The further lines change nothing of what the program's reader shows.
    const store::ContactCard shown = store::ReadCardFile(Folder(), "Zoe Ray.vcf");
    EXPECT_EQ(shown.Phone, "111");
    EXPECT_EQ(shown.Email, "p@example.com");
    EXPECT_EQ(shown.City, "Hometown 222");
}

// Line breaks in values that go on one line read as the window shows the fields: the value's
// lines joined by ", ", empty ones dropped.
TEST_F(Import, LineBreaksInOneLineValuesAreJoinedAsTheFieldsShowThem) {
    const std::string book =
        Source("breaks.vcf", Crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Ray;Zoe;;;",
                                   "TEL;TYPE=HOME:111\\n112", "TEL;TYPE=CELL:222\\n\\n223",
                                   "EMAIL;TYPE=PREF:p@example.com",
                                   "EMAIL;TYPE=WORK:w@example.com\\nwork",
                                   "URL:https://one.example",
                                   "URL;TYPE=WORK:https://two.example\\nsecond",
                                   "BDAY:1980-02-03\\n", "END:VCARD"}));
    const store::ImportPlan plan = store::PlanImport(Folder(), {book});
    ASSERT_EQ(plan.people, 1u);
    ASSERT_TRUE(store::RunImport(Folder(), plan, store::ExistingCards::Skip).Complete());

    const std::string bytes = ReadBytes(contacts / "Zoe Ray.vcf");
    for (const char* line : {"\r\ntel;home:111, 112\r\n", "\r\ntel;type=cell:222, 223\r\n",
                             "\r\nemail;type=work:w@example.com, work\r\n",
                             "\r\nurl;type=work:https://two.example, second\r\n",
                             "\r\nbday:1980-02-03\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line << " in " << bytes;
    EXPECT_EQ(store::ReadCardFile(Folder(), "Zoe Ray.vcf").Phone, "111, 112");
}

TEST_F(Import, TextTheCardEncodingCantHoldLeavesThatCardOut) {
    const std::string book = Source(
        "pl.vcf", Crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Łukasz;Anna;;;", "END:VCARD",
                        "BEGIN:VCARD", "VERSION:3.0", "N:Nowak;Anna;;;", "TITLE:Dział", "END:VCARD",
                        "BEGIN:VCARD", "VERSION:3.0", "N:Kim;Al;;;", "END:VCARD"}));
    const store::ImportPlan plan = store::PlanImport(Folder(), {book});
    // Read fine, but not to be written: said so, naming the card and the character.
    EXPECT_TRUE(plan.unreadable.empty());
    ASSERT_EQ(plan.unwritable.size(), 2u);
    EXPECT_EQ(plan.unwritable[0].message,
              "Cannot write card 1 of \"" + book +
                  "\". The iPod can't show \"Ł\" in the Last Name field with the card encoding "
                  "windows-1252.");
    EXPECT_NE(plan.unwritable[1].message.find("\"ł\" in the TITLE property"), std::string::npos)
        << plan.unwritable[1].message;
    ASSERT_EQ(plan.people, 1u);
    EXPECT_EQ(store::PlannedCards(Folder(), plan.files).at(0).fileName, "Al Kim.vcf");
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_FALSE(summary.Complete());
    const std::string text = store::DescribeSummary(summary);
    EXPECT_NE(
        text.find(
            "Could not be read: 0 cards\nCould not be written: 2 cards\n  Cannot write card 1"),
        std::string::npos)
        << text;
}

TEST_F(Import, CardsAlreadyThereAreSkippedOrReplacedAsChosen) {
    store::WriteCardFile(Folder(), "Jane Doe.vcf", store::EncodeCardLines(Named("Jane", "Doe"), Folder().CardEncoding()));
    const std::string before = ReadBytes(contacts / "Jane Doe.vcf");
    const std::string book =
        Source("b.vcf", Crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;Jane;;;", "TEL:999", "END:VCARD",
                              "BEGIN:VCARD", "VERSION:3.0", "N:Roe;Rick;;;", "END:VCARD"}));
    const store::ImportPlan plan = store::PlanImport(Folder(), {book});
    EXPECT_EQ(plan.AlreadyThere(), 1u);

    store::ImportSummary skip = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_EQ(skip.imported, 1u);
    EXPECT_EQ(skip.skipped, 1u);
    EXPECT_EQ(ReadBytes(contacts / "Jane Doe.vcf"), before);

    store::ImportSummary replace =
        store::RunImport(Folder(), store::PlanImport(Folder(), {book}), store::ExistingCards::Replace);
    EXPECT_EQ(replace.replaced, 2u); // Rick is there now too
    EXPECT_EQ(replace.imported, 0u);
    EXPECT_EQ(store::ReadCardFile(Folder(), "Jane Doe.vcf").Phone, "999");
}

TEST_F(Import, CancelStopsAfterTheCardBeingWritten) {
    std::string book;
    for (int i = 0; i < 10; ++i)
        book +=
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;P" + std::to_string(i) + ";;;\r\nEND:VCARD\r\n";
    const store::ImportPlan plan = store::PlanImport(Folder(), {Source("ten.vcf", book)});
    std::vector<std::size_t> seen;
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip,
                                                          [&](std::size_t done, std::size_t total) {
                                                              EXPECT_EQ(total, 10u);
                                                              seen.push_back(done);
                                                              return done < 3;
                                                          });
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.imported, 3u);
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(EntriesOf(contacts),
              (std::vector<std::string>{"P0 Person.vcf", "P1 Person.vcf", "P2 Person.vcf"}));
    // The folder the new cards were written in first is gone with the import.
    EXPECT_EQ(EntriesOf(root), (std::vector<std::string>{"Contacts", "ten.vcf"}));
    EXPECT_NE(store::DescribeSummary(summary).find("cancelled after 3 cards"), std::string::npos);
}

TEST_F(Import, FilesThatCantBeReadAreNamed) {
    const std::string missing = (root / "gone.vcf").string();
    const std::string notACard = Source("list.csv.vcf", "Name,Phone\r\nJane,555\r\n");
    const store::ImportPlan plan = store::PlanImport(Folder(), {missing, notACard});
    ASSERT_EQ(plan.unreadable.size(), 2u);
    EXPECT_NE(plan.unreadable[0].message.find(missing), std::string::npos);
    EXPECT_NE(plan.unreadable[1].message.find("holds no contact card"), std::string::npos);
    EXPECT_EQ(plan.people, 0u);
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_FALSE(summary.Complete());
    EXPECT_NE(store::DescribeSummary(summary).find("Could not be read: 2 cards"),
              std::string::npos);
}

// Back-up, then import into an empty folder: the same files, byte for byte.
TEST_F(Import, BackUpThenImportGivesTheSameCards) {
    store::WriteCardFile(Folder(), "Jane Doe.vcf",
                         store::EncodeCardLines(Named("Jane", "Doe", [](store::ContactCard& c) {
                             c.Note = "two\r\nlines";
                             c.City = "Montréal";
                         }), Folder().CardEncoding()));
    store::WriteCardFile(Folder(), "Al Bo.vcf", store::EncodeCardLines(Named("Al", "Bo"), Folder().CardEncoding()));
    store::WriteCardFile(Folder(), "Zed Ra.vcf", store::EncodeCardLines(Named("Zed", "Ra"), Folder().CardEncoding()));
    const std::map<std::string, std::string> before = Cards();

    const fs::path backup = root / "backup.vcf";
    EXPECT_EQ(store::ExportAllCards(Folder(), backup.string()), 3u);
    EXPECT_EQ(ReadBytes(backup),
              before.at("Al Bo.vcf") + before.at("Jane Doe.vcf") + before.at("Zed Ra.vcf"));

    for (const auto& [name, bytes] : before)
        fs::remove(contacts / name);
    const store::ImportSummary summary =
        store::RunImport(Folder(), store::PlanImport(Folder(), {backup.string()}), store::ExistingCards::Skip);
    EXPECT_TRUE(summary.Complete()) << store::DescribeSummary(summary);
    EXPECT_EQ(Cards(), before);
}

TEST_F(Import, BackUpFailureLeavesNoHalfFile) {
    store::WriteCardFile(Folder(), "Jane Doe.vcf", store::EncodeCardLines(Named("Jane", "Doe"), Folder().CardEncoding()));
    const fs::path backup = root / "no-such-folder" / "backup.vcf";
    EXPECT_THROW(store::ExportAllCards(Folder(), backup.string()), store::StoreError);
    EXPECT_FALSE(fs::exists(backup));
}

// A volume that fills up midway: the cards before stay whole, the one that failed is named
// and left no trace, and nothing after it is tried.
// An iPod on the in-memory volume: drive C: with its contacts folder.
class FakeVolumeImport : public testsupport::StoreTest {
protected:
    void SetUp() override {
        fake.AddDrive('C');
        fake.AddFolder("C:\\Contacts");
        UseFolder(fake, "C:\\", "windows-1252");
    }
    // The names of the folder's entries, sorted.
    std::vector<std::string> SortedEntries(const std::string& folder) {
        platform::FileNames names;
        std::error_code ec;
        EXPECT_TRUE(fake.ListFolder(folder, names, ec)) << ec.message();
        std::vector<std::string> sorted(names.begin(), names.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    platform::testing::FakeFileSystem fake;
};

// The summary after a stop never says that no card failed: the one whose write stopped the
// import is counted among those that could not be written.
TEST_F(FakeVolumeImport, TheSummaryOfAStopCountsTheCardThatStoppedIt) {
    fake.AddFile("C:\\book.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Ann;;;\r\nEND:VCARD\r\n"
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Poe;Al;;;\r\nEND:VCARD\r\n");
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\book.vcf"});
    ASSERT_EQ(plan.people, 2u);
    fake.FailWritesAfter(0);
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    fake.FailWritesAfter(std::nullopt);
    ASSERT_TRUE(summary.failure.has_value());
    EXPECT_TRUE(summary.unwritable.empty());
    const std::string text = store::DescribeSummary(summary);
    EXPECT_NE(text.find("stopped after 0 cards"), std::string::npos) << text;
    EXPECT_NE(text.find("Could not be written: 1 card"), std::string::npos) << text;
    EXPECT_EQ(text.find("Could not be written: 0"), std::string::npos) << text;
    EXPECT_NE(store::DescribeCounts(summary).find("Could not be written: 1 card"),
              std::string::npos);
}

TEST_F(FakeVolumeImport, AFullVolumeStopsAtTheCardThatFailed) {
    std::string book;
    for (int i = 0; i < 5; ++i)
        book +=
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;P" + std::to_string(i) + ";;;\r\nEND:VCARD\r\n";
    fake.AddFile("C:\\book.vcf", book);
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\book.vcf"});
    ASSERT_EQ(plan.people, 5u);

    const std::size_t cardSize = store::PlannedCards(Folder(), plan.files).at(0).bytes.size();
    fake.FailWritesAfter(2 * cardSize + cardSize / 2);
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    ASSERT_TRUE(summary.failure.has_value());
    EXPECT_EQ(summary.failure->source.position, 3u);
    EXPECT_EQ(summary.imported, 2u);
    const std::string text = store::DescribeSummary(summary);
    EXPECT_NE(text.find("stopped after 2 cards"), std::string::npos) << text;
    EXPECT_NE(text.find("P2 Person.vcf"), std::string::npos) << text;
    // The cards written before the failure are made durable all the same.
    EXPECT_EQ(fake.syncVolumeCalls(), 1);
    fake.FailWritesAfter(std::nullopt);
    EXPECT_EQ(store::ListCardNames(Folder()), (std::vector<std::string>{"P0 Person", "P1 Person"}));
    // Nothing of the writing is left: no temporary file, no folder for them.
    EXPECT_EQ(SortedEntries("C:\\Contacts\\"),
              (std::vector<std::string>{"P0 Person.vcf", "P1 Person.vcf"}));
    EXPECT_EQ(SortedEntries("C:\\"), (std::vector<std::string>{"Contacts", "book.vcf"}));
}

// Whether a card is on the iPod already is the volume's word, which here ignores letter case:
// the one read of the folder that spares asking name by name must not miss such a name.
TEST_F(FakeVolumeImport, NamesAVolumeIgnoringCaseTakesForOneAnotherAreAlreadyThere) {
    fake.AddFile("C:\\Contacts\\jane DOE.VCF", "kept");
    fake.AddFolder("C:\\Contacts\\Sam Roe.vcf");
    std::string book;
    for (const char* name : {"Doe;Jane", "Roe;Rick", "Roe;Sam"})
        book += std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + name + ";;;\r\nEND:VCARD\r\n";
    fake.AddFile("C:\\book.vcf", book);
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\book.vcf"});
    ASSERT_EQ(plan.people, 3u);
    EXPECT_EQ(plan.AlreadyThere(), 1u); // Jane; Sam's name is a folder's, no card's

    // A card that came after the question is taken as one already there: skipped, as asked.
    fake.AddFile("C:\\Contacts\\RICK ROE.vcf", "came meanwhile");
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_EQ(summary.skipped, 2u);
    EXPECT_EQ(summary.imported, 0u);
    for (const auto& [file, bytes] : {std::pair<const char*, const char*>{"Jane Doe.vcf", "kept"},
                                      {"Rick Roe.vcf", "came meanwhile"}}) {
        std::string kept;
        std::error_code ec;
        ASSERT_TRUE(fake.ReadWholeFile(std::string("C:\\Contacts\\") + file, kept, ec));
        EXPECT_EQ(kept, bytes) << file;
    }
    // Sam's card can't be written over a folder: the import stops there and says so.
    ASSERT_TRUE(summary.failure.has_value());
    EXPECT_NE(summary.failure->message.find("Sam Roe.vcf"), std::string::npos)
        << summary.failure->message;
}

// Two people whose names the volume takes for one (letter case outside ASCII, as FAT's upcase
// table has it) both keep their card: the second is numbered.
TEST_F(FakeVolumeImport, PeopleTheVolumeTakesForOneKeepTheirCards) {
    std::string book;
    for (const char* name : {"Roe;\xC3\x89mile;;;\r\nTEL:1", "Roe;\xC3\xA9mile;;;\r\nTEL:2"})
        book += std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + name + "\r\nEND:VCARD\r\n";
    fake.AddFile("C:\\book.vcf", book);
    const store::ImportSummary summary =
        store::RunImport(Folder(), store::PlanImport(Folder(), {"C:\\book.vcf"}), store::ExistingCards::Replace);
    EXPECT_FALSE(summary.failure.has_value());
    EXPECT_EQ(summary.imported, 2u);
    EXPECT_EQ(summary.replaced, 0u);
    auto names = store::ListCardNames(Folder());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"\xC3\x89mile Roe", "\xC3\xA9mile Roe 2"}));
    EXPECT_EQ(store::ReadCardFile(Folder(), "\xC3\x89mile Roe.vcf").Phone, "1");
    EXPECT_EQ(store::ReadCardFile(Folder(), "\xC3\xA9mile Roe 2.vcf").Phone, "2");
}

// Cards are written without a flush each and the volume is synced once, however the import
// ends; an import that writes nothing syncs nothing.
TEST_F(FakeVolumeImport, SyncsOnceAtTheEnd) {
    std::string book;
    for (int i = 0; i < 4; ++i)
        book +=
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;P" + std::to_string(i) + ";;;\r\nEND:VCARD\r\n";
    fake.AddFile("C:\\book.vcf", book);
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\book.vcf"});
    ASSERT_EQ(plan.people, 4u);

    const store::ImportSummary cancelled = store::RunImport(Folder(), 
        plan, store::ExistingCards::Skip, [](std::size_t done, std::size_t) { return done < 2; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.imported, 2u);
    EXPECT_EQ(fake.syncVolumeCalls(), 1);

    const store::ImportPlan again = store::PlanImport(Folder(), {"C:\\book.vcf"});
    const store::ImportSummary whole = store::RunImport(Folder(), again, store::ExistingCards::Skip);
    EXPECT_EQ(whole.imported, 2u);
    EXPECT_EQ(whole.skipped, 2u);
    EXPECT_EQ(fake.syncVolumeCalls(), 2);

    const store::ImportSummary nothing =
        store::RunImport(Folder(), store::PlanImport(Folder(), {"C:\\book.vcf"}), store::ExistingCards::Skip);
    EXPECT_EQ(nothing.skipped, 4u);
    EXPECT_EQ(fake.syncVolumeCalls(), 2);
}

// A card that another import writes while this one runs is a card already there: skipped or
// replaced as chosen, never the end of the import.
TEST_F(FakeVolumeImport, ACardWrittenMeanwhileIsOneAlreadyThere) {
    std::string book;
    for (int i = 0; i < 3; ++i)
        book +=
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;P" + std::to_string(i) + ";;;\r\nEND:VCARD\r\n";
    fake.AddFile("C:\\book.vcf", book);
    for (const store::ExistingCards existing :
         {store::ExistingCards::Skip, store::ExistingCards::Replace}) {
        fake.AddFile("C:\\Contacts\\P1 Person.vcf", "theirs");
        const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\book.vcf"});
        // Theirs came after the folder was read for this import.
        fake.DeleteFile("C:\\Contacts\\P1 Person.vcf");
        store::ImportSummary summary =
            store::RunImport(Folder(), plan, existing, [&](std::size_t done, std::size_t) {
                if (done == 1)
                    fake.AddFile("C:\\Contacts\\P1 Person.vcf", "theirs");
                return true;
            });
        EXPECT_FALSE(summary.failure.has_value()) << summary.failure->message;
        const bool skip = existing == store::ExistingCards::Skip;
        EXPECT_EQ(summary.imported, 2u);
        EXPECT_EQ(summary.skipped, skip ? 1u : 0u);
        EXPECT_EQ(summary.replaced, skip ? 0u : 1u);
        EXPECT_EQ(fake.Content("C:\\Contacts\\P1 Person.vcf") == "theirs", skip);
        for (const char* name : {"P0 Person.vcf", "P1 Person.vcf", "P2 Person.vcf"})
            fake.DeleteFile(std::string("C:\\Contacts\\") + name);
    }
}

// Staging folders that killed imports left beside the contacts folder go with the next
// import, partial files and all; the one a running import holds stays.
TEST_F(FakeVolumeImport, LeftoverStagingFoldersGoUnlessInUse) {
    fake.AddFile("C:\\~kinfolio0badf00d.tmp\\~kinfolio12345678.tmp", "BEGIN:VCARD\r\nN:Ha");
    fake.AddFile("C:\\~kinfolio0000beef.tmp\\~kinfolio.lock");
    fake.HoldLock("C:\\~kinfolio0000beef.tmp\\~kinfolio.lock");
    fake.AddFolder("C:\\~kinfolioempty.tmp");
    fake.AddFile("C:\\~kinfolio00000001.tmp", "a file, not a staging folder");
    fake.AddFile("C:\\book.vcf",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nEND:VCARD\r\n");
    const store::ImportSummary summary =
        store::RunImport(Folder(), store::PlanImport(Folder(), {"C:\\book.vcf"}), store::ExistingCards::Skip);
    EXPECT_EQ(summary.imported, 1u);
    std::vector<std::string> root = fake.Entries("C:\\");
    std::sort(root.begin(), root.end());
    EXPECT_EQ(root, (std::vector<std::string>{"Contacts", "book.vcf", "~kinfolio00000001.tmp",
                                              "~kinfolio0000beef.tmp"}));
    // Once its import has ended, program start removes it too.
    fake.HoldLock("C:\\~kinfolio0000beef.tmp\\~kinfolio.lock", false);
    store::RemoveImportLeftovers(Folder());
    EXPECT_FALSE(fake.HasFolder("C:\\~kinfolio0000beef.tmp"));
}

// An import stages its new cards in a locked folder of its own, which a clean-up running
// meanwhile leaves alone, and which is gone when the import ends.
TEST_F(FakeVolumeImport, StagesInALockedFolderOfItsOwn) {
    std::string book;
    for (int i = 0; i < 3; ++i)
        book +=
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;P" + std::to_string(i) + ";;;\r\nEND:VCARD\r\n";
    fake.AddFile("C:\\book.vcf", book);
    std::vector<std::string> staging;
    const store::ImportSummary summary =
        store::RunImport(Folder(), store::PlanImport(Folder(), {"C:\\book.vcf"}), store::ExistingCards::Skip,
                         [&](std::size_t, std::size_t) {
                             store::RemoveImportLeftovers(Folder()); // another program starting meanwhile
                             for (const std::string& name : fake.Entries("C:\\"))
                                 if (name.rfind("~kinfolio", 0) == 0 &&
                                     fake.HasFile("C:\\" + name + "\\~kinfolio.lock"))
                                     staging.push_back(name);
                             return true;
                         });
    EXPECT_EQ(summary.imported, 3u);
    ASSERT_EQ(staging.size(), 3u);
    EXPECT_EQ(staging[0], staging[2]);
    EXPECT_EQ(fake.Entries("C:\\").size(), 2u); // Contacts, book.vcf
}

// A card the file ends in before its END:VCARD line (a copy cut short) is not imported as if
// whole: it is named as one that could not be read, and the cards before it import.
TEST_F(FakeVolumeImport, ACutOffCardIsRefusedByName) {
    fake.AddFile("C:\\book.vcf",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nEND:VCARD\r\n"
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Rick;;;\r\nTEL:+1 55");
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\book.vcf"});
    EXPECT_EQ(plan.people, 1u);
    ASSERT_EQ(plan.unreadable.size(), 1u);
    EXPECT_EQ(plan.unreadable[0].message,
              "Cannot read card 2 of \"C:\\book.vcf\". It ends before its END:VCARD line: the "
              "file may have been cut off.");
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_FALSE(summary.Complete());
    EXPECT_EQ(summary.unreadable.size(), 1u);
    EXPECT_EQ(store::ListCardNames(Folder()), std::vector<std::string>{"Jane Doe"});
}

// Names with no blank at either end that nobody typed; the card keeps its fields as they are.
TEST_F(FakeVolumeImport, CardNamesHaveNoStrayBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"N:;Konfuzius;;;", "Konfuzius.vcf"}, {"N:Dawson ;Frank;;;", "Frank Dawson.vcf"},
        {"N:SOMENAME;;;;", "SOMENAME.vcf"},   {"N:CON; ;;;", "CON_.vcf"},
        {"N:\tLu ;  Ed ;;;", "Ed Lu.vcf"},    {"ORG:Acme Tools", "Acme Tools.vcf"},
    };
    for (const auto& [line, expected] : cases) {
        fake.AddFile("C:\\one.vcf", std::string("BEGIN:VCARD\r\nVERSION:3.0\r\n") + line +
                                               "\r\nEND:VCARD\r\n");
        const std::vector<store::PlannedCard> cards = store::PlannedCards(Folder(), {"C:\\one.vcf"});
        ASSERT_EQ(cards.size(), 1u) << line;
        EXPECT_EQ(cards[0].fileName, expected) << line;
    }
    // Only blanks are no name at all.
    fake.AddFile("C:\\one.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN: ; ;;;\r\nEND:VCARD\r\n");
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\one.vcf"});
    EXPECT_EQ(plan.people, 0u);
    ASSERT_EQ(plan.unreadable.size(), 1u);
    EXPECT_NE(plan.unreadable[0].message.find("no name"), std::string::npos);
}

// Folders are read for their .vcf files in name order; one that can't be read is named.
TEST_F(FakeVolumeImport, FoldersGiveTheirCardFilesInNameOrder) {
    for (const char* name : {"b.vcf", "A.VCF", "notes.txt", "c.vcf"})
        fake.AddFile(std::string("C:\\book\\") + name,
                            std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + name +
                                ";X;;;\r\nEND:VCARD\r\n");
    fake.AddFolder("C:\\book\\sub.vcf");
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\book", "C:\\missing"});
    EXPECT_EQ(plan.files, (std::vector<std::string>{"C:\\book\\A.VCF", "C:\\book\\b.vcf",
                                                    "C:\\book\\c.vcf", "C:\\missing"}));
    EXPECT_EQ(plan.people, 3u);
    ASSERT_EQ(plan.unreadable.size(), 1u);
    EXPECT_NE(plan.unreadable[0].message.find("C:\\missing"), std::string::npos);
}

// A back-up is never written into the contacts folder, where it would be a contact.
TEST_F(FakeVolumeImport, BackUpIntoTheContactsFolderIsRefused) {
    store::WriteCardFile(Folder(), "Bob Two.vcf", store::EncodeCardLines(Named("Bob", "Two"), Folder().CardEncoding()));
    const std::string bob = fake.Content("C:\\Contacts\\Bob Two.vcf");
    for (const char* target : {"C:\\Contacts\\x.vcf", "C:\\Contacts\\Bob Two.vcf",
                               "C:\\Contacts\\..\\Contacts\\y.vcf"}) {
        try {
            store::ExportAllCards(Folder(), target);
            ADD_FAILURE() << target << " was written";
        } catch (const store::StoreError& error) {
            EXPECT_NE(std::string(error.what()).find("contacts folder"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(fake.Entries("C:\\Contacts"), std::vector<std::string>{"Bob Two.vcf"});
    EXPECT_EQ(fake.Content("C:\\Contacts\\Bob Two.vcf"), bob);
    EXPECT_EQ(store::ExportAllCards(Folder(), "C:\\backup.vcf"), 1u);
    EXPECT_EQ(fake.Content("C:\\backup.vcf"), bob);
}

// The real cards of other writers: every one imports, and reads back as its mapping.
TEST_F(Import, CardsOfOtherWriters) {
    const fs::path fixtures = KINFOLIO_OTHER_WRITERS;
    if (!fs::is_directory(fixtures))
        GTEST_SKIP() << "the cards of other writers are not at " << fixtures;
    Folder().SetCardEncoding("UTF-8");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fixtures))
        if (entry.path().extension() == ".vcf")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    const store::ImportPlan plan = store::PlanImport(Folder(), files);
    EXPECT_TRUE(plan.unreadable.empty()) << plan.unreadable.front().message;
    EXPECT_GE(plan.people, files.size());
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    ASSERT_TRUE(summary.Complete()) << store::DescribeSummary(summary);
    for (const store::PlannedCard& card : store::PlannedCards(Folder(), plan.files)) {
        std::string bytes = ReadBytes(card.source.file);
        const std::vector<std::string> texts = store::SplitCards(bytes);
        const auto parsed = store::ParseVCards(texts.at(card.source.position - 1), "UTF-8");
        ASSERT_EQ(parsed.size(), 1u) << card.fileName;
        EXPECT_EQ(store::ReadCardFile(Folder(), card.fileName), AsShown(store::MapToContactCard(parsed[0])))
            << card.fileName << " from " << store::DescribeSource(card.source);
    }
}

} // namespace
