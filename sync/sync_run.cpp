#include "sync/sync_run.h"

#include <algorithm>
#include <unordered_map>

#include "sync/ipod_cards.h"

namespace contactsync {

namespace {

enum class Outcome {
    Pending,
    Done,
    NotDone,
    Left, // not the sync's any more: changed on the iPod since the plan, and left as it is
};

// The entries of a source by their reference, so that a sync of thousands of people finds
// each in one step; entries added through it keep their place in the source's order.
class EntryIndex {
public:
    explicit EntryIndex(SyncedSource& source) : source_(source) {
        for (std::size_t i = 0; i < source.entries.size(); ++i)
            positions_.emplace(source.entries[i].ref, i);
    }

    SyncedEntry& operator[](const std::string& ref) {
        const auto [place, added] = positions_.emplace(ref, source_.entries.size());
        if (added)
            source_.entries.push_back({ref, std::string(), {}});
        return source_.entries[place->second];
    }

private:
    SyncedSource& source_;
    std::unordered_map<std::string, std::size_t> positions_;
};

void DropCard(SyncedEntry& entry, const std::string& key) {
    auto& cards = entry.cards;
    cards.erase(std::remove_if(cards.begin(), cards.end(),
                               [&](const SyncedCard& card) { return card.key == key; }),
                cards.end());
}

// The source's part of the state with the writes and removals as far as they went. A card
// being written is the sync's with its old bytes or its new ones; an entry whose cards are
// not all written is fetched again next time; a card not removed stays the sync's, to be
// removed next time; a card left as the user changed it is no longer the sync's.
SyncedSource StateAfter(const SyncPlan& plan, const std::vector<Outcome>& writes,
                        const std::vector<Outcome>& removals) {
    SyncedSource after = plan.after;
    EntryIndex entryOf(after);
    for (std::size_t i = 0; i < plan.writes.size(); ++i) {
        const CardWrite& write = plan.writes[i];
        if (writes[i] == Outcome::Done)
            continue;
        SyncedEntry& entry = entryOf[write.ref];
        entry.version.clear();
        for (SyncedCard& card : entry.cards)
            if (card.key == write.key && writes[i] == Outcome::Pending)
                card.was = write.oldHash;
            else if (card.key == write.key)
                card.hash = write.oldHash;
        // Not written: a new name stays free, a hand-made card stays the user's.
        if (writes[i] == Outcome::Left ||
            (writes[i] == Outcome::NotDone && (!write.over || write.change == CardChange::Asked)))
            DropCard(entry, write.key);
    }
    for (std::size_t i = 0; i < plan.removals.size(); ++i)
        if (removals[i] == Outcome::Pending || removals[i] == Outcome::NotDone) {
            SyncedEntry& entry = entryOf[plan.removals[i].ref];
            entry.version.clear();
            entry.cards.push_back(plan.removals[i].card);
        }
    return after;
}

// The card's bytes now are what the plan found: those the sync wrote, or its new ones.
bool StillAsPlanned(const store::ContactsFolder& folder, const CardWrite& write) {
    if (!write.over || write.change == CardChange::Asked)
        return true; // a free name, or one the user chose to have written over
    const std::optional<std::string> bytes = ipod::CardBytes(folder, write.fileName);
    if (!bytes)
        return true;
    const std::string hash = HashOf(*bytes);
    return hash == write.oldHash || hash == HashOf(write.bytes);
}

class Run {
public:
    Run(const store::ContactsFolder& folder, const SyncPlan& plan, store::ExistingCards existing,
        const SyncProgress& progress)
        : folder_(folder), plan_(plan), existing_(existing), progress_(progress),
          writes_(plan.writes.size(), Outcome::Pending),
          removals_(plan.removals.size(), Outcome::Pending) {
        summary_.kept = plan.kept;
        summary_.problems = plan.problems;
        summary_.fetchStopped = plan.fetchStopped;
        summary_.notFetched = plan.notFetched;
        summary_.leftAlone = plan.leftAlone;
        savedHash_ = plan.before.fingerprint;
    }

    SyncSummary Go() {
        CheckStateUnchanged();
        if (existing_ == store::ExistingCards::Skip)
            SkipAsked();
        if (!plan_.ChangesNothing()) {
            SaveState(); // every card about to be written is already the sync's
            ipod::CardWriter writer(folder_);
            WriteCards(writer);
            if (!summary_.failure && !summary_.cancelled && !plan_.fetchStopped)
                RemoveCards(writer);
            Finish(writer);
        }
        std::replace(writes_.begin(), writes_.end(), Outcome::Pending, Outcome::NotDone);
        std::replace(removals_.begin(), removals_.end(), Outcome::Pending, Outcome::NotDone);
        try {
            SaveState();
        } catch (const store::StoreError& error) {
            if (!summary_.failure)
                summary_.failure = error.what();
        }
        return summary_;
    }

private:
    // The state file still holds the source's part as the plan read it, and that is part.
    bool AsRead(const SyncedSource& part) const {
        if (savedHash_ != plan_.before.fingerprint)
            return false;
        const SyncedSource* read = plan_.before.Find(part.id);
        return read != nullptr ? *read == part : part.entries.empty();
    }

    // Another sync since the plan would be undone by this one's state: its cards orphaned.
    void CheckStateUnchanged() const {
        const std::optional<std::string> text = ipod::ReadStateFile(folder_);
        if ((text ? HashOf(*text) : std::string()) != plan_.before.fingerprint)
            throw store::StoreError("Another sync changed the iPod's cards since this one "
                                    "looked at them; nothing was changed. Check again.",
                                    ipod::StateFileNativePath(folder_));
    }

    void SaveState() {
        // Nothing to write or remove: the part is the plan's own, which needs no copy to be
        // compared (a copy of a large book's part is tens of megabytes).
        if (plan_.ChangesNothing() && plan_.adoptions.empty() && AsRead(plan_.after))
            return;
        SyncedSource part = StateAfter(plan_, writes_, removals_);
        if (plan_.adoptions.empty() && AsRead(part))
            return;
        const std::string text = StateToText(plan_.StateWith(std::move(part)));
        const std::string hash = HashOf(text);
        if (hash == savedHash_)
            return;
        ipod::WriteStateFile(folder_, text);
        savedHash_ = hash;
    }

    void SkipAsked() {
        for (std::size_t i = 0; i < plan_.writes.size(); ++i)
            if (plan_.writes[i].change == CardChange::Asked) {
                writes_[i] = Outcome::NotDone;
                ++summary_.skipped;
                summary_.skippedNames.push_back(plan_.writes[i].fileName);
            }
    }

    void WriteCards(ipod::CardWriter& writer) {
        for (std::size_t i = 0; i < plan_.writes.size(); ++i) {
            const CardWrite& write = plan_.writes[i];
            if (writes_[i] != Outcome::Pending)
                continue;
            if (!StillAsPlanned(folder_, write)) {
                writes_[i] = Outcome::Left;
                summary_.leftAlone.push_back(write.fileName);
                continue;
            }
            try {
                if (write.over)
                    writer.Replace(write.fileName, write.bytes);
                else if (!writer.WriteNew(write.fileName, write.bytes))
                    writer.Replace(write.fileName, write.bytes); // the sync's name all the same
            } catch (const store::StoreError& error) {
                writes_[i] = Outcome::NotDone;
                summary_.failure = error.what();
                return;
            }
            writes_[i] = Outcome::Done;
            ++(write.change == CardChange::Add ? summary_.added : summary_.changed);
            if (!Continue())
                return;
        }
    }

    void RemoveCards(ipod::CardWriter& writer) {
        for (std::size_t i = 0; i < plan_.removals.size(); ++i) {
            const CardRemoval& removal = plan_.removals[i];
            if (!IsAsWritten(removal.card, ipod::CardBytes(folder_, removal.card.fileName))) {
                removals_[i] = Outcome::Left;
                summary_.leftAlone.push_back(removal.card.fileName);
                continue;
            }
            if (!writer.Remove(removal.card.fileName)) {
                removals_[i] = Outcome::NotDone;
                summary_.problems.push_back("Cannot remove file \"" + removal.card.fileName +
                                            "\" from the iPod's contacts folder.");
                continue;
            }
            removals_[i] = Outcome::Done;
            summary_.removed += !removal.renamed;
            if (!Continue())
                return;
        }
    }

    void Finish(ipod::CardWriter& writer) {
        try {
            writer.Finish();
        } catch (const store::StoreError& error) {
            if (!summary_.failure)
                summary_.failure = error.what();
        }
    }

    bool Continue() {
        ++done_;
        const std::size_t total = plan_.writes.size() + plan_.removals.size();
        if (progress_ && !progress_(done_, total) && done_ < total) {
            summary_.cancelled = true;
            return false;
        }
        return true;
    }

    const store::ContactsFolder& folder_;
    const SyncPlan& plan_;
    store::ExistingCards existing_;
    const SyncProgress& progress_;
    std::vector<Outcome> writes_;
    std::vector<Outcome> removals_;
    SyncSummary summary_;
    std::size_t done_ = 0;
    std::string savedHash_; // of the text the state file holds
};

} // namespace

SyncSummary RunSync(const store::ContactsFolder& folder, const SyncPlan& plan,
                    store::ExistingCards existing, const SyncProgress& progress) {
    return Run(folder, plan, existing, progress).Go();
}

} // namespace contactsync
