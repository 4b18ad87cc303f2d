#include "sync/sync_run.h"

#include <algorithm>
#include <unordered_map>

#include "sync/ipod_cards.h"
#include "sync/text_map.h"

namespace contactsync {

namespace {

enum class Outcome {
    Pending,
    Done,
    NotDone,
    Left, // not the sync's any more: changed on the iPod since the plan, and left as it is
};

// The source's part of the state with the writes and removals as far as they went. A card
// being written is the sync's with its old bytes or its new ones; an entry whose cards are
// not all written is fetched again next time; a card not removed stays the sync's, to be
// removed next time; a card left as the user changed it is no longer the sync's. Entries
// nothing touched are the plan's own, their texts shared.
SyncedSource StateAfter(const SyncPlan& plan, const std::vector<Outcome>& writes,
                        const std::vector<Outcome>& removals) {
    TextSet touched;    // refs of entries not as the plan has them
    TextMap writeOfKey; // keys of the cards written, to their write
    for (std::size_t i = 0; i < plan.writes.size(); ++i)
        if (writes[i] != Outcome::Done) {
            const CardWrite write = plan.writes[i];
            touched.Insert(write.ref);
            writeOfKey.Set(write.key, static_cast<std::uint32_t>(i));
        }
    TextMap groupOfRef; // removals left, by ref
    std::vector<std::vector<std::uint32_t>> groups;
    for (std::size_t i = 0; i < plan.removals.size(); ++i)
        if (removals[i] == Outcome::Pending || removals[i] == Outcome::NotDone) {
            touched.Insert(plan.removals[i].ref);
            if (groupOfRef.Insert(plan.removals[i].ref, std::uint32_t(groups.size())))
                groups.emplace_back();
            groups[*groupOfRef.Find(plan.removals[i].ref)].push_back(std::uint32_t(i));
        }
    const auto addRemovals = [&](SyncedSource& part, std::string_view ref) {
        if (const std::uint32_t* group = groupOfRef.Find(ref))
            for (const std::uint32_t i : groups[*group])
                part.AddCard(plan.removals[i].card.key, plan.removals[i].card.fileName,
                             CardHashFromHex(plan.removals[i].card.hash).value_or(kNoHash),
                             CardHashFromHex(plan.removals[i].card.was).value_or(kNoHash));
    };

    SyncedSource part = plan.after.Sibling(plan.after.id, plan.after.token);
    TextSet inAfter;
    for (const EntryView entry : plan.after.Entries()) {
        const bool same = !touched.Contains(entry.ref());
        part.AddEntry(entry, same, same);
        if (same)
            continue;
        inAfter.Insert(entry.ref());
        for (const CardView card : entry.cards()) {
            const std::uint32_t* found = writeOfKey.Find(card.key());
            if (found == nullptr) {
                part.AddCard(card);
                continue;
            }
            const CardWrite write = plan.writes[*found];
            const Outcome outcome = writes[*found];
            // Not written: a new name stays free, a hand-made card stays the user's.
            if (outcome == Outcome::Left ||
                (outcome == Outcome::NotDone &&
                 (!write.over || write.change == CardChange::Asked)))
                continue;
            if (outcome == Outcome::Pending)
                part.AddCard(card, card.hash(), write.oldHash);
            else
                part.AddCard(card, write.oldHash, card.was());
        }
        addRemovals(part, entry.ref());
    }
    // Entries gone from the source whose cards are not removed yet.
    for (const CardRemoval& removal : plan.removals)
        if (groupOfRef.Contains(removal.ref) && inAfter.Insert(removal.ref)) {
            part.AddEntry(removal.ref, {});
            addRemovals(part, removal.ref);
        }
    return part;
}

// The card's bytes now are what the plan found: those the sync wrote, or its new ones.
bool StillAsPlanned(const store::ContactsFolder& folder, const CardWrite& write,
                    std::string_view newBytes) {
    if (!write.over || write.change == CardChange::Asked)
        return true; // a free name, or one the user chose to have written over
    const std::optional<std::string> bytes = ipod::CardBytes(folder, std::string(write.fileName));
    if (!bytes)
        return true;
    const CardHash hash = CardHashOf(*bytes);
    return hash == write.oldHash || hash == CardHashOf(newBytes);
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
        return read != nullptr ? *read == part : part.EntryCount() == 0;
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
        // The text is made twice, for its hash and into the file, rather than held: the
        // state of 100,000 people is 20 MB of text.
        const SyncState state = plan_.StateWith(std::move(part));
        const std::string hash = HashOfStateText(state);
        if (hash == savedHash_)
            return;
        ipod::WriteStateFile(folder_, [&](const std::function<void(std::string_view)>& write) {
            WriteStateText(state, write);
        });
        savedHash_ = hash;
    }

    void SkipAsked() {
        for (std::size_t i = 0; i < plan_.writes.size(); ++i)
            if (plan_.writes[i].change == CardChange::Asked) {
                writes_[i] = Outcome::NotDone;
                ++summary_.skipped;
                summary_.skippedNames.emplace_back(plan_.writes[i].fileName);
            }
    }

    void WriteCards(ipod::CardWriter& writer) {
        for (std::size_t i = 0; i < plan_.writes.size(); ++i) {
            const CardWrite write = plan_.writes[i];
            if (writes_[i] != Outcome::Pending)
                continue;
            const std::string fileName(write.fileName);
            try {
                const std::string bytes = plan_.writes.Bytes(i);
                if (!StillAsPlanned(folder_, write, bytes)) {
                    writes_[i] = Outcome::Left;
                    summary_.leftAlone.push_back(fileName);
                    continue;
                }
                if (write.over)
                    writer.Replace(fileName, bytes);
                else if (!writer.WriteNew(fileName, bytes))
                    writer.Replace(fileName, bytes); // the sync's name all the same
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
