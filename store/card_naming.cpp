#include "store/card_naming.h"

#include <cstring>

#include "store/ascii_utf8.h"
#include "store/import.h"
#include "store/internal.h"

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

// The word Windows compares with its device names: up to the first dot, blanks at its end
// aside.
std::string_view DeviceWord(std::string_view name) {
    std::string_view word = name.substr(0, name.find('.'));
    while (!word.empty() && word.back() == ' ')
        word.remove_suffix(1);
    return word;
}

bool IsDeviceWord(std::string_view word) {
    std::string lower;
    for (char c : word)
        lower += LowerAscii(c);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (lower == device)
            return true;
    if (lower.size() < 4 || (lower.compare(0, 3, "com") != 0 && lower.compare(0, 3, "lpt") != 0))
        return false;
    const std::string_view number = std::string_view(lower).substr(3);
    // A digit, or the superscript one, two or three Windows reserves too.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
           number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// FAT keeps a long name in at most 255 UTF-16 units.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (unsigned char c : text)
        if (!IsUtf8Continuation(c))
            units += c >= 0xF0 ? 2 : 1;
    return units;
}

constexpr std::size_t kLongestFatName = 255;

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
    // Trimmed first: " Con" is a device name once its blank is gone.
    return AvoidDeviceName(std::string(TrimBlanks(SafeCardName(name))));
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
    return AvoidDeviceName(std::move(safe));
}

bool IsDeviceName(std::string_view fileName) {
    return IsDeviceWord(DeviceWord(fileName));
}

std::string AvoidDeviceName(std::string person) {
    const std::string_view word = DeviceWord(person);
    if (IsDeviceWord(word))
        person.insert(word.size(), "_");
    return person;
}

std::string CardNameProblem(std::string_view fileName) {
    const std::string name(fileName);
    if (!internal::IsCardFileName(name))
        return "it is not a file name in the contacts folder";
    if (IsDeviceName(name))
        return "Windows takes it for a device";
    if (Utf16Length(name) > kLongestFatName)
        return "it is longer than the iPod's file system allows";
    if (name.size() < 5 || LowerAscii(name.substr(name.size() - 4)) != ".vcf")
        return "it is not a card file (.vcf)";
    return {};
}

} // namespace store
