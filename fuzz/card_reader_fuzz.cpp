// The card reader on any bytes: a card or a StoreError, nothing else, and a card's fields
// never hold a line end (each field comes from one line).
#include "store/store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckOneLine(const std::string& field) {
    if (field.find_first_of("\r\n") != std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const store::ContactCard card = store::ParseCardText(text);
        for (const std::string* field :
             {&card.FirstName, &card.LastName, &card.Address, &card.City, &card.ProvinceState,
              &card.Country, &card.Phone, &card.Fax, &card.Email, &card.Website, &card.Note})
            CheckOneLine(*field);
    } catch (const store::StoreError&) {
        // Refused with a message: what a card that isn't one must give.
    }
    return 0;
}
