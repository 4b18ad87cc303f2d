// The card encoding's setting, read under the same key as the scheme.

#include "appearance/card_encoding_setting.h"
#include "appearance/settings_key.h"

#include "desktop/desktop.h"

namespace appearance {
namespace {

constexpr const char* kValue = "CardEncoding";

} // namespace

CardEncodingSetting LoadCardEncodingSetting() {
    CardEncodingSetting setting;
    setting.place = desktop::SettingsPlace(kSettingsKey);
    const auto registry = desktop::CreateRegistry();
    registry->SetRootKey(desktop::kCurrentUserRoot);
    // Nothing is created for it: a missing key or value is the system's encoding.
    if (registry->KeyExists(kSettingsKey)) {
        registry->OpenKey(kSettingsKey, false);
        setting.name = registry->ReadString(kValue);
    }
    registry->CloseKey();
    return setting;
}

} // namespace appearance
