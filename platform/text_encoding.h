#pragma once
// Text conversion between the program's own text (UTF-8) and the 8-bit encodings that card
// files use. Standard C++ types only; iconv does the work on POSIX, MultiByteToWideChar and
// WideCharToMultiByte on Windows.
//
// Encodings are named as iconv names them ("windows-1252", "CP932", "UTF-16LE",
// "ISO-8859-15"); letter case is ignored.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The encoding of card text on this system: Windows's ANSI code page of the user's locale,
// as "windows-NNNN" (or "CP932", "CP936", "CP949", "CP950", "CP874" for the Asian code pages).
// On POSIX it is derived from LC_ALL, LC_CTYPE or LANG (the first that is set and not empty)
// through AnsiCodePageForLocale; on Windows it is GetACP's.
std::string SystemCardEncoding();

// The ANSI code page Windows picks for a POSIX locale name such as "de_DE.UTF-8", "pl_PL",
// "zh_TW.Big5" or "sr_RS@latin": language (and territory where it matters) decide; "C",
// "POSIX", empty and unknown names give 1252.
int AnsiCodePageForLocale(const std::string& locale);

// The encoding name of a code page number, as SystemCardEncoding spells it (1252 ->
// "windows-1252", 932 -> "CP932").
std::string EncodingNameOfCodePage(int codePage);

// True when this system can convert text to and from the named encoding.
bool IsKnownEncoding(const std::string& encoding);

// Converts UTF-8 text into the encoding. False when a character can't be written in it:
// failedAt is then the byte offset in utf8 of the first such character, and out is left
// unspecified. Nothing is ever replaced silently. Invalid UTF-8 in the input fails the same way.
bool EncodeText(std::string_view utf8, const std::string& encoding, std::string& out,
                std::size_t& failedAt);

// Converts text in the encoding to UTF-8. Bytes that don't decode become U+FFFD; never fails
// for a known encoding (an unknown one decodes every byte above 0x7F as U+FFFD).
std::string DecodeText(std::string_view bytes, const std::string& encoding);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

} // namespace platform
