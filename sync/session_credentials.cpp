/*
 * Offers a server one password per call and writes an accepted one to the store. stored_ links the
 * two steps: Password fills it from the store, and Accepted compares with it to skip a needless
 * write.
 */
#include "sync/session_credentials.h"

#include <stdexcept>

namespace contactsync {

std::optional<std::string> SessionCredentials::FromStore(const std::string& key) {
    if (!store_)
        return std::nullopt;
    try {
        stored_ = store_->Read(key);
    } catch (const std::runtime_error& error) {
        asker_.Warn(error.what());
        stored_.reset();
    }
    return stored_;
}

std::optional<std::string> SessionCredentials::Password(const std::string& server,
                                                        const std::string& user, bool refused) {
    // The given password goes out on the first call only. Once there was one, later calls return
    // nullopt without trying the store or a prompt.
    if (!givenAsked_) {
        givenAsked_ = true;
        if (std::optional<std::string> given = asker_.GivenPassword()) {
            given_ = true;
            return given;
        }
    } else if (given_) {
        return std::nullopt;
    }
    if (!refused)
        if (std::optional<std::string> kept = FromStore(PasswordKey(server, user)))
            return kept;
    stored_.reset();
    return asker_.AskPassword(server, user, refused);
}

void SessionCredentials::Accepted(const std::string& server, const std::string& user,
                                  const std::string& password) {
    if (!store_ || stored_ == password)
        return;
    try {
        store_->Write(PasswordKey(server, user), password);
        // Set only after Write succeeds, so a failed write is tried again at the next acceptance.
        stored_ = password;
    } catch (const std::runtime_error& error) {
        asker_.Warn(error.what());
    }
}

} // namespace contactsync
