// The one check of a UTF-8 sequence (platform/utf8.h) and IsValidUtf8 over it: what starts a
// valid sequence, and every way a sequence is not one.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "platform/utf8.h"

namespace {

struct Sequence {
    const char* what;
    std::string bytes;
    std::size_t length; // of the sequence at the start; 0: none valid
};

class ValidUtf8 : public testing::TestWithParam<Sequence> {};

TEST_P(ValidUtf8, LengthAtTheStartAndWholeText) {
    const Sequence& s = GetParam();
    EXPECT_EQ(platform::ValidUtf8Length(s.bytes, 0), s.length) << s.what;
    EXPECT_EQ(platform::IsValidUtf8(s.bytes), s.length == s.bytes.size()) << s.what;
    // After eight ASCII bytes, where the check goes a word at a time.
    EXPECT_EQ(platform::IsValidUtf8("Kinfolio" + s.bytes), s.length == s.bytes.size()) << s.what;
    // At an offset, as the listing and the settings check call it.
    const std::string after = "a" + s.bytes;
    EXPECT_EQ(platform::ValidUtf8Length(after, 1), s.length) << s.what;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ValidUtf8,
    testing::Values(Sequence{"ASCII", "A", 1}, Sequence{"two bytes", "\xC3\xA9", 2},
                    Sequence{"three bytes", "\xE2\x82\xAC", 3},
                    Sequence{"four bytes", "\xF0\x9F\x98\x80", 4},
                    Sequence{"the last code point", "\xF4\x8F\xBF\xBF", 4},
                    Sequence{"lone continuation", "\x80", 0},
                    Sequence{"overlong two bytes", "\xC0\xAF", 0},
                    Sequence{"overlong three bytes", "\xE0\x80\xAF", 0},
                    Sequence{"overlong four bytes", "\xF0\x80\x80\xAF", 0},
                    Sequence{"surrogate", "\xED\xA0\x80", 0},
                    Sequence{"past U+10FFFF", "\xF4\x90\x80\x80", 0},
                    Sequence{"no lead byte F5", "\xF5\x80\x80\x80", 0},
                    Sequence{"cut short", "\xE2\x82", 0},
                    Sequence{"third byte no continuation", "\xE2\x82\x41", 0}));

} // namespace
