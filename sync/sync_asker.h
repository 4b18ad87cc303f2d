#pragma once
// What a sync session asks of whoever runs it, the command line or the Sync window: the
// questions before it writes, the address book among several, the password, and where a
// problem that does not stop it is told.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/import.h"

namespace contactsync {

class SyncAsker {
public:
    virtual ~SyncAsker() = default;

    // The server has several address books and none was named: the index of the one to sync
    // with, nullopt to stop.
    virtual std::optional<std::size_t> ChooseAddressBook(const std::vector<std::string>& names) = 0;

    // A password the user gave before the sync began (typed in the window, a line of
    // standard input); nullopt: none. Asked once, and only when the server wants one.
    virtual std::optional<std::string> GivenPassword() = 0;
    // The password for user at server, asked now (a prompt without echo); refused: the last
    // one was turned down. nullopt: none to be had.
    virtual std::optional<std::string> AskPassword(const std::string& server,
                                                   const std::string& user, bool refused) = 0;

    // The sync would remove most of the synced cards (question says how many): true to go on.
    virtual bool ConfirmRemoval(const std::string& question) = 0;
    // People whose card name a card sync did not write holds (question says who): replace
    // those cards or skip the people; nullopt to stop.
    virtual std::optional<store::ExistingCards> ChooseExistingCards(const std::string& question) = 0;

    // Something went wrong that does not stop the sync (the secret store can't be asked).
    virtual void Warn(const std::string& text) = 0;
};

} // namespace contactsync
