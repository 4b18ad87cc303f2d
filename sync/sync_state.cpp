#include "sync/sync_state.h"

#include "sync/json_reader.h"

#include <QCryptographicHash>
#include <QString>

#include <algorithm>

namespace contactsync {

namespace {

// Raised when the format changes in a way an older program must not misread.
constexpr int kFormat = 1;

// The state's JSON written straight into its text: a document object per card would take
// several times the memory of the text for an address book of many thousands.
class JsonWriter {
public:
    std::string& Text() { return text_; }

    void Field(const char* name, const std::string& value, bool comma = true) {
        text_ += '"';
        text_ += name;
        text_ += "\":";
        String(value);
        if (comma)
            text_ += ',';
    }

    void String(const std::string& value) {
        // Bytes that are no UTF-8 become U+FFFD: the reader takes UTF-8 only.
        const QByteArray utf8 = QString::fromStdString(value).toUtf8();
        text_ += '"';
        for (const char c : utf8) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += c;
            } else if (byte < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                text_ += "\\u00";
                text_ += kHex[byte >> 4];
                text_ += kHex[byte & 15];
            } else {
                text_ += c;
            }
        }
        text_ += '"';
    }

private:
    std::string text_;
};

void WriteCard(JsonWriter& out, const SyncedCard& card) {
    out.Text() += '{';
    out.Field("key", card.key);
    out.Field("file", card.fileName);
    out.Field("hash", card.hash, !card.was.empty());
    if (!card.was.empty())
        out.Field("was", card.was, false);
    out.Text() += '}';
}

void WriteEntry(JsonWriter& out, const SyncedEntry& entry) {
    out.Text() += "{";
    out.Field("ref", entry.ref);
    out.Field("version", entry.version);
    out.Text() += "\"cards\":[";
    for (std::size_t i = 0; i < entry.cards.size(); ++i) {
        if (i > 0)
            out.Text() += ',';
        WriteCard(out, entry.cards[i]);
    }
    out.Text() += "]}";
}

void WriteSource(JsonWriter& out, const SyncedSource& source) {
    out.Text() += "{";
    out.Field("id", source.id);
    out.Field("token", source.token);
    out.Text() += "\"entries\":[\n";
    for (std::size_t i = 0; i < source.entries.size(); ++i) {
        if (i > 0)
            out.Text() += ",\n";
        WriteEntry(out, source.entries[i]);
    }
    out.Text() += "\n]}";
}

SyncedCard ReadCard(JsonReader& in) {
    SyncedCard card;
    in.Object([&](const std::string& name) {
        if (name == "key")
            card.key = in.String();
        else if (name == "file")
            card.fileName = in.String();
        else if (name == "hash")
            card.hash = in.String();
        else if (name == "was")
            card.was = in.String();
        else
            in.SkipValue();
    });
    return card;
}

SyncedEntry ReadEntry(JsonReader& in) {
    SyncedEntry entry;
    in.Object([&](const std::string& name) {
        if (name == "ref")
            entry.ref = in.String();
        else if (name == "version")
            entry.version = in.String();
        else if (name == "cards")
            in.Array([&] { entry.cards.push_back(ReadCard(in)); });
        else
            in.SkipValue();
    });
    return entry;
}

SyncedSource ReadSource(JsonReader& in) {
    SyncedSource source;
    in.Object([&](const std::string& name) {
        if (name == "id")
            source.id = in.String();
        else if (name == "token")
            source.token = in.String();
        else if (name == "entries")
            in.Array([&] { source.entries.push_back(ReadEntry(in)); });
        else
            in.SkipValue();
    });
    return source;
}

} // namespace

std::size_t SyncedSource::CardCount() const {
    std::size_t count = 0;
    for (const SyncedEntry& entry : entries)
        count += entry.cards.size();
    return count;
}

std::vector<std::string> SyncState::SourceIds() const {
    std::vector<std::string> ids;
    for (const SyncedSource& source : sources)
        ids.push_back(source.id);
    return ids;
}

const SyncedSource* SyncState::Find(const std::string& id) const {
    for (const SyncedSource& source : sources)
        if (source.id == id)
            return &source;
    return nullptr;
}

SyncedSource SyncState::Of(const std::string& id) const {
    const SyncedSource* found = Find(id);
    return found != nullptr ? *found : SyncedSource{id, {}, {}};
}

void SyncState::Put(SyncedSource source) {
    const auto same = [&](const SyncedSource& s) { return s.id == source.id; };
    sources.erase(std::remove_if(sources.begin(), sources.end(), same), sources.end());
    if (!source.entries.empty())
        sources.push_back(std::move(source));
}

void SyncState::Release(const std::string& sourceId, const std::unordered_set<std::string>& keys) {
    for (SyncedSource& source : sources) {
        if (source.id != sourceId)
            continue;
        for (SyncedEntry& entry : source.entries) {
            const auto ofKey = [&](const SyncedCard& card) { return keys.count(card.key) > 0; };
            const auto gone = std::remove_if(entry.cards.begin(), entry.cards.end(), ofKey);
            if (gone == entry.cards.end())
                continue;
            entry.cards.erase(gone, entry.cards.end());
            entry.version.clear();
        }
    }
}

std::size_t SyncState::CardCount() const {
    std::size_t count = 0;
    for (const SyncedSource& source : sources)
        count += source.CardCount();
    return count;
}

std::string StateToText(const SyncState& state) {
    // An entry a line: readable, and a diff of two states shows what changed.
    JsonWriter out;
    out.Text() += "{\"kinfolio-sync\":" + std::to_string(kFormat) + ",\"sources\":[\n";
    for (std::size_t i = 0; i < state.sources.size(); ++i) {
        if (i > 0)
            out.Text() += ",\n";
        WriteSource(out, state.sources[i]);
    }
    out.Text() += "\n]}\n";
    return std::move(out.Text());
}

SyncState StateFromText(const std::string& text) {
    JsonReader in(text);
    SyncState state;
    bool known = false;
    in.Object([&](const std::string& name) {
        if (name == "kinfolio-sync") {
            // Written first: a later format's sources are never read as this one's.
            known = in.Integer() == kFormat;
            if (!known)
                throw SyncStateError("It is not in a format this version of Kinfolio knows.");
        } else if (name == "sources") {
            in.Array([&] { state.sources.push_back(ReadSource(in)); });
        } else {
            in.SkipValue();
        }
    });
    in.End();
    if (!known)
        throw SyncStateError("It is not in a format this version of Kinfolio knows.");
    return state;
}

bool IsAsWritten(const SyncedCard& card, const std::optional<std::string>& bytes) {
    if (!bytes)
        return true;
    const std::string hash = HashOf(*bytes);
    return (!card.hash.empty() && hash == card.hash) || (!card.was.empty() && hash == card.was);
}

std::string HashOf(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

} // namespace contactsync
