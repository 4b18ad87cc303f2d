#include "store/import.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/text_encoding.h"
#include "store/internal.h"
#include "store/vcard.h"

namespace store {

namespace {

// Longest person part of a card's file name, in bytes: FAT holds 255 UTF-16 units a name,
// and ".vcf" and a " 99" for people of the same name must still fit.
constexpr std::size_t kLongestCardName = 200;

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The names of the contacts folder as one read of it found them, to tell which card names
// are surely free without asking the file system name by name (each question scans the
// whole folder on some file systems). Loose: names that a file system ignoring letter case
// might take for one another share a key, and only those are asked about.
class FolderNames {
public:
    enum NothingYet { kNothingYet };
    // None yet, known to be none: names are added as they are written.
    explicit FolderNames(NothingYet) : read_(true) {}

    FolderNames() {
        try {
            internal::EnterContactsDir();
        } catch (const StoreError&) {
            return; // unknown: every name is asked about, and the writing says what failed
        }
        read_ = true;
        for (std::string_view name : platform::fileSystem().EntryNames())
            keys_.insert(LooseKey(name));
    }

    // Counts a name written since the folder was read.
    void Add(const std::string& fileName) {
        if (read_)
            keys_.insert(LooseKey(fileName));
    }

    // True when the contacts folder holds a card file of that name, the file system's word;
    // only names that one of the names read might be are asked about.
    bool Holds(const std::string& fileName) const {
        return MayHold(fileName) && CardFileExists(fileName);
    }

private:
    // False when no entry of the folder can be the file name; true when one might be.
    bool MayHold(const std::string& fileName) const {
        // "~" may make an 8.3 alias, which is no name of the listing.
        return !read_ || fileName.find('~') != std::string::npos ||
               keys_.count(LooseKey(fileName)) > 0;
    }

    // ASCII letters in one case; every other character, and the letters that some
    // non-ASCII ones fold to across the ASCII border (K for the Kelvin sign, S for the long
    // s, I for the dotted and dotless i), one placeholder.
    static std::string LooseKey(std::string_view name) {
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
            while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
                ++i;
        }
        return key;
    }

    bool read_ = false;
    std::set<std::string> keys_;
};

// The first of "name N.vcf" (N = 2, 3, ...) that no file of the contacts folder has.
std::string NextFreeName(const std::string& fileName) {
    const std::string person = fileName.substr(0, fileName.size() - 4);
    std::string name;
    for (int n = 2;; ++n) {
        name = person + " " + std::to_string(n) + ".vcf";
        if (!CardFileExists(name))
            return name;
    }
}

// An empty folder of its own beside the contacts folder, for the new cards' temporary files
// while an import runs; removed when done. A temporary file made in the contacts folder and
// renamed there costs two more searches of that folder per card, which some file systems
// make by reading the whole folder. None (Folder() empty) where it can't be made on the
// contacts folder's volume: the temporary files then go beside the cards.
class StagingFolder {
public:
    StagingFolder() {
        platform::FileSystem& fs = platform::fileSystem();
        std::string contacts = ContactsDir;
        // Paths inside it are spelt as the contacts folder's own.
        const char separator = !contacts.empty() && contacts.back() == '/' ? '/' : '\\';
        while (!contacts.empty() && (contacts.back() == '\\' || contacts.back() == '/'))
            contacts.pop_back();
        if (contacts.empty())
            return;
        for (int attempt = 0; attempt < 5 && folder_.empty(); ++attempt) {
            const std::string folder = fs.SiblingPath(contacts, internal::TemporaryName());
            std::error_code ec;
            if (fs.MakeFolder(folder, ec))
                folder_ = folder + separator;
            else if (ec != std::errc::file_exists)
                return;
        }
        if (!folder_.empty() && !fs.OnSameVolume(folder_ + ".", contacts)) {
            fs.RemoveFolder(folder_);
            folder_.clear();
        }
    }
    ~StagingFolder() {
        if (!folder_.empty())
            platform::fileSystem().RemoveFolder(folder_);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // The folder's path with a separator at its end; empty when there is none.
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

std::string FoldAscii(std::string text) {
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

// The line that starts at begin: its text without the line end, and where the next starts.
struct Line {
    std::string_view text;
    std::size_t next;
};

Line LineAt(std::string_view bytes, std::size_t begin) {
    std::size_t end = begin;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    std::size_t next = end;
    if (next < bytes.size()) {
        next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
    }
    return {bytes.substr(begin, end - begin), next};
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return line.substr(i);
}

// "BEGIN:VCARD" or "END:VCARD" standing alone on the line, blanks around it allowed.
bool IsMarker(std::string_view line, std::string_view marker) {
    line = WithoutLeadingBlanks(line);
    if (!StartsWithNoCase(line, marker))
        return false;
    for (char c : line.substr(marker.size()))
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// Text in UTF-16 (by its byte-order mark, or a zero byte beside the first letter), as UTF-8.
std::optional<std::string> Utf16AsUtf8(std::string_view bytes) {
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE)
        return platform::DecodeText(bytes.substr(2), "UTF-16LE");
    if (bytes.size() >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF)
        return platform::DecodeText(bytes.substr(2), "UTF-16BE");
    if (bytes.size() >= 2 && byteAt(0) != 0 && byteAt(1) == 0)
        return platform::DecodeText(bytes, "UTF-16LE");
    if (bytes.size() >= 2 && byteAt(0) == 0 && byteAt(1) != 0)
        return platform::DecodeText(bytes, "UTF-16BE");
    return std::nullopt;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// ---- The card of one person --------------------------------------------------------------

// Text for a line of the card file: escaped as vCard 3.0 asks, so that a value stays on its
// line and within its component.
std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ';':
            out += "\\;";
            break;
        case ',':
            out += "\\,";
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A value that needs no escaping but must stay on one line (numbers, addresses, dates).
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// ";type=home,voice" from a property's TYPE parameters; the given default when it has none.
std::string TypeParameter(const VCardProperty& property, std::string_view fallback) {
    std::string types;
    for (const auto& [name, value] : property.params) {
        if (name != "TYPE")
            continue;
        std::string type;
        auto flush = [&] {
            if (type.empty())
                return;
            if (!types.empty())
                types += ',';
            types += type;
            type.clear();
        };
        for (char c : value) {
            if (c == ',') {
                flush();
                continue;
            }
            const char lower = LowerAscii(c);
            if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '-')
                type += lower;
        }
        flush();
    }
    if (types.empty())
        types = fallback;
    return types.empty() ? std::string() : ";type=" + types;
}

std::string TelephoneNumber(const VCardProperty& property) {
    std::string value = property.value;
    if (StartsWithNoCase(value, "tel:"))
        value.erase(0, 4);
    return OneLine(value);
}

std::string JoinComponents(const std::vector<std::string>& components) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            out += ';';
        out += EscapeText(components[i]);
    }
    return out;
}

// The line of a property that the iPod shows, beyond the eleven fields; empty for one that
// is left out.
std::string ExtraLine(const VCardProperty& property) {
    const std::string& name = property.name;
    // Written with their types, so that none begins like one of the writer's own lines
    // ("tel;home:", "email;pref;internet:", ...): the reader finds each field by its prefix.
    if (name == "TEL")
        return "tel" + TypeParameter(property, "voice") + ":" + TelephoneNumber(property);
    if (name == "EMAIL")
        return "email" + TypeParameter(property, "internet") + ":" + OneLine(property.value);
    if (name == "ADR") {
        std::vector<std::string> parts = property.Components();
        parts.resize(7);
        return "adr" + TypeParameter(property, "postal") + ":" + JoinComponents(parts);
    }
    if (name == "URL")
        return "url" + TypeParameter(property, "") + ":" + OneLine(property.value);
    if (name == "ORG")
        return "org:" + JoinComponents(property.Components());
    if (name == "TITLE")
        return "title:" + EscapeText(property.value);
    if (name == "BDAY")
        return "bday:" + OneLine(property.value);
    return {};
}

// Properties that only frame or describe the card itself.
bool IsFrame(const std::string& name) {
    return name == "BEGIN" || name == "END" || name == "VERSION";
}

// The field names of the messages, as the Add Contact window labels them.
struct CardOfPerson {
    std::string bytes;
    ContactCard fields;
    std::size_t leftOut = 0;
};

// The character that starts at offset, as the messages show it.
std::string CharacterAt(std::string_view text, std::size_t offset) {
    std::size_t end = offset + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return std::string(text.substr(offset, end - offset));
}

// In the card encoding; a line holding what the encoding can't show is refused, naming it.
std::string EncodeExtraLine(const std::string& line, const std::string& property) {
    std::string out;
    std::size_t failedAt = 0;
    if (platform::EncodeText(line, CardEncoding(), out, failedAt))
        return out;
    throw StoreError("The iPod can't show \"" + CharacterAt(line, failedAt) + "\" in the " +
                         property + " property with the card encoding " + CardEncoding() + ".",
                     std::string());
}

// Appends the note in the card encoding to out, a piece at a time: the whole note at once
// would need room for twice its size again. A piece ends after an ASCII byte, where every
// card encoding (they all keep ASCII as it is) is back in its first state, so the pieces
// join into what one conversion gives. A character the encoding can't hold is refused as
// EncodeCardLines refuses it.
void AppendEncodedNote(std::string_view note, std::string& out) {
    constexpr std::size_t kPiece = 1 << 20;
    const std::string encoding = CardEncoding();
    std::string piece;
    for (std::size_t start = 0; start < note.size();) {
        std::size_t end = std::min(note.size(), start + kPiece);
        while (end < note.size() && static_cast<unsigned char>(note[end - 1]) >= 0x80)
            ++end;
        std::size_t failedAt = 0;
        if (!platform::EncodeText(note.substr(start, end - start), encoding, piece, failedAt))
            throw StoreError("The iPod can't show \"" + CharacterAt(note, start + failedAt) +
                                 "\" in the Note field with the card encoding " + encoding + ".",
                             std::string());
        out += piece;
        start = end;
    }
}

struct ExtraOfCard {
    std::string line; // before encoding
    const std::string* property;
};

// The lines that the card's other properties give, beyond the writer's own; counts those
// that are left out.
std::vector<ExtraOfCard> ExtraLines(const VCard& vcard,
                                    const std::vector<const VCardProperty*>& used,
                                    std::size_t& leftOut) {
    std::vector<ExtraOfCard> extras;
    for (const VCardProperty& property : vcard.properties) {
        if (IsFrame(property.name) || std::find(used.begin(), used.end(), &property) != used.end())
            continue;
        // N and FN are the writer's own lines; a second NOTE has no place on the iPod.
        if (property.name == "N" || property.name == "FN")
            continue;
        std::string line = ExtraLine(property);
        if (line.empty())
            ++leftOut;
        else
            extras.push_back({std::move(line), &property.name});
    }
    return extras;
}

// The writer's lines of the fields and the extra lines before its last, each followed by
// CR LF, in the card encoding. The note goes straight into the bytes: it can be as large
// as the whole card, and a line of its own would be one more copy of it.
std::string CardBytes(ContactCard& fields, const std::vector<ExtraOfCard>& extras) {
    std::string note = std::move(fields.Note);
    fields.Note.clear();
    const std::vector<std::string> lines = EncodeCardLines(fields);
    fields.Note = std::move(note);
    std::size_t size = fields.Note.size();
    for (const auto& line : lines)
        size += line.size() + 2;
    for (const auto& extra : extras)
        size += extra.line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        bytes += lines[i];
        if (lines[i] == "note:") // the writer's note line, empty while the note was out
            AppendEncodedNote(fields.Note, bytes);
        bytes += "\r\n";
    }
    for (const auto& extra : extras) {
        bytes += EncodeExtraLine(extra.line, *extra.property);
        bytes += "\r\n";
    }
    bytes += lines.back();
    bytes += "\r\n";
    return bytes;
}

// The note's text is moved out of vcard, not copied.
CardOfPerson CardFromVCard(VCard& vcard) {
    std::vector<const VCardProperty*> used;
    CardOfPerson person;
    person.fields = TakeContactCard(vcard, &used);
    ContactCard& fields = person.fields;
    if (fields.FirstName.empty() && fields.LastName.empty())
        fields.FirstName = fields.Email;
    if (fields.FirstName.empty() && fields.LastName.empty())
        throw StoreError("It has no name, organisation or e-mail address.", std::string());

    const std::vector<ExtraOfCard> extras = ExtraLines(vcard, used, person.leftOut);
    person.bytes = CardBytes(fields, extras);
    return person;
}

// A card the writer wrote keeps its bytes: importing a back-up gives back the same files.
std::optional<CardOfPerson> WritersOwnCard(const std::string& text) {
    std::optional<ContactCard> fields = internal::ReadWritersCard(text);
    if (!fields)
        return std::nullopt;
    CardOfPerson person;
    person.fields = std::move(*fields);
    person.bytes = text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? text.substr(kUtf8Mark.size())
                                                                 : text;
    return person;
}

std::string UniqueName(const std::string& person, std::set<std::string>& taken) {
    std::string name = person + ".vcf";
    for (int n = 2; !taken.insert(FoldAscii(name)).second; ++n)
        name = person + " " + std::to_string(n) + ".vcf";
    return name;
}

} // namespace

std::string DescribeSource(const CardSource& source) {
    const std::string file = "\"" + source.file + "\"";
    if (source.position == 0)
        return file;
    return "card " + std::to_string(source.position) + " of " + file;
}

std::size_t ImportPlan::AlreadyThere() const {
    return static_cast<std::size_t>(
        std::count_if(cards.begin(), cards.end(), [](const PlannedCard& c) { return c.alreadyThere; }));
}

std::vector<std::string> SplitCards(std::string_view bytes) {
    std::string converted;
    std::string_view prefix;
    if (std::optional<std::string> utf8 = Utf16AsUtf8(bytes)) {
        converted = std::move(*utf8);
        bytes = converted;
        prefix = kUtf8Mark;
    } else if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        bytes.remove_prefix(kUtf8Mark.size());
        prefix = kUtf8Mark;
    }

    std::vector<std::string> cards;
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const Line line = LineAt(bytes, at);
        if (IsMarker(line.text, "BEGIN:VCARD")) {
            if (depth++ == 0)
                start = at;
        } else if (depth > 0 && IsMarker(line.text, "END:VCARD")) {
            if (--depth == 0) {
                std::string card(prefix);
                card.append(bytes.substr(start, line.next - start));
                cards.push_back(std::move(card));
            }
        }
        at = line.next;
    }
    if (depth > 0) { // the file ends before the card does: it ends there
        std::string card(prefix);
        card.append(bytes.substr(start));
        cards.push_back(std::move(card));
    }
    return cards;
}

std::string SafeCardName(const std::string& name) {
    std::string safe;
    safe.reserve(name.size());
    for (unsigned char c : name)
        safe += (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
                    ? '_'
                    : static_cast<char>(c);
    if (safe.size() > kLongestCardName) {
        std::size_t cut = kLongestCardName;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
            --cut;
        safe.resize(cut);
    }
    return safe;
}

ImportPlan PlanImport(const std::vector<std::string>& files) {
    platform::FileSystem& fs = platform::fileSystem();
    ImportPlan plan;
    std::set<std::string> taken;
    const FolderNames present;
    for (const std::string& file : files) {
        std::string bytes;
        std::error_code ec;
        if (!fs.ReadWholeFile(file, bytes, ec)) {
            plan.unreadable.push_back(
                {{file, 0}, internal::FileMessage("Cannot open file", fs.NativePath(file),
                                                  ec.message() + ".")});
            continue;
        }
        const std::vector<std::string> texts = SplitCards(bytes);
        if (texts.empty()) {
            plan.unreadable.push_back(
                {{file, 0}, internal::FileMessage("Cannot read file", fs.NativePath(file),
                                                  "It holds no contact card (vCard).")});
            continue;
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const CardSource source{file, i + 1};
            CardOfPerson person;
            try {
                if (std::optional<CardOfPerson> own = WritersOwnCard(texts[i])) {
                    person = std::move(*own);
                } else {
                    std::vector<VCard> vcards = ParseVCards(texts[i], CardEncoding(), 1);
                    if (vcards.empty())
                        throw StoreError("It is not a contact card (vCard).", std::string());
                    person = CardFromVCard(vcards.front());
                }
            } catch (const StoreError& error) {
                plan.unreadable.push_back({source, "Cannot read " + DescribeSource(source) +
                                                       ". " + error.what()});
                continue;
            }
            PlannedCard card;
            card.source = source;
            card.fileName = UniqueName(
                SafeCardName(person.fields.FirstName + " " + person.fields.LastName), taken);
            card.bytes = std::move(person.bytes);
            card.leftOut = person.leftOut;
            card.alreadyThere = present.Holds(card.fileName);
            plan.leftOut += card.leftOut;
            plan.cards.push_back(std::move(card));
        }
    }
    return plan;
}

namespace {

// Cards are written without a flush each (thousands of flushes cost many times the writing);
// the volume is synced once whenever the import ends. A sync that fails is the import's
// failure, unless a card had failed already.
ImportSummary Synced(ImportSummary summary, const CardSource& last) {
    if (summary.Written() == 0)
        return summary;
    platform::FileSystem& fs = platform::fileSystem();
    std::error_code ec;
    if (!fs.SyncVolume(ContactsDir, ec) && !summary.failure)
        summary.failure = ImportProblem{
            last, internal::FileMessage("Cannot write file", fs.NativePath(ContactsDir),
                                        ec.message() + ".")};
    return summary;
}

ImportSummary Unsynced(const ImportPlan& plan, ExistingCards existing,
                       const ImportProgress& progress, CardSource& last) {
    ImportSummary summary;
    summary.unreadable = plan.unreadable;
    const std::size_t total = plan.cards.size();
    // Read again: the folder may have changed while the user was asked.
    const FolderNames present;
    FolderNames written(FolderNames::kNothingYet);
    const StagingFolder staging;
    for (std::size_t i = 0; i < total; ++i) {
        const PlannedCard& card = plan.cards[i];
        // A card that came since the question is one already there as well.
        std::string fileName = card.fileName;
        const bool there = card.alreadyThere || present.Holds(fileName);
        // A card of this import may hold the name already: the volume takes names that
        // differ in the letter case of letters outside ASCII for one. That is another
        // person, who keeps it; this one takes the next free "… N.vcf".
        if (!there && written.Holds(fileName))
            fileName = NextFreeName(fileName);
        if (there && existing == ExistingCards::Skip) {
            ++summary.skipped;
        } else {
            last = card.source;
            try {
                if (there)
                    internal::WriteCardBytes(fileName, card.bytes, false);
                else
                    internal::WriteNewCardBytes(fileName, card.bytes, staging.Folder());
            } catch (const StoreError& error) {
                summary.failure = ImportProblem{card.source, error.what()};
                return summary;
            }
            written.Add(fileName);
            ++(there ? summary.replaced : summary.imported);
            summary.leftOut += card.leftOut;
        }
        if (progress && !progress(i + 1, total) && i + 1 < total) {
            summary.cancelled = true;
            return summary;
        }
    }
    return summary;
}

} // namespace

ImportSummary RunImport(const ImportPlan& plan, ExistingCards existing,
                        const ImportProgress& progress) {
    CardSource last;
    ImportSummary summary = Unsynced(plan, existing, progress, last);
    return Synced(std::move(summary), last);
}

std::string DescribeSummary(const ImportSummary& summary) {
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text;
    if (summary.failure)
        text += "The import stopped after " + count(summary.Written(), "card", "cards") +
                " had been written. " + summary.failure->message + "\n\n";
    else if (summary.cancelled)
        text += "The import was cancelled after " + count(summary.Written(), "card", "cards") +
                " had been written.\n\n";
    text += "Imported: " + std::to_string(summary.imported) + "\n";
    text += "Replaced: " + std::to_string(summary.replaced) + "\n";
    text += "Skipped (already on the iPod): " + std::to_string(summary.skipped) + "\n";
    text += "Left out (photos, sounds, keys, X- properties and the like): " +
            count(summary.leftOut, "property", "properties") + "\n";
    text += "Could not be read: " + count(summary.unreadable.size(), "card", "cards");
    for (const ImportProblem& problem : summary.unreadable)
        text += "\n  " + problem.message;
    return text;
}

std::size_t ExportAllCards(const std::string& destination) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::vector<ListedCard> cards = ListCards();
    std::string all;
    for (const ListedCard& card : cards) {
        std::string bytes;
        std::error_code ec;
        if (!fs.ReadWholeFile(card.fileName, bytes, ec))
            internal::ThrowFileError("Cannot open file", fs.NativePath(card.fileName), ec);
        all += bytes;
        if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
            all += "\r\n";
    }
    internal::ReplaceWithText(destination, all.data(), all.size());
    return cards.size();
}

} // namespace store
