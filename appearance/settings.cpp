// The one stored setting, the scheme's name, kept under the current user's key.

#include "appearance/appearance.h"
#include "platform/desktop.h"

namespace appearance {
namespace {

constexpr const char* kKey = "\\Software\\Quillmere Software\\Kinfolio";
constexpr const char* kValue = "Scheme";

} // namespace

void LoadColourScheme() {
    const auto registry = platform::CreateRegistry();
    registry->SetRootKey(platform::kCurrentUserRoot);
    if (registry->KeyExists(kKey)) {
        registry->OpenKey(kKey, false);
        CurrentScheme = registry->ReadString(kValue);
    } else {
        // First run for this user: the default is stored at once, not only at close.
        registry->CreateKey(kKey);
        registry->OpenKey(kKey, false);
        registry->WriteString(kValue, CurrentScheme);
    }
    registry->CloseKey();
}

void SaveColourScheme() {
    const auto registry = platform::CreateRegistry();
    registry->SetRootKey(platform::kCurrentUserRoot);
    registry->OpenKey(kKey, false);
    registry->WriteString(kValue, CurrentScheme);
    registry->CloseKey();
}

} // namespace appearance
