// The card encoding: fields go into card files in the 8-bit encoding the iPod reads, and
// come back out of them as UTF-8, whoever wrote the card.
#include "platform/text_encoding.h"
#include "store/internal.h"
#include "store/vcard.h"

#include <cstring>

namespace store {

namespace {

struct NamedField {
    const char* label; // as the Add Contact window labels it
    std::string ContactCard::*field;
};

// In the order of the Add Contact window.
constexpr NamedField kFields[] = {
    {"First Name", &ContactCard::FirstName},
    {"Last Name", &ContactCard::LastName},
    {"Address", &ContactCard::Address},
    {"City", &ContactCard::City},
    {"Province/State", &ContactCard::ProvinceState},
    {"Country", &ContactCard::Country},
    {"Phone", &ContactCard::Phone},
    {"Fax", &ContactCard::Fax},
    {"E-mail Address", &ContactCard::Email},
    {"Website", &ContactCard::Website},
    {"Note", &ContactCard::Note},
};

} // namespace

std::vector<std::string> EncodeCardLines(const ContactCard& card, const std::string& encoding) {
    ContactCard encoded;
    for (const auto& named : kFields) {
        const std::string& text = card.*named.field;
        std::size_t failedAt = 0;
        if (!platform::EncodeText(text, encoding, encoded.*named.field, failedAt))
            throw internal::EncodingRefusal(
                "The iPod can't show \"" + internal::CharacterAt(text, failedAt) + "\" in the " +
                    named.label + " field with the card encoding " + encoding + ".",
                std::string());
    }
    return BuildCardLines(encoded);
}

namespace internal {

bool HasWritersLines(std::string_view text) {
    static const char* const kPrefixes[] = {
        "n:", "note:", "tel;home:", "tel;fax:", "adr;home:;;", "url;home:", "email;pref;internet:",
    };
    constexpr unsigned kAll = (1u << 7) - 1;
    unsigned found = 0;
    auto check = [&](const char* line, const char* end) {
        if (line == end)
            return;
        // Every prefix begins with a different letter but "n:" and "note:", "tel;home:" and
        // "tel;fax:": most lines are turned away by their first byte.
        char first = *line;
        if (first >= 'A' && first <= 'Z')
            first = static_cast<char>(first + ('a' - 'A'));
        if (first != 'n' && first != 't' && first != 'a' && first != 'u' && first != 'e')
            return;
        for (unsigned i = 0; i < 7; ++i) {
            const char* prefix = kPrefixes[i];
            if (*prefix != first || (found & (1u << i)) != 0)
                continue;
            const char* p = line;
            while (*prefix != '\0' && p < end) {
                char c = *p;
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + ('a' - 'A'));
                if (c != *prefix)
                    break;
                ++prefix;
                ++p;
            }
            if (*prefix == '\0')
                found |= 1u << i;
        }
    };
    // Lines start at the text's start and after every CR and LF.
    const char* at = text.data();
    const char* end = at + text.size();
    for (;;) {
        check(at, end);
        if (found == kAll)
            break;
        at = FindLineBreak(at, end);
        if (at == end)
            break;
        ++at;
    }
    return found == kAll;
}

ContactCard DecodedFields(ContactCard card, std::string_view text, const std::string& encoding) {
    if (platform::IsValidUtf8(text))
        return card;
    for (const auto& named : kFields) {
        std::string& field = card.*named.field;
        field = platform::DecodeText(field, encoding);
    }
    return card;
}

ContactCard ReadOtherWritersCard(std::string_view text, const std::string& encoding) {
    if (text.empty())
        throw StoreError("It is not a contact card that Kinfolio can read: it is empty.",
                         std::string());
    std::optional<ContactCard> card = ReadContactCard(text, encoding);
    if (!card)
        throw StoreError("It is not a contact card that Kinfolio can read: it holds no vCard.",
                         std::string());
    return std::move(*card);
}

} // namespace internal

} // namespace store
