#pragma once
// The command line's sync with an address book (kinfolio --sync SOURCE).

#include <string>

#include "store/contacts_folder.h"
#include "sync/sync_session.h"

namespace app {

struct SyncOptions {
    // A .vcf file, a folder of them (absolute paths), or a CardDAV address (https://...).
    std::string source;
    bool dryRun = false;
    // Answers yes to the question before removing most of the synced cards.
    bool yes = false;
    // Replaces the cards sync did not write that hold a synced person's card name.
    bool replace = false;
    std::string user;
    std::string addressBook;
    bool passwordFromStdin = false;
};

// Syncs the iPod's contacts folder, found already, with the source, through services (the
// secret store and the HTTP transport, which the command line's entry makes); the summary goes
// to stdout, every error to stderr. The exit code: 0 when the iPod holds the source as it is,
// 1 otherwise.
int RunSync(const store::ContactsFolder& folder, const SyncOptions& options,
            const contactsync::SyncServices& services);

// The command line's wait while another sync or import writes to the iPod: it says so once
// on stderr and waits for it to finish (store::LockWait).
bool WaitForOtherWriter(bool first);

} // namespace app
