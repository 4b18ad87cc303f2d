// The reader of other programs' cards on any bytes: every card maps onto the eleven fields,
// the one-line fields hold no line break, the quick path that decodes only what the
// fields need gives the same fields as the full model, and so does the model of a text given
// away, whose largest value may take over the text's memory.
#include "fuzz/one_line_fields.h"
#include "store/vcard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool SameProperties(const store::VCardProperty& a, const store::VCardProperty& b) {
    return a.group == b.group && a.name == b.name && a.params == b.params &&
           a.value == b.value && a.rawValue == b.rawValue &&
           a.escapedValue == b.escapedValue && a.backslashEscapes == b.backslashEscapes;
}

bool SameCards(const std::vector<store::VCard>& a, const std::vector<store::VCard>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].version != b[i].version || a[i].position != b[i].position ||
            a[i].properties.size() != b[i].properties.size())
            return false;
        for (std::size_t p = 0; p < a[i].properties.size(); ++p)
            if (!SameProperties(a[i].properties[p], b[i].properties[p]))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<store::VCard> cards = store::ParseVCards(bytes, "windows-1252");
    for (const store::VCard& card : cards) {
        std::vector<const store::VCardProperty*> used;
        const store::ContactCard fields = store::MapToContactCard(card, &used);
        CheckOneLineFields(fields, false);
        for (const store::VCardProperty* property : used)
            if (property < card.properties.data() ||
                property >= card.properties.data() + card.properties.size())
                std::abort();
    }
    if (!SameCards(cards, store::TakeVCards(std::string(bytes), "windows-1252")))
        std::abort();
    const std::optional<store::ContactCard> quick = store::ReadContactCard(bytes, "windows-1252");
    if (quick.has_value() != !cards.empty())
        std::abort();
    if (quick && !(*quick == store::MapToContactCard(cards.front())))
        std::abort();
    return 0;
}
