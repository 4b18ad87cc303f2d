#pragma once
// Where a sync takes people from: a .vcf file, a folder of .vcf files or a CardDAV address
// book. A source is read in two steps: a listing of its entries with their versions (cheap,
// one round of requests), then the text of the entries whose version changed since the
// last sync. An entry holds one card (a CardDAV resource) or several (a file).

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace contactsync {

// A source that can't be read: what() is the whole message and names the file, folder or
// address (never a password).
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown out of Fetch when its progress callback asked to stop.
class SourceCancelled : public std::runtime_error {
public:
    SourceCancelled() : std::runtime_error("Cancelled.") {}
};

// One entry of a source as listed.
struct SourceEntry {
    // Where the entry is within the source: the CardDAV resource's path, the file's name in
    // the folder, the file's own path for a file source.
    std::string ref;
    // Changes whenever the entry's content does: the ETag, or a hash of a file's bytes.
    std::string version;

    bool operator==(const SourceEntry&) const = default;
};

// Every entry of the source now, and what lets the next listing ask for changes only.
struct Listing {
    std::vector<SourceEntry> entries;
    // The CardDAV sync-token; empty where the source has none.
    std::string token;
};

// Told how far a fetch has come; returning false stops it (Fetch throws SourceCancelled).
using FetchProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Receives one fetched entry and its text: one or more vCards, as the source holds them.
// The text is valid until it returns.
using ReceiveEntry = std::function<void(const SourceEntry& entry, std::string_view text)>;

class Source {
public:
    virtual ~Source() = default;

    // Names the source for the state kept on the iPod and for messages: the address book's
    // URL (without credentials), the folder's or the file's absolute path.
    virtual std::string Id() const = 0;

    // The folder whose files the source reads (a file's folder, a folder itself), so that
    // the iPod's own contacts folder is never taken for an address book; empty for a server.
    virtual std::string FolderRead() const { return {}; }

    // The entries as they are now. previous is what the last sync's listing returned (empty
    // on a first sync); a source that can ask for changes only (sync-collection) uses its
    // token and returns the whole listing all the same. Throws SourceError.
    virtual Listing List(const Listing& previous) = 0;

    // Fetches the entries named by refs, in batches where the source can, calling receive
    // once per entry in any order. An entry gone since the listing is left out. Throws
    // SourceError (entries received until then stay received) or SourceCancelled.
    virtual void Fetch(const std::vector<std::string>& refs, const ReceiveEntry& receive,
                       const FetchProgress& progress) = 0;
};

} // namespace contactsync
