// The one stored setting, the scheme's name, kept in the program's settings.

#include "desktop/settings.h"
#include "appearance/appearance.h"

namespace appearance {
namespace {

constexpr const char* kValue = "Scheme";

} // namespace

void LoadColourScheme(SchemeChoice& scheme) {
    if (desktop::SettingsExist()) {
        try {
            scheme.name = desktop::ReadSetting(kValue);
        } catch (...) {
            // The program starts all the same, as on a first run; the caller shows why.
            scheme.name = std::string(kDefaultScheme);
            throw;
        }
    } else {
        // First run for this user: the scheme as it starts is stored at once, not only at
        // close.
        desktop::WriteSetting(kValue, scheme.name);
    }
}

void SaveColourScheme(const SchemeChoice& scheme) {
    desktop::WriteSetting(kValue, scheme.name);
}

} // namespace appearance
