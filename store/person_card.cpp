#include "store/person_card.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text_encoding.h"
#include "store/card_naming.h"
#include "store/fields.h"
#include "store/import.h"
#include "store/internal.h"
#include "store/vcard.h"
#include "store/vcard_values.h"

namespace store {

namespace {

using internal::CardOfPerson;
using internal::kUtf8Mark;
using internal::LowerAscii;
using internal::OneLine;

// Text for a line of the card file: escaped as vCard 3.0 asks, so that a value stays on its
// line and within its component.
std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ';':
            out += "\\;";
            break;
        case ',':
            out += "\\,";
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// ";type=home,voice" from a property's TYPE parameters; the given default when it has none.
std::string TypeParameter(const VCardProperty& property, std::string_view fallback) {
    std::string types;
    for (const auto& [name, value] : property.params) {
        if (name != "TYPE")
            continue;
        std::string type;
        auto flush = [&] {
            if (type.empty())
                return;
            if (!types.empty())
                types += ',';
            types += type;
            type.clear();
        };
        for (char c : value) {
            if (c == ',') {
                flush();
                continue;
            }
            const char lower = LowerAscii(c);
            if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '-')
                type += lower;
        }
        flush();
    }
    if (types.empty())
        types = fallback;
    return types.empty() ? std::string() : ";type=" + types;
}

std::string JoinComponents(const std::vector<std::string>& components) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            out += ';';
        out += EscapeText(components[i]);
    }
    return out;
}

// The line of a property that the iPod shows, beyond the eleven fields; empty for one that
// is left out.
std::string ExtraLine(const VCardProperty& property) {
    const std::string& name = property.name;
    // Written with their types, so that none begins like one of the writer's own lines
    // ("tel;home:", "email;pref;internet:", ...): the reader finds each field by its prefix.
    if (name == "TEL")
        return "tel" + TypeParameter(property, "voice") + ":" +
               internal::PhoneNumber(property.value);
    if (name == "EMAIL")
        return "email" + TypeParameter(property, "internet") + ":" + OneLine(property.value);
    if (name == "ADR") {
        std::vector<std::string> parts = property.Components();
        parts.resize(7);
        return "adr" + TypeParameter(property, "postal") + ":" + JoinComponents(parts);
    }
    if (name == "URL")
        return "url" + TypeParameter(property, "") + ":" + OneLine(property.value);
    if (name == "ORG")
        return "org:" + JoinComponents(property.Components());
    if (name == "TITLE")
        return "title:" + EscapeText(property.value);
    if (name == "BDAY")
        return "bday:" + OneLine(property.value);
    return {};
}

// Properties that only frame or describe the card itself.
bool IsFrame(const std::string& name) {
    return name == "BEGIN" || name == "END" || name == "VERSION";
}

// In the card encoding; a line holding what the encoding can't show is refused, naming it.
std::string EncodeExtraLine(const std::string& line, const std::string& property,
                            const std::string& encoding) {
    std::string out;
    std::size_t failedAt = 0;
    if (platform::EncodeText(line, encoding, out, failedAt))
        return out;
    throw internal::EncodingRefusal(
        "The iPod can't show \"" + internal::CharacterAt(line, failedAt) + "\" in the " + property +
            " property with the card encoding " + encoding + ".",
        std::string());
}

// The note goes into the card encoding a piece at a time: the whole note at once would need
// room for twice its size again. A piece ends after an ASCII byte, where every card encoding
// (they all keep ASCII as it is) is back in its first state, so the pieces join into what
// one conversion gives.
constexpr std::size_t kPiece = 1 << 20;

std::size_t PieceEnd(std::string_view note, std::size_t start) {
    std::size_t end = std::min(note.size(), start + kPiece);
    while (end < note.size() && static_cast<unsigned char>(note[end - 1]) >= 0x80)
        ++end;
    return end;
}

// A character the encoding can't hold is refused as EncodeCardLines refuses it.
void EncodePiece(std::string_view note, std::size_t start, std::size_t end, std::string& piece,
                 const std::string& encoding) {
    std::size_t failedAt = 0;
    if (!platform::EncodeText(note.substr(start, end - start), encoding, piece, failedAt))
        throw internal::EncodingRefusal(
            "The iPod can't show \"" + internal::CharacterAt(note, start + failedAt) +
                "\" in the Note field with the card encoding " + encoding + ".",
            std::string());
}

// Appends the note in the card encoding to out.
void AppendEncodedNote(std::string_view note, std::string& out, const std::string& encoding) {
    std::string piece;
    for (std::size_t start = 0; start < note.size();) {
        const std::size_t end = PieceEnd(note, start);
        EncodePiece(note, start, end, piece, encoding);
        out += piece;
        start = end;
    }
}

// The note in the card encoding, in the note's own memory: each piece, once encoded, takes
// the place of what has been read, as long as it fits there; the rest goes into new memory.
// A note can be as large as the card: a second buffer for it would double the import's peak.
std::string EncodedNote(std::string note, const std::string& encoding) {
    std::string piece;
    std::size_t written = 0;
    for (std::size_t start = 0; start < note.size();) {
        const std::size_t end = PieceEnd(note, start);
        EncodePiece(note, start, end, piece, encoding);
        if (written + piece.size() > end) {
            std::string out = note.substr(0, written);
            AppendEncodedNote(std::string_view(note).substr(start), out, encoding);
            return out;
        }
        std::copy(piece.begin(), piece.end(), note.begin() + static_cast<std::ptrdiff_t>(written));
        written += piece.size();
        start = end;
    }
    note.resize(written);
    return note;
}

struct ExtraOfCard {
    std::string line; // before encoding
    const std::string* property;
};

// The lines that the card's other properties give, beyond the writer's own; counts those
// that are left out.
std::vector<ExtraOfCard> ExtraLines(const VCard& vcard,
                                    const std::vector<const VCardProperty*>& used,
                                    std::size_t& leftOut) {
    std::vector<ExtraOfCard> extras;
    for (const VCardProperty& property : vcard.properties) {
        if (IsFrame(property.name) || std::find(used.begin(), used.end(), &property) != used.end())
            continue;
        // N and FN are the writer's own lines; a second NOTE has no place on the iPod.
        if (property.name == "N" || property.name == "FN")
            continue;
        std::string line = ExtraLine(property);
        if (line.empty())
            ++leftOut;
        else
            extras.push_back({std::move(line), &property.name});
    }
    return extras;
}

// Where the writer's note line is among its lines: its prefix alone while the note is out.
std::size_t NoteLineOf(const std::vector<std::string>& lines) {
    std::size_t at = 0;
    while (at + 1 < lines.size() && lines[at] != card_line::kNote)
        ++at;
    return at;
}

// The writer's lines of the fields and the extra lines before its last, each followed by
// CR LF, in the card encoding. The note is taken out of fields; when its memory has room for
// the whole card, the card is built around it there: it can be as large as the card.
std::string CardBytes(ContactCard& fields, const std::vector<ExtraOfCard>& extras,
                      const std::string& encoding) {
    std::string note = std::move(fields.Note);
    fields.Note.clear();
    const std::vector<std::string> lines = EncodeCardLines(fields, encoding);
    note = EncodedNote(std::move(note), encoding);
    std::vector<std::string> extraLines;
    extraLines.reserve(extras.size());
    for (const auto& extra : extras)
        extraLines.push_back(EncodeExtraLine(extra.line, *extra.property, encoding));

    // Up to the note, its line's prefix last; then CR LF and the lines after it.
    const std::size_t noteLine = NoteLineOf(lines);
    std::size_t headSize = lines[noteLine].size();
    for (std::size_t i = 0; i < noteLine; ++i)
        headSize += lines[i].size() + 2;
    std::size_t size = headSize + note.size() + 2;
    for (std::size_t i = noteLine + 1; i < lines.size(); ++i)
        size += lines[i].size() + 2;
    for (const auto& line : extraLines)
        size += line.size() + 2;

    std::string bytes;
    if (note.capacity() >= size) {
        bytes = std::move(note);
        bytes.insert(0, headSize, ' ');
    } else {
        bytes.reserve(size);
        bytes.resize(headSize);
        bytes += note;
    }
    auto head = bytes.begin();
    for (std::size_t i = 0; i < noteLine; ++i) {
        head = std::copy(lines[i].begin(), lines[i].end(), head);
        *head++ = '\r';
        *head++ = '\n';
    }
    std::copy(lines[noteLine].begin(), lines[noteLine].end(), head);
    bytes += "\r\n";
    for (std::size_t i = noteLine + 1; i + 1 < lines.size(); ++i)
        (bytes += lines[i]) += "\r\n";
    for (const auto& line : extraLines)
        (bytes += line) += "\r\n";
    (bytes += lines.back()) += "\r\n";
    return bytes;
}

// The note's text is moved out of vcard, not copied.
CardOfPerson CardFromVCard(VCard& vcard, const std::string& encoding) {
    std::vector<const VCardProperty*> used;
    CardOfPerson person;
    person.fields = TakeContactCard(vcard, &used);
    ContactCard& fields = person.fields;
    if (fields.FirstName.empty() && fields.LastName.empty())
        fields.FirstName = fields.Email;
    if (fields.FirstName.empty() && fields.LastName.empty())
        throw StoreError("It has no name, organisation or e-mail address.", std::string());

    const std::vector<ExtraOfCard> extras = ExtraLines(vcard, used, person.leftOut);
    person.bytes = CardBytes(fields, extras, encoding);
    return person;
}

// A card the writer wrote keeps its bytes: importing a back-up gives back the same files.
std::optional<CardOfPerson> WritersOwnCard(const std::string& text, const std::string& encoding) {
    std::optional<ContactCard> fields = internal::ReadWritersCard(text, encoding);
    if (!fields)
        return std::nullopt;
    CardOfPerson person;
    person.fields = std::move(*fields);
    person.bytes =
        text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? text.substr(kUtf8Mark.size()) : text;
    return person;
}

} // namespace

namespace internal {

CardOfPerson PersonOf(std::string text, const std::string& encoding, std::string* uid) {
    if (std::optional<CardOfPerson> own = WritersOwnCard(text, encoding))
        return std::move(*own);
    std::vector<VCard> vcards = TakeVCards(std::move(text), encoding, 1);
    if (vcards.empty())
        throw StoreError("It is not a contact card (vCard).", std::string());
    if (const VCardProperty* property = vcards.front().Find("UID"); property && uid)
        *uid = property->value;
    return CardFromVCard(vcards.front(), encoding);
}

} // namespace internal

PersonCard PersonOfCard(std::string text, const std::string& encoding) {
    PersonCard card;
    internal::CardOfPerson person = internal::PersonOf(std::move(text), encoding, &card.uid);
    card.name = internal::PersonName(person.fields);
    if (card.name.empty())
        throw StoreError("It has no name, organisation or e-mail address.", std::string());
    card.bytes = std::move(person.bytes);
    card.leftOut = person.leftOut;
    return card;
}

bool IsEncodingRefusal(const StoreError& error) {
    return dynamic_cast<const internal::EncodingRefusal*>(&error) != nullptr;
}

} // namespace store
