#pragma once
// A sync's passwords, the same for the command line and the window: the one the user gave
// first (typed in the window, a line of standard input), else the one the secret store keeps,
// else the user is asked (a terminal's prompt). A password given and refused is not offered
// again: a script's next line is no password, and the window's user types another. A
// password the server took is kept in the store, unless the store gave it. A store that
// can't be asked is told through the asker, and the password is looked for all the same.

#include <optional>
#include <string>

#include "sync/carddav_source.h"
#include "sync/password_store.h"
#include "sync/sync_asker.h"

namespace contactsync {

class SessionCredentials final : public Credentials {
public:
    // store: null where there is none (a script gives the password on standard input and
    // keeps it where it likes). Both must outlive the credentials.
    SessionCredentials(PasswordStore* store, SyncAsker& asker) : store_(store), asker_(asker) {}

    std::optional<std::string> Password(const std::string& server, const std::string& user,
                                        bool refused) override;
    void Accepted(const std::string& server, const std::string& user,
                  const std::string& password) override;

private:
    std::optional<std::string> FromStore(const std::string& key);

    PasswordStore* store_;
    SyncAsker& asker_;
    bool givenAsked_ = false;
    bool given_ = false;
    // What the store gave, which needs no keeping again.
    std::optional<std::string> stored_;
};

} // namespace contactsync
