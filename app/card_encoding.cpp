#include "app/card_encoding.h"

#include "appearance/card_encoding_setting.h"
#include "store/store.h"

namespace app {

void UseStoredCardEncoding() {
    // Whatever happens below, the system's encoding is what stays in use unless the stored
    // one is accepted.
    store::SetCardEncoding(std::string());
    const appearance::CardEncodingSetting setting = appearance::LoadCardEncodingSetting();
    if (setting.name.empty())
        return;
    try {
        store::SetCardEncoding(setting.name);
    } catch (const store::StoreError& error) {
        throw store::StoreError(std::string(error.what()) + " It is named by the setting \"" +
                                    "CardEncoding\" in " + setting.place +
                                    "; cards use the system's encoding, " + store::CardEncoding() +
                                    ", instead.",
                                setting.place);
    }
}

} // namespace app
