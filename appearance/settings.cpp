// The one stored setting, the scheme's name, kept in the program's settings.

#include "desktop/settings.h"
#include "appearance/appearance.h"

namespace appearance {
namespace {

constexpr const char* kValue = "Scheme";

} // namespace

void LoadColourScheme() {
    if (desktop::SettingsExist()) {
        try {
            CurrentScheme = desktop::ReadSetting(kValue);
        } catch (...) {
            // The program starts all the same, as on a first run; the caller shows why.
            CurrentScheme = std::string(kDefaultScheme);
            throw;
        }
    } else {
        // First run for this user: the default is stored at once, not only at close.
        desktop::WriteSetting(kValue, CurrentScheme);
    }
}

void SaveColourScheme() {
    desktop::WriteSetting(kValue, CurrentScheme);
}

} // namespace appearance
