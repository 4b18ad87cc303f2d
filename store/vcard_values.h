#pragma once
// The values of vCard properties: transfer encodings (QUOTED-PRINTABLE, BASE64), charsets,
// backslash escapes, 4.0's ^-escapes in parameter values, and structured values' components.
// See vcard.h for the rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::internal {

enum class Transfer { None, QuotedPrintable, Base64 };

// The transfer encoding an ENCODING parameter names.
Transfer TransferOf(std::string_view encoding);
// True for a bare parameter (2.1's "TEL;QUOTED-PRINTABLE") that names an encoding.
bool IsEncodingName(std::string_view bare);
// PHOTO, LOGO, SOUND and KEY (upper-case names).
bool IsBinaryProperty(std::string_view name);
// N, ADR and ORG: those whose value is made of components.
bool IsStructuredProperty(std::string_view name);

// Soft line breaks are joined while the lines are read; an "=" that starts no escape stays.
std::string DecodeQuotedPrintable(std::string_view text);
// Blanks and line breaks of wrapped data are passed over; the first "=" ends the data.
std::string DecodeBase64(std::string_view text);

// Where a card's text comes from, for its values' conversion to UTF-8.
struct TextSource {
    bool forcedUtf8;             // the file's byte-order mark said so
    const std::string* fallback; // the card encoding
};

// The bytes as UTF-8 when they have to be converted or repaired; nothing when they are
// UTF-8 text as they stand, so that a caller holding them needn't copy them.
std::optional<std::string> ConvertedToUtf8(std::string_view bytes, std::string_view charset,
                                           const TextSource& source);

// False in 2.1 (and 1.0), whose backslashes are text.
bool HasBackslashEscapes(std::string_view version);

// Quotes only delimit: TYPE="work,voice" is TYPE=work,voice.
std::string Unquoted(std::string_view value);
// A parameter value as the model holds it: without quotes, ^-escapes undone in 4.0.
std::string ParamValue(std::string_view raw, std::string_view version);

// A value's text in UTF-8 with its escapes still in; empty for the binary properties in
// BASE64, whose bytes nobody reads as text.
std::string EscapedText(std::string_view raw, std::string_view name, std::string_view encoding,
                        std::string_view charset, const TextSource& source);
// EscapedText, or nothing when that is the raw value as it stands, so that a caller owning
// the raw text may take it over rather than copy it.
std::optional<std::string> EscapedTextUnlessAsWritten(std::string_view raw,
                                                      std::string_view name,
                                                      std::string_view encoding,
                                                      std::string_view charset,
                                                      const TextSource& source);
// The text with its backslash escapes undone, when the card has them.
std::string TextOf(std::string escaped, bool backslashEscapes);

// The components of a structured value at unescaped ";", each with its escapes undone
// (2.1 escapes only the ";"). Always at least one.
std::vector<std::string> SplitComponents(std::string_view text, bool backslashEscapes);

// A TEL value as a number on one line: a "tel:" URI gives its number without "tel:".
std::string PhoneNumber(std::string_view value);

} // namespace store::internal
