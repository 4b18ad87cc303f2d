#include "app/sync_command.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/command_output.h"
#include "app/console_credentials.h"
#include "platform/console.h"
#include "store/store.h"
#include "store/writer_lock.h"
#include "sync/carddav_source.h"
#include "sync/local_source.h"
#include "sync/sync_plan.h"
#include "sync/sync_report.h"
#include "sync/sync_run.h"

namespace app {

namespace {

bool IsAddress(const std::string& source) {
    return source.rfind("https://", 0) == 0 || source.rfind("http://", 0) == 0;
}

// Several address books and none named: the user names one with --address-book.
std::optional<std::size_t> NoChoice(const std::vector<std::string>& names) {
    std::string text = "the server has several address books; name one with --address-book:";
    for (const std::string& name : names)
        text += "\n  " + name;
    PrintError(text);
    return std::nullopt;
}

std::unique_ptr<contactsync::Source> OpenSource(const store::ContactsFolder& folder,
                                                const contactsync::SyncState& before,
                                                const SyncOptions& options,
                                                contactsync::Credentials& credentials) {
    if (!IsAddress(options.source))
        return contactsync::OpenLocalSource(folder.Files(), options.source);
    const contactsync::CardDavAccount account{options.source, options.user, options.addressBook};
    return contactsync::OpenCardDavSource(account, credentials, NoChoice, before.SourceIds());
}

// Asked on a terminal; elsewhere only --yes says yes.
bool Confirmed(const std::string& question, bool yes) {
    if (yes)
        return true;
    if (!platform::InputIsTerminal()) {
        PrintError(question + " No terminal to answer on: give --yes to remove them.");
        return false;
    }
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

int DryRun(const contactsync::SyncPlan& plan) {
    for (const std::string& problem : plan.problems)
        PrintError(problem);
    for (const std::string& line : contactsync::DescribeChanges(plan))
        Print(line);
    Print(contactsync::DescribePlanCounts(plan));
    return plan.problems.empty() && !plan.fetchStopped ? 0 : 1;
}

int Report(const contactsync::SyncSummary& summary) {
    for (const std::string& problem : contactsync::DescribeSyncProblems(summary))
        PrintError(problem);
    Print(contactsync::DescribeSyncCounts(summary));
    return summary.Complete() ? 0 : 1;
}

} // namespace

bool WaitForOtherWriter(bool first) {
    if (first)
        PrintError("another sync or import is writing to the iPod; waiting for it to finish...");
    return true;
}

int RunSync(const store::ContactsFolder& folder, const SyncOptions& options) {
    SystemConsoleCredentials credentials(options.passwordFromStdin);
    try {
        const store::WriterLock lock(folder, WaitForOtherWriter);
        contactsync::SyncState before = contactsync::ReadSyncState(folder);
        const std::unique_ptr<contactsync::Source> source =
            OpenSource(folder, before, options, credentials.credentials());
        const contactsync::SyncPlan plan =
            contactsync::PlanSync(folder, std::move(before), *source, {});
        if (options.dryRun)
            return DryRun(plan);
        if (plan.RemovesMostCards() &&
            !Confirmed(contactsync::RemovalQuestion(plan), options.yes)) {
            contactsync::SyncSummary declined;
            declined.declined = true;
            declined.kept = plan.kept;
            return Report(declined);
        }
        return Report(contactsync::RunSync(folder, plan,
                                           options.replace ? store::ExistingCards::Replace
                                                           : store::ExistingCards::Skip));
    } catch (const contactsync::SourceError& error) {
        PrintError(error.what());
    } catch (const contactsync::SourceCancelled& error) {
        PrintError(error.what());
    } catch (const store::StoreError& error) {
        PrintError(error.what());
    }
    return 1;
}

} // namespace app
