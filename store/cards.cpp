/*
 * Turns contacts into card files and back. Going out, a contact becomes a fixed list of prefixed
 * lines, joined with CR LF and written under a checked name. Coming in, the text is first tried as
 * this program's own layout, its lines sorted and each prefix found by binary search; when that
 * doesn't fit, the general vCard reader takes over. A refusal of the content is a StoreError,
 * which the first attempt swallows and ReadCardFile turns into a file error with the path.
 */
#include "store/fields.h"
#include "store/import.h"
#include "store/internal.h"

#include <algorithm>
#include <cstring>

namespace store {

bool internal::IsCardFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, aren't taken for control
    // characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return false;
    return platform::IsPlainFileName(name);
}

using internal::IsCardFileName;

namespace {

using internal::LowerAscii;

// Byte order with ASCII letters folded to lower case.
bool LineBefore(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y;
    }
    // The shorter of two otherwise equal lines comes first, which puts a bare prefix ahead of the
    // longer lines that begin with it; LineOf relies on that.
    return a.size() < b.size();
}

// The prefix is in lower case.
bool StartsWith(std::string_view line, std::string_view prefix) {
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
const std::string& LineOf(const std::vector<std::string>& sorted, std::string_view prefix) {
    // The search must use the order the lines were sorted in. Of several lines with one prefix the
    // lowest wins, not the first in the file: "n:A;Y" before "n:B;X".
    auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix, LineBefore);
    if (it == sorted.end() || !StartsWith(*it, prefix))
        NotACard("it has no \"" + std::string(prefix) + "\" line.");
    return *it;
}

// The text after the prefix of its line.
std::string ValueOf(const std::vector<std::string>& sorted, std::string_view prefix) {
    return LineOf(sorted, prefix).substr(prefix.size());
}

// "n:Last;First".
void ReadName(const std::string& name, ContactCard& card) {
    const std::size_t start = card_line::kName.size();
    const std::size_t semicolon = name.find(';');
    if (semicolon == std::string::npos)
        NotACard("its \"" + std::string(card_line::kName) + "\" line has no \";\".");
    // In "n:Doe;Ann" the semicolon is at 5: LastName is the 3 bytes from 2, FirstName the rest
    // from 6. Later semicolons stay in FirstName.
    card.LastName = name.substr(start, semicolon - start);
    card.FirstName = name.substr(semicolon + 1);
}

// "adr;home:;;Address;City;Province;;Country".
void ReadAddress(const std::string& address, ContactCard& card) {
    const std::string shown(card_line::kAddress.substr(0, card_line::kAddress.find(':') + 1));
    std::size_t marks[7] = {};
    std::size_t count = 0;
    for (std::size_t i = 0; i < address.size() && count < 7; ++i)
        if (address[i] == ';')
            marks[count++] = i; // marks[k] is the (k+1)th ";"
    if (count < 6)
        NotACard("its \"" + shown + "\" line has fewer than six \";\".");
    // The prefix itself holds the first three semicolons. In "adr;home:;;Elm 1;Rome;RM;;Italy" the
    // next three are at 16, 21 and 24: Address is the 5 bytes from 11, City the 4 from 17,
    // ProvinceState the 2 from 22, Country the rest from 26.
    const std::size_t s4 = marks[3], s5 = marks[4], s6 = marks[5];
    // Country starts two past the sixth semicolon; with nothing after that semicolon, substr would
    // throw std::out_of_range instead of a StoreError.
    if (s6 + 1 >= address.size())
        NotACard("its \"" + shown + "\" line ends with its sixth \";\".");
    const std::size_t start = card_line::kAddress.size();
    card.Address = address.substr(start, s4 - start);
    card.City = address.substr(s4 + 1, s5 - s4 - 1);
    card.ProvinceState = address.substr(s5 + 1, s6 - s5 - 1);
    card.Country = address.substr(s6 + 2);
}

} // namespace

std::vector<std::string> BuildCardLines(const ContactCard& card) {
    using namespace card_line;
    auto line = [](std::string_view prefix, const std::string& value) {
        return std::string(prefix) + value;
    };
    // An empty field still gets its line, since the parser refuses a card that lacks one it looks
    // up. The ";;" before Country leaves the gap ReadAddress steps over.
    return {
        std::string(kBegin),
        std::string(kVersion),
        line(kName, card.LastName + ";" + card.FirstName),
        line(kFullName, card.LastName + " " + card.FirstName),
        line(kNote, card.Note),
        line(kPhone, card.Phone),
        line(kFax, card.Fax),
        line(kAddress,
             card.Address + ";" + card.City + ";" + card.ProvinceState + ";;" + card.Country),
        line(kWebsite, card.Website),
        line(kEmail, card.Email),
        std::string(kEnd),
    };
}

std::string CardFileName(const ContactCard& card) {
    // A first name "con" without a last name gives "con ", which becomes "con_ .vcf". Characters a
    // file name can't hold are left in and refused on writing.
    return AvoidDeviceName(card.FirstName + " " + card.LastName) + ".vcf";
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
    // Both byte writers below take their path from here, so a refused name throws before anything
    // is written.
    if (!IsCardFileName(fileName))
        internal::ThrowFileError(
            "Cannot create file", folder.Files().NativePath(folder.PathOf(fileName)),
            "A contact's file name can't hold \\ / : * ? \" < > | or control characters.");
    // Windows would open the device, not the file.
    if (IsDeviceName(fileName))
        internal::ThrowFileError("Cannot create file",
                                 folder.Files().NativePath(folder.PathOf(fileName)),
                                 "Windows keeps that name for a device.");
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
    // Turns away a text lacking one of the prefixes before it is copied, split and sorted.
    if (!internal::HasWritersLines(text))
        return std::nullopt;
    try {
        // Split first, decoded after: DecodedFields converts the values only when the whole text
        // isn't valid UTF-8.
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
        // An empty result means only that the layout didn't fit; the other reader then gets the
        // same text, and its refusal is the one reported.
        if (std::optional<ContactCard> card = internal::ReadWritersCard(text, folder.CardEncoding()))
            return *card;
        return internal::ReadOtherWritersCard(text, folder.CardEncoding());
    } catch (const StoreError& error) {
        internal::ThrowFileError("Cannot read file", fs.NativePath(path), error.what());
    }
}

ContactCard ParseCardText(const std::string& text) {
    return ParseCardLines(internal::SplitLines(text));
}

// Taken by value because the lines are sorted here; the caller's order stays.
ContactCard ParseCardLines(std::vector<std::string> lines) {
    if (lines.empty())
        NotACard("it is empty.");
    std::sort(lines.begin(), lines.end(), LineBefore);

    // Looked up in the card's order, so that a card missing several lines is told the first.
    ContactCard card;
    for (std::string_view prefix : card_line::kOfFields) {
        if (prefix == card_line::kName) {
            ReadName(LineOf(lines, prefix), card);
        } else if (prefix == card_line::kAddress) {
            ReadAddress(LineOf(lines, prefix), card);
        } else {
            // A prefix that no field carries is passed over, its line not required.
            for (const Field& field : kFields)
                if (field.line == prefix)
                    card.*field.member = ValueOf(lines, prefix);
        }
    }
    return card;
}

} // namespace store
