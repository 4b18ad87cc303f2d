#include "sync/carddav_source.h"

#include "sync/carddav_discovery.h"
#include "sync/carddav_http.h"
#include "sync/carddav_requests.h"

#include <QUrl>

#include <algorithm>
#include <map>
#include <string_view>

namespace contactsync {
namespace {

using namespace carddav;

// Cards asked for in one addressbook-multiget.
constexpr std::size_t kBatchSize = 200;
// The most of the cards that came with a listing kept for Fetch, in bytes; the rest are asked
// for again by addressbook-multiget, so that a first sync of a large address book never holds
// it whole.
constexpr qsizetype kMaxPrefetched = 8 << 20;
// A server that truncates its changes (507) is asked for the rest this many times at most;
// one still truncating them then is taken for one that never finishes.
constexpr int kMaxChangeRounds = 500;

QByteArray Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toUtf8();
}

QByteArray Escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

QByteArray SyncCollectionBody(const QString& token) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<D:sync-collection xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
           "<D:sync-token>" +
           Escaped(token) +
           "</D:sync-token><D:sync-level>1</D:sync-level>"
           "<D:prop><D:getetag/><C:address-data/></D:prop></D:sync-collection>";
}

QByteArray MultigetBody(const std::vector<std::string>& refs, std::size_t begin, std::size_t end) {
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<C:addressbook-multiget xmlns:D=\"DAV:\" "
                      "xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                      "<D:prop><D:getetag/><C:address-data/></D:prop>";
    for (std::size_t i = begin; i < end; ++i)
        body += "<D:href>" + Escaped(refs[i]) + "</D:href>";
    return body + "</C:addressbook-multiget>";
}

// A server's way of saying it can't give changes since that token (RFC 6578 3.2) or can't
// give changes at all (403 with DAV:supported-report, or REPORT or the report not known): the
// whole listing is asked for instead.
bool NoChangesOffered(int status) {
    return status == 400 || status == 403 || status == 405 || status == 409 || status == 412 ||
           status == 415 || status == 501;
}

// The token of a source whose server gives no changes (it refused sync-collection): the next
// sync lists by PROPFIND without asking for changes first. What follows is "COUNT:STAMP": how
// many entries were listed (a state holding fewer, as a sync that failed before it had every
// new card leaves it, is listed again whatever the stamp says) and the address book's stamp
// when listed, empty where it has none.
constexpr std::string_view kListedPrefix = "kinfolio-listed:";
// A stamp longer than this is taken for none: it goes into the state on the iPod.
constexpr qsizetype kMaxStampLength = 1024;

// What changes whenever anything in the address book does: its CS:getctag, else its
// DAV:sync-token; empty where it has neither.
std::string Stamp(const DavResponse& book) {
    const QString stamp = !book.ctag.isEmpty()        ? "ctag " + book.ctag
                          : !book.syncToken.isEmpty() ? "token " + book.syncToken
                                                      : QString();
    return stamp.size() > kMaxStampLength ? std::string() : stamp.toStdString();
}

std::string ListedToken(std::size_t count, const std::string& stamp) {
    return std::string(kListedPrefix) + std::to_string(count) + ":" + stamp;
}

// The stamp of the last listing where the listing kept (previous) is the whole of it, every
// entry with its version; empty where it is not, or where the book had no stamp.
std::string_view StampKept(const Listing& previous) {
    const bool complete =
        std::none_of(previous.entries.begin(), previous.entries.end(),
                     [](const SourceEntry& entry) { return entry.version.empty(); });
    const std::string_view rest = std::string_view(previous.token).substr(kListedPrefix.size());
    const std::size_t colon = rest.find(':');
    if (!complete || colon == std::string_view::npos ||
        rest.substr(0, colon) != std::to_string(previous.entries.size()))
        return {};
    return rest.substr(colon + 1);
}

class CardDavSource final : public Source {
public:
    CardDavSource(std::unique_ptr<HttpClient> http, QUrl book)
        : http_(std::move(http)), book_(std::move(book)), bookPath_(book_.path(QUrl::FullyEncoded)) {}

    std::string Id() const override { return Shown(book_); }

    Listing List(const Listing& previous) override {
        ForgetPrefetched();
        if (previous.token.starts_with(kListedPrefix))
            return Remember(Listed(previous));
        Listing listing;
        const Answer answer = Changes(previous, listing);
        if (answer != Answer::Changes) {
            ForgetPrefetched();
            listing = Everything(answer == Answer::Refused);
        }
        return Remember(listing);
    }

    void Fetch(const std::vector<std::string>& refs, const ReceiveEntry& receive,
               const FetchProgress& progress) override {
        if (progress && !progress(0, refs.size()))
            throw SourceCancelled();
        const std::vector<std::string> asked = ReceivePrefetched(refs, receive);
        const std::size_t done = refs.size() - asked.size();
        if (done > 0 && progress && !progress(done, refs.size()))
            throw SourceCancelled();
        std::string tooLarge;
        for (std::size_t begin = 0; begin < asked.size(); begin += kBatchSize) {
            const std::size_t end = std::min(asked.size(), begin + kBatchSize);
            FetchBatch(MultigetBody(asked, begin, end), receive, tooLarge);
            if (progress && !progress(done + end, refs.size()))
                throw SourceCancelled();
        }
        // Named once every other card is in.
        if (!tooLarge.empty())
            throw SourceError(Shown(book_) + ": the card " + tooLarge + " is larger than " +
                              std::to_string(kMaxCardLength >> 20) +
                              " MB, more than Kinfolio takes.");
    }

private:
    void ForgetPrefetched() {
        prefetched_.clear();
        prefetchedBytes_ = 0;
    }

    const Listing& Remember(const Listing& listing) {
        versions_.clear();
        for (const SourceEntry& entry : listing.entries)
            versions_[entry.ref] = entry.version;
        return listing;
    }

    // The listing of a server that gives no changes: the last one where the address book's
    // stamp says nothing changed since (one request), else the whole listing.
    Listing Listed(const Listing& previous) {
        const std::string_view stamp = StampKept(previous);
        if (!stamp.empty() && BookStamp() == stamp)
            return previous;
        return Everything(true);
    }

    std::string BookStamp() {
        const Multistatus answer = Propfind(*http_, book_, 0, "<CS:getctag/><D:sync-token/>");
        for (const DavResponse& response : answer.responses)
            if (SameCollection(PathOf(book_, response.href), bookPath_))
                return Stamp(response);
        return {};
    }

    // The whole listing by PROPFIND. noChanges: the server refused to give changes, which the
    // token remembers.
    Listing Everything(bool noChanges) {
        Listing listing;
        std::string stamp;
        const auto take = [&](DavResponse&& response) {
            const QString path = PathOf(book_, response.href);
            if (SameCollection(path, bookPath_)) {
                stamp = Stamp(response);
                listing.token = response.syncToken.toStdString();
            }
            else if (!response.collection && !response.etag.isEmpty())
                listing.entries.push_back({path.toStdString(), response.etag.toStdString()});
        };
        Expect207(SendStreamed(*http_, "PROPFIND", book_, 1,
                               PropfindBody("<D:resourcetype/><D:getetag/><D:sync-token/>"
                                            "<CS:getctag/>"),
                               take)
                      .response);
        if (noChanges)
            listing.token = ListedToken(listing.entries.size(), stamp);
        return listing;
    }

    // Hands over the cards that came with the listing; the refs still to be asked for.
    std::vector<std::string> ReceivePrefetched(const std::vector<std::string>& refs,
                                               const ReceiveEntry& receive) {
        std::vector<std::string> asked;
        for (const std::string& ref : refs) {
            const auto found = prefetched_.find(ref);
            if (found == prefetched_.end()) {
                asked.push_back(ref);
                continue;
            }
            const QByteArray text = std::move(found->second.text);
            const SourceEntry entry{ref, std::move(found->second.version)};
            prefetched_.erase(found);
            receive(entry, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        }
        return asked;
    }

    // What a server answered to sync-collection: the changes; no changes since that token
    // (or its changes cut short with no token to ask for the rest with); or a refusal to
    // give changes at all (to an initial sync, or changes without their ETags).
    enum class Answer { Changes, NotSinceToken, Refused };

    // The previous listing brought up to date with sync-collection (from nothing where it has
    // no token: the server's initial sync). The cards changed come with it, kept for Fetch:
    // on a first sync the whole address book in one request. Throws SourceError where the
    // server never finishes sending its changes.
    Answer Changes(const Listing& previous, Listing& listing) {
        std::map<std::string, std::string> entries;
        for (const SourceEntry& entry : previous.entries)
            entries[entry.ref] = entry.version;
        QString token = QString::fromStdString(previous.token);
        for (int round = 0; round < kMaxChangeRounds; ++round) {
            Round taken = Round::Complete;
            const StreamedAnswer answer =
                SendStreamed(*http_, "REPORT", book_, -1, SyncCollectionBody(token),
                             [&](DavResponse&& change) { TakeChange(change, entries, taken); });
            if (NoChangesOffered(answer.response.status))
                return token.isEmpty() ? Answer::Refused : Answer::NotSinceToken;
            Expect207(answer.response);
            if (taken == Round::Unusable)
                return Answer::Refused;
            if (taken == Round::Complete) {
                listing.token = answer.syncToken.toStdString();
                for (auto& [ref, version] : entries)
                    listing.entries.push_back({ref, version});
                return Answer::Changes;
            }
            // Cut short without a token to go on from: the rest can't be asked for.
            if (answer.syncToken.isEmpty())
                return Answer::NotSinceToken;
            if (answer.syncToken == token)
                throw NeverFinished("gave the same sync-token again");
            token = answer.syncToken;
        }
        throw NeverFinished("still cut its answer short after " +
                            std::to_string(kMaxChangeRounds) + " requests");
    }

    SourceError NeverFinished(const std::string& why) const {
        return SourceError(Shown(book_) + ": the server never finished sending its changes (it " +
                           why + ").");
    }

    // What one sync-collection answer was: all the changes, a part of them (507), or one that
    // can't be used (a change without its ETag).
    enum class Round { Complete, Truncated, Unusable };

    // One change of a sync-collection answer, as it comes; round: what the answer is so far.
    void TakeChange(DavResponse& change, std::map<std::string, std::string>& entries,
                    Round& round) {
        if (round == Round::Unusable)
            return;
        const std::string path = PathOf(book_, change.href).toStdString();
        if (SameCollection(QString::fromStdString(path), bookPath_)) {
            if (change.status == 507)
                round = Round::Truncated;
        } else if (change.status == 404) {
            entries.erase(path);
            Unprefetch(path);
        } else if (change.etag.isEmpty()) {
            round = Round::Unusable;
        } else {
            Changed(path, change, entries);
        }
    }

    void Changed(const std::string& path, DavResponse& change,
                 std::map<std::string, std::string>& entries) {
        entries[path] = change.etag.toStdString();
        Unprefetch(path);
        const qsizetype size = change.addressData.size();
        if (size == 0 || prefetchedBytes_ + size > kMaxPrefetched)
            return;
        prefetchedBytes_ += size;
        prefetched_[path] = {entries[path], std::move(change.addressData)};
    }

    void Unprefetch(const std::string& path) {
        const auto found = prefetched_.find(path);
        if (found == prefetched_.end())
            return;
        prefetchedBytes_ -= found->second.text.size();
        prefetched_.erase(found);
    }

    // The cards of one addressbook-multiget, each handed on as it comes; tooLarge: the first
    // card refused for its size.
    void FetchBatch(const QByteArray& body, const ReceiveEntry& receive, std::string& tooLarge) {
        const auto take = [&](DavResponse&& response) {
            if (response.status != 0 && response.status / 100 != 2)
                return;
            SourceEntry entry{PathOf(book_, response.href).toStdString(),
                              response.etag.toStdString()};
            if (response.cardTooLarge && tooLarge.empty())
                tooLarge = entry.ref;
            if (response.addressData.isEmpty())
                return;
            if (entry.version.empty())
                entry.version = versions_[entry.ref];
            receive(entry, std::string_view(response.addressData.constData(),
                                            static_cast<std::size_t>(response.addressData.size())));
        };
        Expect207(SendStreamed(*http_, "REPORT", book_, 1, body, take).response);
    }

    std::unique_ptr<HttpClient> http_;
    QUrl book_;
    QString bookPath_;
    // The versions of the last listing, for a server that sends cards without their ETag.
    std::map<std::string, std::string> versions_;
    // Cards that came with the last listing, until Fetch hands them over.
    struct Prefetched {
        std::string version;
        QByteArray text;
    };
    std::map<std::string, Prefetched> prefetched_;
    qsizetype prefetchedBytes_ = 0;
};

} // namespace

std::unique_ptr<Source> OpenCardDavSource(const CardDavLink& link, const CardDavAccount& account,
                                          Credentials& credentials,
                                          const ChooseAddressBook& choose,
                                          const std::vector<std::string>& syncedBefore) {
    QUrl url(QString::fromStdString(account.url), QUrl::StrictMode);
    const std::string user = account.user.empty() ? url.userName().toStdString() : account.user;
    url = url.adjusted(QUrl::RemoveUserInfo);
    if (url.path().isEmpty())
        url.setPath("/");
    auto http = std::make_unique<HttpClient>(url, user, credentials, link);
    const bool synced =
        account.addressBook.empty() &&
        std::find(syncedBefore.begin(), syncedBefore.end(), Shown(url)) != syncedBefore.end();
    QUrl book = synced ? url : FindAddressBook(*http, url, account.addressBook, choose);
    return std::make_unique<CardDavSource>(std::move(http), std::move(book));
}

} // namespace contactsync
