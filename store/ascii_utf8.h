#pragma once
// ASCII letter case and UTF-8 sequences, as the store's text handling needs them: card
// prefixes and vCard names are ASCII whatever the text around them, and messages quote
// whole characters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store::internal {

// U+FFFD, for bytes that are no character.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// ASCII letters in lower (upper) case; every other byte as it is.
constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
std::string LowerAscii(std::string text);
std::string UpperAscii(std::string_view text);

// Equal but for the letter case of ASCII letters.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix);

// A byte that continues a UTF-8 sequence rather than starting one.
constexpr bool IsUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}
// The length of the sequence a lead byte starts, as far as the lead byte tells.
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The whole UTF-8 character that starts at offset, as messages show it; U+FFFD where there
// is none.
std::string CharacterAt(std::string_view text, std::size_t offset);

// Appends the code point in UTF-8.
void AppendUtf8(std::string& out, std::uint32_t code);

// The bytes with every byte that is not part of a well-formed character as U+FFFD; nothing
// when they are well-formed already, so that a caller holding them needn't copy them.
std::optional<std::string> RepairedUtf8(std::string_view bytes);

// UTF-16 text as UTF-8: lone surrogates and an odd byte at the end become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

} // namespace store::internal
