#pragma once
// A lenient reader of vCard 2.1, 3.0 and 4.0 files, for cards that other programs wrote,
// and the mapping of a vCard onto the eleven fields of a ContactCard.
//
// Reading, in this order:
// - A byte-order mark decides the whole file's encoding: UTF-8, or UTF-16 (little or big
//   endian; also recognised without a mark from a zero byte beside "B" of "BEGIN"). The
//   file is then UTF-8 throughout and CHARSET= parameters are ignored.
// - Lines end at CR LF, LF, CR or CR CR LF; a line that begins with a blank or a tab
//   continues the one before it (the line end and that one blank are dropped). Empty lines
//   and lines without ":" are passed over.
// - A value in QUOTED-PRINTABLE that ends with "=" goes on on the next line. Empty lines
//   right after that "=" are passed over (some phones write one there, even inside a
//   character), unless the line after them begins a property of its own ("TEL;HOME:",
//   "END:VCARD"): then the value ended at the "=".
// - "group.NAME;PARAM=VALUE;BARE:value": group and names in any letter case; parameter
//   values may be quoted and hold commas. A bare parameter (2.1's "TEL;HOME;FAX") counts
//   as ENCODING when it names one (QUOTED-PRINTABLE, BASE64, B, 8BIT, 7BIT), else as TYPE.
//   In 4.0, ^n ^' ^^ in parameter values stand for a line break, '"' and '^'.
// - A value's bytes are decoded from QUOTED-PRINTABLE or BASE64/B, then to UTF-8 by: the
//   byte-order mark, else its CHARSET= when this system knows it, else UTF-8 when they are
//   valid UTF-8, else the fallback encoding (the card encoding). Bytes that don't decode
//   become U+FFFD.
// - In 3.0 and 4.0 (and cards without a VERSION) backslash escapes are undone: \n and \N
//   give a line break, any other escaped character stands for itself (\, \; \\ \: \").
//   In 2.1 backslashes are text, except that \; is a semicolon inside a structured value.
// - Cards run from BEGIN:VCARD to END:VCARD; a card nested in another (2.1's AGENT) is
//   skipped; a card that the file ends without closing ends there.
#include "store/store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

struct VCardProperty {
    std::string group; // "item1" of "item1.TEL", as written; empty when none
    std::string name;  // upper case: "TEL"
    // In file order; names upper case ("TYPE" for bare ones), values as written without
    // their quotes (after ^-decoding in 4.0).
    std::vector<std::pair<std::string, std::string>> params;
    // The value decoded to UTF-8 with escapes undone, as one text. Left empty for the
    // binary properties PHOTO, LOGO, SOUND and KEY when they are encoded in BASE64: their
    // bytes are DecodedBinary's.
    std::string value;
    // The other forms are kept only where they are read, so that a long note is held once:
    // the value as it stands in the file after unfolding, nothing decoded, for the
    // structured properties N, ADR and ORG and the binary ones; empty for the others.
    std::string rawValue;
    // The value decoded to UTF-8 with its escapes still in, the source of Components; for
    // N, ADR and ORG only, empty for the others.
    std::string escapedValue;
    bool backslashEscapes = true; // false in 2.1

    // The first value of the parameter (upper-case name), or empty.
    std::string Param(std::string_view name) const;
    // True when a TYPE parameter (any of its comma-separated values) names the type, letter
    // case ignored.
    bool HasType(std::string_view type) const;
    // The components of a structured value (N, ADR, ORG) split at unescaped ";", each
    // with its escapes undone. Always at least one. Any other property keeps no escaped
    // form: its value, escapes undone already, is split as a 2.1 value is.
    std::vector<std::string> Components() const;
    // The bytes of a binary property's BASE64 or QUOTED-PRINTABLE value, undecoded as text.
    std::string DecodedBinary() const;
};

struct VCard {
    std::string version; // as in its VERSION line ("2.1", "3.0", "4.0"); empty when none
    std::vector<VCardProperty> properties; // in file order, BEGIN, VERSION and END left out
    std::size_t position = 0;              // 1 for the file's first card

    // The first property of that (upper-case) name, or nullptr.
    const VCardProperty* Find(std::string_view name) const;
};

// The cards of a file, at most maxCards of them, in file order. fallbackEncoding decodes
// values that are neither marked nor valid UTF-8. Empty when the file holds no
// BEGIN:VCARD line. Never throws for malformed content: what can't be read is passed over.
std::vector<VCard> ParseVCards(std::string_view bytes, const std::string& fallbackEncoding,
                               std::size_t maxCards = static_cast<std::size_t>(-1));

// ParseVCards of a text given away: the largest value, when it stands as it is in the text
// (or in its folded lines joined) and is most of it, takes over that memory instead of a copy
// of it (a note can be most of the card). The text's memory is let go before this returns
// either way.
std::vector<VCard> TakeVCards(std::string&& bytes, const std::string& fallbackEncoding,
                              std::size_t maxCards = static_cast<std::size_t>(-1));

// The eleven fields of a vCard:
// - FirstName and LastName from N (given, family) when either is there, else FN as the
//   first name, else ORG's organisation name as the first name.
// - Phone from the first TEL that is not a fax, the first typed home among them if any;
//   Fax from the first TEL typed fax. A "tel:" URI gives its number without "tel:".
// - Email from the preferred EMAIL (the lowest PREF=, else TYPE=pref), else the first.
// - From the home ADR, else the preferred, else the first: Address is the post-office box,
//   the extended address and the street, those that are there, joined by ", "; City the
//   locality followed by a blank and the postal code; ProvinceState the region; Country.
// - Website from the first URL; Note from the first NOTE, its line breaks as CR LF.
// The one-line fields can't hold line breaks: the lines of their text are joined by ", ".
// used, when given, receives the properties that gave a field other than the names (the
// phone, fax, e-mail, address, web site and note), so that an import can carry the rest.
ContactCard MapToContactCard(const VCard& card,
                             std::vector<const VCardProperty*>* used = nullptr);

// MapToContactCard, with the note's text moved out of its property instead of copied (the
// property is left with an empty value): a note can be as large as the whole card.
ContactCard TakeContactCard(VCard& card, std::vector<const VCardProperty*>* used = nullptr);

// MapToContactCard of the file's first card, or nothing when it holds none. Faster than
// ParseVCards: properties that the fields don't come from are passed over unread.
std::optional<ContactCard> ReadContactCard(std::string_view bytes,
                                           const std::string& fallbackEncoding);

} // namespace store
