#pragma once
// The desktop's secret store (desktop/secret_store.h) as the store of a sync's passwords: the
// program's entry makes it and hands it down to the command line and the Sync window.

#include <memory>

#include "desktop/secret_store.h"
#include "sync/password_store.h"

namespace app {

class DesktopPasswords final : public contactsync::PasswordStore {
public:
    DesktopPasswords() : store_(desktop::CreateSecretStore()) {}
    std::optional<std::string> Read(const std::string& key) override { return store_->Read(key); }
    void Write(const std::string& key, const std::string& password) override {
        store_->Write(key, password);
    }

private:
    std::unique_ptr<desktop::SecretStore> store_;
};

} // namespace app
