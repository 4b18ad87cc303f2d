#pragma once
// Where a sync keeps the passwords the servers took: the desktop's secret store, which the
// program's entry adapts to this; a test's own in memory.

#include <optional>
#include <string>

namespace contactsync {

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // The password kept under key; nullopt when there is none. Throws std::runtime_error
    // naming the store when it can't be asked.
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    // Keeps password under key, replacing what was there. Throws as Read does.
    virtual void Write(const std::string& key, const std::string& password) = 0;
};

// The key of a password: "user@server" ("alice@https://dav.example.com").
inline std::string PasswordKey(const std::string& server, const std::string& user) {
    return user + "@" + server;
}

} // namespace contactsync
