#include "sync/sync_report.h"

namespace contactsync {

namespace {

std::string Cards(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " card" : " cards");
}

} // namespace

std::vector<std::string> DescribeChanges(const SyncPlan& plan) {
    std::vector<std::string> lines;
    for (CardChange change : {CardChange::Add, CardChange::Change, CardChange::Asked})
        for (const CardWrite& write : plan.writes)
            if (write.change == change)
                lines.push_back((change == CardChange::Add      ? "Add: "
                                 : change == CardChange::Change ? "Change: "
                                                                : "Replace if asked to: ") +
                                write.fileName);
    for (const CardRemoval& removal : plan.removals)
        lines.push_back((removal.renamed ? "Remove (renamed): " : "Remove: ") +
                        removal.card.fileName);
    return lines;
}

std::string DescribePlanCounts(const SyncPlan& plan) {
    return "To add: " + std::to_string(plan.Count(CardChange::Add)) +
           "\nTo change: " + std::to_string(plan.Count(CardChange::Change)) +
           "\nTo remove: " + std::to_string(plan.Removed()) +
           "\nUnchanged: " + std::to_string(plan.kept) +
           "\nCards not written by sync in the way: " +
           std::to_string(plan.Count(CardChange::Asked)) +
           "\nCould not be read or written: " + Cards(plan.problems.size());
}

std::string RemovalQuestion(const SyncPlan& plan) {
    return "This sync removes " + Cards(plan.Removed()) + " of the " +
           Cards(plan.before.CardCount()) + " that sync wrote on the iPod. Remove them?";
}

std::string AskedQuestion(const SyncPlan& plan) {
    const std::size_t asked = plan.Count(CardChange::Asked);
    return std::to_string(asked) + (asked == 1 ? " person has" : " people have") +
           " a card on the iPod that sync did not write. Replace " + (asked == 1 ? "it" : "them") +
           " with the address book's?";
}

std::string DescribeSyncCounts(const SyncSummary& summary) {
    return "Added: " + std::to_string(summary.added) +
           "\nChanged: " + std::to_string(summary.changed) +
           "\nRemoved: " + std::to_string(summary.removed) +
           "\nUnchanged: " + std::to_string(summary.kept) +
           "\nSkipped (a card not written by sync has the name): " +
           std::to_string(summary.skipped) +
           "\nCould not be read or written: " + Cards(summary.problems.size());
}

std::vector<std::string> DescribeSyncProblems(const SyncSummary& summary) {
    std::vector<std::string> lines;
    if (summary.declined)
        lines.push_back("Nothing was synced: the removal of most synced cards was declined.");
    if (summary.failure)
        lines.push_back("The sync stopped. " + *summary.failure);
    if (summary.cancelled)
        lines.push_back("The sync was cancelled; the next sync finishes it.");
    if (summary.fetchStopped)
        lines.push_back("Not every card could be fetched: no card was removed; the next sync "
                        "finishes the job.");
    lines.insert(lines.end(), summary.problems.begin(), summary.problems.end());
    return lines;
}

} // namespace contactsync
