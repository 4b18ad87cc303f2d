#pragma once
// What sync wrote on an iPod, from which source and person: kept on the iPod itself, so that
// any computer syncing it knows which cards are the sync's to change and remove.

#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace contactsync {

// One card sync wrote.
struct SyncedCard {
    // The person: "uid:" and the card's UID, or "name:" and the person's name where the card
    // has none ("#2" and on for the second of one key in a source).
    std::string key;
    std::string fileName;
    // A hash of the bytes written, or being written: only a card that still has them (or
    // those of was) is the sync's to change or remove. Empty in states of older versions
    // for a card being written: no card matches it.
    std::string hash;
    // While a card is being written over: the hash of the bytes it had, which it keeps if
    // the write never happens.
    std::string was;

    bool operator==(const SyncedCard&) const = default;
};

// One entry of a source as last synced, and the cards its people have.
struct SyncedEntry {
    std::string ref;
    // The entry's version when its cards were written; empty when they are not all written
    // as the source holds them (the next sync fetches the entry again).
    std::string version;
    std::vector<SyncedCard> cards;

    bool operator==(const SyncedEntry&) const = default;
};

struct SyncedSource {
    std::string id;
    std::string token;
    std::vector<SyncedEntry> entries;

    std::size_t CardCount() const;
    bool operator==(const SyncedSource&) const = default;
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
    void Release(const std::string& sourceId, const std::unordered_set<std::string>& keys);
    std::size_t CardCount() const;
    bool operator==(const SyncState& other) const { return sources == other.sources; }
};

// The state's text, JSON.
std::string StateToText(const SyncState& state);
// Throws SyncStateError for text that is not a state of this program.
SyncState StateFromText(const std::string& text);

class SyncStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The hash a synced card's bytes are remembered by.
std::string HashOf(const std::string& bytes);

// True when bytes (nothing: the card is missing) are what sync wrote for the card, or what
// the card had while sync was writing it: the card is the sync's to change or remove.
bool IsAsWritten(const SyncedCard& card, const std::optional<std::string>& bytes);

} // namespace contactsync
