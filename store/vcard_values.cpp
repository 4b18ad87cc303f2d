/*
 * Turns the raw bytes of vCard values and parameters into UTF-8 text, binary data or components. A
 * value goes first through EscapedText, which undoes the transfer encoding and then converts the
 * charset, and after that through TextOf or SplitComponents, which undo the backslash escapes. The
 * order matters: in charsets such as Shift_JIS the backslash byte can be the second half of a
 * character, so escapes are looked for only after the conversion. Malformed escapes are copied as
 * they stand rather than reported.
 */
#include "store/vcard_values.h"

#include "platform/text_encoding.h"
#include "store/ascii_utf8.h"
#include "store/lines.h"

#include <array>
#include <cstdint>

namespace store::internal {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// ASCII without the escape byte of ISO-2022: text in every encoding a card names but those
// that don't keep ASCII as it is.
bool IsPlainAscii(std::string_view bytes) {
    for (char c : bytes) {
        // Plain char may be signed, and then no byte would ever compare as 0x80 or more.
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u == 0x1B)
            return false;
    }
    return true;
}

// Compares prefixes, so that variants such as UTF-16LE are caught too. An empty charset counts as
// keeping ASCII.
bool KeepsAscii(std::string_view charset) {
    return !StartsWithAsciiNoCase(charset, "UTF-7") && !StartsWithAsciiNoCase(charset, "UTF-16") &&
           !StartsWithAsciiNoCase(charset, "UTF-32") && !StartsWithAsciiNoCase(charset, "UCS");
}

std::string ToUtf8(std::string bytes, std::string_view charset, const TextSource& source) {
    if (std::optional<std::string> converted = ConvertedToUtf8(bytes, charset, source))
        return std::move(*converted);
    return bytes;
}

// Undoes backslash escapes in place, as the text only shrinks: \n and \N give a line
// break, any other character itself.
void Unescape(std::string& text) {
    // Text before the first backslash stays where it is, and text without one is not touched at
    // all.
    std::size_t to = text.find('\\');
    if (to == std::string::npos)
        return;
    // The write position never passes the read position, so nothing is overwritten before it is
    // read. A lone backslash at the end has no partner and is copied.
    for (std::size_t from = to; from < text.size();) {
        if (text[from] == '\\' && from + 1 < text.size()) {
            const char next = text[from + 1];
            text[to++] = (next == 'n' || next == 'N') ? '\n' : next;
            from += 2;
        } else {
            text[to++] = text[from++];
        }
    }
    text.resize(to);
}

// 4.0's escapes in parameter values: ^n line break, ^' double quote, ^^ circumflex.
std::string CaretDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '\'') {
                out += '"';
                ++i;
                continue;
            }
            // The pair is consumed as a whole, so "^^n" gives "^n" and not a circumflex with a
            // line break. A circumflex before any other character falls through and is kept.
            if (next == '^') {
                out += '^';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The offset of the first of two bytes at or after from, or npos: find_first_of looks each
// byte up in its set, which costs more than the search itself.
std::size_t FindEither(std::string_view text, char a, char b, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] == a || text[i] == b)
            return i;
    return std::string_view::npos;
}

} // namespace

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits have to lie inside the text: "=41" gives 4 * 16 + 1 = 65, "A", while a
        // cut-off "=4" at the end is copied as it stands.
        if (text[i] == '=' && i + 2 < text.size()) {
            int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string DecodeBase64(std::string_view text) {
    // Built once, on the first call. Each byte value maps to its 6-bit digit, or to -1 when it is
    // not in the alphabet.
    static const auto kTable = [] {
        std::array<signed char, 256> table{};
        table.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return table;
    }();
    std::string out;
    // Enough for any input: each full group of four digits gives three bytes, and an incomplete
    // last group at most two.
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        int digit = kTable[static_cast<unsigned char>(c)];
        if (digit < 0)
            continue; // line breaks and blanks of wrapped data
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        // Four digits make 24 bits, which is three bytes: "TWFu" has the digits 19, 22, 5 and 46
        // and gives "Man".
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xFF);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // Two digits left over hold 12 bits, one byte and 4 bits of padding: "TQ==" gives 19 * 64 + 16
    // = 1232, and 1232 >> 4 = 77, "M". Three hold 18 bits, two bytes and 2 bits of padding. A
    // single one holds less than a byte and is dropped.
    if (count == 2) {
        out += static_cast<char>((bits >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((bits >> 10) & 0xFF);
        out += static_cast<char>((bits >> 2) & 0xFF);
    }
    return out;
}

// An empty or unrecognised name counts as no transfer encoding, so the value is then read as it
// stands.
Transfer TransferOf(std::string_view encoding) {
    if (EqualsAsciiNoCase(encoding, "QUOTED-PRINTABLE"))
        return Transfer::QuotedPrintable;
    if (EqualsAsciiNoCase(encoding, "BASE64") || EqualsAsciiNoCase(encoding, "B"))
        return Transfer::Base64;
    return Transfer::None;
}

bool IsBinaryProperty(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

bool IsStructuredProperty(std::string_view name) {
    return name == "N" || name == "ADR" || name == "ORG";
}

// 8BIT and 7BIT need no decoding, so TransferOf gives None for them, yet they still name an
// encoding and have to be recognised here.
bool IsEncodingName(std::string_view bare) {
    return TransferOf(bare) != Transfer::None || EqualsAsciiNoCase(bare, "8BIT") ||
           EqualsAsciiNoCase(bare, "7BIT");
}

std::optional<std::string> ConvertedToUtf8(std::string_view bytes, std::string_view charset,
                                           const TextSource& source) {
    // The byte-order mark outranks whatever charset the property names.
    if (source.forcedUtf8)
        return RepairedUtf8(bytes);
    // Tested before the charset is looked at, so plain ASCII values cost neither a conversion nor
    // a copy.
    if (IsPlainAscii(bytes) && KeepsAscii(charset))
        return std::nullopt;
    if (!charset.empty()) {
        if (EqualsAsciiNoCase(charset, "UTF-8") || EqualsAsciiNoCase(charset, "UTF8"))
            return RepairedUtf8(bytes);
        std::string name(charset);
        // A charset the platform doesn't know is ignored, and the value is then treated as if it
        // named none.
        if (platform::IsKnownEncoding(name))
            return platform::DecodeText(bytes, name);
    }
    // Without a usable charset, valid UTF-8 is taken as such, and only other bytes are decoded
    // with the card encoding.
    if (platform::IsValidUtf8(bytes))
        return std::nullopt;
    return platform::DecodeText(bytes, *source.fallback);
}

// Any other version, an empty one included, counts as having escapes.
bool HasBackslashEscapes(std::string_view version) {
    return version != "2.1" && version != "1.0";
}

std::string ParamValue(std::string_view raw, std::string_view version) {
    // Quotes go before the ^-escapes are undone; the other way round, a quote written as ^' would
    // be stripped as well.
    std::string value = Unquoted(raw);
    if (version == "4.0" && value.find('^') != std::string::npos)
        value = CaretDecoded(value);
    return value;
}

std::optional<std::string> EscapedTextUnlessAsWritten(std::string_view raw,
                                                      std::string_view name,
                                                      std::string_view encoding,
                                                      std::string_view charset,
                                                      const TextSource& source) {
    const Transfer transfer = TransferOf(encoding);
    // An empty string and not nullopt, which would tell the caller that the raw BASE64 is the
    // text.
    if (transfer == Transfer::Base64 && IsBinaryProperty(name))
        return std::string();
    // Decoded text is returned even when its charset needs no conversion, since nullopt stands for
    // the raw bytes, not for the decoded ones.
    if (transfer == Transfer::QuotedPrintable)
        return ToUtf8(DecodeQuotedPrintable(raw), charset, source);
    if (transfer == Transfer::Base64)
        return ToUtf8(DecodeBase64(raw), charset, source);
    return ConvertedToUtf8(raw, charset, source);
}

std::string EscapedText(std::string_view raw, std::string_view name, std::string_view encoding,
                        std::string_view charset, const TextSource& source) {
    if (std::optional<std::string> text =
            EscapedTextUnlessAsWritten(raw, name, encoding, charset, source))
        return std::move(*text);
    return std::string(raw);
}

std::string TextOf(std::string escaped, bool backslashEscapes) {
    if (backslashEscapes)
        Unescape(escaped);
    return escaped;
}

std::string Unquoted(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (char c : value)
        if (c != '"')
            result += c;
    return result;
}

// Copies the runs between separators and backslashes, with start at the first character not yet
// consumed. With escapes, "a\;b;c" gives "a;b" and "c"; without them, "C:\dir;x" gives "C:\dir"
// and "x".
std::vector<std::string> SplitComponents(std::string_view text, bool backslashEscapes) {
    std::vector<std::string> components(1);
    std::size_t start = 0;
    for (std::size_t at = FindEither(text, ';', '\\'); at != std::string_view::npos;
         at = FindEither(text, ';', '\\', start)) {
        components.back().append(text, start, at - start);
        start = at + 1;
        if (text[at] == ';') {
            components.emplace_back();
            continue;
        }
        if (at + 1 >= text.size()) {
            components.back() += '\\';
            continue;
        }
        const char next = text[at + 1];
        if (backslashEscapes) {
            components.back() += (next == 'n' || next == 'N') ? '\n' : next;
            start = at + 2;
        } else if (next == ';') {
            components.back() += ';';
            start = at + 2;
        } else {
            // Only the backslash is consumed, so the character after it is examined again on the
            // next turn.
            components.back() += '\\';
        }
    }
    // start is at most the text's size here, which append accepts; a text ending in ";" therefore
    // gets an empty last component.
    components.back().append(text, start, std::string_view::npos);
    return components;
}

std::string PhoneNumber(std::string_view value) {
    if (StartsWithAsciiNoCase(value, "tel:"))
        value.remove_prefix(4);
    return OneLine(value);
}

} // namespace store::internal
