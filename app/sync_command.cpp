/*
 * Runs one sync from the command line and turns its outcome into printed lines and an exit code.
 * RunSync makes a plan first; a dry run prints that plan and ends there, while a real run asks the
 * user about it and passes the answer to the session to carry out. Problems go through PrintError
 * and counts through Print, and the source and store errors caught here end in exit code 1.
 */
#include "app/sync_command.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/command_output.h"
#include "app/console_asker.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "store/store.h"
#include "sync/sync_plan.h"
#include "sync/sync_report.h"
#include "sync/sync_run.h"

namespace app {

namespace {

int DryRun(const contactsync::SyncPlan& plan) {
    for (const std::string& problem : plan.problems)
        PrintError(problem);
    for (const std::string& line : contactsync::DescribeChanges(plan))
        Print(line);
    Print(contactsync::DescribePlanCounts(plan));
    // Pending changes are no failure: a plan with ten changes and no problems gives 0, while one
    // problem or a stopped fetch gives 1.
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
    // True on later calls too, so the wait goes on silently after the one message.
    return true;
}

int RunSync(const store::ContactsFolder& folder, const SyncOptions& options,
            const contactsync::SyncServices& services) {
    ConsoleAsker asker({options.yes, options.replace, options.passwordFromStdin}, std::cin,
                       std::cerr, platform::ReadHiddenLine, platform::InputIsTerminal());
    // The caller's services are const, so a copy takes the asker's password source, itself made
    // from the caller's.
    contactsync::SyncServices used = services;
    used.passwords = asker.Passwords(services.passwords);
    try {
        contactsync::SyncSession session(folder, used, asker, {}, WaitForOtherWriter);
        const contactsync::SyncPlan plan =
            session.Plan({options.source, options.user, options.addressBook}, {});
        if (options.dryRun)
            return DryRun(plan);
        const std::optional<store::ExistingCards> existing = session.Ask(plan);
        // An empty result means the user declined: Run is skipped, and the summary takes kept from
        // the plan.
        if (!existing) {
            contactsync::SyncSummary declined;
            declined.declined = true;
            declined.kept = plan.kept;
            return Report(declined);
        }
        return Report(session.Run(plan, *existing, {}));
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
