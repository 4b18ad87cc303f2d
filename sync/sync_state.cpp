#include "sync/sync_state.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace contactsync {

namespace {

// Raised when the format changes in a way an older program must not misread.
constexpr int kFormat = 1;

std::string Text(const QJsonValue& value) {
    return value.toString().toStdString();
}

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
        // As Qt reads it: bytes that are no UTF-8 become U+FFFD, as they did through QString.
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

SyncedEntry EntryFromJson(const QJsonObject& object) {
    SyncedEntry entry{Text(object["ref"]), Text(object["version"]), {}};
    for (const QJsonValue& card : object["cards"].toArray()) {
        const QJsonObject fields = card.toObject();
        entry.cards.push_back({Text(fields["key"]), Text(fields["file"]), Text(fields["hash"]),
                               Text(fields["was"])});
    }
    return entry;
}

SyncedSource SourceFromJson(const QJsonObject& object) {
    SyncedSource source{Text(object["id"]), Text(object["token"]), {}};
    for (const QJsonValue& entry : object["entries"].toArray())
        source.entries.push_back(EntryFromJson(entry.toObject()));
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
    for (const SyncedSource& source : sources)
        if (source.id == id)
            return source;
    return SyncedSource{id, {}, {}};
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
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (document.isNull())
        throw SyncStateError(error.errorString().toStdString() + " at byte " +
                             std::to_string(error.offset) + ".");
    const QJsonObject root = document.object();
    if (root["kinfolio-sync"].toInt() != kFormat)
        throw SyncStateError("It is not in a format this version of Kinfolio knows.");
    SyncState state;
    for (const QJsonValue& source : root["sources"].toArray())
        state.sources.push_back(SourceFromJson(source.toObject()));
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
