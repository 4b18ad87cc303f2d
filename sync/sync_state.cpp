/*
 * Holds sync's record of the cards it wrote in compact tables, and turns that record into JSON
 * text and back. A source keeps flat arrays of entries and cards whose strings are spans into a
 * text arena that sibling sources share; views are just an index into those arrays. Each entry
 * owns a run of consecutive cards, so an entry must be added before its cards and all of them
 * before the next entry. Writing streams the text in pieces to a callback, which lets the same
 * code fill a string, a file or a hash.
 */
#include "sync/sync_state.h"

#include "sync/json_reader.h"
#include "sync/text_map.h"

#include <QCryptographicHash>
#include <QString>

#include <algorithm>
#include <cstring>

namespace contactsync {

namespace {

// Raised when the format changes in a way an older program must not misread.
constexpr int kFormat = 1;

// Used for writing and reading alike: CardHashFromHex looks digits up here, so upper-case hex is
// refused.
constexpr char kHexDigits[] = "0123456789abcdef";

// The state's JSON written straight into its text, a piece at a time: a document object per
// card would take several times the memory of the text for an address book of many thousands.
class JsonWriter {
public:
    explicit JsonWriter(const std::function<void(std::string_view)>& out) : out_(out) {}
    ~JsonWriter() = default;

    // Only here is the buffer checked against kPiece; Field and String just append. A piece can
    // therefore be longer than kPiece, and text is handed on only after a Raw or a Flush.
    void Raw(std::string_view text) {
        text_ += text;
        if (text_.size() >= kPiece)
            Flush();
    }
    // The destructor does not flush, so this must be the writer's last call or the tail of the
    // text is lost.
    void Flush() {
        if (!text_.empty())
            out_(text_);
        text_.clear();
    }

    // The name goes in unescaped, so it must need no escaping. Pass comma as false for the last
    // field of an object, since JSON allows no trailing comma.
    void Field(const char* name, std::string_view value, bool comma = true) {
        text_ += '"';
        text_ += name;
        text_ += "\":";
        String(value);
        if (comma)
            text_ += ',';
    }

    void String(std::string_view value) {
        // Bytes that are no UTF-8 become U+FFFD: the reader takes UTF-8 only.
        const QByteArray utf8 =
            QString::fromUtf8(value.data(), qsizetype(value.size())).toUtf8();
        text_ += '"';
        for (const char c : utf8) {
            // Where char is signed, the bytes of a non-ASCII letter are negative and would pass
            // for control characters below; the cast prevents that.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += c;
            } else if (byte < 0x20) {
                text_ += "\\u00";
                text_ += kHexDigits[byte >> 4];
                text_ += kHexDigits[byte & 15];
            } else {
                text_ += c;
            }
        }
        text_ += '"';
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    // A reference, so the callback must outlive the writer.
    const std::function<void(std::string_view)>& out_;
    std::string text_;
};

void WriteCard(JsonWriter& out, CardView card) {
    out.Raw("{");
    out.Field("key", card.key());
    out.Field("file", card.fileName());
    // The old hash is written only where there is one, and the comma after "hash" depends on it.
    const bool was = card.was() != kNoHash;
    out.Field("hash", HexOf(card.hash()), was);
    if (was)
        out.Field("was", HexOf(card.was()), false);
    out.Raw("}");
}

void WriteEntry(JsonWriter& out, EntryView entry) {
    out.Raw("{");
    out.Field("ref", entry.ref());
    out.Field("version", entry.version());
    out.Raw("\"cards\":[");
    bool first = true;
    for (const CardView card : entry.cards()) {
        if (!first)
            out.Raw(",");
        first = false;
        WriteCard(out, card);
    }
    out.Raw("]}");
}

void WriteSource(JsonWriter& out, const SyncedSource& source) {
    out.Raw("{");
    out.Field("id", source.id);
    out.Field("token", source.token);
    out.Raw("\"entries\":[\n");
    for (std::size_t i = 0; i < source.EntryCount(); ++i) {
        if (i > 0)
            out.Raw(",\n");
        WriteEntry(out, source.Entry(i));
    }
    out.Raw("\n]}");
}

// Unknown names are skipped and absent ones leave their field empty. The hashes stay unchecked hex
// here; SyncedSource::Add is what refuses a bad one.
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

// Each entry goes into the source as soon as it is read: only one is ever held as strings.
void ReadEntry(JsonReader& in, SyncedSource& source) {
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
    // Added only after the whole object is read, because its names may come in any order while the
    // source needs the entry before its cards.
    source.Add(entry);
}

// Its entries share the arena of the state's first source: one arena for the whole state.
SyncedSource ReadSource(JsonReader& in, const SyncedSource* first) {
    SyncedSource source = first != nullptr ? first->Sibling({}, {}) : SyncedSource();
    in.Object([&](const std::string& name) {
        if (name == "id")
            source.id = in.String();
        else if (name == "token")
            source.token = in.String();
        else if (name == "entries")
            in.Array([&] { ReadEntry(in, source); });
        else
            in.SkipValue();
    });
    return source;
}

} // namespace

CardHash CardHashOf(std::string_view bytes) {
    const QByteArray sha1 = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha1);
    CardHash hash;
    // Relies on CardHash being no longer than the 20 bytes SHA-1 gives.
    std::memcpy(hash.data(), sha1.constData(), hash.size());
    return hash;
}

// No hash becomes empty text, which CardHashFromHex accepts again. Otherwise each byte gives two
// digits, high half first: 0xa7 becomes "a7".
std::string HexOf(const CardHash& hash) {
    if (hash == kNoHash)
        return {};
    std::string hex;
    hex.reserve(2 * hash.size());
    for (const std::uint8_t byte : hash) {
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 15];
    }
    return hex;
}

// Empty text is a valid value meaning no hash; nullopt means the text is malformed, by its length
// or by a character that is no lower-case hex digit.
std::optional<CardHash> CardHashFromHex(std::string_view hex) {
    CardHash hash{};
    if (hex.empty())
        return hash;
    if (hex.size() != 2 * hash.size())
        return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        // strchr also finds the terminating null of kHexDigits, so a null character in the text
        // has to be refused separately.
        const char* digit = std::strchr(kHexDigits, hex[i]);
        if (digit == nullptr || hex[i] == '\0')
            return std::nullopt;
        // Two digits share a byte, the first shifted up by the second: for "a7", i = 0 leaves 0x0a
        // and i = 1 makes it 0xa7.
        hash[i / 2] = static_cast<std::uint8_t>(hash[i / 2] << 4 | (digit - kHexDigits));
    }
    // Forty zeros read as no hash at all, which no card matches: as good as a wrong one.
    return hash;
}

// A view looks its record up in the source at each call, so it must not be used once the source is
// gone or its contents have been moved away.
std::string_view CardView::key() const {
    return source_->Text(source_->cards_[index_].key);
}
std::string_view CardView::fileName() const {
    return source_->Text(source_->cards_[index_].fileName);
}
const CardHash& CardView::hash() const {
    return source_->cards_[index_].hash;
}
// Old hashes sit in a separate table holding only the cards that have one, sorted by card index.
// The search gives the first record at or after this card, which may be another's: with records
// for cards 2 and 7, asking for card 5 lands on 7 and yields kNoHash.
const CardHash& CardView::was() const {
    const auto& was = source_->was_;
    const auto found =
        std::lower_bound(was.begin(), was.end(), index_,
                         [](const SyncedSource::WasRecord& r, std::uint32_t i) { return r.card < i; });
    return found != was.end() && found->card == index_ ? found->was : kNoHash;
}
SyncedCard CardView::Value() const {
    return {std::string(key()), std::string(fileName()), HexOf(hash()), HexOf(was())};
}

std::string_view EntryView::ref() const {
    return source_->Text(source_->entries_[index_].ref);
}
std::string_view EntryView::version() const {
    return source_->Text(source_->entries_[index_].version);
}
// An entry with firstCard 3 and cardCount 2 owns cards 3 and 4.
ViewRange<CardView> EntryView::cards() const {
    const SyncedSource::EntryRecord& entry = source_->entries_[index_];
    return ViewRange<CardView>(*source_, entry.firstCard, entry.cardCount);
}
SyncedEntry EntryView::Value() const {
    SyncedEntry entry{std::string(ref()), std::string(version()), {}};
    for (const CardView card : cards())
        entry.cards.push_back(card.Value());
    return entry;
}

SyncedSource::SyncedSource(std::string id_, std::string token_)
    : id(std::move(id_)), token(std::move(token_)), texts_(std::make_shared<TextArena>()) {}

// Delegates first, so that the arena exists before Add puts texts into it. Throws SyncStateError,
// as Add does, on a malformed hash.
SyncedSource::SyncedSource(std::string id_, std::string token_,
                           const std::vector<SyncedEntry>& entries)
    : SyncedSource(std::move(id_), std::move(token_)) {
    for (const SyncedEntry& entry : entries)
        Add(entry);
}

// Shares the texts but copies no entries. Spans from this source then hold in the sibling too, so
// entries move across without their strings being copied.
SyncedSource SyncedSource::Sibling(std::string id_, std::string token_) const {
    SyncedSource sibling(std::move(id_), std::move(token_));
    sibling.texts_ = texts_;
    return sibling;
}

// A span means something only in its own arena: it is reused when both sources share one, and
// otherwise its text is copied into this one's.
TextSpan SyncedSource::Take(const SyncedSource& from, TextSpan span) {
    return from.texts_ == texts_ ? span : texts_->Add(from.Text(span));
}

void SyncedSource::Reserve(std::size_t entries, std::size_t cards) {
    entries_.reserve(entries);
    cards_.reserve(cards);
}

std::uint32_t SyncedSource::AddEntry(std::string_view ref, std::string_view version) {
    return AddEntry(texts_->Add(ref), texts_->Add(version));
}

// Both spans must already belong to this source's arena; nothing here checks it.
std::uint32_t SyncedSource::AddEntry(TextSpan ref, TextSpan version) {
    // Entry and card positions are kept in 32 bits, so the tables stop growing before a position
    // could wrap.
    if (cards_.size() >= UINT32_MAX || entries_.size() >= UINT32_MAX)
        throw std::length_error("Too many entries for a sync.");
    // The entry starts empty at the present end of the card table: with five cards stored, its
    // firstCard is 5, and each AddCard then raises its count.
    entries_.push_back({ref, version, static_cast<std::uint32_t>(cards_.size()), 0});
    return static_cast<std::uint32_t>(entries_.size() - 1);
}

// The card joins the entry added last, so there must be one: back() on an empty vector is
// undefined.
void SyncedSource::AddCard(TextSpan key, TextSpan fileName, const CardHash& hash) {
    cards_.push_back({key, fileName, hash});
    ++entries_.back().cardCount;
}

void SyncedSource::AddCard(std::string_view key, std::string_view fileName, const CardHash& hash,
                           const CardHash& was) {
    // Done before the card is pushed, while cards_.size() is still the index it will get.
    // Appending in this order also keeps was_ sorted, which the binary search in CardView::was
    // needs.
    if (was != kNoHash)
        was_.push_back({static_cast<std::uint32_t>(cards_.size()), was});
    cards_.push_back({texts_->Add(key), texts_->Add(fileName), hash});
    ++entries_.back().cardCount;
}

void SyncedSource::AddCard(CardView card) {
    AddCard(card, card.hash(), card.was());
}

// Copies the names but takes the hashes from the caller. StateAfter uses this for a pending write,
// recording the new hash with the old one as was, so that the card is recognised whether or not
// the write happened.
void SyncedSource::AddCard(CardView card, const CardHash& hash, const CardHash& was) {
    const SyncedSource& source = card.source();
    const CardRecord& from = source.cards_[card.index()];
    if (was != kNoHash)
        was_.push_back({static_cast<std::uint32_t>(cards_.size()), was});
    cards_.push_back({Take(source, from.key), Take(source, from.fileName), hash});
    ++entries_.back().cardCount;
}

// Without keepVersion the version is left blank, which StateAfter wants for an entry to be fetched
// again. Without withCards the caller adds the cards itself, before any further entry.
void SyncedSource::AddEntry(EntryView entry, bool keepVersion, bool withCards) {
    const SyncedSource& source = entry.source();
    const EntryRecord& from = source.entries_[entry.index()];
    entries_.push_back({Take(source, from.ref), keepVersion ? Take(source, from.version) : TextSpan(),
                        static_cast<std::uint32_t>(cards_.size()), 0});
    if (withCards)
        for (const CardView card : entry.cards())
            AddCard(card);
}

void SyncedSource::Add(const SyncedEntry& entry) {
    AddEntry(entry.ref, entry.version);
    for (const SyncedCard& card : entry.cards) {
        const std::optional<CardHash> hash = CardHashFromHex(card.hash);
        const std::optional<CardHash> was = CardHashFromHex(card.was);
        // The entry and its earlier cards are already in when this throws, so the source is then
        // only partly filled and should be dropped.
        if (!hash || !was)
            throw SyncStateError("Its card \"" + card.fileName + "\" of \"" + entry.ref +
                                 "\" has a hash that is not one sync writes.");
        AddCard(card.key, card.fileName, *hash, *was);
    }
}

// Compares texts rather than spans, so sources with different arenas can be equal. Order counts:
// the same entries in another order are a different source.
bool SyncedSource::operator==(const SyncedSource& other) const {
    if (id != other.id || token != other.token || EntryCount() != other.EntryCount() ||
        CardCount() != other.CardCount())
        return false;
    for (std::size_t i = 0; i < EntryCount(); ++i) {
        const EntryView mine = Entry(i), theirs = other.Entry(i);
        if (mine.ref() != theirs.ref() || mine.version() != theirs.version() ||
            mine.cards().size() != theirs.cards().size())
            return false;
        for (std::size_t j = 0; j < mine.cards().size(); ++j) {
            const CardView a = mine.cards()[j], b = theirs.cards()[j];
            if (a.key() != b.key() || a.fileName() != b.fileName() || a.hash() != b.hash() ||
                a.was() != b.was())
                return false;
        }
    }
    return true;
}

std::vector<std::string> SyncState::SourceIds() const {
    std::vector<std::string> ids;
    for (const SyncedSource& source : sources)
        ids.push_back(source.id);
    return ids;
}

// The pointer goes into the sources vector, so Put can invalidate it.
const SyncedSource* SyncState::Find(const std::string& id) const {
    for (const SyncedSource& source : sources)
        if (source.id == id)
            return &source;
    return nullptr;
}

// Returns a copy, so changes to it reach the state only through Put. An unknown id gives an empty
// source with that id.
SyncedSource SyncState::Of(const std::string& id) const {
    const SyncedSource* found = Find(id);
    return found != nullptr ? *found : SyncedSource(id);
}

// A replaced source moves to the end of the list. One without entries is not put back, so putting
// an empty source removes it from the state.
void SyncState::Put(SyncedSource source) {
    const auto same = [&](const SyncedSource& s) { return s.id == source.id; };
    sources.erase(std::remove_if(sources.begin(), sources.end(), same), sources.end());
    if (source.EntryCount() > 0)
        sources.push_back(std::move(source));
}

void SyncState::Release(const std::string& sourceId, const TextSet& keys) {
    for (SyncedSource& source : sources) {
        if (source.id != sourceId)
            continue;
        // Cards are packed in runs, so none can be taken out in place; the source is rebuilt as a
        // sibling instead, which reuses its texts.
        SyncedSource kept = source.Sibling(source.id, source.token);
        for (const EntryView entry : source.Entries()) {
            const auto cards = entry.cards();
            bool released = false;
            for (const CardView card : cards)
                released = released || keys.Contains(card.key());
            if (!released) {
                kept.AddEntry(entry);
                continue;
            }
            // The blank version no longer vouches for the entry as synced. With cards a and b and
            // only a released, the entry stays with b alone; with both released, it stays without
            // cards.
            kept.AddEntry(entry.ref(), {});
            for (const CardView card : cards)
                if (!keys.Contains(card.key()))
                    kept.AddCard(card);
        }
        // Replaced only after the loop, because the views in it read from the old source.
        source = std::move(kept);
    }
}

std::size_t SyncState::CardCount() const {
    std::size_t count = 0;
    for (const SyncedSource& source : sources)
        count += source.CardCount();
    return count;
}

void WriteStateText(const SyncState& state, const std::function<void(std::string_view)>& out) {
    // An entry a line: readable, and a diff of two states shows what changed.
    JsonWriter writer(out);
    // The format number has to come first, so that StateFromText can refuse another format before
    // it reaches the sources.
    writer.Raw("{\"kinfolio-sync\":" + std::to_string(kFormat) + ",\"sources\":[\n");
    for (std::size_t i = 0; i < state.sources.size(); ++i) {
        if (i > 0)
            writer.Raw(",\n");
        WriteSource(writer, state.sources[i]);
    }
    writer.Raw("\n]}\n");
    writer.Flush();
}

std::string StateToText(const SyncState& state) {
    std::string text;
    WriteStateText(state, [&](std::string_view piece) { text += piece; });
    return text;
}

std::string HashOfStateText(const SyncState& state) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    WriteStateText(state, [&](std::string_view piece) {
        hash.addData(QByteArrayView(piece.data(), qsizetype(piece.size())));
    });
    return QByteArray(hash.result().toHex()).toStdString();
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
            in.Array([&] {
                // The new source is read completely before push_back can move the vector's
                // elements, so the pointer to the first one holds as long as it is used.
                state.sources.push_back(
                    ReadSource(in, state.sources.empty() ? nullptr : &state.sources.front()));
            });
        } else {
            in.SkipValue();
        }
    });
    in.End();
    // Catches text that has no format number at all; a wrong number has already thrown above.
    if (!known)
        throw SyncStateError("It is not in a format this version of Kinfolio knows.");
    return state;
}

// A card that no longer exists counts as written, since there is no user's change to protect.
// Otherwise either hash will do, because a card whose write was cut short may hold its new bytes
// or its old ones. A missing hash matches nothing.
bool IsAsWritten(const CardHash& hash, const CardHash& was,
                 const std::optional<std::string>& bytes) {
    if (!bytes)
        return true;
    const CardHash now = CardHashOf(*bytes);
    return (hash != kNoHash && now == hash) || (was != kNoHash && now == was);
}

bool IsAsWritten(CardView card, const std::optional<std::string>& bytes) {
    return IsAsWritten(card.hash(), card.was(), bytes);
}

// Unreadable hex is treated as no hash, so a card that exists then counts as changed and
// RemoveCards leaves it alone.
bool IsAsWritten(const SyncedCard& card, const std::optional<std::string>& bytes) {
    const std::optional<CardHash> hash = CardHashFromHex(card.hash);
    const std::optional<CardHash> was = CardHashFromHex(card.was);
    return IsAsWritten(hash.value_or(kNoHash), was.value_or(kNoHash), bytes);
}

std::string HashOf(std::string_view bytes) {
    return HexOf(CardHashOf(bytes));
}

} // namespace contactsync
