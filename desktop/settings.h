#pragma once
// The program's own per-user settings, through QSettings in its native format: the registry key
// HKEY_CURRENT_USER\Software\Quillmere Software\Kinfolio on Windows, the file
// "<config>/Quillmere Software/Kinfolio.conf" elsewhere (<config> being $XDG_CONFIG_HOME, by
// default ~/.config). Values are text; errors raise std::runtime_error naming the place.

#include <string>

namespace desktop {

inline constexpr const char* kSettingsOrganisation = "Quillmere Software";
inline constexpr const char* kSettingsApplication = "Kinfolio";

// Where the settings are kept, as messages name it: "the settings file \"/home/ann/.config/
// Quillmere Software/Kinfolio.conf\"" or "the registry key \"HKEY_CURRENT_USER\\...\"".
std::string SettingsPlace();

// True when the settings are there at all, even empty; on POSIX systems anything in the file's
// place counts, so that reading reports what is wrong there instead of a first run
// overlooking it.
bool SettingsExist();

// The text of a value; empty text when there is none. Where the settings can't be read (not a
// file, no access, not in the settings format, not text, the value not text) the file is first
// moved aside, kept beside under a name that says so, and the error names both.
std::string ReadSetting(const std::string& name);

// Creates or replaces a value, creating the settings where they are missing; unreadable
// settings are moved aside as above, never written over or copied into the new ones.
void WriteSetting(const std::string& name, const std::string& value);

} // namespace desktop
