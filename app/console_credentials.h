#pragma once
// The command line's passwords: the desktop's secret store first, then a prompt without echo
// on a terminal; with --password-stdin one line of standard input instead (for scripts, as
// "docker login" reads it). A password typed at the prompt that the server took is kept in
// the secret store.

#include "desktop/secret_store.h"
#include "sync/carddav_source.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

class ConsoleCredentials final : public contactsync::Credentials {
public:
    // Asks the user: shows the prompt, returns the line or nullopt (no terminal).
    using Prompt = std::function<std::optional<std::string>(const std::string& prompt)>;

    // store: null where this build or desktop has none. input: standard input, read once
    // when passwordFromInput. errors: where a secret store's failure is told (then the
    // password is asked for all the same).
    ConsoleCredentials(desktop::SecretStore* store, bool passwordFromInput, std::istream& input,
                       std::ostream& errors, Prompt prompt);

    std::optional<std::string> Password(const std::string& server, const std::string& user,
                                        bool refused) override;
    void Accepted(const std::string& server, const std::string& user,
                  const std::string& password) override;

private:
    std::optional<std::string> FromInput(bool refused);
    std::optional<std::string> FromStore(const std::string& key);

    desktop::SecretStore* store_;
    bool passwordFromInput_;
    std::istream& input_;
    std::ostream& errors_;
    Prompt prompt_;
    bool inputRead_ = false;
    // What the store gave, which needs no keeping again.
    std::optional<std::string> stored_;
};

// The command line's credentials on this system's secret store, standard input, stderr and
// terminal. The store is created and owned here.
class SystemConsoleCredentials {
public:
    explicit SystemConsoleCredentials(bool passwordFromInput);
    contactsync::Credentials& credentials() { return credentials_; }

private:
    std::unique_ptr<desktop::SecretStore> store_;
    ConsoleCredentials credentials_;
};
