#include "store/internal.h"

#include <algorithm>
#include <cstdint>

namespace store {

namespace {

// The contact-name order by the comparison itself; names that compare equal keep their
// order.
std::vector<std::string> SortedByComparison(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::CompareNames(a, b) < 0;
    });
    return names;
}

} // namespace

std::vector<std::string> ListCardNames() {
    platform::FileSystem& fs = platform::fileSystem();
    if (ContactsDir.empty())
        throw StoreError("No contacts folder has been found yet.", std::string());
    // Always set again: the folder is read afresh and the current directory is put back.
    internal::ForgetContactsDir();
    internal::EnterContactsDir();

    std::vector<std::string> files = fs.FindFiles("*.vcf");
    // One collation key per name, then a sort of the keys: comparing names pair by pair
    // collates each name about log2(n) times. The key's first eight bytes, as one number,
    // settle most comparisons without a call; the position breaks ties, so names that
    // compare equal keep the folder's order.
    struct Entry {
        std::uint64_t head;
        std::size_t at;
        std::string key;
    };
    std::vector<Entry> entries;
    entries.reserve(files.size());
    bool keyed = true;
    for (auto& file : files) {
        const std::size_t dot = file.rfind('.'); // what CutExtension does, in place
        if (dot != std::string::npos)
            file.resize(dot);
        if (!keyed)
            continue;
        std::string key;
        if (!platform::NameSortKey(file, key)) {
            keyed = false; // a name only the comparison itself orders: compare them all
            continue;
        }
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 8; ++i)
            head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        entries.push_back({head, entries.size(), std::move(key)});
    }
    if (!keyed)
        return SortedByComparison(std::move(files));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.at < b.at;
    });
    // Some locales' rules weigh characters they ignore differently in keys than in
    // comparisons (code-point order has no such rules). Neighbours in order, equal ones in the folder's order, make the one order
    // the comparison gives; otherwise the names are sorted by the comparison itself.
    const bool checked = !platform::NameSortKeysAreExact();
    for (std::size_t i = 1; checked && i < entries.size(); ++i) {
        const int order =
            platform::CompareNames(files[entries[i - 1].at], files[entries[i].at]);
        if (order > 0 || (order == 0 && entries[i - 1].at > entries[i].at))
            return SortedByComparison(std::move(files));
    }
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
