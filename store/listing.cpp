#include "store/internal.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace store {

namespace {

// The text with every byte that doesn't belong to a valid UTF-8 sequence (overlong forms,
// surrogates and values past U+10FFFF included) replaced by U+FFFD.
std::string ReadableText(const std::string& bytes) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        }
        if (valid) {
            text.append(bytes, i, length);
            i += length;
        } else {
            text += kReplacement;
            ++i;
        }
    }
    return text;
}

// Where each name goes in the contact-name order, by the comparison itself; names that
// compare equal keep their order.
std::vector<std::size_t> OrderByComparison(const std::vector<std::string>& names) {
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&names](std::size_t a, std::size_t b) {
        return platform::CompareNames(names[a], names[b]) < 0;
    });
    return order;
}

// Where each name goes in the contact-name order (platform::CompareNames), names that
// compare equal in the folder's order.
std::vector<std::size_t> NameOrder(const std::vector<std::string>& names) {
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
    entries.reserve(names.size());
    bool keyed = true;
    for (const auto& name : names) {
        std::string key;
        if (!platform::NameSortKey(name, key)) {
            keyed = false; // a name only the comparison itself orders: compare them all
            continue;
        }
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 8; ++i)
            head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        entries.push_back({head, entries.size(), std::move(key)});
        if (!keyed)
            break;
    }
    if (!keyed)
        return OrderByComparison(names);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.at < b.at;
    });
    // Some locales' rules weigh characters they ignore differently in keys than in
    // comparisons (code-point order has no such rules). Neighbours in order, equal ones in the folder's
    // order, make the one order the comparison gives; otherwise the names are sorted by the comparison itself.
    const bool checked = !platform::NameSortKeysAreExact();
    for (std::size_t i = 1; checked && i < entries.size(); ++i) {
        const int order =
            platform::CompareNames(names[entries[i - 1].at], names[entries[i].at]);
        if (order > 0 || (order == 0 && entries[i - 1].at > entries[i].at))
            return OrderByComparison(names);
    }
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries)
        order.push_back(entry.at);
    return order;
}

// The card files of the contacts folder and their names without the extension.
void ReadContactsFolder(std::vector<std::string>& files, std::vector<std::string>& names) {
    platform::FileSystem& fs = platform::fileSystem();
    if (ContactsDir.empty())
        throw StoreError("No contacts folder has been found yet.", std::string());
    // Always set again: the folder is read afresh and the current directory is put back.
    internal::ForgetContactsDir();
    internal::EnterContactsDir();
    files = fs.FindFiles("*.vcf");
    names.reserve(files.size());
    for (const auto& file : files)
        names.push_back(platform::CutExtension(file));
}

} // namespace

std::vector<ListedCard> ListCards() {
    std::vector<std::string> files, names;
    ReadContactsFolder(files, names);
    std::vector<ListedCard> cards;
    cards.reserve(files.size());
    for (std::size_t at : NameOrder(names))
        cards.push_back(ListedCard{ReadableText(names[at]), std::move(files[at])});
    return cards;
}

std::vector<std::string> ListCardNames() {
    std::vector<std::string> files, names;
    ReadContactsFolder(files, names);
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t at : NameOrder(names))
        sorted.push_back(std::move(names[at]));
    return sorted;
}

bool DeleteCardFile(const ListedCard& card) {
    if (!platform::IsPlainFileName(card.fileName))
        return false;
    try {
        internal::EnterContactsDir();
    } catch (const StoreError&) {
        return false; // the contacts folder is gone: delete nothing anywhere else
    }
    return platform::fileSystem().DeleteFile(card.fileName);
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
