#include "store/internal.h"

#include <algorithm>

namespace store {

std::vector<std::string> ListCardNames() {
    platform::FileSystem& fs = platform::fileSystem();
    if (ContactsDir.empty())
        throw StoreError("No contacts folder has been found yet.", std::string());
    // Always set again: the folder is read afresh and the current directory is put back.
    internal::ForgetContactsDir();
    internal::EnterContactsDir();

    std::vector<std::string> files = fs.FindFiles("*.vcf");
    // One collation key per name, then a sort of the keys: comparing names pair by pair
    // collates each name about log2(n) times. The position breaks ties, so names that
    // compare equal keep the folder's order.
    struct Entry {
        std::string key;
        std::size_t at;
    };
    std::vector<Entry> entries;
    entries.reserve(files.size());
    for (auto& file : files) {
        file = platform::CutExtension(file);
        entries.push_back({platform::NameSortKey(file), entries.size()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.at < b.at;
    });
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const Entry& entry : entries)
        names.push_back(std::move(files[entry.at]));
    return names;
}

void DeleteCardFile(const std::string& name) {
    const std::string fileName = name + ".vcf";
    if (!platform::IsPlainFileName(fileName))
        return;
    try {
        internal::EnterContactsDir();
    } catch (const StoreError&) {
        return; // the contacts folder is gone: delete nothing anywhere else
    }
    platform::fileSystem().DeleteFile(fileName);
}

} // namespace store
