#pragma once
// Everything a sync does to the iPod: its cards, read, written through the import's writing
// path and removed, and the file where the sync keeps what it wrote. The one place the sync
// reaches into the store.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/contacts_folder.h"
#include "store/import.h"

namespace contactsync::ipod {

// The sync's own file at the iPod's root, beside "Contacts": not a card (the iPod and the
// list show the contacts folder only), and it travels with the iPod to other computers.
inline constexpr const char* kStateFileName = "Kinfolio Sync.json";

// The state file's path as the system spells it, for messages.
std::string StateFileNativePath(const store::ContactsFolder& folder);
// The largest state file read: a state of 100,000 people takes about 40 MB.
inline constexpr std::uint64_t kLargestStateFile = 256u << 20;

// The state file's text; nothing when there is none yet. Throws store::StoreError naming
// the file when it is there but can't be read, or is larger than kLargestStateFile.
std::optional<std::string> ReadStateFile(const store::ContactsFolder& folder);
// Replaces the state file in one step (a temporary file, flushed, then renamed over it).
// Throws store::StoreError naming the file.
void WriteStateFile(const store::ContactsFolder& folder, const std::string& text);
// The same for a text handed over a piece at a time, never held whole.
void WriteStateFile(const store::ContactsFolder& folder,
                    const std::function<void(const std::function<void(std::string_view)>&)>& pieces);

// The names of every entry of the contacts folder (cards and whatever else is there).
// Throws store::StoreError naming the folder when it can't be read.
std::vector<std::string> ContactsFolderNames(const store::ContactsFolder& folder);
// True when path names the folder's own contacts folder (with or without a separator at
// its end, by any path that reaches it).
bool IsContactsFolder(const store::ContactsFolder& folder, const std::string& path);

// The bytes of a card file of the contacts folder; nothing when it is missing or can't be
// read.
std::optional<std::string> CardBytes(const store::ContactsFolder& folder,
                                     const std::string& fileName);

// Why the name can't be one of a card the sync writes in the contacts folder; empty when
// it can (store::CardNameProblem).
std::string CardNameProblem(const std::string& fileName);

// The person of one card's text, as an import into the folder writes them (in its card
// encoding); throws store::StoreError.
store::PersonCard PersonOf(const store::ContactsFolder& folder, std::string text);

// Writes and removes the folder's cards; the volume is synced once when Finish is called.
// The folder must outlive the writer.
class CardWriter {
public:
    explicit CardWriter(const store::ContactsFolder& folder);
    ~CardWriter();
    CardWriter(const CardWriter&) = delete;
    CardWriter& operator=(const CardWriter&) = delete;

    // A card under a name nothing had: false when the name was taken meanwhile.
    bool WriteNew(const std::string& fileName, const std::string& bytes);
    // A card in place of the one of that name, in one step.
    void Replace(const std::string& fileName, const std::string& bytes);
    // False when the card could not be removed (a missing one counts as removed).
    bool Remove(const std::string& fileName);
    // Makes everything written durable. Throws store::StoreError naming the folder.
    void Finish();

private:
    struct Staging;
    const store::ContactsFolder& folder_;
    std::unique_ptr<Staging> staging_;
    bool wrote_ = false;
};

// The path as the folder's file system spells it, for messages.
std::string NativePath(const store::ContactsFolder& folder, const std::string& path);

} // namespace contactsync::ipod
