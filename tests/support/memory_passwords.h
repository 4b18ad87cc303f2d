#pragma once
// A sync's password store in memory, for tests that must never reach the user's keyring; it
// can be broken, as a desktop without a Secret Service is.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "sync/password_store.h"

class MemoryPasswords : public contactsync::PasswordStore {
public:
    std::optional<std::string> Read(const std::string& key) override {
        ++reads;
        if (broken)
            throw std::runtime_error("The desktop's secret store can't read the password of " +
                                     key + ": no Secret Service");
        const auto found = passwords.find(key);
        return found == passwords.end() ? std::nullopt : std::optional(found->second);
    }
    void Write(const std::string& key, const std::string& password) override {
        ++writes;
        if (broken)
            throw std::runtime_error("The desktop's secret store can't keep the password of " +
                                     key + ": no Secret Service");
        passwords[key] = password;
    }

    std::map<std::string, std::string> passwords;
    bool broken = false;
    int reads = 0;
    int writes = 0;
};
