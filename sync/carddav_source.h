#pragma once
// A CardDAV address book as a sync source.

#include "sync/http_transport.h"
#include "sync/source.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contactsync {

struct CardDavAccount {
    // As the user gave it: the server's address (the address book is discovered) or the
    // address book's own URL. https://, or http:// to a loopback address only.
    std::string url;
    // Empty: no authentication.
    std::string user;
    // The address book's display name (or the last segment of its path) among several;
    // empty: the only one, else the chooser decides.
    std::string addressBook;
};

// Where passwords come from: the secret store first, then the user (a prompt without echo
// on a terminal, standard input for scripts, a field in the window).
class Credentials {
public:
    virtual ~Credentials() = default;
    // The password for user at server; nullopt when none can be had (no terminal, the user
    // cancelled). refused: the server turned the previous one down.
    virtual std::optional<std::string> Password(const std::string& server, const std::string& user,
                                                bool refused) = 0;
    // The server took this password: it can be kept in the secret store.
    virtual void Accepted(const std::string& server, const std::string& user,
                          const std::string& password) = 0;
};

// How a CardDAV source reaches its server: the transport, made on the thread that uses the
// source, and the user's Cancel, which ends a request under way (SourceCancelled).
struct CardDavLink {
    carddav::HttpTransportFactory transport;
    // None: nothing cancels.
    carddav::CancelCheck cancelled;
};

// Picks one of several address books (their display names); nullopt cancels.
using ChooseAddressBook =
    std::function<std::optional<std::size_t>(const std::vector<std::string>& names)>;

// Connects, authenticates and finds the address book; throws SourceError naming the address,
// SourceCancelled once link's cancel check says so.
// syncedBefore: address books synced before (as their sources' Id gives them); an address
// that is one of them is taken for the address book as it is, so that a sync asks the server
// one question only, whether anything changed.
std::unique_ptr<Source> OpenCardDavSource(const CardDavLink& link, const CardDavAccount& account,
                                          Credentials& credentials,
                                          const ChooseAddressBook& choose,
                                          const std::vector<std::string>& syncedBefore = {});

} // namespace contactsync
