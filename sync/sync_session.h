#pragma once
// One sync with an address book, as the command line and the Sync window both run it: the
// source opened (a .vcf file, a folder of them or a CardDAV address), the state read under the
// iPod's writer lock, the plan, the questions before anything is written (through the asker),
// and the run.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/contacts_folder.h"
#include "store/import.h"
#include "store/writer_lock.h"
#include "sync/carddav_source.h"
#include "sync/password_store.h"
#include "sync/session_credentials.h"
#include "sync/sync_asker.h"
#include "sync/sync_plan.h"
#include "sync/sync_run.h"

namespace contactsync {

// A CardDAV address (https://, http://) rather than a file or a folder.
bool IsAddress(std::string_view source);

// What a sync needs of the outside world, handed down from the program's entry.
struct SyncServices {
    // Where passwords are kept; null: nowhere.
    PasswordStore* passwords = nullptr;
    // Makes the HTTP transport on the thread that runs the sync.
    carddav::HttpTransportFactory transport;
};

// What the user named.
struct SyncRequest {
    // A .vcf file or a folder of them (an absolute path), or a CardDAV address.
    std::string source;
    // The CardDAV account's user name and the address book's name; empty: none given.
    std::string user;
    std::string addressBook;
};

class SyncSession {
public:
    // folder, the services' store and asker must outlive the session. cancelled: the user's
    // Cancel, which also ends a request waiting on a server; wait: what to do while another
    // sync or import writes to the iPod (store::WriterLock).
    SyncSession(const store::ContactsFolder& folder, const SyncServices& services,
                SyncAsker& asker, carddav::CancelCheck cancelled = {}, store::LockWait wait = {});
    ~SyncSession();

    // Takes the iPod's writer lock (kept until Release or the end of Run), reads what sync
    // wrote, opens the source and plans the sync. Throws SourceError, SourceCancelled and
    // store::StoreError.
    SyncPlan Plan(const SyncRequest& request, const FetchProgress& progress);

    // The questions before the plan is carried out: most synced cards removed, cards sync did
    // not write. How to treat those cards, or nullopt when the user stopped the sync.
    std::optional<store::ExistingCards> Ask(const SyncPlan& plan);

    // Carries out the plan under the writer lock (taken again where it was released) and
    // releases it. Throws store::StoreError.
    SyncSummary Run(const SyncPlan& plan, store::ExistingCards existing,
                    const SyncProgress& progress);

    // Lets another writer have the iPod (between a Check and a Sync of the window).
    void Release() { lock_.reset(); }

private:
    std::unique_ptr<Source> Open(const SyncRequest& request, const SyncState& before);
    void Lock();

    const store::ContactsFolder& folder_;
    SyncServices services_;
    SyncAsker& asker_;
    carddav::CancelCheck cancelled_;
    store::LockWait wait_;
    std::optional<SessionCredentials> credentials_;
    std::optional<store::WriterLock> lock_;
};

} // namespace contactsync
