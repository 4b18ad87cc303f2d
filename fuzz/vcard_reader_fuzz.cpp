// The reader of other programs' cards on any bytes: every card maps onto the eleven fields,
// the one-line fields hold no line break, and the quick path that decodes only what the
// fields need gives the same fields as the full model.
#include "fuzz/one_line_fields.h"
#include "store/vcard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
    const std::optional<store::ContactCard> quick = store::ReadContactCard(bytes, "windows-1252");
    if (quick.has_value() != !cards.empty())
        std::abort();
    if (quick && !(*quick == store::MapToContactCard(cards.front())))
        std::abort();
    return 0;
}
