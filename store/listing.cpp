#include "store/internal.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace store {

namespace {

bool IsReadable(std::string_view bytes) {
    for (std::size_t i = 0, length = 0; i < bytes.size(); i += length)
        if ((length = platform::ValidUtf8Length(bytes, i)) == 0)
            return false;
    return true;
}

// The text with every byte that doesn't belong to a valid UTF-8 sequence replaced by U+FFFD.
std::string ReadableText(std::string_view bytes) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = platform::ValidUtf8Length(bytes, i);
        if (length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text += kReplacement;
            ++i;
        }
    }
    return text;
}

// A file name without its extension (the last "." and what follows).
std::string_view Stem(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}

// Where each name goes in the contact-name order, by the comparison itself; names that
// compare equal keep their order.
std::vector<std::uint32_t> OrderByComparison(const platform::FileNames& files) {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (std::string_view file : files)
        names.emplace_back(Stem(file));
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::stable_sort(order.begin(), order.end(), [&names](std::uint32_t a, std::uint32_t b) {
        return platform::CompareNames(names[a], names[b]) < 0;
    });
    return order;
}

// Where each card file goes in the contact-name order (platform::CompareNames of the names
// without extension), names that compare equal in the folder's order.
std::vector<std::uint32_t> NameOrder(const platform::FileNames& files) {
    // One collation key per name, then a sort of the keys: comparing names pair by pair
    // collates each name about log2(n) times. The keys lie end to end in one buffer, as a
    // string each would cost an allocation and its own memory. The key's first eight bytes,
    // as one number, settle most comparisons without touching the buffer; the position
    // breaks ties, so names that compare equal keep the folder's order.
    struct Entry {
        std::uint64_t head;
        std::uint32_t at;
        std::uint32_t keyLength;
        std::size_t keyStart;
    };
    std::vector<Entry> entries;
    entries.reserve(files.size());
    std::string keys;
    std::size_t total = 0;
    for (std::string_view file : files)
        total += file.size();
    keys.reserve(total);
    std::string name, key;
    for (std::string_view file : files) {
        name.assign(Stem(file));
        if (!platform::NameSortKey(name, key))
            return OrderByComparison(files); // a name only the comparison itself orders
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 8; ++i)
            head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        entries.push_back({head, static_cast<std::uint32_t>(entries.size()),
                           static_cast<std::uint32_t>(key.size()), keys.size()});
        keys += key;
    }
    const std::string_view all(keys);
    std::sort(entries.begin(), entries.end(), [all](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int order =
            all.substr(a.keyStart, a.keyLength).compare(all.substr(b.keyStart, b.keyLength));
        return order != 0 ? order < 0 : a.at < b.at;
    });
    // Some locales' rules weigh characters they ignore differently in keys than in
    // comparisons (code-point order has no such rules). Neighbours in order, equal ones in the
    // folder's order, make the one order the comparison gives; otherwise the names are sorted
    // by the comparison itself.
    if (!platform::NameSortKeysAreExact()) {
        std::string previous;
        for (std::size_t i = 1; i < entries.size(); ++i) {
            previous.assign(Stem(files[entries[i - 1].at]));
            name.assign(Stem(files[entries[i].at]));
            const int order = platform::CompareNames(previous, name);
            if (order > 0 || (order == 0 && entries[i - 1].at > entries[i].at))
                return OrderByComparison(files);
        }
    }
    std::vector<std::uint32_t> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries)
        order.push_back(entry.at);
    return order;
}

// The card files of the contacts folder, in the folder's order. A folder that is there but
// can't be read says why; one that is gone went with its iPod.
platform::FileNames ReadContactsFolder(const ContactsFolder& folder) {
    platform::FileSystem& fs = folder.Files();
    platform::FileNames files;
    std::error_code ec;
    if (fs.ListFiles(folder.Path(), "*.vcf", files, ec))
        return files;
    const std::string why = fs.KindOf(folder.Path()) == platform::PathKind::Folder
                                ? ec.message() + "."
                                : std::string("Is the iPod still connected?");
    throw StoreError("Cannot open the contacts folder \"" + fs.NativePath(folder.Path()) + "\". " +
                         why,
                     fs.NativePath(folder.Path()));
}

} // namespace

void VisitCards(const ContactsFolder& folder,
                const std::function<void(std::string_view name, std::string_view fileName)>& visit) {
    const platform::FileNames files = ReadContactsFolder(folder);
    std::string shown;
    for (std::uint32_t at : NameOrder(files)) {
        const std::string_view name = Stem(files[at]);
        if (IsReadable(name)) {
            visit(name, files[at]);
        } else {
            shown = ReadableText(name);
            visit(shown, files[at]);
        }
    }
}

std::vector<ListedCard> ListCards(const ContactsFolder& folder) {
    std::vector<ListedCard> cards;
    VisitCards(folder, [&cards](std::string_view name, std::string_view fileName) {
        cards.push_back(ListedCard{std::string(name), std::string(fileName)});
    });
    return cards;
}

std::vector<std::string> ListCardNames(const ContactsFolder& folder) {
    const platform::FileNames files = ReadContactsFolder(folder);
    std::vector<std::string> sorted;
    sorted.reserve(files.size());
    for (std::uint32_t at : NameOrder(files))
        sorted.emplace_back(Stem(files[at]));
    return sorted;
}

bool DeleteCardFile(const ContactsFolder& folder, const ListedCard& card) {
    // A bare name only: a card's name never reaches a file of another folder.
    return platform::IsPlainFileName(card.fileName) &&
           folder.Files().DeleteFile(folder.PathOf(card.fileName));
}

void DeleteCardFile(const ContactsFolder& folder, const std::string& name) {
    DeleteCardFile(folder, ListedCard{name, name + ".vcf"});
}

} // namespace store
