#pragma once
// A sync's plan and outcome in words for the user: the command line prints them, the
// window shows them.

#include <string>
#include <vector>

#include "sync/sync_plan.h"
#include "sync/sync_run.h"

namespace contactsync {

// A line per card to add, change or remove ("Add: Jane Doe.vcf"), in that order.
std::vector<std::string> DescribeChanges(const SyncPlan& plan);
// What the plan would do, counted, a line each.
std::string DescribePlanCounts(const SyncPlan& plan);
// The question before a sync that removes most of the iPod's synced cards.
std::string RemovalQuestion(const SyncPlan& plan);
// The question about people whose card name a card sync did not write holds.
std::string AskedQuestion(const SyncPlan& plan);
// What the sync did, counted, a line each.
std::string DescribeSyncCounts(const SyncSummary& summary);
// Why the sync stopped or what it could not do: a message each.
std::vector<std::string> DescribeSyncProblems(const SyncSummary& summary);

} // namespace contactsync
