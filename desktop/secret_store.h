#pragma once
// Passwords kept by the desktop: the Secret Service on Linux (through qtkeychain), the
// Credential Manager on Windows. Never a settings file. Standard C++ types only.

#include <memory>
#include <optional>
#include <string>

namespace desktop {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under key; nullopt when there is none. Throws std::runtime_error
    // naming the store when it can't be asked (no Secret Service running, access refused).
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    // Keeps secret under key, replacing what was there. Throws as Read does.
    virtual void Write(const std::string& key, const std::string& secret) = 0;
    // Forgets key; nothing kept under it is no error. Throws as Read does.
    virtual void Remove(const std::string& key) = 0;
};

// This system's store, for the program's own entries (kept apart from other programs'
// under the name "Kinfolio"; the sync's keys are "user@server", contactsync::PasswordKey). On
// Linux it needs a QCoreApplication; called on the main thread it waits in an event loop of its
// own, called on another thread it needs the main thread's events turning meanwhile (as they
// do while the windows wait for their work).
std::unique_ptr<SecretStore> CreateSecretStore();

} // namespace desktop
