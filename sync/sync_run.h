#pragma once
// Carries out a sync's plan on the iPod: writes and removes the cards and keeps the state
// true on the iPod at every step.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/contacts_folder.h"
#include "store/import.h"
#include "sync/sync_plan.h"

namespace contactsync {

struct SyncSummary {
    std::size_t added = 0;
    std::size_t changed = 0;
    std::size_t removed = 0;
    std::size_t kept = 0;
    // People left out because a card sync did not write (or one changed on the iPod since
    // sync wrote it) has their card's name; and those names.
    std::size_t skipped = 0;
    std::vector<std::string> skippedNames;
    // Cards left as they are because they were changed on the iPod since sync wrote them.
    std::vector<std::string> leftAlone;
    // Entries of the source the fetch did not reach.
    std::size_t notFetched = 0;
    // The plan's problems, then cards that could not be removed.
    std::vector<std::string> problems;
    // The write that stopped the sync; the cards written before it stay, and the state says so.
    std::optional<std::string> failure;
    bool cancelled = false;
    // The user declined the removal of most cards: nothing was done.
    bool declined = false;
    bool fetchStopped = false;

    // The iPod holds the source as it is.
    bool Complete() const {
        return problems.empty() && !failure && !cancelled && !declined && !fetchStopped &&
               skipped == 0;
    }
};

// Told the number of cards written and removed so far and in all; false stops the sync
// after the card just handled.
using SyncProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Writes the plan's cards into the folder the plan was made for (asked ones as existing says), then
// removes the cards of people gone unless the fetch stopped or a write failed; saves the state
// first with every card about to be written counted as the sync's, and again at the end with what
// was done. A card is written over or removed only while it has the bytes sync wrote. Throws
// store::StoreError when the state can't be written before any card is, or when another sync
// changed the state since the plan was made; the caller holds the iPod's writer lock.
SyncSummary RunSync(const store::ContactsFolder& folder, const SyncPlan& plan,
                    store::ExistingCards existing, const SyncProgress& progress = {});

} // namespace contactsync
