// The card encoding: fields go into card files in the 8-bit encoding the iPod reads, and
// come back out of them as UTF-8, whoever wrote the card.
#include "platform/text_encoding.h"
#include "store/fields.h"
#include "store/internal.h"
#include "store/vcard.h"

#include <array>

namespace store {

std::vector<std::string> EncodeCardLines(const ContactCard& card, const std::string& encoding) {
    ContactCard encoded;
    for (const Field& field : kFields) {
        const std::string& text = card.*field.member;
        std::size_t failedAt = 0;
        if (!platform::EncodeText(text, encoding, encoded.*field.member, failedAt))
            throw internal::EncodingRefusal(
                "The iPod can't show \"" + internal::CharacterAt(text, failedAt) + "\" in the " +
                    std::string(field.caption) + " field with the card encoding " + encoding + ".",
                std::string());
    }
    return BuildCardLines(encoded);
}

namespace internal {

namespace {

// True when the line begins with the prefix (in lower case), letter case aside.
bool BeginsWith(const char* line, const char* end, std::string_view prefix) {
    if (static_cast<std::size_t>(end - line) < prefix.size())
        return false;
    for (char c : prefix)
        if (LowerAscii(*line++) != c)
            return false;
    return true;
}

} // namespace

bool HasWritersLines(std::string_view text) {
    constexpr auto& kPrefixes = card_line::kOfFields;
    constexpr unsigned kAll = (1u << kPrefixes.size()) - 1;
    // The prefixes begin with five letters between them: most lines are turned away by their
    // first byte.
    static const std::array<bool, 256> kFirsts = [] {
        std::array<bool, 256> firsts{};
        for (std::string_view prefix : kPrefixes)
            firsts[static_cast<unsigned char>(prefix.front())] = true;
        return firsts;
    }();
    unsigned found = 0;
    auto check = [&](const char* line, const char* end) {
        if (line == end || !kFirsts[static_cast<unsigned char>(LowerAscii(*line))])
            return;
        for (unsigned i = 0; i < kPrefixes.size(); ++i)
            if ((found & (1u << i)) == 0 && BeginsWith(line, end, kPrefixes[i]))
                found |= 1u << i;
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
    for (const Field& field : kFields) {
        std::string& value = card.*field.member;
        value = platform::DecodeText(value, encoding);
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
