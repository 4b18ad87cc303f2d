// The one stored setting, the scheme's name, kept under the current user's key.

#include "appearance/appearance.h"
#include "desktop/desktop.h"

namespace appearance {
namespace {

constexpr const char* kKey = "\\Software\\Quillmere Software\\Kinfolio";
constexpr const char* kValue = "Scheme";
constexpr const char* kDefaultScheme = "Green";

} // namespace

void LoadColourScheme() {
    const auto registry = desktop::CreateRegistry();
    registry->SetRootKey(desktop::kCurrentUserRoot);
    if (registry->KeyExists(kKey)) {
        registry->OpenKey(kKey, false);
        try {
            CurrentScheme = registry->ReadString(kValue);
        } catch (...) {
            // The program starts all the same, as on a first run; the caller shows why.
            CurrentScheme = kDefaultScheme;
            throw;
        }
    } else {
        // First run for this user: the default is stored at once, not only at close.
        registry->CreateKey(kKey);
        registry->OpenKey(kKey, false);
        registry->WriteString(kValue, CurrentScheme);
    }
    registry->CloseKey();
}

void SaveColourScheme() {
    const auto registry = desktop::CreateRegistry();
    registry->SetRootKey(desktop::kCurrentUserRoot);
    registry->OpenKey(kKey, false);
    registry->WriteString(kValue, CurrentScheme);
    registry->CloseKey();
}

} // namespace appearance
