// Card text conversion through the Windows code pages: what can't be written is refused,
// never replaced by a look-alike.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Converts UTF-8 card text to a named encoding and back, comparing exact bytes. Each case either
// gives the bytes to expect, which must also decode to the original text, or the offset at which
// encoding has to stop. Encoding is strict and reports failure, while decoding has no failure
// result and puts U+FFFD where bytes have no meaning; the separate decoding tests cover that side.
struct EncodeCase {
    const char* name;
    std::string utf8;
    const char* encoding;
    bool written;
    std::string bytes;    // when written
    std::size_t failedAt; // when not
};

class Encoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, WritesExactlyOrRefuses) {
    const EncodeCase& c = GetParam();
    std::string out;
    // Preset to an offset that no case expects, so a refusal that leaves it unset fails the
    // comparison.
    std::size_t failedAt = 12345;
    ASSERT_TRUE(platform::IsKnownEncoding(c.encoding)) << c.encoding;
    EXPECT_EQ(platform::EncodeText(c.utf8, c.encoding, out, failedAt), c.written);
    if (c.written) {
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(platform::DecodeText(out, c.encoding), c.utf8);
    } else {
        // The offset counts UTF-8 bytes up to the start of the character that was refused: in
        // "Ma\xc4\x81ori" the macron letter begins at 2.
        EXPECT_EQ(failedAt, c.failedAt);
    }
}

// Some literals are split because a hex escape swallows every hex digit after it: "\xa9" followed
// directly by "al" would take in the "a". The UTF-16 case passes its length of 8 since its bytes
// contain zeros; its last four are the surrogate pair D83D DE00, low byte first. Names such as
// "CP932" and "cp932" show that letter case doesn't matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, Encoding,
    ::testing::Values(
        EncodeCase{"LatinInWindows1252",
                   "Montr\xc3\xa9"
                   "al \xe2\x82\xac",
                   "windows-1252", true,
                   "Montr\xe9"
                   "al \x80",
                   0},
        EncodeCase{"NoBestFitForAMacron", "Ma\xc4\x81ori", "windows-1252", false, "", 2},
        EncodeCase{"PolishLetterNotInLatin1",
                   "\xc5\x81"
                   "odz",
                   "ISO-8859-1", false, "", 0},
        EncodeCase{"EuroNotInLatin1", "5 \xe2\x82\xac", "iso-8859-1", false, "", 2},
        EncodeCase{"PolishInWindows1250",
                   "\xc5\x81"
                   "\xc3\xb3"
                   "d\xc5\xba",
                   "windows-1250", true,
                   "\xa3\xf3"
                   "d\x9f",
                   0},
        EncodeCase{"JapaneseInCp932", "\xe6\x97\xa5\xe6\x9c\xac", "CP932", true, "\x93\xfa\x96\x7b",
                   0},
        EncodeCase{"GreekInCp932", "a\xce\xa9\xcf\x89", "cp932", true, "a\x83\xb6\x83\xd6", 0},
        EncodeCase{"Utf16LittleEndian", "A\xc3\xa9\xf0\x9f\x98\x80", "UTF-16LE", true,
                   std::string("A\0\xe9\0\x3d\xd8\x00\xde", 8), 0},
        EncodeCase{"Utf8AsItIs", "\xc3\xa9", "UTF-8", true, "\xc3\xa9", 0},
        EncodeCase{"InvalidUtf8Refused", "ab\xc3", "windows-1252", false, "", 2},
        EncodeCase{"SurrogateInUtf8Refused", "a\xed\xa0\x80", "windows-1252", false, "", 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Decoding, UndefinedBytesAndUnknownEncodings) {
    EXPECT_EQ(platform::DecodeText("caf\xe9", "windows-1252"), "caf\xc3\xa9");
    EXPECT_EQ(platform::DecodeText("caf\xe9", "ISO-8859-15"), "caf\xc3\xa9");
    // Byte A4 is the euro sign in ISO-8859-15 but the currency sign in ISO-8859-1, so this tells
    // the two apart, which E9 can't.
    EXPECT_EQ(platform::DecodeText("\xa4", "ISO-8859-15"), "\xe2\x82\xac");
    // A lone lead byte of Shift-JIS at the end doesn't decode.
    EXPECT_EQ(platform::DecodeText("a\x93", "CP932"), "a\xef\xbf\xbd");
    EXPECT_FALSE(platform::IsKnownEncoding("no-such-encoding"));
    EXPECT_FALSE(platform::IsKnownEncoding("windows-99999"));
    // With an unknown encoding, ASCII is kept and the other byte becomes U+FFFD.
    EXPECT_EQ(platform::DecodeText("a\xe9", "no-such-encoding"), "a\xef\xbf\xbd");
}

TEST(Decoding, SystemEncodingIsTheAnsiCodePage) {
    const std::string encoding = platform::SystemCardEncoding();
    EXPECT_TRUE(platform::IsKnownEncoding(encoding)) << encoding;
    // Only the prefix is checked, as the number depends on the system's setup.
    EXPECT_TRUE(encoding.rfind("windows-", 0) == 0 || encoding.rfind("CP", 0) == 0) << encoding;
}

} // namespace
