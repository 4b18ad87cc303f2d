#pragma once
// What sync wrote on an iPod, from which source and person: kept on the iPod itself, so that
// any computer syncing it knows which cards are the sync's to change and remove.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sync/text_arena.h"

namespace contactsync {

class TextSet;

// A SHA-1 of a card's bytes, as sync remembers them; all zero for none.
using CardHash = std::array<std::uint8_t, 20>;
inline constexpr CardHash kNoHash{};

CardHash CardHashOf(std::string_view bytes);
// Lower-case hex, as the state file holds it; empty for none.
std::string HexOf(const CardHash& hash);
// Nothing for text that is neither empty nor 40 lower-case hex digits.
std::optional<CardHash> CardHashFromHex(std::string_view hex);

// One card sync wrote, as a value: what a state is built from and read back as.
struct SyncedCard {
    // The person: "uid:" and the card's UID, or "name:" and the person's name where the card
    // has none ("#2" and on for the second of one key in a source).
    std::string key;
    std::string fileName;
    // A hash of the bytes written, or being written (hex): only a card that still has them
    // (or those of was) is the sync's to change or remove. Empty in states of older versions
    // for a card being written: no card matches it.
    std::string hash;
    // While a card is being written over: the hash of the bytes it had, which it keeps if
    // the write never happens.
    std::string was;

    bool operator==(const SyncedCard&) const = default;
};

// One entry of a source as last synced, and the cards its people have, as a value.
struct SyncedEntry {
    std::string ref;
    // The entry's version when its cards were written; empty when they are not all written
    // as the source holds them (the next sync fetches the entry again).
    std::string version;
    std::vector<SyncedCard> cards;

    bool operator==(const SyncedEntry&) const = default;
};

class SyncedSource;

// A card of a SyncedSource where it is kept; valid while the source is not changed.
class CardView {
public:
    CardView(const SyncedSource& source, std::uint32_t index) : source_(&source), index_(index) {}
    std::string_view key() const;
    std::string_view fileName() const;
    const CardHash& hash() const;
    const CardHash& was() const;
    SyncedCard Value() const;
    std::uint32_t index() const { return index_; }
    const SyncedSource& source() const { return *source_; }

private:
    const SyncedSource* source_;
    std::uint32_t index_;
};

// Views of a source's entries or of an entry's cards, by index.
template <class View> class ViewRange {
public:
    class iterator {
    public:
        iterator(const SyncedSource* source, std::uint32_t at) : source_(source), at_(at) {}
        View operator*() const { return View(*source_, at_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        const SyncedSource* source_;
        std::uint32_t at_;
    };
    ViewRange(const SyncedSource& source, std::uint32_t first, std::uint32_t count)
        : source_(&source), first_(first), count_(count) {}
    iterator begin() const { return {source_, first_}; }
    iterator end() const { return {source_, first_ + count_}; }
    std::size_t size() const { return count_; }
    View operator[](std::size_t i) const { return View(*source_, first_ + std::uint32_t(i)); }

private:
    const SyncedSource* source_;
    std::uint32_t first_, count_;
};

// An entry of a SyncedSource where it is kept; valid while the source is not changed.
class EntryView {
public:
    EntryView(const SyncedSource& source, std::uint32_t index) : source_(&source), index_(index) {}
    std::string_view ref() const;
    std::string_view version() const;
    ViewRange<CardView> cards() const;
    SyncedEntry Value() const;
    std::uint32_t index() const { return index_; }
    const SyncedSource& source() const { return *source_; }

private:
    const SyncedSource* source_;
    std::uint32_t index_;
};

// One source's part of the state. Its texts are kept in an arena (shared with copies and
// with the parts made from it by Sibling, which add to it) and its hashes as bytes: 100,000
// people take some 150 bytes each, where strings and vectors of them took 400. A source and
// the parts that share its arena are used from one thread at a time.
class SyncedSource {
public:
    SyncedSource() : SyncedSource(std::string()) {}
    explicit SyncedSource(std::string id, std::string token = {});
    SyncedSource(std::string id, std::string token, const std::vector<SyncedEntry>& entries);

    // An empty part that shares this one's arena, so that entries taken from it cost no
    // text of their own.
    SyncedSource Sibling(std::string id, std::string token) const;

    std::size_t EntryCount() const { return entries_.size(); }
    std::size_t CardCount() const { return cards_.size(); }
    EntryView Entry(std::size_t i) const { return EntryView(*this, std::uint32_t(i)); }
    ViewRange<EntryView> Entries() const {
        return ViewRange<EntryView>(*this, 0, std::uint32_t(entries_.size()));
    }
    CardView Card(std::size_t i) const { return CardView(*this, std::uint32_t(i)); }
    // Room for that many entries and cards, so that a large part takes no more.
    void Reserve(std::size_t entries, std::size_t cards);

    // Adds the entry and its cards; throws SyncStateError for a hash that no sync writes.
    void Add(const SyncedEntry& entry);
    // Adds an entry without cards (AddCard gives them, in order); its index.
    std::uint32_t AddEntry(std::string_view ref, std::string_view version);
    // Adds the entry of this source or another, its version emptied and its cards left out
    // when asked.
    void AddEntry(EntryView entry, bool keepVersion = true, bool withCards = true);
    // The part's arena, which parts and lists of the plan share; a text put there, and an
    // entry and a card of texts already there.
    const std::shared_ptr<TextArena>& Texts() const { return texts_; }
    TextSpan Keep(std::string_view text) { return texts_->Add(text); }
    std::uint32_t AddEntry(TextSpan ref, TextSpan version);
    void AddCard(TextSpan key, TextSpan fileName, const CardHash& hash);
    // Gives the last entry added a card.
    void AddCard(std::string_view key, std::string_view fileName, const CardHash& hash,
                 const CardHash& was = kNoHash);
    void AddCard(CardView card);
    void AddCard(CardView card, const CardHash& hash, const CardHash& was);

    std::string id;
    std::string token;

    bool operator==(const SyncedSource& other) const;

private:
    friend class CardView;
    friend class EntryView;
    struct EntryRecord {
        TextSpan ref, version;
        std::uint32_t firstCard, cardCount;
    };
    struct CardRecord {
        TextSpan key, fileName;
        CardHash hash;
    };
    // A card being written over is rare: its was hash is kept apart, by the card's index.
    struct WasRecord {
        std::uint32_t card;
        CardHash was;
    };
    // The text's span in this source's arena: the same span where from shares it.
    TextSpan Take(const SyncedSource& from, TextSpan span);
    std::string_view Text(TextSpan span) const { return texts_->View(span); }

    std::shared_ptr<TextArena> texts_;
    std::vector<EntryRecord> entries_;
    std::vector<CardRecord> cards_;
    std::vector<WasRecord> was_; // in the order of their cards
};

struct SyncState {
    std::vector<SyncedSource> sources;
    // A hash of the state file's text as read; empty when there was none. Not part of the
    // state's value: it tells whether another sync wrote the file since.
    std::string fingerprint;

    // The source's part; an empty one (id set) when it was never synced.
    SyncedSource Of(const std::string& id) const;
    // The source's part without a copy; none when it was never synced.
    const SyncedSource* Find(const std::string& id) const;
    // The ids of the sources synced so far.
    std::vector<std::string> SourceIds() const;
    // Puts the source's part in place of its old one; a source without entries is dropped.
    void Put(SyncedSource source);
    // Takes the cards of those keys out of the source's part, in one pass; their entries are
    // fetched again at the source's next sync, so that the source has its people back if it
    // still holds them.
    void Release(const std::string& sourceId, const TextSet& keys);
    std::size_t CardCount() const;
    bool operator==(const SyncState& other) const { return sources == other.sources; }
};

// The state's text, JSON, handed to out a piece at a time (a state of 100,000 people is
// 20 MB of text).
void WriteStateText(const SyncState& state, const std::function<void(std::string_view)>& out);
std::string StateToText(const SyncState& state);
// HashOf(StateToText(state)), without the text held whole.
std::string HashOfStateText(const SyncState& state);
// Throws SyncStateError for text that is not a state of this program.
SyncState StateFromText(const std::string& text);

class SyncStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The hash a source's entry or a state's text is known by (hex).
std::string HashOf(std::string_view bytes);

// True when bytes (nothing: the card is missing) are what sync wrote for the card, or what
// the card had while sync was writing it: the card is the sync's to change or remove.
bool IsAsWritten(const CardHash& hash, const CardHash& was,
                 const std::optional<std::string>& bytes);
bool IsAsWritten(CardView card, const std::optional<std::string>& bytes);
bool IsAsWritten(const SyncedCard& card, const std::optional<std::string>& bytes);

} // namespace contactsync
