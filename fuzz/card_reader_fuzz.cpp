// The card reader on any bytes: a card or a StoreError, nothing else, and a card's fields
// never hold a line end (each field comes from one line).
#include "fuzz/one_line_fields.h"
#include "store/store.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const store::ContactCard card = store::ParseCardText(text);
        CheckOneLineFields(card, true);
    } catch (const store::StoreError&) {
        // Refused with a message: what a card that isn't one must give.
    }
    return 0;
}
