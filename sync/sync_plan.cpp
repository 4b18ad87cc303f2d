#include "sync/sync_plan.h"

#include "platform/utf8.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/import.h"
#include "sync/ipod_cards.h"

namespace contactsync {

namespace {

// Names as the iPod's FAT file system tells them apart: ASCII letter case aside.
std::string Folded(std::string name) {
    return platform::LowerAscii(std::move(name));
}

// A person of a fetched entry.
struct FetchedPerson {
    std::string key;
    std::string name;
    std::string bytes;
};

struct FetchedEntry {
    SourceEntry entry;
    std::vector<FetchedPerson> people;
    bool unreadable = false;      // some card of it could not be read or written
    std::vector<SyncedCard> left; // old cards kept because of that
};

std::string DescribeCard(const store::ContactsFolder& folder, const std::string& sourceId,
                         const std::string& ref, std::size_t position, std::size_t count) {
    // A local source's path is one of the system the iPod is reached through.
    std::string where = "\"" + (ref == sourceId ? ipod::NativePath(folder, ref) : ref) + "\"";
    if (ref != sourceId)
        where += " of \"" + sourceId + "\"";
    return count == 1 ? where : "card " + std::to_string(position) + " of " + where;
}

// The old card a person had, by key: in the state as read, which stays as it is while the
// plan is made.
struct OldCard {
    const std::string* ref;
    const SyncedCard* card;
};

class Planner {
public:
    Planner(const store::ContactsFolder& folder, SyncState before, Source& source,
            const FetchProgress& progress)
        : folder_(folder), source_(source), progress_(progress) {
        plan_.sourceId = source.Id();
        plan_.before = std::move(before);
        none_.id = plan_.sourceId;
        old_ = plan_.before.Find(plan_.sourceId);
        if (old_ == nullptr)
            old_ = &none_;
        for (const SyncedEntry& entry : old_->entries)
            oldEntries_[entry.ref] = &entry;
        for (const std::string& name : ipod::ContactsFolderNames(folder_))
            onIpod_.insert(Folded(name));
    }

    SyncPlan Plan() {
        RefuseOwnFolder();
        Listing previous{{}, old_->token};
        for (const SyncedEntry& entry : old_->entries)
            previous.entries.push_back({entry.ref, entry.version});
        const Listing listing = source_.List(previous);
        plan_.after = SyncedSource{plan_.sourceId, listing.token, {}};
        Fetch(listing);
        Sort(listing);
        ReserveNames();
        for (FetchedEntry& fetched : fetched_)
            Name(fetched);
        Remove();
        return std::move(plan_);
    }

private:
    // The contacts folder would grow by its own cards at every sync.
    void RefuseOwnFolder() const {
        const std::string read = source_.FolderRead();
        if (!read.empty() && ipod::IsContactsFolder(folder_, read))
            throw SourceError("Cannot sync with \"" + ipod::NativePath(folder_, plan_.sourceId) +
                              "\". It is in the iPod's own contacts folder, where sync writes "
                              "its cards.");
    }

    const SyncedEntry* OldEntry(const std::string& ref) const {
        const auto found = oldEntries_.find(ref);
        return found == oldEntries_.end() ? nullptr : found->second;
    }

    // Unchanged, and every card as sync wrote it.
    bool Intact(const SourceEntry& entry) const {
        const SyncedEntry* old = OldEntry(entry.ref);
        if (old == nullptr || old->version.empty() || old->version != entry.version)
            return false;
        for (const SyncedCard& card : old->cards) {
            const std::optional<std::string> bytes = ipod::CardBytes(folder_, card.fileName);
            if (!bytes || HashOf(*bytes) != card.hash)
                return false;
        }
        return true;
    }

    void Fetch(const Listing& listing) {
        std::vector<std::string> refs;
        for (const SourceEntry& entry : listing.entries)
            if (Intact(entry))
                intact_.insert(entry.ref);
            else
                refs.push_back(entry.ref);
        if (refs.empty())
            return;
        try {
            source_.Fetch(
                refs,
                [this](const SourceEntry& entry, std::string_view text) { Receive(entry, text); },
                progress_);
        } catch (const SourceError& error) {
            plan_.fetchStopped = true;
            plan_.problems.push_back(error.what());
            plan_.notFetched = refs.size() - std::min(refs.size(), received_.size());
        }
    }

    void Receive(const SourceEntry& entry, std::string_view text) {
        FetchedEntry fetched{entry, {}, false, {}};
        std::vector<std::string> cards = store::SplitCards(text);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            try {
                store::PersonCard person = ipod::PersonOf(folder_, std::move(cards[i]));
                std::string key = person.uid.empty() ? "name:" + person.name : "uid:" + person.uid;
                fetched.people.push_back({std::move(key), person.name, std::move(person.bytes)});
            } catch (const store::StoreError& error) {
                fetched.unreadable = true;
                plan_.problems.push_back(
                    std::string(store::IsEncodingRefusal(error) ? "Cannot write "
                                                                : "Cannot read ") +
                    DescribeCard(folder_, plan_.sourceId, entry.ref, i + 1, cards.size()) + ". " +
                    error.what());
            }
        }
        if (cards.empty()) {
            fetched.unreadable = true;
            plan_.problems.push_back("Cannot read " +
                                     DescribeCard(folder_, plan_.sourceId, entry.ref, 0, 1) +
                                     ". It holds no contact card (vCard).");
        }
        received_[entry.ref] = std::move(fetched);
    }

    // Entries in listing order: unchanged ones go to the state as they were, fetched ones
    // are named afterwards, ones the fetch didn't reach stay as they were to be fetched again.
    void Sort(const Listing& listing) {
        for (const SourceEntry& entry : listing.entries) {
            listed_.insert(entry.ref);
            const auto received = received_.find(entry.ref);
            if (received != received_.end()) {
                fetched_.push_back(std::move(received->second));
                continue;
            }
            const SyncedEntry* old = OldEntry(entry.ref);
            if (old == nullptr)
                continue; // new, and not fetched
            SyncedEntry kept = *old;
            if (intact_.count(entry.ref) == 0)
                kept.version.clear();
            else
                plan_.kept += kept.cards.size();
            Keep(kept);
        }
        if (plan_.fetchStopped)
            for (const SyncedEntry& entry : old_->entries)
                if (listed_.count(entry.ref) == 0)
                    Keep(SyncedEntry{entry.ref, std::string(), entry.cards});
    }

    void Keep(const SyncedEntry& entry) {
        for (const SyncedCard& card : entry.cards) {
            keys_.insert(card.key);
            reserved_.insert(Folded(card.fileName));
        }
        plan_.after.entries.push_back(entry);
    }

    // Keys unique within the source; the old cards by key; names other sources hold.
    void ReserveNames() {
        for (FetchedEntry& fetched : fetched_)
            for (FetchedPerson& person : fetched.people) {
                const std::string key = person.key;
                for (int n = 2; !keys_.insert(person.key).second; ++n)
                    person.key = key + "#" + std::to_string(n);
            }
        for (const SyncedEntry& entry : old_->entries)
            for (const SyncedCard& card : entry.cards)
                oldByKey_[card.key] = {&entry.ref, &card};
        Adopt();
        for (const auto& [key, old] : oldByKey_)
            oldCards_[Folded(old.card->fileName)] = old.card;
        // A person keeps the card's name while it is still theirs.
        for (FetchedEntry& fetched : fetched_)
            for (const FetchedPerson& person : fetched.people)
                if (const auto old = oldByKey_.find(person.key);
                    old != oldByKey_.end() && NameOfPerson(old->second.card->fileName, person.name))
                    reserved_.insert(Folded(old->second.card->fileName));
        // Cards of an entry with a card that can't be read now stay, whoever they were.
        for (FetchedEntry& fetched : fetched_)
            if (const SyncedEntry* old = OldEntry(fetched.entry.ref); old && fetched.unreadable)
                for (const SyncedCard& card : old->cards)
                    if (keys_.count(card.key) == 0) {
                        fetched.left.push_back(card);
                        keys_.insert(card.key);
                        reserved_.insert(Folded(card.fileName));
                    }
        for (const SyncedSource& other : plan_.before.sources)
            if (other.id != plan_.sourceId)
                for (const SyncedEntry& entry : other.entries)
                    for (const SyncedCard& card : entry.cards)
                        if (adopted_.count(Folded(card.fileName)) == 0)
                            reserved_.insert(Folded(card.fileName));
    }

    // People with a UID and no card of this source's take the card another source wrote for
    // that UID, as if this source had written it. A UID names one person wherever the card
    // comes from; a name does not, so cards without one stay their source's.
    void Adopt() {
        std::set<std::string> wanted;
        for (const FetchedEntry& fetched : fetched_)
            for (const FetchedPerson& person : fetched.people)
                if (person.key.compare(0, 4, "uid:") == 0 && oldByKey_.count(person.key) == 0)
                    wanted.insert(person.key);
        for (const SyncedSource& other : plan_.before.sources) {
            if (other.id == plan_.sourceId)
                continue;
            for (const SyncedEntry& entry : other.entries)
                for (const SyncedCard& card : entry.cards)
                    if (wanted.erase(card.key) > 0) {
                        oldByKey_[card.key] = {&entry.ref, &card};
                        adopted_.insert(Folded(card.fileName));
                        plan_.adoptions.push_back({other.id, card.key});
                    }
        }
    }

    // "Jane Doe.vcf", "Jane Doe 2.vcf", ... as a card of that person may be named.
    static bool NameOfPerson(const std::string& fileName, const std::string& person) {
        const std::string folded = Folded(fileName), base = Folded(person);
        if (folded == base + ".vcf")
            return true;
        if (folded.size() <= base.size() + 5 ||
            folded.compare(0, base.size() + 1, base + " ") != 0 ||
            folded.substr(folded.size() - 4) != ".vcf")
            return false;
        const std::string number = folded.substr(base.size() + 1, folded.size() - base.size() - 5);
        return number.find_first_not_of("0123456789") == std::string::npos;
    }

    std::string FreeName(const std::string& person) {
        std::string name = person + ".vcf";
        for (int n = 2; reserved_.count(Folded(name)) > 0; ++n)
            name = person + " " + std::to_string(n) + ".vcf";
        return name;
    }

    void Name(FetchedEntry& fetched) {
        SyncedEntry entry{fetched.entry.ref, fetched.unreadable ? "" : fetched.entry.version,
                          fetched.left};
        plan_.kept += fetched.left.size();
        for (FetchedPerson& person : fetched.people) {
            const auto old = oldByKey_.find(person.key);
            const bool hadCard = old != oldByKey_.end();
            std::string fileName = hadCard && NameOfPerson(old->second.card->fileName, person.name)
                                       ? old->second.card->fileName
                                       : FreeName(person.name);
            reserved_.insert(Folded(fileName));
            const std::string hash = HashOf(person.bytes);
            entry.cards.push_back({person.key, fileName, hash, std::string()});
            CardWrite write{CardChange::Add, fetched.entry.ref,       person.key,
                            fileName,        std::move(person.bytes), false,
                            std::string()};
            if (!Classify(write, hash, hadCard ? old->second.card : nullptr))
                ++plan_.kept;
            else
                plan_.writes.push_back(std::move(write));
        }
        plan_.after.entries.push_back(std::move(entry));
    }

    // Decides how the card is written; false when it is on the iPod as it would be written
    // (whoever wrote it: so a state lost or moved away is rebuilt from the cards).
    bool Classify(CardWrite& write, const std::string& hash, const SyncedCard* old) {
        const std::string folded = Folded(write.fileName);
        const bool sameName = old != nullptr && Folded(old->fileName) == folded;
        if (onIpod_.count(folded) == 0) {
            // A free name, or one the user's removal freed.
            const bool renamed =
                old != nullptr && !sameName && onIpod_.count(Folded(old->fileName));
            write.change = renamed ? CardChange::Change : CardChange::Add;
            return true;
        }
        write.over = true;
        const std::optional<std::string> bytes = ipod::CardBytes(folder_, write.fileName);
        if (bytes && HashOf(*bytes) == hash)
            return false;
        // Only a card that still has the bytes sync wrote is the sync's to write over.
        const auto known = oldCards_.find(folded);
        if (known == oldCards_.end() || !IsAsWritten(*known->second, bytes)) {
            write.change = CardChange::Asked;
            write.changedByHand = known != oldCards_.end();
            return true;
        }
        write.oldHash = bytes ? HashOf(*bytes) : std::string();
        write.change = old != nullptr ? CardChange::Change : CardChange::Add;
        return true;
    }

    // The old cards nobody has any more: of people gone, or renamed.
    void Remove() {
        if (plan_.fetchStopped)
            return;
        for (const SyncedEntry& entry : old_->entries)
            for (const SyncedCard& card : entry.cards) {
                if (reserved_.count(Folded(card.fileName)) > 0)
                    continue; // still a card of the sync's, or written over
                if (!IsAsWritten(card, ipod::CardBytes(folder_, card.fileName))) {
                    plan_.leftAlone.push_back(card.fileName);
                    continue;
                }
                const bool renamed = keys_.count(card.key) > 0;
                plan_.removals.push_back({entry.ref, card, renamed});
            }
    }

    const store::ContactsFolder& folder_;
    Source& source_;
    const FetchProgress& progress_;
    SyncPlan plan_;
    const SyncedSource* old_ = nullptr; // this source's part of the state read
    SyncedSource none_;                 // the part of a source never synced
    std::unordered_map<std::string, const SyncedEntry*> oldEntries_;
    std::set<std::string> onIpod_;   // folded names of the contacts folder's entries
    std::set<std::string> reserved_; // folded names taken by cards of the sync's that stay
    // This source's old cards and the adopted ones, by folded name.
    std::map<std::string, const SyncedCard*> oldCards_;
    std::set<std::string> adopted_;  // folded names of the cards adopted from other sources
    std::set<std::string> keys_;
    std::set<std::string> listed_;
    std::set<std::string> intact_; // refs of entries unchanged, their cards as written
    std::unordered_map<std::string_view, OldCard> oldByKey_;
    std::map<std::string, FetchedEntry> received_;
    std::vector<FetchedEntry> fetched_;
};

} // namespace

SyncState SyncPlan::StateWith(SyncedSource part) const {
    SyncState state = before;
    // Each source's adopted cards at once: a second path of a large book adopts every card.
    std::map<std::string, std::unordered_set<std::string>> keysOf;
    for (const CardAdoption& adoption : adoptions)
        keysOf[adoption.sourceId].insert(adoption.key);
    for (const auto& [other, keys] : keysOf)
        state.Release(other, keys);
    state.Put(std::move(part));
    return state;
}

std::size_t SyncPlan::Count(CardChange change) const {
    std::size_t count = 0;
    for (const CardWrite& write : writes)
        count += write.change == change;
    return count;
}

std::size_t SyncPlan::Removed() const {
    std::size_t count = 0;
    for (const CardRemoval& removal : removals)
        count += !removal.renamed;
    return count;
}

bool SyncPlan::RemovesMostCards() const {
    return Removed() * 2 > before.CardCount();
}

namespace {

// What to do about a state that can't be used: without it, cards that still match the
// address book are taken back as the sync's, by their contents.
constexpr const char* kMoveStateAway =
    " Nothing was changed. Move the file away and sync again: cards that still match the "
    "address book become the sync's again, and the others are left as they are.";

bool IsHash(const std::string& text) {
    return text.empty() ||
           (text.size() == 40 && text.find_first_not_of("0123456789abcdef") == std::string::npos);
}

// Why the card can't be one the sync wrote; empty when it can.
std::string CardProblem(const SyncedCard& card) {
    if (std::string problem = ipod::CardNameProblem(card.fileName); !problem.empty())
        return problem;
    if (card.key.empty())
        return "it has no person's key";
    if (!IsHash(card.hash) || !IsHash(card.was))
        return "its hash is not one sync writes";
    return {};
}

// Every card the state names is a card of the contacts folder, so that nothing the file
// says makes the sync touch a file elsewhere.
void CheckState(const SyncState& state, const std::string& path) {
    for (const SyncedSource& source : state.sources)
        for (const SyncedEntry& entry : source.entries)
            for (const SyncedCard& card : entry.cards)
                if (const std::string problem = CardProblem(card); !problem.empty())
                    throw store::StoreError("Cannot use file \"" + path + "\". Its card \"" +
                                                card.fileName + "\" of \"" + entry.ref +
                                                "\" is no card of the iPod's: " + problem + "." +
                                                kMoveStateAway,
                                            path);
}

} // namespace

SyncState ReadSyncState(const store::ContactsFolder& folder) {
    const std::optional<std::string> text = ipod::ReadStateFile(folder);
    if (!text)
        return {};
    const std::string path = ipod::StateFileNativePath(folder);
    SyncState state;
    try {
        state = StateFromText(*text);
    } catch (const SyncStateError& error) {
        throw store::StoreError(
            "Cannot read file \"" + path + "\". " + error.what() + kMoveStateAway, path);
    }
    CheckState(state, path);
    state.fingerprint = HashOf(*text);
    return state;
}

SyncPlan PlanSync(const store::ContactsFolder& folder, SyncState before, Source& source,
                  const FetchProgress& progress) {
    return Planner(folder, std::move(before), source, progress).Plan();
}

} // namespace contactsync
