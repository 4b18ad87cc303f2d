#pragma once
// Desktop services of the operating system used by the windows: the per-user settings
// store (the registry on Windows), system sounds and the shell. Standard C++ types only.

#include <cstdint>
#include <memory>
#include <string>

namespace desktop {

// HKEY_CURRENT_USER.
inline constexpr std::uint32_t kCurrentUserRoot = 0x80000001u;

// A registry accessor: one current key at a time; errors raise std::runtime_error with a
// message that names the key or file.
class Registry {
public:
    virtual ~Registry() = default;
    virtual void SetRootKey(std::uint32_t root) = 0;
    virtual bool KeyExists(const std::string& key) = 0;
    // Creates the key and any missing parents.
    virtual bool CreateKey(const std::string& key) = 0;
    // Makes the key current for the value operations; with canCreate false a missing key
    // is not created.
    virtual bool OpenKey(const std::string& key, bool canCreate) = 0;
    // Text of a string value of the current key; empty text when there is no such value.
    // Where the key's store can't be read (not a file, no access, not in the settings
    // format, not text, the value not text) it is first moved aside, kept beside under a
    // name that says so, and the error names both; the key then holds no values.
    virtual std::string ReadString(const std::string& name) = 0;
    // Creates or replaces a string value of the current key; an unreadable store is moved
    // aside as above, never written over or copied into the new one.
    virtual void WriteString(const std::string& name, const std::string& value) = 0;
    virtual void CloseKey() = 0;
};

// A fresh accessor of this system's settings store (keys are opened for reading and writing).
std::unique_ptr<Registry> CreateRegistry();

// Where the settings store keeps the values of a key of the current user, as messages name
// it: the settings file ("the settings file \"/home/ann/.config/Vendor/Program.conf\"") on
// POSIX systems, the registry key on Windows.
std::string SettingsPlace(const std::string& key);

// Starts the system sound of an event alias ("SystemExclamation") and returns at once.
// No sound device or no sound for the event: nothing happens.
void PlaySystemSound(const std::string& alias);

// Asks the shell to open a document or address ("https://...", "mailto:..."); the result
// is not reported.
void ShellOpen(const std::string& target);

} // namespace desktop
