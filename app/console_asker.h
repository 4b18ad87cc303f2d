#pragma once
// The command line's side of a sync (contactsync::SyncAsker): the removal question on a
// terminal (elsewhere only --yes says yes), --replace for the cards sync did not write,
// --address-book for a server of several books, and the password: from the desktop's secret
// store, else a prompt without echo on a terminal; with --password-stdin one line of standard
// input instead (for scripts, as "docker login" reads it), never kept. Errors go to stderr.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "sync/password_store.h"
#include "sync/sync_asker.h"

namespace app {

// What the command line's options answer in advance.
struct ConsoleAnswers {
    // --yes: most synced cards may be removed.
    bool yes = false;
    // --replace: cards sync did not write are replaced.
    bool replace = false;
    // --password-stdin
    bool passwordFromInput = false;
};

class ConsoleAsker final : public contactsync::SyncAsker {
public:
    // Asks the user: shows the prompt, returns the line or nullopt (no terminal).
    using Prompt = std::function<std::optional<std::string>(const std::string& prompt)>;

    // input: standard input, read once for the password when answers.passwordFromInput, and
    // for the removal question where inputIsTerminal. errors: stderr.
    ConsoleAsker(ConsoleAnswers answers, std::istream& input, std::ostream& errors, Prompt prompt,
                 bool inputIsTerminal);

    // Where the sync keeps passwords: store, or none when a script gives the password.
    contactsync::PasswordStore* Passwords(contactsync::PasswordStore* store) const {
        return answers_.passwordFromInput ? nullptr : store;
    }

    std::optional<std::size_t> ChooseAddressBook(const std::vector<std::string>& names) override;
    std::optional<std::string> GivenPassword() override;
    std::optional<std::string> AskPassword(const std::string& server, const std::string& user,
                                           bool refused) override;
    bool ConfirmRemoval(const std::string& question) override;
    std::optional<store::ExistingCards> ChooseExistingCards(const std::string& question) override;
    void Warn(const std::string& text) override;

private:
    void PrintError(const std::string& text);

    ConsoleAnswers answers_;
    std::istream& input_;
    std::ostream& errors_;
    Prompt prompt_;
    bool inputIsTerminal_;
};

} // namespace app
