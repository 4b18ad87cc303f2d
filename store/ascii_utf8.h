#pragma once
// ASCII letter case and UTF-8 sequences, as the store's text handling needs them: card
// prefixes and vCard names are ASCII whatever the text around them, and messages quote
// whole characters.

#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store::internal {

// U+FFFD, for bytes that are no character.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The per-byte helpers are the platform's (platform/utf8.h).
using platform::AppendUtf8;
using platform::IsUtf8Continuation;
using platform::LowerAscii;
using platform::UpperAscii;
using platform::Utf8SequenceLength;

// The text with ASCII letters in upper case.
std::string UpperAscii(std::string_view text);

// Equal but for the letter case of ASCII letters.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix);

// The whole UTF-8 character that starts at offset, as messages show it; U+FFFD where there
// is none.
std::string CharacterAt(std::string_view text, std::size_t offset);

// The bytes with every byte that is not part of a well-formed character as U+FFFD; nothing
// when they are well-formed already, so that a caller holding them needn't copy them.
std::optional<std::string> RepairedUtf8(std::string_view bytes);

// UTF-16 text as UTF-8: lone surrogates and an odd byte at the end become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

} // namespace store::internal
