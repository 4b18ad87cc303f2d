#include "store/internal.h"

#include <algorithm>
#include <cstring>

namespace store {

namespace {

// Characters that the iPod's FAT file system can't hold in a name.
bool IsCardFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return false;
    return platform::IsPlainFileName(name);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Byte order with ASCII letters folded to lower case.
bool LineBefore(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool StartsWith(const std::string& line, const std::string& prefix) {
    if (line.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(line[i]) != prefix[i])
            return false;
    return true;
}

[[noreturn]] void NotACard(const std::string& why) {
    throw StoreError("It is not a contact card that Kinfolio can read: " + why, std::string());
}

// The line of a prefix: the first that doesn't sort before it, which must begin with it.
const std::string& LineOf(const std::vector<std::string>& sorted, const std::string& prefix) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix, LineBefore);
    if (it == sorted.end() || !StartsWith(*it, prefix))
        NotACard("it has no \"" + prefix + "\" line.");
    return *it;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text, start, i - start);
        i += (c == '\r' && i + 1 < size && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < size)
        lines.emplace_back(text, start, size - start);
    return lines;
}

} // namespace

std::vector<std::string> BuildCardLines(const ContactCard& card) {
    return {
        "begin:vcard",
        "version:3.0",
        "n:" + card.LastName + ";" + card.FirstName,
        "fn:" + card.LastName + " " + card.FirstName,
        "note:" + card.Note,
        "tel;home:" + card.Phone,
        "tel;fax:" + card.Fax,
        "adr;home:;;" + card.Address + ";" + card.City + ";" + card.ProvinceState + ";;" +
            card.Country,
        "url;home:" + card.Website,
        "email;pref;internet:" + card.Email,
        "end:vcard",
    };
}

std::string CardFileName(const ContactCard& card) {
    return card.FirstName + " " + card.LastName + ".vcf";
}

bool CardFileExists(const ContactsFolder& folder, const std::string& fileName) {
    return IsCardFileName(fileName) && folder.Files().FileExists(folder.PathOf(fileName));
}

void WriteCardFile(const ContactsFolder& folder, const std::string& fileName,
                   const std::vector<std::string>& lines) {
    std::string text;
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    internal::WriteCardBytes(folder, fileName, text);
}

namespace {

// The card file's path; a name that is no card file's is refused.
std::string CardPathToWrite(const ContactsFolder& folder, const std::string& fileName) {
    if (!IsCardFileName(fileName))
        internal::ThrowFileError(
            "Cannot create file", folder.Files().NativePath(folder.PathOf(fileName)),
            "A contact's file name can't hold \\ / : * ? \" < > | or control characters.");
    return folder.PathOf(fileName);
}

} // namespace

void internal::WriteCardBytes(const ContactsFolder& folder, const std::string& fileName,
                              const std::string& bytes, bool flush) {
    internal::ReplaceWithText(folder.Files(), CardPathToWrite(folder, fileName), bytes.data(),
                              bytes.size(), flush);
}

bool internal::WriteNewCardBytes(const ContactsFolder& folder, const std::string& fileName,
                                 const std::string& bytes, const std::string& stagingFolder) {
    return internal::WriteNewFile(folder.Files(), CardPathToWrite(folder, fileName), bytes.data(),
                                  bytes.size(), stagingFolder);
}

std::optional<ContactCard> internal::ReadWritersCard(std::string_view text,
                                                    const std::string& encoding) {
    if (!internal::HasWritersLines(text))
        return std::nullopt;
    try {
        return internal::DecodedFields(ParseCardText(std::string(text)), text, encoding);
    } catch (const StoreError&) {
        return std::nullopt; // not as this program writes them after all
    }
}

ContactCard ReadCardFile(const ContactsFolder& folder, const std::string& fileName) {
    platform::FileSystem& fs = folder.Files();
    const std::string path = internal::CardPath(folder, fileName);
    std::string text;
    std::error_code ec;
    if (!fs.ReadWholeFile(path, text, ec))
        internal::ThrowFileError("Cannot open file", fs.NativePath(path), ec);
    try {
        if (std::optional<ContactCard> card = internal::ReadWritersCard(text, folder.CardEncoding()))
            return *card;
        return internal::ReadOtherWritersCard(text, folder.CardEncoding());
    } catch (const StoreError& error) {
        internal::ThrowFileError("Cannot read file", fs.NativePath(path), error.what());
    }
}

ContactCard ParseCardText(const std::string& text) {
    return ParseCardLines(SplitLines(text));
}

ContactCard ParseCardLines(std::vector<std::string> lines) {
    if (lines.empty())
        NotACard("it is empty.");
    std::sort(lines.begin(), lines.end(), LineBefore);

    ContactCard card;
    const std::string& name = LineOf(lines, "n:");
    std::size_t semicolon = name.find(';');
    if (semicolon == std::string::npos)
        NotACard("its \"n:\" line has no \";\".");
    card.LastName = name.substr(2, semicolon - 2);
    card.FirstName = name.substr(semicolon + 1);

    card.Note = LineOf(lines, "note:").substr(5);
    card.Phone = LineOf(lines, "tel;home:").substr(9);
    card.Fax = LineOf(lines, "tel;fax:").substr(8);

    const std::string& address = LineOf(lines, "adr;home:;;");
    std::size_t marks[7] = {};
    std::size_t count = 0;
    for (std::size_t i = 0; i < address.size() && count < 7; ++i)
        if (address[i] == ';')
            marks[count++] = i; // marks[k] is the (k+1)th ";"
    if (count < 6)
        NotACard("its \"adr;home:\" line has fewer than six \";\".");
    const std::size_t s4 = marks[3], s5 = marks[4], s6 = marks[5];
    if (s6 + 1 >= address.size())
        NotACard("its \"adr;home:\" line ends with its sixth \";\".");
    card.Address = address.substr(11, s4 - 11);
    card.City = address.substr(s4 + 1, s5 - s4 - 1);
    card.ProvinceState = address.substr(s5 + 1, s6 - s5 - 1);
    card.Country = address.substr(s6 + 2);

    card.Website = LineOf(lines, "url;home:").substr(9);
    card.Email = LineOf(lines, "email;pref;internet:").substr(20);
    return card;
}

} // namespace store
