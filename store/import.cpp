#include "store/import.h"

#include <algorithm>
#include <cstring>

#include "platform/text_encoding.h"
#include "store/card_stream.h"
#include "store/fields.h"
#include "store/internal.h"
#include "store/name_set.h"
#include "store/staging.h"
#include "store/vcard.h"
#include "store/vcard_values.h"

namespace store {

namespace {

using internal::IsUtf8Continuation;
using internal::kUtf8Mark;
using internal::LowerAscii;
using internal::OneLine;

// Longest person part of a card's file name, in bytes: FAT holds 255 UTF-16 units a name,
// and ".vcf" and a " 99" for people of the same name must still fit.
constexpr std::size_t kLongestCardName = 200;

// The names of the contacts folder as one read of it found them, to tell which card names
// are surely free without asking the file system name by name (each question scans the
// whole folder on some file systems). Loose: names that a file system ignoring letter case
// might take for one another share a key, and only those are asked about.
class FolderNames {
public:
    enum NothingYet { kNothingYet };
    // None yet, known to be none: names are added as they are written.
    FolderNames(const ContactsFolder& folder, NothingYet) : folder_(folder), read_(true) {}

    explicit FolderNames(const ContactsFolder& folder) : folder_(folder) {
        platform::FileNames names;
        std::error_code ec;
        // Unknown when unread: every name is asked about, and the writing says what failed.
        read_ = folder.Files().ListFolder(folder.Path(), names, ec);
        for (std::string_view name : names)
            keys_.Insert(LooseKey(name));
    }

    // Counts a name written since the folder was read.
    void Add(const std::string& fileName) {
        if (read_)
            keys_.Insert(LooseKey(fileName));
    }

    // True when the contacts folder holds a card file of that name, the file system's word;
    // only names that one of the names read might be are asked about.
    bool Holds(const std::string& fileName) const {
        return MayHold(fileName) && CardFileExists(folder_, fileName);
    }

private:
    // False when no entry of the folder can be the file name; true when one might be.
    bool MayHold(const std::string& fileName) const {
        // "~" may make an 8.3 alias, which is no name of the listing.
        return !read_ || fileName.find('~') != std::string::npos ||
               keys_.MayContain(LooseKey(fileName));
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
            while (i < name.size() && IsUtf8Continuation(static_cast<unsigned char>(name[i])))
                ++i;
        }
        return key;
    }

    const ContactsFolder& folder_;
    bool read_ = false;
    internal::HashSet keys_;
};

// The first of "name N.vcf" (N = 2, 3, ...) that no file of the contacts folder has.
std::string NextFreeName(const ContactsFolder& folder, const std::string& fileName) {
    const std::string person = fileName.substr(0, fileName.size() - 4);
    std::string name;
    for (int n = 2;; ++n) {
        name = person + " " + std::to_string(n) + ".vcf";
        if (!CardFileExists(folder, name))
            return name;
    }
}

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
        return "tel" + TypeParameter(property, "voice") + ":" + internal::PhoneNumber(property.value);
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

// In the card encoding; a line holding what the encoding can't show is refused, naming it.
std::string EncodeExtraLine(const std::string& line, const std::string& property,
                            const std::string& encoding) {
    std::string out;
    std::size_t failedAt = 0;
    if (platform::EncodeText(line, encoding, out, failedAt))
        return out;
    throw internal::EncodingRefusal(
        "The iPod can't show \"" + internal::CharacterAt(line, failedAt) + "\" in the " + property +
            " property with the card encoding " + encoding + ".",
        std::string());
}

// Appends the note in the card encoding to out, a piece at a time: the whole note at once
// would need room for twice its size again. A piece ends after an ASCII byte, where every
// card encoding (they all keep ASCII as it is) is back in its first state, so the pieces
// join into what one conversion gives. A character the encoding can't hold is refused as
// EncodeCardLines refuses it.
void AppendEncodedNote(std::string_view note, std::string& out, const std::string& encoding) {
    constexpr std::size_t kPiece = 1 << 20;
    std::string piece;
    for (std::size_t start = 0; start < note.size();) {
        std::size_t end = std::min(note.size(), start + kPiece);
        while (end < note.size() && static_cast<unsigned char>(note[end - 1]) >= 0x80)
            ++end;
        std::size_t failedAt = 0;
        if (!platform::EncodeText(note.substr(start, end - start), encoding, piece, failedAt))
            throw internal::EncodingRefusal(
                "The iPod can't show \"" + internal::CharacterAt(note, start + failedAt) +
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
std::string CardBytes(ContactCard& fields, const std::vector<ExtraOfCard>& extras,
                      const std::string& encoding) {
    std::string note = std::move(fields.Note);
    fields.Note.clear();
    const std::vector<std::string> lines = EncodeCardLines(fields, encoding);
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
        if (lines[i] == card_line::kNote) // the writer's note line, empty while the note was out
            AppendEncodedNote(fields.Note, bytes, encoding);
        bytes += "\r\n";
    }
    for (const auto& extra : extras) {
        bytes += EncodeExtraLine(extra.line, *extra.property, encoding);
        bytes += "\r\n";
    }
    bytes += lines.back();
    bytes += "\r\n";
    return bytes;
}

// The note's text is moved out of vcard, not copied.
CardOfPerson CardFromVCard(VCard& vcard, const std::string& encoding) {
    std::vector<const VCardProperty*> used;
    CardOfPerson person;
    person.fields = TakeContactCard(vcard, &used);
    ContactCard& fields = person.fields;
    if (fields.FirstName.empty() && fields.LastName.empty())
        fields.FirstName = fields.Email;
    if (fields.FirstName.empty() && fields.LastName.empty())
        throw StoreError("It has no name, organisation or e-mail address.", std::string());

    const std::vector<ExtraOfCard> extras = ExtraLines(vcard, used, person.leftOut);
    person.bytes = CardBytes(fields, extras, encoding);
    return person;
}

// A card the writer wrote keeps its bytes: importing a back-up gives back the same files.
std::optional<CardOfPerson> WritersOwnCard(const std::string& text, const std::string& encoding) {
    std::optional<ContactCard> fields = internal::ReadWritersCard(text, encoding);
    if (!fields)
        return std::nullopt;
    CardOfPerson person;
    person.fields = std::move(*fields);
    person.bytes =
        text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? text.substr(kUtf8Mark.size()) : text;
    return person;
}

std::string UniqueName(const std::string& person, internal::NameSet& taken) {
    std::string name = person + ".vcf";
    for (int n = 2; !taken.Insert(LowerAscii(name)); ++n)
        name = person + " " + std::to_string(n) + ".vcf";
    return name;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "First Last" as the person's file name, without blanks at either end that nobody typed
// for a name (a card with only a last name, or a name ending in a blank).
std::string PersonName(const ContactCard& fields) {
    const std::string_view first = TrimBlanks(fields.FirstName);
    const std::string_view last = TrimBlanks(fields.LastName);
    std::string name(first);
    if (!first.empty() && !last.empty())
        name += ' ';
    name += last;
    return std::string(TrimBlanks(SafeCardName(name)));
}

// What an import does with a card of a file: its person, or why it can't be written.
// uid, when given, receives the card's UID.
CardOfPerson PersonOf(const std::string& text, const std::string& encoding,
                      std::string* uid = nullptr) {
    if (std::optional<CardOfPerson> own = WritersOwnCard(text, encoding))
        return std::move(*own);
    std::vector<VCard> vcards = ParseVCards(text, encoding, 1);
    if (vcards.empty())
        throw StoreError("It is not a contact card (vCard).", std::string());
    if (const VCardProperty* property = vcards.front().Find("UID"); property && uid)
        *uid = property->value;
    return CardFromVCard(vcards.front(), encoding);
}

std::string Detail(const std::error_code& ec) {
    if (ec == std::errc::operation_not_supported)
        return "It is a device, pipe or socket, not a file.";
    if (ec == std::errc::is_a_directory)
        return "It is a folder.";
    return ec.message() + ".";
}

// Every card of the files in order, each person named uniquely within the import: card is
// called for each, problem for what can't be read or written; card returns false to stop.
// One card is in memory at a time.
class BookReader {
public:
    using OnCard = std::function<bool(PlannedCard&)>;
    using OnProblem = std::function<void(ImportProblem)>;

    BookReader(const ContactsFolder& folder, OnCard card, OnProblem problem)
        : fs_(folder.Files()), encoding_(folder.CardEncoding()), card_(std::move(card)),
          problem_(std::move(problem)) {}

    // False when stopped by card.
    bool Read(const std::vector<std::string>& files) {
        for (const std::string& file : files)
            if (!ReadFile(file))
                return false;
        return true;
    }

private:
    bool ReadFile(const std::string& file) {
        platform::FileSystem& fs = fs_;
        std::error_code ec;
        std::unique_ptr<platform::File> open = fs.OpenFile(file, platform::OpenMode::Read, ec);
        if (!open) {
            Problem({file, 0}, "Cannot open file", fs.NativePath(file), Detail(ec));
            return true;
        }
        internal::CardStream stream([&open](char* buffer, std::size_t size, std::error_code& e) {
            return open->Read(buffer, size, e);
        });
        std::string text;
        for (bool any = false;;) {
            const internal::CardStream::Result result = stream.Next(text, ec);
            const CardSource source{file, stream.Position()};
            switch (result) {
            case internal::CardStream::Result::Card:
                any = true;
                if (!Take(source, text))
                    return false;
                continue;
            case internal::CardStream::Result::CutOff:
                problem_({source, "Cannot read " + DescribeSource(source) +
                                      ". It ends before its END:VCARD line: the file may "
                                      "have been cut off."});
                return true;
            case internal::CardStream::Result::Failed:
                Problem({file, 0}, "Cannot read file", fs.NativePath(file), Detail(ec));
                return true;
            case internal::CardStream::Result::End:
                if (!any)
                    Problem({file, 0}, "Cannot read file", fs.NativePath(file),
                            "It holds no contact card (vCard).");
                return true;
            }
        }
    }

    void Problem(const CardSource& source, const char* what, const std::string& path,
                 const std::string& detail) {
        problem_({source, internal::FileMessage(what, path, detail)});
    }

    bool Take(const CardSource& source, std::string& text) {
        CardOfPerson person;
        try {
            person = PersonOf(text, encoding_);
        } catch (const internal::EncodingRefusal& refusal) {
            problem_({source, "Cannot write " + DescribeSource(source) + ". " + refusal.what(),
                      ImportProblem::Kind::Write});
            return true;
        } catch (const StoreError& error) {
            problem_({source, "Cannot read " + DescribeSource(source) + ". " + error.what()});
            return true;
        }
        text = std::string(); // the card's text is no longer needed: let its memory go
        const std::string name = PersonName(person.fields);
        if (name.empty()) {
            problem_({source, "Cannot read " + DescribeSource(source) +
                                  ". It has no name, organisation or e-mail address."});
            return true;
        }
        PlannedCard card;
        card.source = source;
        card.fileName = UniqueName(name, taken_);
        card.bytes = std::move(person.bytes);
        card.leftOut = person.leftOut;
        return card_(card);
    }

    platform::FileSystem& fs_;
    const std::string& encoding_;
    OnCard card_;
    OnProblem problem_;
    internal::NameSet taken_;
};

} // namespace

PersonCard PersonOfCard(std::string text, const std::string& encoding) {
    PersonCard card;
    CardOfPerson person = PersonOf(text, encoding, &card.uid);
    card.name = PersonName(person.fields);
    if (card.name.empty())
        throw StoreError("It has no name, organisation or e-mail address.", std::string());
    card.bytes = std::move(person.bytes);
    card.leftOut = person.leftOut;
    return card;
}

bool IsEncodingRefusal(const StoreError& error) {
    return dynamic_cast<const internal::EncodingRefusal*>(&error) != nullptr;
}

std::string DescribeSource(const CardSource& source) {
    const std::string file = "\"" + source.file + "\"";
    if (source.position == 0)
        return file;
    return "card " + std::to_string(source.position) + " of " + file;
}

std::vector<std::string> SplitCards(std::string_view bytes) {
    internal::CardStream stream([&bytes](char* buffer, std::size_t size, std::error_code&) {
        const std::size_t count = std::min(size, bytes.size());
        std::memcpy(buffer, bytes.data(), count);
        bytes.remove_prefix(count);
        return count;
    });
    std::vector<std::string> cards;
    std::string card;
    std::error_code ec;
    while (stream.Next(card, ec) == internal::CardStream::Result::Card)
        cards.push_back(std::move(card));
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
        while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(safe[cut])))
            --cut;
        safe.resize(cut);
    }
    return safe;
}

std::vector<std::string> ImportFiles(platform::FileSystem& fs, const std::vector<std::string>& paths,
                                     std::vector<ImportProblem>& problems) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (fs.KindOf(path) != platform::PathKind::Folder) {
            files.push_back(path);
            continue;
        }
        platform::FileNames names;
        std::error_code ec;
        if (!fs.ListFolder(path, names, ec)) {
            problems.push_back({{path, 0},
                                internal::FileMessage("Cannot open folder", fs.NativePath(path),
                                                      ec.message() + ".")});
            continue;
        }
        const char separator =
            path.find('\\') != std::string::npos && path.find('/') == std::string::npos ? '\\'
                                                                                        : '/';
        const std::string folder =
            path.back() == '/' || path.back() == '\\' ? path : path + separator;
        std::vector<std::string> found;
        for (std::string_view name : names)
            if (platform::MatchesFilePattern(name, "*.vcf") &&
                fs.KindOf(folder + std::string(name)) == platform::PathKind::File)
                found.push_back(folder + std::string(name));
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return LowerAscii(a) < LowerAscii(b);
        });
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

ImportPlan PlanImport(const ContactsFolder& folder, const std::vector<std::string>& paths) {
    ImportPlan plan;
    plan.files = ImportFiles(folder.Files(), paths, plan.unreadable);
    plan.listingProblems = plan.unreadable.size();
    const FolderNames present(folder);
    BookReader reader(
        folder,
        [&](PlannedCard& card) {
            ++plan.people;
            plan.leftOut += card.leftOut;
            if (present.Holds(card.fileName))
                ++plan.alreadyThere;
            return true;
        },
        [&](ImportProblem problem) {
            (problem.kind == ImportProblem::Kind::Read ? plan.unreadable : plan.unwritable)
                .push_back(std::move(problem));
        });
    reader.Read(plan.files);
    return plan;
}

std::vector<PlannedCard> PlannedCards(const ContactsFolder& folder,
                                      const std::vector<std::string>& files) {
    std::vector<PlannedCard> cards;
    BookReader reader(
        folder,
        [&](PlannedCard& card) {
            cards.push_back(std::move(card));
            return true;
        },
        [](ImportProblem) {});
    reader.Read(files);
    return cards;
}

namespace {

// Cards are written without a flush each (thousands of flushes cost many times the writing);
// the volume is synced once whenever the import ends. A sync that fails is the import's
// failure, unless a card had failed already.
void Sync(const ContactsFolder& folder, ImportSummary& summary, const CardSource& last) {
    if (summary.Written() == 0)
        return;
    platform::FileSystem& fs = folder.Files();
    std::error_code ec;
    if (!fs.SyncVolume(folder.Path(), ec) && !summary.failure)
        summary.failure = ImportProblem{last, internal::FileMessage("Cannot write file",
                                                                    fs.NativePath(folder.Path()),
                                                                    ec.message() + ".")};
}

// Writes the cards one by one as the reader hands them over.
class ImportRun {
public:
    ImportRun(const ContactsFolder& folder, const ImportPlan& plan, ExistingCards existing,
              const ImportProgress& progress)
        : folder_(folder), existing_(existing), progress_(progress), total_(plan.people),
          present_(folder), written_(folder, FolderNames::kNothingYet), staging_(folder) {}

    ImportSummary Run(const ImportPlan& plan) {
        BookReader reader(folder_, [this](PlannedCard& card) { return Write(card); },
                          [this](ImportProblem problem) {
                              (problem.kind == ImportProblem::Kind::Read ? summary_.unreadable
                                                                         : summary_.unwritable)
                                  .push_back(std::move(problem));
                          });
        // The files are read again: only what listing the folders found stands as it was.
        summary_.unreadable.assign(plan.unreadable.begin(),
                                   plan.unreadable.begin() + plan.listingProblems);
        reader.Read(plan.files);
        Sync(folder_, summary_, last_);
        return std::move(summary_);
    }

private:
    bool Write(PlannedCard& card) {
        ++done_;
        std::string fileName = card.fileName;
        // A card that came since the question is one already there as well.
        bool there = present_.Holds(fileName);
        // A card of this import may hold the name already: the volume takes names that
        // differ in the letter case of letters outside ASCII for one. That is another
        // person, who keeps it; this one takes the next free "… N.vcf".
        if (!there && written_.Holds(fileName))
            fileName = NextFreeName(folder_, fileName);
        try {
            if (!there || existing_ == ExistingCards::Replace)
                last_ = card.source;
            // Another import may write the name meanwhile: then it is one already there.
            if (!there &&
                !internal::WriteNewCardBytes(folder_, fileName, card.bytes, staging_.Folder())) {
                there = true;
                // A folder of that name is no card.
                internal::RequireFileOrNothing(folder_.Files(), folder_.PathOf(fileName));
            }
            if (there && existing_ == ExistingCards::Replace)
                internal::WriteCardBytes(folder_, fileName, card.bytes, false);
        } catch (const StoreError& error) {
            summary_.failure = ImportProblem{card.source, error.what()};
            return false;
        }
        if (there && existing_ == ExistingCards::Skip) {
            ++summary_.skipped;
        } else {
            written_.Add(fileName);
            ++(there ? summary_.replaced : summary_.imported);
            summary_.leftOut += card.leftOut;
        }
        return Continue();
    }

    // False when the user stopped the import after the card just handled.
    bool Continue() {
        total_ = std::max(total_, done_);
        if (progress_ && !progress_(done_, total_) && done_ < total_) {
            summary_.cancelled = true;
            return false;
        }
        return true;
    }

    const ContactsFolder& folder_;
    ExistingCards existing_;
    const ImportProgress& progress_;
    std::size_t total_;
    std::size_t done_ = 0;
    ImportSummary summary_;
    CardSource last_;
    // Read again: the folder may have changed while the user was asked.
    const FolderNames present_;
    FolderNames written_;
    const internal::StagingFolder staging_;
};

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

ImportSummary RunImport(const ContactsFolder& folder, const ImportPlan& plan,
                        ExistingCards existing, const ImportProgress& progress) {
    internal::RemoveLeftoverStaging(folder);
    ImportRun run(folder, plan, existing, progress);
    return run.Run(plan);
}

std::string DescribeOutcome(const ImportSummary& summary) {
    if (summary.failure)
        return "The import stopped after " + Count(summary.Written(), "card", "cards") +
               " had been written. " + summary.failure->message;
    if (summary.cancelled)
        return "The import was cancelled after " + Count(summary.Written(), "card", "cards") +
               " had been written.";
    return {};
}

namespace {

void AppendProblems(std::string& text, const std::vector<ImportProblem>& problems) {
    for (const ImportProblem& problem : problems)
        text += "\n  " + problem.message;
}

std::string Counts(const ImportSummary& summary, bool withProblems) {
    std::string text;
    text += "Imported: " + std::to_string(summary.imported) + "\n";
    text += "Replaced: " + std::to_string(summary.replaced) + "\n";
    text += "Skipped (already on the iPod): " + std::to_string(summary.skipped) + "\n";
    text += "Left out (photos, sounds, keys, X- properties and the like): " +
            Count(summary.leftOut, "property", "properties") + "\n";
    text += "Could not be read: " + Count(summary.unreadable.size(), "card", "cards");
    if (withProblems)
        AppendProblems(text, summary.unreadable);
    text += "\nCould not be written: " + Count(summary.unwritable.size(), "card", "cards");
    if (withProblems)
        AppendProblems(text, summary.unwritable);
    return text;
}

} // namespace

std::string DescribeCounts(const ImportSummary& summary) {
    return Counts(summary, false);
}

std::vector<std::string> DescribeProblems(const ImportSummary& summary) {
    std::vector<std::string> lines;
    if (std::string outcome = DescribeOutcome(summary); !outcome.empty())
        lines.push_back(std::move(outcome));
    for (const auto* problems : {&summary.unreadable, &summary.unwritable})
        for (const ImportProblem& problem : *problems)
            lines.push_back(problem.message);
    return lines;
}

std::string DescribeSummary(const ImportSummary& summary) {
    std::string text = DescribeOutcome(summary);
    if (!text.empty())
        text += "\n\n";
    return text + Counts(summary, true);
}

} // namespace store
