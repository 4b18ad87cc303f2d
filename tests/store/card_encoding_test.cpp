// The card encoding: which one a locale gives, converting with it, refusing what it can't
// hold, and the bytes of written and read cards.
#include "platform/text_encoding.h"
#include "support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace {

using testsupport::ContactsFolderTest;
using testsupport::Named;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// ---- Locales ------------------------------------------------------------------------------

struct LocaleCase {
    const char* locale;
    int codePage;
};

// The fixture holds no state. It exists so that TEST_P can hang on it and the table below can
// supply the locales.
class LocaleCodePage : public ::testing::TestWithParam<LocaleCase> {};

// The locale goes in as an argument instead of through the environment, so a case doesn't have to
// touch the process's own variables. The locale is streamed into the message because the code
// pages alone wouldn't tell which case failed.
TEST_P(LocaleCodePage, IsWindowsChoice) {
    EXPECT_EQ(platform::AnsiCodePageForLocale(GetParam().locale), GetParam().codePage)
        << GetParam().locale;
}

// The language decides first, and the encoding suffix doesn't count: ru_RU.KOI8-R still gives 1251
// and ja_JP.eucJP gives 932. A modifier can count: sr_RS is Cyrillic, 1251, but sr_RS@latin is
// 1250, while @euro leaves de_DE at 1252. For Chinese the country decides: CN and SG give 936, TW
// and HK give 950. An unknown language such as xx falls back to 1252.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleCodePage,
    ::testing::Values(
        // Western European
        LocaleCase{"en_US.UTF-8", 1252}, LocaleCase{"fr_CA.UTF-8", 1252},
        LocaleCase{"de_DE@euro", 1252}, LocaleCase{"es_ES", 1252}, LocaleCase{"pt_BR.utf8", 1252},
        LocaleCase{"nl_NL", 1252}, LocaleCase{"sv_SE.ISO-8859-1", 1252}, LocaleCase{"it", 1252},
        LocaleCase{"da_DK", 1252}, LocaleCase{"nb_NO", 1252}, LocaleCase{"fi_FI", 1252},
        // Central European
        LocaleCase{"pl_PL.UTF-8", 1250}, LocaleCase{"cs_CZ", 1250}, LocaleCase{"hu_HU", 1250},
        LocaleCase{"sk_SK", 1250}, LocaleCase{"sl_SI", 1250}, LocaleCase{"hr_HR", 1250},
        LocaleCase{"ro_RO", 1250}, LocaleCase{"sr_RS@latin", 1250},
        // Cyrillic
        LocaleCase{"ru_RU.KOI8-R", 1251}, LocaleCase{"uk_UA.UTF-8", 1251},
        LocaleCase{"bg_BG", 1251}, LocaleCase{"be_BY", 1251}, LocaleCase{"sr_RS", 1251},
        LocaleCase{"mk_MK", 1251}, LocaleCase{"kk_KZ", 1251},
        // Greek, Turkish and Azeri (Latin), Hebrew, Arabic script, Baltic, Vietnamese, Thai
        LocaleCase{"el_GR.UTF-8", 1253}, LocaleCase{"tr_TR.UTF-8", 1254},
        LocaleCase{"az_AZ", 1254}, LocaleCase{"he_IL.UTF-8", 1255}, LocaleCase{"ar_EG", 1256},
        LocaleCase{"fa_IR", 1256}, LocaleCase{"ur_PK", 1256}, LocaleCase{"lt_LT", 1257},
        LocaleCase{"lv_LV", 1257}, LocaleCase{"et_EE", 1257}, LocaleCase{"vi_VN", 1258},
        LocaleCase{"th_TH.UTF-8", 874},
        // East Asian
        LocaleCase{"ja_JP.UTF-8", 932}, LocaleCase{"ja_JP.eucJP", 932},
        LocaleCase{"zh_CN.GB18030", 936}, LocaleCase{"zh_SG", 936},
        LocaleCase{"ko_KR.UTF-8", 949}, LocaleCase{"zh_TW.Big5", 950}, LocaleCase{"zh_HK", 950},
        // No language, or one Windows gives no code page of its own
        LocaleCase{"C", 1252}, LocaleCase{"POSIX", 1252}, LocaleCase{"C.UTF-8", 1252},
        LocaleCase{"", 1252}, LocaleCase{"xx_YY", 1252}),
    [](const auto& testCase) {
        std::string name = testCase.param.locale;
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // en_US.UTF-8 becomes L_en_US_UTF_8. The cast is needed because isalnum is undefined for a
        // negative char. Names must also be unique: two locales that differ only in punctuation
        // would collide here.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name.empty() ? std::string("Empty") : "L_" + name;
    });

// The prefix isn't uniform: the 125x pages are named "windows-", the Thai and East Asian ones
// "CP". These strings are handed to the converter, so a changed prefix can make an encoding
// unknown.
TEST(CodePageNames, AreIconvNames) {
    EXPECT_EQ(platform::EncodingNameOfCodePage(1252), "windows-1252");
    EXPECT_EQ(platform::EncodingNameOfCodePage(1250), "windows-1250");
    EXPECT_EQ(platform::EncodingNameOfCodePage(1258), "windows-1258");
    EXPECT_EQ(platform::EncodingNameOfCodePage(874), "CP874");
    EXPECT_EQ(platform::EncodingNameOfCodePage(932), "CP932");
    EXPECT_EQ(platform::EncodingNameOfCodePage(950), "CP950");
}

// ---- Conversion ---------------------------------------------------------------------------

struct CodePageCase {
    const char* encoding;
    const char* letters;   // UTF-8, every one of them in the code page
    const char* letter;    // one of them
    const char* itsBytes;  // in the code page
};

class CodePageLetters : public ::testing::TestWithParam<CodePageCase> {};

// The round trip alone would pass if encoding and decoding were wrong in the same way. The single
// letter with its literal bytes closes that gap, in both directions.
TEST_P(CodePageLetters, RoundTrip) {
    const auto& c = GetParam();
    ASSERT_TRUE(platform::IsKnownEncoding(c.encoding));
    std::string encoded;
    // None of the texts is 99 bytes long, so a 99 in the failure message means that EncodeText
    // never set the position.
    std::size_t failedAt = 99;
    ASSERT_TRUE(platform::EncodeText(c.letters, c.encoding, encoded, failedAt)) << failedAt;
    EXPECT_EQ(platform::DecodeText(encoded, c.encoding), c.letters);
    // The string still holds the first result here. EncodeText must replace what is in it, not
    // append, or the comparison with the letter's bytes fails.
    ASSERT_TRUE(platform::EncodeText(c.letter, c.encoding, encoded, failedAt));
    EXPECT_EQ(encoded, c.itsBytes);
    EXPECT_EQ(platform::DecodeText(c.itsBytes, c.encoding), c.letter);
}

// The letters stand in the source as themselves, so the compiler must read and store them as
// UTF-8. Some bytes recur on purpose-built contrasts: \xE0 is a Hebrew letter in windows-1255 but
// ą in windows-1257, and 中 is \xD6\xD0 in CP936 but \xA4\xA4 in CP950. Picking the wrong table
// therefore fails a case.
INSTANTIATE_TEST_SUITE_P(
    CodePages, CodePageLetters,
    ::testing::Values(
        CodePageCase{"windows-1252", "Montréal Ærøskøbing Ñandú ßüÿ œ € «»", "é", "\xE9"},
        CodePageCase{"windows-1250", "Łódź Příliš žluťoučký kůň Őrség ă", "Ł", "\xA3"},
        CodePageCase{"windows-1251", "Жёлтый Київ ЎЂЉ", "Ж", "\xC6"},
        CodePageCase{"windows-1253", "Ωμέγα Αθήνα", "Ω", "\xD9"},
        CodePageCase{"windows-1254", "İstanbul ğüşıöç", "ğ", "\xF0"},
        CodePageCase{"windows-1255", "אבגד שלום", "א", "\xE0"},
        CodePageCase{"windows-1256", "عربي فارس", "ع", "\xDA"},
        CodePageCase{"windows-1257", "ąčęėįšųūž Rīga", "ą", "\xE0"},
        CodePageCase{"windows-1258", "Việt ơư đ", "ơ", "\xF5"},
        CodePageCase{"CP874", "กรุงเทพ", "ก", "\xA1"},
        CodePageCase{"CP932", "あいう 東京 カナ", "あ", "\x82\xA0"},
        CodePageCase{"CP936", "中文 北京", "中", "\xD6\xD0"},
        CodePageCase{"CP949", "한국어 서울", "한", "\xC7\xD1"},
        CodePageCase{"CP950", "中文 臺北", "中", "\xA4\xA4"}),
    [](const auto& testCase) {
        std::string name = testCase.param.encoding;
        // A hyphen isn't allowed in a parameter's name: windows-1252 becomes windows1252, and the
        // CP names pass through unchanged.
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

struct RefusalCase {
    const char* name;
    const char* text;
    const char* encoding;
    // Counted in bytes of the UTF-8 text from 0, not in characters. In GreekInCyrillic the Ж
    // before the refused letter takes two bytes, so the position is 2, not 1.
    std::size_t failedAt;
};

class Unwritable : public ::testing::TestWithParam<RefusalCase> {};

// What the output string holds after a refusal isn't checked, so callers shouldn't build on it.
// Only the result and the position are fixed here.
TEST_P(Unwritable, FailsAtTheCharacter) {
    std::string out;
    std::size_t failedAt = 0;
    EXPECT_FALSE(platform::EncodeText(GetParam().text, GetParam().encoding, out, failedAt));
    EXPECT_EQ(failedAt, GetParam().failedAt);
}

// "Montr" is five bytes, so its é is refused at 5. The literal is split before "al" because a hex
// escape takes in every hex digit that follows, and "a" is one. Input that is not UTF-8 is refused
// at the bad byte, as in "abc\xE9" at 3. The //TRANSLIT suffix lets iconv put a similar character
// in place of Ł; a refusal is expected even then.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unwritable,
    ::testing::Values(RefusalCase{"PolishInWestern", "ab\xC5\x81x", "windows-1252", 2},
                      RefusalCase{"AccentInJapanese", "Montr\xC3\xA9" "al", "CP932", 5},
                      RefusalCase{"GreekInCyrillic", "\xD0\x96\xCE\xA9", "windows-1251", 2},
                      RefusalCase{"EmojiInWestern", "ok \xF0\x9F\x98\x80", "windows-1252", 3},
                      RefusalCase{"InvalidUtf8", "abc\xE9", "windows-1252", 3},
                      RefusalCase{"UnknownEncoding", "abc", "no-such-encoding", 0},
                      RefusalCase{"NoTransliteration", "\xC5\x81", "windows-1252//TRANSLIT", 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Decoding, BytesThatDoNotDecodeBecomeReplacementCharacters) {
    // 0x81 is unassigned in windows-1252; a lone lead byte ends a CP932 text.
    EXPECT_EQ(platform::DecodeText("a\x81" "b", "windows-1252"), "a\xEF\xBF\xBD" "b");
    // The first two bytes form one character, and the lone 0x82 left over becomes one U+FFFD,
    // which is EF BF BD in UTF-8.
    EXPECT_EQ(platform::DecodeText("\x82\xA0\x82", "CP932"), "\xE3\x81\x82\xEF\xBF\xBD");
    // Decoding has no way to report failure, so an unknown encoding still gives text: ASCII is
    // kept and the other byte is replaced.
    EXPECT_EQ(platform::DecodeText("ok\xE9", "no-such-encoding"), "ok\xEF\xBF\xBD");
    EXPECT_EQ(platform::DecodeText("", "windows-1252"), "");
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, IsJudged) {
    EXPECT_EQ(platform::IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// The refused sequences sit at the edges of the UTF-8 rules. C0 AF and E0 80 AF are longer
// spellings of "/", which must be the single byte 2F. ED A0 80 would be U+D800, the first
// surrogate, and F4 90 80 80 would be U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    ::testing::Values(Utf8Case{"Empty", "", true}, Utf8Case{"Ascii", "plain text, long enough", true},
                      Utf8Case{"TwoBytes", "Montr\xC3\xA9" "al", true},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true},
                      Utf8Case{"Latin1Byte", "Montr\xE9" "al", false},
                      Utf8Case{"CutAtTheEnd", "abcdefgh\xC3", false},
                      Utf8Case{"Overlong", "\xC0\xAF", false},
                      Utf8Case{"OverlongThree", "\xE0\x80\xAF", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", false},
                      Utf8Case{"LoneContinuation", "a\x80", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- The store's card encoding ------------------------------------------------------------

using testsupport::WithCardEncoding;

TEST_F(WithCardEncoding, UnknownOrUnusableNamesAreRefused) {
    Folder().SetCardEncoding("windows-1250");
    // UTF-16 is a real encoding, but in it even ASCII letters take two bytes, so a card's keywords
    // would no longer be plain ASCII bytes.
    for (const char* name : {"no-such-encoding", "UTF-16", "windows-1252//TRANSLIT"}) {
        try {
            Folder().SetCardEncoding(name);
            // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would leave the
            // test.
            ADD_FAILURE() << name << " accepted";
        } catch (const store::StoreError& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + name + "\""),
                      std::string::npos)
                << error.what();
        }
    }
    // A refused name must leave the earlier setting in force, even after three refusals in a row.
    EXPECT_EQ(Folder().CardEncoding(), "windows-1250");
    Folder().SetCardEncoding("iso-8859-15");
    EXPECT_EQ(Folder().CardEncoding(), "iso-8859-15");
    Folder().SetCardEncoding("");
    // Compared with a live call, since the system's encoding depends on the machine that runs the
    // test.
    EXPECT_EQ(Folder().CardEncoding(), platform::SystemCardEncoding());
}

TEST_F(WithCardEncoding, MontrealIsWrittenInWindows1252) {
    Folder().SetCardEncoding("windows-1252");
    store::ListCardNames(Folder());
    store::ContactCard card = Named("Jane", "Doe");
    card.City = "Montr\xC3\xA9" "al";
    store::WriteCardFile(Folder(), store::CardFileName(card), store::EncodeCardLines(card, Folder().CardEncoding()));
    const std::string bytes = ReadBytes(Card("Jane Doe.vcf"));
    const std::string montreal = "\x4D\x6F\x6E\x74\x72\xE9\x61\x6C";
    // The city is the fourth of the seven parts that semicolons separate. The line breaks at both
    // ends pin the whole line, so no other part may be filled.
    EXPECT_NE(bytes.find("\r\nadr;home:;;;" + montreal + ";;;\r\n"), std::string::npos);
    // The city adds eight bytes, one for each character. Written as UTF-8, its é would take two
    // and the file would have 149.
    EXPECT_EQ(bytes.size(), 140u + 8u);
    EXPECT_EQ(store::ReadCardFile(Folder(), "Jane Doe.vcf"), card);
}

struct FieldRefusal {
    const char* name;
    // A pointer to member lets one test body put the same text into a different field for each
    // case.
    std::string store::ContactCard::*field;
    // The wording the message uses, which can differ from the member's name: Email is shown as
    // "E-mail Address".
    const char* label;
};

// WithCardEncoding already derives from ::testing::Test. TestWithParam would bring in a second
// copy of that base, so only the parameter interface is added.
class RefusedCharacter : public WithCardEncoding,
                         public ::testing::WithParamInterface<FieldRefusal> {};

TEST_P(RefusedCharacter, NamesFieldAndCharacterAndWritesNothing) {
    Folder().SetCardEncoding("windows-1252");
    WriteBytes(Card("Jane Doe.vcf"), "old");
    store::ListCardNames(Folder());
    store::ContactCard card = Named("Jane", "Doe");
    // Two characters here don't exist in windows-1252: ł after "Bia", and later Ł. The message
    // names just the first.
    card.*GetParam().field = "Bia\xC5\x82ystok \xC5\x81" "a";
    try {
        // EncodeCardLines is an argument, so it runs and throws before WriteCardFile is entered.
        // That order keeps the old card intact.
        store::WriteCardFile(Folder(), "Jane Doe.vcf", store::EncodeCardLines(card, Folder().CardEncoding()));
        FAIL() << "written";
    } catch (const store::StoreError& error) {
        EXPECT_EQ(std::string(error.what()),
                  std::string("The iPod can't show \"\xC5\x82\" in the ") + GetParam().label +
                      " field with the card encoding windows-1252.");
    }
    EXPECT_EQ(ReadBytes(Card("Jane Doe.vcf")), "old");
    // The listing also shows that no temporary or partial file was left beside the card.
    EXPECT_EQ(testsupport::EntriesOf(contacts), std::vector<std::string>{"Jane Doe.vcf"});
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedCharacter,
    ::testing::Values(FieldRefusal{"FirstName", &store::ContactCard::FirstName, "First Name"},
                      FieldRefusal{"LastName", &store::ContactCard::LastName, "Last Name"},
                      FieldRefusal{"Address", &store::ContactCard::Address, "Address"},
                      FieldRefusal{"City", &store::ContactCard::City, "City"},
                      FieldRefusal{"ProvinceState", &store::ContactCard::ProvinceState,
                                   "Province/State"},
                      FieldRefusal{"Country", &store::ContactCard::Country, "Country"},
                      FieldRefusal{"Phone", &store::ContactCard::Phone, "Phone"},
                      FieldRefusal{"Fax", &store::ContactCard::Fax, "Fax"},
                      FieldRefusal{"Email", &store::ContactCard::Email, "E-mail Address"},
                      FieldRefusal{"Website", &store::ContactCard::Website, "Website"},
                      FieldRefusal{"Note", &store::ContactCard::Note, "Note"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(WithCardEncoding, TheExampleMessage) {
    Folder().SetCardEncoding("windows-1252");
    try {
        store::EncodeCardLines(Named("Jan", "\xC5\x81ukasz"), Folder().CardEncoding());
        FAIL();
    } catch (const store::StoreError& error) {
        EXPECT_STREQ(error.what(), "The iPod can't show \"\xC5\x81\" in the Last Name field with "
                                   "the card encoding windows-1252.");
    }
    Folder().SetCardEncoding("windows-1250");
    // Index 2 is the name line, after the begin and version lines. The name refused above now
    // fits, as Ł is the single byte A3 in windows-1250.
    EXPECT_EQ(store::EncodeCardLines(Named("Jan", "\xC5\x81ukasz"), Folder().CardEncoding())[2], "n:\xA3ukasz;Jan");
}

TEST_F(WithCardEncoding, NoteKeepsEveryCharacter) {
    Folder().SetCardEncoding("windows-1252");
    store::ListCardNames(Folder());
    store::ContactCard card = Named("Jane", "Doe");
    card.Note = "a\xC2\xA0" "b\tc\r\nd"; // a non-breaking space, a tab, a line break
    store::WriteCardFile(Folder(), "Jane Doe.vcf", store::EncodeCardLines(card, Folder().CardEncoding()));
    // The non-breaking space shrinks from C2 A0 to A0, and the line break goes out as it is, so
    // "d" starts a line of its own in the file.
    EXPECT_NE(ReadBytes(Card("Jane Doe.vcf")).find("\r\nnote:a\xA0" "b\tc\r\nd\r\n"),
              std::string::npos);
    // Read back, the note ends at the line break: the "d" line carries no label that ties it to
    // the note.
    EXPECT_EQ(store::ReadCardFile(Folder(), "Jane Doe.vcf").Note, "a\xC2\xA0" "b\tc");
}

// A card of this program's format read back: UTF-8 stays, 8-bit is decoded.
TEST_F(WithCardEncoding, Windows1252AndUtf8CardsBothReadMontreal) {
    Folder().SetCardEncoding("windows-1252");
    store::ListCardNames(Folder());
    std::string latin, utf8;
    for (const auto& line : store::BuildCardLines(Named("Jane", "Doe"))) {
        std::string l = line;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (l.rfind("adr;home:", 0) == 0)
            l = "adr;home:;;;Montr\xE9" "al;;;";
        latin += l + "\r\n";
        // The line is already the Latin one, but it keeps its prefix, so the test matches again
        // and swaps in the UTF-8 spelling. The two files therefore differ in this line only.
        if (l.rfind("adr;home:", 0) == 0)
            l = "adr;home:;;;Montr\xC3\xA9" "al;;;";
        utf8 += l + "\r\n";
    }
    WriteBytes(Card("Latin.vcf"), latin);
    WriteBytes(Card("Utf8.vcf"), utf8);
    EXPECT_EQ(store::ReadCardFile(Folder(), "Latin.vcf").City, "Montr\xC3\xA9" "al");
    EXPECT_EQ(store::ReadCardFile(Folder(), "Utf8.vcf").City, "Montr\xC3\xA9" "al");
    // The card encoding decides what the 8-bit bytes are.
    Folder().SetCardEncoding("windows-1251");
    // The same byte E9 is й in windows-1251. The new setting applies to the next read, with no new
    // listing in between.
    EXPECT_EQ(store::ReadCardFile(Folder(), "Latin.vcf").City, "Montr\xD0\xB9" "al");
    EXPECT_EQ(store::ReadCardFile(Folder(), "Utf8.vcf").City, "Montr\xC3\xA9" "al");
}

// The reader of this program's cards keeps its edge cases on files: a second note line
// that begins like the phone line wins the phone, as the sorted look-up finds it first.
TEST_F(WithCardEncoding, WritersCardsKeepTheSortedLookUp) {
    store::ListCardNames(Folder());
    WriteBytes(Card("Jane Doe.vcf"),
               "begin:vcard\r\nversion:3.0\r\nn:Doe;Jane;Ann\r\nfn:Doe Jane\r\nnote:first\r\n"
               "tel;home:123\r\ntel;home:555\r\ntel;fax:\r\nadr;home:;;Flat 2;12 Elm Road;"
               "Halifax;NS;;Canada\r\nurl;home:\r\nemail;pref;internet:\r\nend:vcard\r\n");
    store::ContactCard card = store::ReadCardFile(Folder(), "Jane Doe.vcf");
    // The name is split at its first semicolon only, so everything after "Doe;" lands in the first
    // name.
    EXPECT_EQ(card.FirstName, "Jane;Ann");
    EXPECT_EQ(card.Phone, "123");
    EXPECT_EQ(card.Note, "first");
    EXPECT_EQ(card.Address, "Flat 2");
    // In this program's own cards the sixth address part is empty, and the reader skips one
    // character for its semicolon before taking the country. Here that part is "NS", so the "N" is
    // skipped and the rest, "S;;Canada", is taken whole.
    EXPECT_EQ(card.Country, "S;;Canada");
}

} // namespace
