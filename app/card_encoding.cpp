/*
 * Reads the card encoding setting and has the store check its name before handing it on, so
 * callers get a usable name, an empty string or an exception.
 */
#include "app/card_encoding.h"

#include "appearance/card_encoding_setting.h"
#include "platform/text_encoding.h"
#include "store/store.h"

namespace app {

std::string StoredCardEncoding() {
    const appearance::CardEncodingSetting setting = appearance::LoadCardEncodingSetting();
    if (setting.name.empty())
        return {};
    try {
        store::CheckCardEncoding(setting.name);
    } catch (const store::StoreError& error) {
        // The store's own message comes first; the added text says which setting to change and
        // where.
        throw store::StoreError(std::string(error.what()) + " It is named by the setting \"" +
                                    "CardEncoding\" in " + setting.place +
                                    "; cards use the system's encoding, " +
                                    platform::SystemCardEncoding() + ", instead.",
                                setting.place);
    }
    return setting.name;
}

} // namespace app
