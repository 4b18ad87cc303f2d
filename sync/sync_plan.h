#pragma once
// What a sync will do: found by reading the state kept on the iPod, listing the source and
// fetching what changed, without writing anything.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sync/card_bytes.h"
#include "sync/text_arena.h"

#include "store/contacts_folder.h"
#include "sync/source.h"
#include "sync/sync_state.h"

namespace contactsync {

enum class CardChange {
    Add,    // a person with no card on the iPod (or whose card the user removed)
    Change, // a person whose card differs from the source's, or whose name changed
    Asked, // a person whose card name a card sync did not write holds: replaced if the user says so
};

// One card to write, as the plan's list of writes shows it: valid while the list is.
struct CardWrite {
    CardChange change = CardChange::Add;
    std::string_view ref; // the source's entry
    std::string_view key;
    std::string_view fileName;
    // Written over a card of that name (in one step) rather than under a free name.
    bool over = false;
    // For a write over a card of the sync's: the hash of its bytes now, which it keeps if
    // the write never happens.
    CardHash oldHash{};
    // Asked because the card sync wrote under that name was changed on the iPod since.
    bool changedByHand = false;
};

// The cards to write, their texts in one arena and their bytes in CardBytes: a first sync
// of 100,000 people holds 100,000 of them.
class CardWrites {
public:
    struct Item {
        CardChange change;
        bool over;
        bool changedByHand;
        TextSpan ref, key, fileName;
        CardBytes::Place bytes;
        CardHash oldHash;
    };
    class iterator {
    public:
        iterator(const CardWrites* writes, std::size_t at) : writes_(writes), at_(at) {}
        CardWrite operator*() const { return (*writes_)[at_]; }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        const CardWrites* writes_;
        std::size_t at_;
    };

    // The arena the items' texts are in (the plan's next part's, shared), and where their
    // bytes go.
    void UseTexts(std::shared_ptr<const TextArena> texts) { texts_ = std::move(texts); }
    CardBytes& AllBytes() { return bytes_; }
    void Add(const Item& item) { items_.push_back(item); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    CardWrite operator[](std::size_t i) const;
    CardWrite at(std::size_t i) const;
    // The bytes the card is written with. Throws store::StoreError when they can't be read
    // back from where they were kept.
    std::string Bytes(std::size_t i) const { return bytes_.Get(items_.at(i).bytes); }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, items_.size()}; }

private:
    std::shared_ptr<const TextArena> texts_ = std::make_shared<TextArena>();
    CardBytes bytes_;
    std::vector<Item> items_;
};

// A card another source's sync wrote for a person this source has too, by the card's UID:
// this source's from now on, so that one address book reached by two paths (another
// computer's) writes no second card of anyone.
struct CardAdoption {
    std::string sourceId;
    std::string key;
};

// One card of the sync's to remove.
struct CardRemoval {
    std::string ref;
    SyncedCard card;
    // The person is still there under another name (written by a Change).
    bool renamed = false;
};

struct SyncPlan {
    std::string sourceId;
    // The state as read from the iPod, every source's part.
    SyncState before;
    // This source's part once every write and removal is done.
    SyncedSource after;
    CardWrites writes;
    std::vector<CardRemoval> removals;
    std::vector<CardAdoption> adoptions;
    // People whose cards stay as they are.
    std::size_t kept = 0;
    // Cards of people gone from the source, left because they were changed on the iPod
    // since sync wrote them: the user's from now on.
    std::vector<std::string> leftAlone;
    // Entries the fetch did not reach when it stopped.
    std::size_t notFetched = 0;
    // Cards of the source that can't be read or written, and what stopped the fetch.
    std::vector<std::string> problems;
    // The fetch stopped before the end: nothing is removed.
    bool fetchStopped = false;

    std::size_t Count(CardChange change) const;
    // Removals of people gone from the source (renames aside).
    std::size_t Removed() const;
    // More than half of the iPod's synced cards would be removed: the user is asked first.
    bool RemovesMostCards() const;
    bool ChangesNothing() const { return writes.empty() && removals.empty(); }
    // The state to keep once this source's part is part: before, less the cards adopted.
    SyncState StateWith(SyncedSource part) const;
};

// What sync wrote on the folder's iPod so far, from the state kept beside the folder; empty
// when there is none. Throws store::StoreError naming the file when it can't be read.
SyncState ReadSyncState(const store::ContactsFolder& folder);

// Lists the source and fetches the entries that changed or whose cards the user changed or
// removed on the iPod, against before (the folder's state as ReadSyncState gave it). A fetch
// that fails midway is a problem of the plan (fetchStopped). Throws SourceError when the
// source can't be listed, SourceCancelled, store::StoreError when the iPod can't be read.
// A source that reads the iPod's own contacts folder is refused (SourceError).
SyncPlan PlanSync(const store::ContactsFolder& folder, SyncState before, Source& source,
                  const FetchProgress& progress);

} // namespace contactsync
