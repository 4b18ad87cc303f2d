#include "sync/sync_plan.h"

#include "platform/utf8.h"

#include <map>
#include <optional>
#include <utility>

#include "store/import.h"
#include "sync/ipod_cards.h"
#include "sync/text_index.h"
#include "sync/text_map.h"

namespace contactsync {

namespace {

// Names as the iPod's FAT file system tells them apart: ASCII letter case aside.
std::string Folded(std::string name) {
    return platform::LowerAscii(std::move(name));
}

// A person of a fetched entry, their texts in the plan's writes' arena.
struct FetchedPerson {
    TextSpan key;
    TextSpan name;
    CardBytes::Place bytes;
    CardHash hash;
};

struct FetchedEntry {
    TextSpan ref;
    TextSpan version;
    std::uint32_t firstPerson = 0;
    std::uint32_t people = 0;
    bool unreadable = false;          // some card of it could not be read or written
    std::vector<std::uint32_t> left;  // old cards (of this source's part) kept because of that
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
    const SyncedSource* source;
    std::uint32_t entry;
    std::uint32_t card;

    CardView View() const { return source->Card(card); }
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
        for (const EntryView entry : old_->Entries())
            oldEntries_.Set(entry.index());
        for (const std::string& name : ipod::ContactsFolderNames(folder_))
            onIpod_.Insert(Folded(name));
    }

    SyncPlan Plan() {
        RefuseOwnFolder();
        const Listing listing = List();
        plan_.after = old_->Sibling(plan_.sourceId, listing.token);
        plan_.writes.UseTexts(plan_.after.Texts());
        // Most entries hold one card, as many as were synced last time where there were more.
        plan_.after.Reserve(listing.entries.size(),
                            std::max(listing.entries.size(), old_->CardCount()));
        Fetch(listing);
        Sort(listing);
        ReserveNames();
        for (const std::uint32_t fetched : order_)
            Name(fetched_[fetched]);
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

    // The source's listing; the previous one it is given is gone once it returns.
    Listing List() {
        Listing previous{{}, old_->token};
        previous.entries.reserve(old_->EntryCount());
        for (const EntryView entry : old_->Entries())
            previous.entries.push_back({std::string(entry.ref()), std::string(entry.version())});
        return source_.List(previous);
    }

    std::optional<EntryView> OldEntry(std::string_view ref) const {
        const std::optional<std::uint32_t> found = oldEntries_.Find(ref);
        return found ? std::optional<EntryView>(old_->Entry(*found)) : std::nullopt;
    }

    // Unchanged, and every card as sync wrote it.
    bool Intact(const SourceEntry& entry) const {
        const std::optional<EntryView> old = OldEntry(entry.ref);
        if (!old || old->version().empty() || old->version() != entry.version)
            return false;
        for (const CardView card : old->cards()) {
            const std::optional<std::string> bytes =
                ipod::CardBytes(folder_, std::string(card.fileName()));
            if (!bytes || CardHashOf(*bytes) != card.hash())
                return false;
        }
        return true;
    }

    void Fetch(const Listing& listing) {
        std::vector<std::string> refs;
        intact_.assign(listing.entries.size(), false);
        for (std::size_t i = 0; i < listing.entries.size(); ++i)
            if (Intact(listing.entries[i]))
                intact_[i] = true;
            else
                refs.push_back(listing.entries[i].ref);
        if (refs.empty())
            return;
        fetched_.reserve(refs.size());
        people_.reserve(refs.size());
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
        SyncedSource& texts = plan_.after;
        FetchedEntry fetched;
        fetched.ref = texts.Keep(entry.ref);
        fetched.version = texts.Keep(entry.version);
        fetched.firstPerson = static_cast<std::uint32_t>(people_.size());
        std::vector<std::string> cards = store::SplitCards(text);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            try {
                store::PersonCard person = ipod::PersonOf(folder_, std::move(cards[i]));
                const std::string key =
                    person.uid.empty() ? "name:" + person.name : "uid:" + person.uid;
                people_.push_back({texts.Keep(key), texts.Keep(person.name),
                                   plan_.writes.AllBytes().Add(person.bytes),
                                   CardHashOf(person.bytes)});
                ++fetched.people;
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
        // An entry received twice counts as its last.
        received_.Set(entry.ref, static_cast<std::uint32_t>(fetched_.size()));
        fetched_.push_back(std::move(fetched));
    }

    std::string_view Text(TextSpan span) const { return plan_.after.Texts()->View(span); }

    // Entries in listing order: unchanged ones go to the state as they were, fetched ones
    // are named afterwards, ones the fetch didn't reach stay as they were to be fetched again.
    void Sort(const Listing& listing) {
        std::vector<bool> listed(old_->EntryCount(), false);
        for (std::size_t i = 0; i < listing.entries.size(); ++i) {
            const SourceEntry& entry = listing.entries[i];
            const std::optional<EntryView> old = OldEntry(entry.ref);
            if (old)
                listed[old->index()] = true;
            if (const std::uint32_t* received = received_.Find(entry.ref)) {
                order_.push_back(*received);
                continue;
            }
            if (!old)
                continue; // new, and not fetched
            if (intact_[i])
                plan_.kept += old->cards().size();
            Keep(*old, intact_[i]);
        }
        if (plan_.fetchStopped)
            for (const EntryView entry : old_->Entries())
                if (!listed[entry.index()])
                    Keep(entry, false);
    }

    void Keep(EntryView entry, bool keepVersion) {
        for (const CardView card : entry.cards()) {
            keys_.Insert(card.key());
            reserved_.Insert(Folded(std::string(card.fileName())));
        }
        plan_.after.AddEntry(entry, keepVersion);
    }

    // Keys unique within the source; the old cards by key; names other sources hold.
    void ReserveNames() {
        SyncedSource& texts = plan_.after;
        for (const std::uint32_t f : order_)
            for (std::uint32_t p = 0; p < fetched_[f].people; ++p) {
                FetchedPerson& person = people_[fetched_[f].firstPerson + p];
                const std::string key(Text(person.key));
                std::string unique = key;
                for (int n = 2; !keys_.Insert(unique); ++n)
                    unique = key + "#" + std::to_string(n);
                if (unique != key)
                    person.key = texts.Keep(unique);
            }
        for (const EntryView entry : old_->Entries())
            for (const CardView card : entry.cards())
                Remember(card.key(), {old_, entry.index(), card.index()});
        Adopt();
        for (std::uint32_t i = 0; i < olds_.size(); ++i)
            oldCards_.Set(i);
        // A person keeps the card's name while it is still theirs.
        for (const std::uint32_t f : order_)
            for (std::uint32_t p = 0; p < fetched_[f].people; ++p) {
                const FetchedPerson& person = people_[fetched_[f].firstPerson + p];
                if (const OldCard* old = OldByKey(Text(person.key));
                    old != nullptr && NameOfPerson(old->View().fileName(), Text(person.name)))
                    reserved_.Insert(Folded(std::string(old->View().fileName())));
            }
        // Cards of an entry with a card that can't be read now stay, whoever they were.
        for (const std::uint32_t f : order_) {
            FetchedEntry& fetched = fetched_[f];
            if (!fetched.unreadable)
                continue;
            if (const std::optional<EntryView> old = OldEntry(Text(fetched.ref)))
                for (const CardView card : old->cards())
                    if (keys_.Insert(card.key())) {
                        fetched.left.push_back(card.index());
                        reserved_.Insert(Folded(std::string(card.fileName())));
                    }
        }
        for (const SyncedSource& other : plan_.before.sources)
            if (other.id != plan_.sourceId)
                for (std::size_t i = 0; i < other.CardCount(); ++i) {
                    const std::string folded = Folded(std::string(other.Card(i).fileName()));
                    if (!adopted_.Contains(folded))
                        reserved_.Insert(folded);
                }
    }

    void Remember(std::string_view key, OldCard old) {
        if (const std::optional<std::uint32_t> known = oldByKey_.Find(key)) {
            olds_[*known] = old;
            return;
        }
        olds_.push_back(old);
        oldByKey_.Set(static_cast<std::uint32_t>(olds_.size() - 1));
    }

    const OldCard* OldByKey(std::string_view key) const {
        const std::optional<std::uint32_t> found = oldByKey_.Find(key);
        return found ? &olds_[*found] : nullptr;
    }

    // People with a UID and no card of this source's take the card another source wrote for
    // that UID, as if this source had written it. A UID names one person wherever the card
    // comes from; a name does not, so cards without one stay their source's.
    void Adopt() {
        TextSet wanted;
        for (const std::uint32_t f : order_)
            for (std::uint32_t p = 0; p < fetched_[f].people; ++p) {
                const std::string_view key = Text(people_[fetched_[f].firstPerson + p].key);
                if (key.starts_with("uid:") && !oldByKey_.Find(key))
                    wanted.Insert(key);
            }
        if (wanted.size() == 0)
            return;
        TextSet taken;
        for (const SyncedSource& other : plan_.before.sources) {
            if (other.id == plan_.sourceId)
                continue;
            for (const EntryView entry : other.Entries())
                for (const CardView card : entry.cards())
                    if (wanted.Contains(card.key()) && taken.Insert(card.key())) {
                        Remember(card.key(), {&other, entry.index(), card.index()});
                        adopted_.Insert(Folded(std::string(card.fileName())));
                        plan_.adoptions.push_back({other.id, std::string(card.key())});
                    }
        }
    }

    // "Jane Doe.vcf", "Jane Doe 2.vcf", ... as a card of that person may be named.
    static bool NameOfPerson(std::string_view fileName, std::string_view person) {
        const std::string folded = Folded(std::string(fileName)),
                          base = Folded(std::string(person));
        if (folded == base + ".vcf")
            return true;
        if (folded.size() <= base.size() + 5 ||
            folded.compare(0, base.size() + 1, base + " ") != 0 ||
            folded.substr(folded.size() - 4) != ".vcf")
            return false;
        const std::string number = folded.substr(base.size() + 1, folded.size() - base.size() - 5);
        return number.find_first_not_of("0123456789") == std::string::npos;
    }

    std::string FreeName(std::string_view person) {
        std::string name = std::string(person) + ".vcf";
        for (int n = 2; reserved_.Contains(Folded(name)); ++n)
            name = std::string(person) + " " + std::to_string(n) + ".vcf";
        return name;
    }

    void Name(const FetchedEntry& fetched) {
        plan_.after.AddEntry(fetched.ref, fetched.unreadable ? TextSpan() : fetched.version);
        for (const std::uint32_t card : fetched.left)
            plan_.after.AddCard(old_->Card(card));
        plan_.kept += fetched.left.size();
        for (std::uint32_t p = 0; p < fetched.people; ++p) {
            const FetchedPerson& person = people_[fetched.firstPerson + p];
            const OldCard* old = OldByKey(Text(person.key));
            const std::optional<CardView> oldCard =
                old != nullptr ? std::optional<CardView>(old->View()) : std::nullopt;
            const std::string fileName =
                oldCard && NameOfPerson(oldCard->fileName(), Text(person.name))
                    ? std::string(oldCard->fileName())
                    : FreeName(Text(person.name));
            reserved_.Insert(Folded(fileName));
            const CardHash& hash = person.hash;
            const TextSpan name = plan_.after.Keep(fileName);
            plan_.after.AddCard(person.key, name, hash);
            CardWrites::Item write{CardChange::Add, false,        false,
                                   fetched.ref,     person.key,   name,
                                   person.bytes,    kNoHash};
            if (!Classify(write, fileName, hash, oldCard))
                ++plan_.kept;
            else
                plan_.writes.Add(write);
        }
    }

    // Decides how the card is written; false when it is on the iPod as it would be written
    // (whoever wrote it: so a state lost or moved away is rebuilt from the cards).
    bool Classify(CardWrites::Item& write, const std::string& fileName, const CardHash& hash,
                  const std::optional<CardView>& old) {
        const std::string folded = Folded(fileName);
        const bool sameName = old && Folded(std::string(old->fileName())) == folded;
        if (!onIpod_.Contains(folded)) {
            // A free name, or one the user's removal freed.
            const bool renamed =
                old && !sameName && onIpod_.Contains(Folded(std::string(old->fileName())));
            write.change = renamed ? CardChange::Change : CardChange::Add;
            return true;
        }
        write.over = true;
        const std::optional<std::string> bytes = ipod::CardBytes(folder_, fileName);
        const CardHash now = bytes ? CardHashOf(*bytes) : kNoHash;
        if (bytes && now == hash)
            return false;
        // Only a card that still has the bytes sync wrote is the sync's to write over.
        const std::optional<std::uint32_t> known = oldCards_.Find(folded);
        if (!known || !IsAsWritten(olds_[*known].View(), bytes)) {
            write.change = CardChange::Asked;
            write.changedByHand = known.has_value();
            return true;
        }
        write.oldHash = now;
        write.change = old ? CardChange::Change : CardChange::Add;
        return true;
    }

    // The old cards nobody has any more: of people gone, or renamed.
    void Remove() {
        if (plan_.fetchStopped)
            return;
        for (const EntryView entry : old_->Entries())
            for (const CardView card : entry.cards()) {
                const std::string fileName(card.fileName());
                if (reserved_.Contains(Folded(fileName)))
                    continue; // still a card of the sync's, or written over
                if (!IsAsWritten(card, ipod::CardBytes(folder_, fileName))) {
                    plan_.leftAlone.push_back(fileName);
                    continue;
                }
                const bool renamed = keys_.Contains(card.key());
                plan_.removals.push_back({std::string(entry.ref()), card.Value(), renamed});
            }
    }

    const store::ContactsFolder& folder_;
    Source& source_;
    const FetchProgress& progress_;
    SyncPlan plan_;
    const SyncedSource* old_ = nullptr; // this source's part of the state read
    SyncedSource none_;                 // the part of a source never synced
    // The old part's entries by ref.
    TextIndex oldEntries_{[this](std::uint32_t i) { return old_->Entry(i).ref(); }};
    TextSet onIpod_;   // folded names of the contacts folder's entries
    TextSet reserved_; // folded names taken by cards of the sync's that stay
    // This source's old cards and the adopted ones, by key and by folded name.
    std::vector<OldCard> olds_;
    TextIndex oldByKey_{[this](std::uint32_t i) { return olds_[i].View().key(); }};
    TextIndex oldCards_{[this](std::uint32_t i) { return olds_[i].View().fileName(); }, true};
    TextSet adopted_; // folded names of the cards adopted from other sources
    TextSet keys_;
    std::vector<bool> intact_; // by listing index: unchanged, its cards as written
    TextMap received_;         // fetched entries by ref
    std::vector<FetchedEntry> fetched_;
    std::vector<FetchedPerson> people_;
    std::vector<std::uint32_t> order_; // fetched entries in listing order
};

} // namespace

SyncState SyncPlan::StateWith(SyncedSource part) const {
    // The other sources' parts (this one's is replaced: no copy of it).
    SyncState state;
    for (const SyncedSource& other : before.sources)
        if (other.id != part.id)
            state.sources.push_back(other);
    // Each source's adopted cards at once: a second path of a large book adopts every card.
    std::map<std::string, TextSet> keysOf;
    for (const CardAdoption& adoption : adoptions)
        keysOf[adoption.sourceId].Insert(adoption.key);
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

CardWrite CardWrites::operator[](std::size_t i) const {
    const Item& item = items_[i];
    return {item.change,           texts_->View(item.ref), texts_->View(item.key),
            texts_->View(item.fileName), item.over,          item.oldHash,
            item.changedByHand};
}

CardWrite CardWrites::at(std::size_t i) const {
    return (*this)[(void(items_.at(i)), i)];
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

// Why the card can't be one the sync wrote; empty when it can. (Its hashes were checked as
// the state was read.)
std::string CardProblem(CardView card) {
    if (std::string problem = ipod::CardNameProblem(std::string(card.fileName()));
        !problem.empty())
        return problem;
    if (card.key().empty())
        return "it has no person's key";
    return {};
}

// Every card the state names is a card of the contacts folder, so that nothing the file
// says makes the sync touch a file elsewhere.
void CheckState(const SyncState& state, const std::string& path) {
    for (const SyncedSource& source : state.sources)
        for (const EntryView entry : source.Entries())
            for (const CardView card : entry.cards())
                if (const std::string problem = CardProblem(card); !problem.empty())
                    throw store::StoreError("Cannot use file \"" + path + "\". Its card \"" +
                                                std::string(card.fileName()) + "\" of \"" +
                                                std::string(entry.ref()) +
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
