/*
 * Compares text without regard to ASCII case and turns damaged or UTF-16 bytes into well-formed
 * UTF-8. The functions keep no state and build new strings, leaving their input as it was. Bytes
 * that form no character become U+FFFD rather than an error, so a caller gets usable text whatever
 * it passes in.
 */
#include "store/ascii_utf8.h"

#include "platform/text_encoding.h"

namespace store::internal {

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = UpperAscii(c);
    return result;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    // Equal sizes are settled first, so the loop may index both texts with one counter.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
    // The size test comes first, so a text shorter than the prefix is refused; an empty prefix
    // matches every text.
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

std::string CharacterAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return std::string(kReplacementCharacter);
    const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[offset]));
    // substr stops at the end of the text, so a sequence cut short there comes out shorter than
    // its lead byte promises and is replaced below.
    std::string character(text.substr(offset, length));
    return platform::IsValidUtf8(character) && character.size() == length
               ? character
               : std::string(kReplacementCharacter);
}

std::optional<std::string> RepairedUtf8(std::string_view bytes) {
    if (platform::IsValidUtf8(bytes))
        return std::nullopt;
    std::string repaired;
    // Each replaced byte grows from one to three, so the spare 8 bytes cover four of them before
    // the string must grow.
    repaired.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        // The lead byte gives only a guess, and a stray continuation byte yields 2; the validity
        // check below decides.
        const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(bytes[i]));
        if (i + length <= bytes.size() && platform::IsValidUtf8(bytes.substr(i, length))) {
            repaired.append(bytes.data() + i, length);
            i += length;
        } else {
            repaired += kReplacementCharacter;
            // Only one byte is skipped, so a good character right after a broken one survives: E2
            // 82 41 gives two U+FFFD and then "A".
            ++i;
        }
    }
    return repaired;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t at) {
        auto b0 = static_cast<unsigned char>(bytes[at]);
        auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
            std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The extra
                // step below passes the low half.
                AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only the lone surrogate is replaced; the unit after it is read afresh in the next round.
        if (code >= 0xD800 && code <= 0xDFFF)
            out += kReplacementCharacter;
        else
            AppendUtf8(out, code);
    }
    if (i < bytes.size())
        out += kReplacementCharacter; // an odd byte at the end
    return out;
}

} // namespace store::internal
