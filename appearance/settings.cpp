// The one stored setting, the scheme's name, kept under the current user's key.

#include "appearance/appearance.h"
#include "appearance/settings_key.h"
#include "desktop/desktop.h"

namespace appearance {
namespace {

constexpr const char* kValue = "Scheme";

} // namespace

void LoadColourScheme() {
    const auto registry = desktop::CreateRegistry();
    registry->SetRootKey(desktop::kCurrentUserRoot);
    if (registry->KeyExists(kSettingsKey)) {
        registry->OpenKey(kSettingsKey, false);
        try {
            CurrentScheme = registry->ReadString(kValue);
        } catch (...) {
            // The program starts all the same, as on a first run; the caller shows why.
            CurrentScheme = std::string(kDefaultScheme);
            throw;
        }
    } else {
        // First run for this user: the default is stored at once, not only at close.
        registry->CreateKey(kSettingsKey);
        registry->OpenKey(kSettingsKey, false);
        registry->WriteString(kValue, CurrentScheme);
    }
    registry->CloseKey();
}

void SaveColourScheme() {
    const auto registry = desktop::CreateRegistry();
    registry->SetRootKey(desktop::kCurrentUserRoot);
    registry->OpenKey(kSettingsKey, false);
    registry->WriteString(kValue, CurrentScheme);
    registry->CloseKey();
}

} // namespace appearance
