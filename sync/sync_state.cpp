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

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Text(const QJsonValue& value) {
    return value.toString().toStdString();
}

QJsonObject CardToJson(const SyncedCard& card) {
    QJsonObject object{
        {"key", Text(card.key)}, {"file", Text(card.fileName)}, {"hash", Text(card.hash)}};
    if (!card.was.empty())
        object["was"] = Text(card.was);
    return object;
}

QJsonObject EntryToJson(const SyncedEntry& entry) {
    QJsonArray cards;
    for (const SyncedCard& card : entry.cards)
        cards.append(CardToJson(card));
    return {{"ref", Text(entry.ref)}, {"version", Text(entry.version)}, {"cards", cards}};
}

QJsonObject SourceToJson(const SyncedSource& source) {
    QJsonArray entries;
    for (const SyncedEntry& entry : source.entries)
        entries.append(EntryToJson(entry));
    return {{"id", Text(source.id)}, {"token", Text(source.token)}, {"entries", entries}};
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
    QJsonArray sources;
    for (const SyncedSource& source : state.sources)
        sources.append(SourceToJson(source));
    const QJsonObject root{{"kinfolio-sync", kFormat}, {"sources", sources}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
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
