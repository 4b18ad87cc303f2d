// Cards of other programs: the real ones of other writers, small cards for each rule of
// reading and mapping, and the vCard model itself.
#include "store/vcard.h"
#include "support.h"

#include <set>

namespace {

using testsupport::ContactsFolderTest;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

store::ContactCard Card(std::string first, std::string last, std::string address,
                        std::string city, std::string provinceState, std::string country,
                        std::string phone, std::string fax, std::string email,
                        std::string website, std::string note) {
    return {std::move(first), std::move(last), std::move(address), std::move(city),
            std::move(provinceState), std::move(country), std::move(phone), std::move(fax),
            std::move(email), std::move(website), std::move(note)};
}

// Reads every card with a known card encoding, restored afterwards.
class OtherWriters : public ContactsFolderTest {
protected:
    void SetUp() override {
        ContactsFolderTest::SetUp();
        Folder().SetCardEncoding("windows-1251");
        store::ListCardNames(Folder());
    }
    void TearDown() override {
        Folder().SetCardEncoding("");
        ContactsFolderTest::TearDown();
    }
    store::ContactCard Read(const std::string& bytes) {
        WriteBytes(contacts / "Card.vcf", bytes);
        return store::ReadCardFile(Folder(), "Card.vcf");
    }
};

// ---- The fixtures -------------------------------------------------------------------------

const std::string kDisclaimer =
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" AND ANY "
    "EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF "
    "MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL "
    "THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, "
    "SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT "
    "OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS "
    "INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT "
    "LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE "
    "OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.";

struct FixtureCase {
    const char* file;
    store::ContactCard expected;
};

const std::vector<FixtureCase>& Fixtures() {
    static const std::vector<FixtureCase> cases = {
        // Five cards; the first has only an e-mail address.
        {"John_Doe_ANDROID.vcf",
         Card("", "", "", "", "", "", "", "", "john.doe@company.com", "", "")},
        {"John_Doe_BLACK_BERRY.vcf",
         Card("john", "Doe", "", "", "", "", "+96123456789", "", "", "", "")},
        {"John_Doe_EVOLUTION.vcf",
         Card("John", "Doe", "ASB-123, 15 Crescent moon drive", "Albaney 12345", "New York",
              "United States of America", "905-666-1234", "", "john.doe@ibm.com",
              "http://www.ibm.com", kDisclaimer)},
        {"John_Doe_GMAIL.vcf",
         Card("John", "Doe",
              "Crescent moon drive, 555-asd, Nice Area, Albaney, New York 12345, United States "
              "of America",
              "", "", "", "905-666-1234", "", "john.doe@ibm.com", "http://www.ibm.com",
              kDisclaimer + "\r\nFavotire Color: Blue")},
        {"John_Doe_IPHONE.vcf",
         Card("John", "Doe", "Silicon Alley 5,", "New York 12345", "New York",
              "United States of America", "905-666-1234", "905-888-1234", "john.doe@ibm.com",
              "http://www.ibm.com", "")},
        {"John_Doe_LOTUS_NOTES.vcf",
         Card("John", "Doe", "25334, South cresent drive, Building 5, 3rd floo r",
              "New York NYC887", "New York", "U.S.A.", "+1 (212) 204-34456", "00-1-212-555-7777",
              "john.doe@ibm.com", "http://www.sun.com",
              "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\"\r\n"
              "AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO , THE\r\n"
              "IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR P URPOSE\r\n"
              "ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT OWNER OR CONTRIBUTOR S BE\r\n"
              "LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR\r\n"
              "CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF\r\n"
              " SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS \r\n"
              "INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN\r\n"
              " CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE)\r\n"
              "A RISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE\r\n"
              " POSSIBILITY OF SUCH DAMAGE.")},
        {"John_Doe_MAC_ADDRESS_BOOK.vcf",
         Card("John", "Doe", "Silicon Alley 5,", "New York 12345", "New York",
              "United States of America", "905-666-1234", "905-888-1234", "john.doe@ibm.com",
              "http://www.ibm.com", kDisclaimer + "\r\nFavotire Color: Blue")},
        {"John_Doe_MS_OUTLOOK.vcf",
         Card("John", "Doe", "Silicon Alley 5,", "New York 12345", "New York",
              "United States of America", "(905) 666-1234", "", "john.doe@ibm.cm",
              "http://www.ibm.com",
              "THIS SOFTWARE IS PROVIDED BY GEORGE EL-HADDAD ''AS IS'' AND ANY EXPRESS OR "
              "IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF "
              "MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT "
              "SHALL GEORGE EL-HADDAD OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, "
              "INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT "
              "LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR "
              "PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF "
              "LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE "
              "OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF "
              "ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.")},
        {"fullcontact.vcf",
         Card("FirstName", "LastName", "HomeExtended, HomeStreet", "HomeCity HomePostal",
              "HomeState", "HomeCountry", "555-555-1111", "555-555-1116", "home@example.com",
              "http://www.homepage.com", "Notes line 1\r\nNotes line 2")},
        {"gmail-list.vcf",
         Card("Arnold", "Smith", "", "", "", "", "", "", "asmithk@gmail.com", "", "")},
        {"gmail-single.vcf",
         Card("Greg", "Dartmouth", "123 Home St, Home City, HM 12345", "", "", "",
              "555 555 1111", "", "gdartmouth@hotmail.com", "http://TheProfile.com",
              "This is GMail's note field.\r\nIt should be added as a NOTE type.\r\n"
              "ACustomField: CustomField")},
        {"gmail-single2.vcf",
         Card("VCard", "Test", "112 Main St", "NY 10011", "New York", "", "5555551112",
              "5555551117", "email@example.com", "http://www.example1.com",
              "note line 1\r\nnote line 2\r\nCustomField: field value")},
        // Its LABEL parameter holds unquoted colons, so the address value begins at the
        // first of them and the label's tail lands in the post-office box.
        {"issue114.vcf",
         Card("Dummy", "Dummy",
              " BHG01:^n61352 Bad Homburg^nGERMANY:61352 Bad Homburg, GERMANY:, BHG01:, "
              "Dummy-Dummy-Strasse 1",
              "Bad Homburg 61352", "", "Germany", "+49 1234 56789", "",
              "dummy.dummy@dummy.com", "", "")},
        {"outlook-2003.vcf",
         Card("John", "Doe", "TheOffice, 123 Main St", "Austin 12345", "TX",
              "United States of America", "HomePhone", "BusinessFaxPhone", "jdoe@hotmail.com",
              "http://web-page-address.com",
              "This is the note field!!\r\nSecond line\r\n\r\nThird line is empty\r\n")},
        {"outlook-2007.vcf",
         Card("Michael", "Angstadt", "TheOffice, 222 Broadway", "New York 99999", "NY", "USA",
              "(111) 555-2222", "(111) 555-3333", "mike.angstadt@gmail.com",
              "http://mikeangstadt.name",
              "This is the NOTE field\t\r\nI assume it encodes this text inside a NOTE vCard "
              "type.\r\nBut I'm not sure because there's text formatting going on here.\r\n"
              "It does not preserve the formatting")},
        {"rfc2426-example.vcf",
         Card("Frank Dawson", "", "6544 Battleford Drive", "Raleigh 27613-3502", "NC", "U.S.A.",
              "+1-919-676-9515", "+1-919-676-9564", "Frank_Dawson@Lotus.com",
              "http://home.earthlink.net/~fdawson", "")},
        {"rfc6350-example.vcf",
         Card("Simon", "Perreault", "Suite D2-630, 2875 Laurier", "Quebec G1V 2M2", "QC",
              "Canada", "+1-418-656-9254;ext=102", "", "simon.perreault@viagenie.ca",
              "http://nomis80.org", "")},
        {"thunderbird-MoreFunctionsForAddressBook-extension.vcf",
         Card("John", "Doe", "123 Main St, Apt 10", "Austin 12345", "TX", "USA",
              "555-555-2222", "555-555-3333", "doe.john@hotmail.com",
              "http://www.private-webpage.com",
              "This is the notes field.\r\nSecond Line\r\n\r\nFourth Line\r\nYou can put "
              "anything in the \"note\" field; even curse words.")},
    };
    return cases;
}

const fs::path kFixtures = KINFOLIO_OTHER_WRITERS;

class Fixture : public OtherWriters, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(Fixture, ViewsWithItsFields) {
    if (!fs::is_directory(kFixtures))
        GTEST_SKIP() << "the cards of other writers are not at " << kFixtures;
    const std::string file = GetParam().file;
    fs::copy_file(kFixtures / file, contacts / file);
    store::ListCardNames(Folder());
    const store::ContactCard card = store::ReadCardFile(Folder(), file);
    const store::ContactCard& expected = GetParam().expected;
    EXPECT_EQ(card.FirstName, expected.FirstName);
    EXPECT_EQ(card.LastName, expected.LastName);
    EXPECT_EQ(card.Address, expected.Address);
    EXPECT_EQ(card.City, expected.City);
    EXPECT_EQ(card.ProvinceState, expected.ProvinceState);
    EXPECT_EQ(card.Country, expected.Country);
    EXPECT_EQ(card.Phone, expected.Phone);
    EXPECT_EQ(card.Fax, expected.Fax);
    EXPECT_EQ(card.Email, expected.Email);
    EXPECT_EQ(card.Website, expected.Website);
    EXPECT_EQ(card.Note, expected.Note);
    // The model that import builds on maps the card the same way.
    const auto cards = store::ParseVCards(testsupport::ReadBytes(kFixtures / file), "windows-1251");
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(store::MapToContactCard(cards.front()), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Fixture, ::testing::ValuesIn(Fixtures()),
                         [](const auto& testCase) {
                             std::string name = testCase.param.file;
                             name.resize(name.size() - 4);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(Fixtures, EveryOneIsInTheTable) {
    if (!fs::is_directory(kFixtures))
        GTEST_SKIP() << "the cards of other writers are not at " << kFixtures;
    std::set<std::string> inTable;
    for (const auto& fixture : Fixtures())
        inTable.insert(fixture.file);
    std::set<std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(kFixtures))
        if (entry.path().extension() == ".vcf")
            inFolder.insert(entry.path().filename().string());
    EXPECT_EQ(inFolder, inTable);
}

// ---- Small cards, one rule each -----------------------------------------------------------

std::string Utf16(std::u16string_view text, bool bigEndian, bool mark) {
    std::string bytes;
    auto put = [&](char16_t unit) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    if (mark)
        put(u'\xFEFF');
    for (char16_t unit : text)
        put(unit);
    return bytes;
}

struct RuleCase {
    const char* name;
    std::string bytes;
    store::ContactCard expected;
};

class Rule : public OtherWriters, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Rule, GivesTheFields) {
    EXPECT_EQ(Read(GetParam().bytes), GetParam().expected);
    const auto cards = store::ParseVCards(GetParam().bytes, "windows-1251");
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(store::MapToContactCard(cards.front()), GetParam().expected);
    // A text given away, whose largest value may take over its memory, gives the same.
    const auto taken = store::TakeVCards(std::string(GetParam().bytes), "windows-1251");
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(store::MapToContactCard(taken.front()), GetParam().expected);
}

store::ContactCard Names(std::string first, std::string last) {
    return Card(std::move(first), std::move(last), "", "", "", "", "", "", "", "", "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rule,
    ::testing::Values(
        // Parameter values in quotes mean the same without them, on both ways of reading.
        RuleCase{"QuotedParameterValues",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                 "N;ENCODING=\"QUOTED-PRINTABLE\";CHARSET=\"windows-1252\":M=FCller;J=FCrgen\r\n"
                 "TEL;TYPE=\"work,voice\":111\r\nTEL;TYPE=\"home,voice\":222\r\n"
                 "EMAIL;PREF=\"2\":b@example.com\r\nEMAIL;PREF=\"1\":a@example.com\r\n"
                 "END:VCARD\r\n",
                 Card("Jürgen", "Müller", "", "", "", "", "222", "", "a@example.com", "", "")},
        RuleCase{"QuotedPrintableSoftBreaksAndCharset",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                 "N;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:Tremblay;Lucie\r\n"
                 "ADR;HOME;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:;;12 rue Saint-Andr=\r\n"
                 "=E9;Montr=E9al;QC;H2X 1Y1;Canada\r\n"
                 "NOTE;QUOTED-PRINTABLE;CHARSET=WINDOWS-1252:Premi=E8re ligne=0D=0A=\r\n"
                 "Deuxi=E8me=\r\n"
                 "\r\n"
                 "END:VCARD\r\n",
                 Card("Lucie", "Tremblay", "12 rue Saint-Andr\xC3\xA9", "Montr\xC3\xA9" "al H2X 1Y1",
                      "QC", "Canada", "", "", "", "",
                      "Premi\xC3\xA8re ligne\r\nDeuxi\xC3\xA8me")},
        RuleCase{"Utf8ByteOrderMarkOutranksCharset",
                 "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                 "N;CHARSET=windows-1252:M\xC3\xBCller;J\xC3\xBCrgen\r\nEND:VCARD\r\n",
                 Names("J\xC3\xBCrgen", "M\xC3\xBCller")},
        RuleCase{"Utf16LittleEndianWithMark",
                 Utf16(u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\u00EB \u00D8degaard\r\n"
                       u"TEL;TYPE=HOME:555\r\nEND:VCARD\r\n",
                       false, true),
                 Card("Zo\xC3\xAB \xC3\x98" "degaard", "", "", "", "", "", "555", "", "", "", "")},
        RuleCase{"Utf16BigEndianWithMark",
                 Utf16(u"BEGIN:VCARD\r\nVERSION:3.0\r\nN:\u0416;\u0418\r\nEND:VCARD\r\n", true,
                       true),
                 Names("\xD0\x98", "\xD0\x96")},
        RuleCase{"FoldedLines",
                 "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Ja\n ne\nTEL;TYPE=HOME:555\r\n -0100\n"
                 "EMAIL:jane@\r\n\texample.org\nNOTE:one\n  two\nEND:VCARD\n",
                 Card("Jane", "Doe", "", "", "", "", "555-0100", "", "jane@example.org", "",
                      "one two")},
        RuleCase{"LoneCarriageReturns",
                 "BEGIN:VCARD\rVERSION:3.0\rN:Doe;Jane\rURL:http://x.example\r\r\rEND:VCARD\r",
                 Card("Jane", "Doe", "", "", "", "", "", "", "", "http://x.example", "")},
        RuleCase{"GroupsAndAnyLetterCase",
                 "begin:vcard\r\nversion:3.0\r\nitem1.n:Doe;Jane\r\n"
                 "ITEM2.Tel;Type=Fax:555-1\r\nitem3.tel;type=home:555-2\r\n"
                 "Item4.Email;type=INTERNET:j@x.example\r\nitem5.Url:http\\://x.example\r\n"
                 "end:vcard\r\n",
                 Card("Jane", "Doe", "", "", "", "", "555-2", "555-1", "j@x.example",
                      "http://x.example", "")},
        RuleCase{"EscapesIn30",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O\\;Brien;Jean\\, Paul\r\n"
                 "ADR;TYPE=home:;;1 Elm Rd\\nFlat 2;Town;;;\r\n"
                 "NOTE:line 1\\nline 2\\Nline 3 \\\\ end\\, \\; done\r\nEND:VCARD\r\n",
                 Card("Jean, Paul", "O;Brien", "1 Elm Rd, Flat 2", "Town", "", "", "", "", "",
                      "", "line 1\r\nline 2\r\nline 3 \\ end, ; done")},
        RuleCase{"BackslashesAreTextIn21",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe\\;Smith;Jane\r\nNOTE:C:\\temp\\new\r\n"
                 "END:VCARD\r\n",
                 Card("Jane", "Doe;Smith", "", "", "", "", "", "", "", "", "C:\\temp\\new")},
        RuleCase{"FirstOfSeveralCards",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:One;First\r\nEND:VCARD\r\n"
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Two;Second\r\nEND:VCARD\r\n",
                 Names("First", "One")},
        RuleCase{"Version40WithTelUris",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jane Doe\r\nN:Doe;Jane;;;\r\n"
                 "TEL;VALUE=uri;TYPE=\"voice,work\":tel:+1-555-0101\r\n"
                 "TEL;VALUE=uri;TYPE=\"voice,home\";PREF=1:tel:+1-555-0100;ext=7\r\n"
                 "TEL;VALUE=uri;TYPE=fax:tel:+1-555-0199\r\n"
                 "EMAIL;PREF=2:b@x.example\r\nEMAIL;PREF=1:a@x.example\r\n"
                 "ADR;TYPE=work:;;2 Work St;City;;;\r\n"
                 "ADR;TYPE=home;LABEL=\"2 Home St\\nTown\":;;2 Home St;Town;ST;T0N 0A0;Land\r\n"
                 "END:VCARD\r\n",
                 Card("Jane", "Doe", "2 Home St", "Town T0N 0A0", "ST", "Land", "+1-555-0100;ext=7",
                      "+1-555-0199", "a@x.example", "", "")},
        RuleCase{"OnlyFormattedName", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cher\r\nEND:VCARD\r\n",
                 Names("Cher", "")},
        RuleCase{"OnlyOrganisation",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Acme\\, Inc.;Sales\r\nEND:VCARD\r\n",
                 Names("Acme, Inc.", "")},
        RuleCase{"EmptyNameGivesWayToFormattedName",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:Cher\r\nORG:Acme\r\nEND:VCARD\r\n",
                 Names("Cher", "")},
        RuleCase{"EightBitWithoutCharsetIsTheCardEncoding",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\xC6\xE0\xED;\xC8\xE2\xE0\xED\r\nEND:VCARD\r\n",
                 Names("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\xD0\x96\xD0\xB0\xD0\xBD")},
        RuleCase{"ValidUtf8WithoutCharsetStays",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xC3\xBCller;J\xC3\xBCrgen\r\nEND:VCARD\r\n",
                 Names("J\xC3\xBCrgen", "M\xC3\xBCller")},
        RuleCase{"Base64Text",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nNOTE;ENCODING=b;CHARSET=UTF-8:"
                 "SGVsbG8sIHfDtnJsZA==\r\nEND:VCARD\r\n",
                 Card("Jane", "Doe", "", "", "", "", "", "", "", "", "Hello, w\xC3\xB6rld")},
        RuleCase{"PreferredAddressWithoutAHomeOne",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nADR;TYPE=work:;;1 First St;A;;;\r\n"
                 "ADR;TYPE=work,pref:;;2 Pref St;B;;;\r\nEND:VCARD\r\n",
                 Card("Jane", "Doe", "2 Pref St", "B", "", "", "", "", "", "", "")},
        RuleCase{"FirstAddressOtherwiseAndPostalCodeAlone",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nADR:PO Box 9;;1 First St;;;A1;\r\n"
                 "ADR:;;2 Second St;B;;;\r\nEND:VCARD\r\n",
                 Card("Jane", "Doe", "PO Box 9, 1 First St", "A1", "", "", "", "", "", "", "")},
        RuleCase{"NoHomePhoneTakesTheFirstThatIsNoFax",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nTEL;WORK;FAX:1\r\nTEL;CELL:2\r\n"
                 "TEL;WORK:3\r\nTEL;HOME;FAX:4\r\nEND:VCARD\r\n",
                 Card("Jane", "Doe", "", "", "", "", "2", "1", "", "", "")},
        RuleCase{"NestedCardIsSkipped",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nAGENT:\r\nBEGIN:VCARD\r\n"
                 "VERSION:2.1\r\nN:Agent;Secret\r\nTEL;HOME:007\r\nEND:VCARD\r\n"
                 "TEL;HOME:555\r\nEND:VCARD\r\n",
                 Card("Jane", "Doe", "", "", "", "", "555", "", "", "", "")},
        RuleCase{"UnclosedCardEndsWithTheFile",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nEMAIL:j@x.example",
                 Card("Jane", "Doe", "", "", "", "", "", "", "j@x.example", "", "")},
        RuleCase{"WritersLinesButRefusedByTheirReader",
                 "begin:vcard\r\nversion:3.0\r\nn:Cher\r\nnote:\r\ntel;home:555\r\ntel;fax:\r\n"
                 "adr;home:;;;;;;\r\nurl;home:\r\nemail;pref;internet:\r\nend:vcard\r\n",
                 Card("", "Cher", "", "", "", "", "555", "", "", "", "")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A 2.1 card of Jane Doe with a note in quoted-printable UTF-8 whose value is given line by
// line, each line ended by lineEnd, and then the other lines.
std::string QuotedPrintableNoteCard(const std::vector<std::string>& noteLines,
                                    const std::vector<std::string>& otherLines,
                                    const std::string& lineEnd) {
    std::string bytes = "BEGIN:VCARD" + lineEnd + "VERSION:2.1" + lineEnd + "N:Doe;Jane" + lineEnd +
                        "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    for (const auto& line : noteLines)
        bytes += line + lineEnd;
    for (const auto& line : otherLines)
        bytes += line + lineEnd;
    return bytes + "END:VCARD" + lineEnd;
}

const std::string kCheese = "K\xC3\xA4se";

// Empty lines after a soft line break, here inside the two bytes of an "ä", don't end the
// value; a value that ended is followed by the next property as before.
INSTANTIATE_TEST_SUITE_P(
    QuotedPrintableEmptyLines, Rule,
    ::testing::Values(
        RuleCase{"OneEmptyLineCrLf", QuotedPrintableNoteCard({"K=C3=", "", "=A4se"}, {}, "\r\n"),
                 Card("Jane", "Doe", "", "", "", "", "", "", "", "", kCheese)},
        RuleCase{"TwoEmptyLinesCrLf",
                 QuotedPrintableNoteCard({"K=C3=", "", "", "=A4se"}, {}, "\r\n"),
                 Card("Jane", "Doe", "", "", "", "", "", "", "", "", kCheese)},
        RuleCase{"OneEmptyLineLf", QuotedPrintableNoteCard({"K=C3=", "", "=A4se"}, {}, "\n"),
                 Card("Jane", "Doe", "", "", "", "", "", "", "", "", kCheese)},
        RuleCase{"TwoEmptyLinesLf", QuotedPrintableNoteCard({"K=C3=", "", "", "=A4se"}, {}, "\n"),
                 Card("Jane", "Doe", "", "", "", "", "", "", "", "", kCheese)},
        RuleCase{"EndedValueThenEmptyLineAndProperty",
                 QuotedPrintableNoteCard({"K=C3=A4se", ""}, {"TEL;HOME:555"}, "\r\n"),
                 Card("Jane", "Doe", "", "", "", "", "555", "", "", "", kCheese)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(OtherWriters, NotAVCardNamesTheFile) {
    for (const std::string& bytes :
         {std::string("Hello, this is no card.\r\nN:Doe;Jane\r\n"), std::string("\x89PNG\r\n\x1a\n", 8)}) {
        WriteBytes(contacts / "Photo.vcf", bytes);
        try {
            store::ReadCardFile(Folder(), "Photo.vcf");
            ADD_FAILURE() << "read as a card";
        } catch (const store::StoreError& error) {
            EXPECT_EQ(error.path(), (contacts / "Photo.vcf").string());
            EXPECT_EQ(std::string(error.what()),
                      "Cannot read file \"" + (contacts / "Photo.vcf").string() +
                          "\". It is not a contact card that Kinfolio can read: it holds no "
                          "vCard.");
        }
    }
}

// ---- The model ----------------------------------------------------------------------------

TEST(VCardModel, PropertiesGroupsParametersAndPositions) {
    const auto cards = store::ParseVCards(
        "junk before\r\nBEGIN:VCARD\r\nVERSION:3.0\r\n"
        "item1.tel;type=\"home,voice\";X-Label=\"a;b:c\":555\r\n"
        "ADR;TYPE=home:;;1 Elm\\;Rd;Town\\, North;;;\r\n"
        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0K\r\n"
        "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nTEL;HOME;QUOTED-PRINTABLE:5=35=\r\n5\r\n"
        "END:VCARD\r\n",
        "windows-1252");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].version, "3.0");
    EXPECT_EQ(cards[0].position, 1u);
    EXPECT_EQ(cards[1].position, 2u);
    ASSERT_EQ(cards[0].properties.size(), 3u);

    const store::VCardProperty& tel = cards[0].properties[0];
    EXPECT_EQ(tel.group, "item1");
    EXPECT_EQ(tel.name, "TEL");
    using Params = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(tel.params, (Params{{"TYPE", "home,voice"}, {"X-LABEL", "a;b:c"}}));
    EXPECT_TRUE(tel.HasType("HOME"));
    EXPECT_TRUE(tel.HasType("voice"));
    EXPECT_FALSE(tel.HasType("FAX"));
    EXPECT_EQ(tel.value, "555");

    const store::VCardProperty& adr = *cards[0].Find("ADR");
    EXPECT_EQ(adr.rawValue, ";;1 Elm\\;Rd;Town\\, North;;;");
    EXPECT_EQ(adr.Components(),
              (std::vector<std::string>{"", "", "1 Elm;Rd", "Town, North", "", "", ""}));

    const store::VCardProperty& photo = *cards[0].Find("PHOTO");
    EXPECT_EQ(photo.value, "");
    EXPECT_EQ(photo.DecodedBinary(), "\x89PNG\r\n");

    const store::VCardProperty& bare = cards[1].properties[0];
    EXPECT_EQ(bare.params, (Params{{"TYPE", "HOME"}, {"ENCODING", "QUOTED-PRINTABLE"}}));
    EXPECT_EQ(bare.value, "555");
    EXPECT_EQ(store::MapToContactCard(cards[1]).Phone, "555");
}

TEST(VCardModel, MaxCardsStopsEarlyAndNoCardGivesNothing) {
    const std::string two = "BEGIN:VCARD\nN:A;a\nEND:VCARD\nBEGIN:VCARD\nN:B;b\nEND:VCARD\n";
    EXPECT_EQ(store::ParseVCards(two, "windows-1252").size(), 2u);
    ASSERT_EQ(store::ParseVCards(two, "windows-1252", 1).size(), 1u);
    EXPECT_EQ(store::ParseVCards(two, "windows-1252", 1)[0].version, "");
    EXPECT_TRUE(store::ParseVCards("N:Doe;Jane\r\n", "windows-1252").empty());
    EXPECT_TRUE(store::ParseVCards("", "windows-1252").empty());
}

TEST(VCardModel, CaretEscapesInVersion40Parameters) {
    const auto cards = store::ParseVCards(
        "BEGIN:VCARD\r\nVERSION:4.0\r\nADR;LABEL=\"1 Elm^nTown ^'Old^' ^^\":;;1 Elm;;;;\r\n"
        "END:VCARD\r\n",
        "windows-1252");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].properties[0].Param("LABEL"), "1 Elm\nTown \"Old\" ^");
}

} // namespace
