// The card encoding's setting, read under the same key as the scheme.

#include "appearance/card_encoding_setting.h"

#include "desktop/settings.h"

namespace appearance {
namespace {

constexpr const char* kValue = "CardEncoding";

} // namespace

CardEncodingSetting LoadCardEncodingSetting() {
    CardEncodingSetting setting;
    setting.place = desktop::SettingsPlace();
    // Nothing is created for it: missing settings or a missing value are the system's encoding.
    if (desktop::SettingsExist())
        setting.name = desktop::ReadSetting(kValue);
    return setting;
}

} // namespace appearance
