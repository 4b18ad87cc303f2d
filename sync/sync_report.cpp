/*
 * Turns a sync plan, and later the summary of a sync, into the English text shown to the user. The
 * functions only read what they are given and return new strings, so they share no state and can
 * be called in any order. Plan and summary each get a block of counts in one string and a list of
 * separate lines, and two more functions word the yes-or-no questions put before cards are removed
 * or replaced.
 */
#include "sync/sync_report.h"

namespace contactsync {

namespace {

// One takes the singular, everything else the plural: 1 gives "1 card", 0 gives "0 cards".
std::string Cards(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " card" : " cards");
}

// Said only when the fetch stopped: then the problems' count is not all that is missing.
std::string NotFetched(std::size_t entries) {
    // Nothing at all is returned for zero, not even a line break, so callers can append the result
    // without testing it.
    if (entries == 0)
        return {};
    // The line break comes first because this follows a last count that has none of its own.
    return "\nNot fetched (the address book stopped answering): " + std::to_string(entries) +
           (entries == 1 ? " entry" : " entries");
}

} // namespace

std::vector<std::string> DescribeChanges(const SyncPlan& plan) {
    std::vector<std::string> lines;
    // Goes through the writes once per kind, so lines are grouped as adds, changes, then asked,
    // and keep the plan's order within each group.
    for (CardChange change : {CardChange::Add, CardChange::Change, CardChange::Asked})
        for (const CardWrite& write : plan.writes)
            if (write.change == change)
                lines.push_back((change == CardChange::Add      ? "Add: "
                                 : change == CardChange::Change ? "Change: "
                                 : write.changedByHand
                                     ? "Replace if asked to (changed on the iPod since sync "
                                       "wrote it): "
                                     : "Replace if asked to: ") +
                                std::string(write.fileName));
    // Renames are listed here too, though Removed() leaves them out: one person gone and one
    // renamed give two lines but "To remove: 1".
    for (const CardRemoval& removal : plan.removals)
        lines.push_back((removal.renamed ? "Remove (renamed): " : "Remove: ") +
                        removal.card.fileName);
    for (const std::string& left : plan.leftAlone)
        lines.push_back("Keep (changed on the iPod since sync wrote it): " + left);
    return lines;
}

std::string DescribePlanCounts(const SyncPlan& plan) {
    return "To add: " + std::to_string(plan.Count(CardChange::Add)) +
           "\nTo change: " + std::to_string(plan.Count(CardChange::Change)) +
           "\nTo remove: " + std::to_string(plan.Removed()) +
           "\nUnchanged: " + std::to_string(plan.kept) +
           "\nCards not written by sync in the way: " +
           std::to_string(plan.Count(CardChange::Asked)) +
           "\nCould not be read or written: " + Cards(plan.problems.size()) +
           NotFetched(plan.notFetched);
}

std::string RemovalQuestion(const SyncPlan& plan) {
    return "This sync removes " + Cards(plan.Removed()) + " of the " +
           Cards(plan.before.CardCount()) + " that sync wrote on the iPod. Remove them?";
}

std::string AskedQuestion(const SyncPlan& plan) {
    // The count picks the wording twice: 1 gives "1 person has" and "it", 3 gives "3 people have"
    // and "them".
    const std::size_t asked = plan.Count(CardChange::Asked);
    return std::to_string(asked) + (asked == 1 ? " person has" : " people have") +
           " a card on the iPod that sync did not write. Replace " + (asked == 1 ? "it" : "them") +
           " with the address book's?";
}

// The skipped count is a field of its own, not the size of skippedNames, so whoever fills the
// summary must keep the two in step.
std::string DescribeSyncCounts(const SyncSummary& summary) {
    return "Added: " + std::to_string(summary.added) +
           "\nChanged: " + std::to_string(summary.changed) +
           "\nRemoved: " + std::to_string(summary.removed) +
           "\nUnchanged: " + std::to_string(summary.kept) +
           "\nSkipped (a card not written by sync has the name): " +
           std::to_string(summary.skipped) +
           "\nCould not be read or written: " + Cards(summary.problems.size()) +
           NotFetched(summary.notFetched);
}

std::vector<std::string> DescribeSyncProblems(const SyncSummary& summary) {
    // The tests are independent, so several lines can appear together, those about the whole sync
    // before those about single cards; with nothing to tell the list is empty.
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
    for (const std::string& name : summary.skippedNames)
        lines.push_back("Not synced: \"" + name +
                        "\" is a card on the iPod that sync did not write, or that was changed "
                        "since; it was left as it is.");
    for (const std::string& name : summary.leftAlone)
        lines.push_back("Left \"" + name +
                        "\" as it is: it was changed on the iPod since sync wrote it, so it is "
                        "yours now.");
    return lines;
}

} // namespace contactsync
