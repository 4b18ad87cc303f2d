/*
 * Takes one sync from request to result in three steps the caller drives: Plan, then Ask with that
 * plan, then Run with the answer. The writer lock taken in Plan stays with the session through the
 * questions, so Run normally finds it still held.
 */
#include "sync/sync_session.h"

#include "sync/local_source.h"
#include "sync/session_credentials.h"
#include "sync/sync_report.h"

namespace contactsync {

bool IsAddress(std::string_view source) {
    return source.starts_with("https://") || source.starts_with("http://");
}

SyncSession::SyncSession(const store::ContactsFolder& folder, const SyncServices& services,
                         SyncAsker& asker, carddav::CancelCheck cancelled, store::LockWait wait)
    : folder_(folder),
      services_(services),
      asker_(asker),
      cancelled_(std::move(cancelled)),
      wait_(std::move(wait)) {}

SyncSession::~SyncSession() = default;

// Does nothing while the lock is held, so Run can follow Plan without locking twice.
void SyncSession::Lock() {
    if (!lock_)
        lock_.emplace(folder_, wait_);
}

// The credentials go into a member, not a local, because the source still uses them after this
// call has returned.
std::unique_ptr<Source> SyncSession::Open(const SyncRequest& request, const SyncState& before) {
    if (!IsAddress(request.source))
        return OpenLocalSource(folder_.Files(), request.source);
    // The source asks for the password whenever a server wants it, also after it is opened.
    credentials_.emplace(services_.passwords, asker_);
    const auto choose = [this](const std::vector<std::string>& names) {
        return asker_.ChooseAddressBook(names);
    };
    return OpenCardDavSource({services_.transport, cancelled_},
                             {request.source, request.user, request.addressBook}, *credentials_,
                             choose, before.SourceIds());
}

// The lock comes before the state is read, so the plan rests on a state no other lock holder can
// change meanwhile.
SyncPlan SyncSession::Plan(const SyncRequest& request, const FetchProgress& progress) {
    Lock();
    SyncState before = ReadSyncState(folder_);
    const std::unique_ptr<Source> source = Open(request, before);
    return PlanSync(folder_, std::move(before), *source, progress);
}

std::optional<store::ExistingCards> SyncSession::Ask(const SyncPlan& plan) {
    if (plan.RemovesMostCards() && !asker_.ConfirmRemoval(RemovalQuestion(plan)))
        return std::nullopt;
    // Without asked cards the choice affects nothing, so Skip is returned and no question is put.
    if (plan.Count(CardChange::Asked) == 0)
        return store::ExistingCards::Skip;
    return asker_.ChooseExistingCards(AskedQuestion(plan));
}

SyncSummary SyncSession::Run(const SyncPlan& plan, store::ExistingCards existing,
                             const SyncProgress& progress) {
    Lock();
    SyncSummary summary = RunSync(folder_, plan, existing, progress);
    Release();
    return summary;
}

} // namespace contactsync
