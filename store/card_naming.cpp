#include "store/card_naming.h"

#include <cstring>

#include "store/ascii_utf8.h"
#include "store/import.h"

namespace store {

namespace {

using internal::IsUtf8Continuation;
using internal::LowerAscii;

// Longest person part of a card's file name, in bytes: FAT holds 255 UTF-16 units a name,
// and ".vcf" and a " 99" for people of the same name must still fit.
constexpr std::size_t kLongestCardName = 200;

// ASCII letters in one case; every other character, and the letters that some non-ASCII
// ones fold to across the ASCII border (K for the Kelvin sign, S for the long s, I for the
// dotted and dotless i), one placeholder.
std::string LooseKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i++]);
        if (c < 0x80) {
            const char lower = LowerAscii(static_cast<char>(c));
            key += lower == 'i' || lower == 'k' || lower == 's' ? '\x80' : lower;
            continue;
        }
        key += '\x80';
        while (i < name.size() && IsUtf8Continuation(static_cast<unsigned char>(name[i])))
            ++i;
    }
    return key;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

namespace internal {

FolderNames::FolderNames(const ContactsFolder& folder) : folder_(folder) {
    platform::FileNames names;
    std::error_code ec;
    // Unknown when unread: every name is asked about, and the writing says what failed.
    read_ = folder.Files().ListFolder(folder.Path(), names, ec);
    for (std::string_view name : names)
        keys_.Insert(LooseKey(name));
}

void FolderNames::Add(const std::string& fileName) {
    if (read_)
        keys_.Insert(LooseKey(fileName));
}

bool FolderNames::Holds(const std::string& fileName) const {
    return MayHold(fileName) && CardFileExists(folder_, fileName);
}

bool FolderNames::MayHold(const std::string& fileName) const {
    // "~" may make an 8.3 alias, which is no name of the listing.
    return !read_ || fileName.find('~') != std::string::npos ||
           keys_.MayContain(LooseKey(fileName));
}

std::string NextFreeName(const ContactsFolder& folder, const std::string& fileName) {
    const std::string person = fileName.substr(0, fileName.size() - 4);
    std::string name;
    for (int n = 2;; ++n) {
        name = person + " " + std::to_string(n) + ".vcf";
        if (!CardFileExists(folder, name))
            return name;
    }
}

std::string UniqueName(const std::string& person, NameSet& taken) {
    std::string name = person + ".vcf";
    for (int n = 2; !taken.Insert(LowerAscii(name)); ++n)
        name = person + " " + std::to_string(n) + ".vcf";
    return name;
}

std::string PersonName(const ContactCard& fields) {
    const std::string_view first = TrimBlanks(fields.FirstName);
    const std::string_view last = TrimBlanks(fields.LastName);
    std::string name(first);
    if (!first.empty() && !last.empty())
        name += ' ';
    name += last;
    return std::string(TrimBlanks(SafeCardName(name)));
}

} // namespace internal

std::string SafeCardName(const std::string& name) {
    std::string safe;
    safe.reserve(name.size());
    for (unsigned char c : name)
        safe += (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
                    ? '_'
                    : static_cast<char>(c);
    if (safe.size() > kLongestCardName) {
        std::size_t cut = kLongestCardName;
        while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(safe[cut])))
            --cut;
        safe.resize(cut);
    }
    return safe;
}

} // namespace store
