#include "store/internal.h"

#include <algorithm>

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

} // namespace

std::vector<ListedCard> ListCards() {
    platform::FileSystem& fs = platform::fileSystem();
    if (ContactsDir.empty())
        throw StoreError("No contacts folder has been found yet.", std::string());
    // Always set again: the folder is read afresh and the current directory is put back.
    internal::ForgetContactsDir();
    internal::EnterContactsDir();

    std::vector<ListedCard> cards;
    for (auto& fileName : fs.FindFiles("*.vcf")) {
        std::string bare = platform::CutExtension(fileName);
        cards.push_back(ListedCard{std::move(bare), std::move(fileName)});
    }
    std::stable_sort(cards.begin(), cards.end(), [](const ListedCard& a, const ListedCard& b) {
        return platform::CompareNames(a.name, b.name) < 0;
    });
    for (auto& card : cards)
        card.name = ReadableText(card.name);
    return cards;
}

std::vector<std::string> ListCardNames() {
    std::vector<std::string> names;
    for (const auto& card : ListCards())
        names.push_back(platform::CutExtension(card.fileName));
    return names;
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
