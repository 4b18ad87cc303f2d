// The CardDAV source against a real Radicale on 127.0.0.1, and against canned answers and
// misbehaving servers for what Radicale never says.

#include "sync/carddav_http.h"
#include "sync/carddav_source.h"
#include "tests/carddav/canned_http_server.h"
#include "tests/carddav/misbehaving_server.h"
#include "tests/carddav/radicale_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

using contactsync::CardDavAccount;
using contactsync::Listing;
using contactsync::SourceCancelled;
using contactsync::SourceEntry;
using contactsync::SourceError;
using contactsync::carddav::TransferLimits;
using testsupport::CannedHttpServer;
using testsupport::MisbehavingServer;
using testsupport::RadicaleServer;

// The system's transport, nothing cancelling.
const contactsync::CardDavLink kLink{contactsync::carddav::CreateHttpTransport, {}};

// Answers with the passwords queued, then none; counts what it was told.
class QueuedCredentials : public contactsync::Credentials {
public:
    // The passwords are handed out in the order given, one for each question.
    explicit QueuedCredentials(std::vector<std::string> passwords) : passwords_(std::move(passwords)) {}
    std::optional<std::string> Password(const std::string& server, const std::string& user,
                                        bool refused) override {
        // Noted before the queue is looked at, so a question that gets no password counts too:
        // with two wrong passwords queued, three questions are seen.
        asked.push_back({server, user, refused});
        // An empty queue answers like a user who gives up, which keeps a test with a wrong
        // password from being asked for ever.
        if (next_ == passwords_.size())
            return std::nullopt;
        return passwords_[next_++];
    }
    void Accepted(const std::string& server, const std::string& user,
                  const std::string& password) override {
        // Joined with spaces so that a test compares one string, such as the server's address
        // followed by "alice secret".
        accepted.push_back(server + " " + user + " " + password);
    }
    struct Ask {
        std::string server, user;
        // Kept as the source passed it, so that a test can tell a first question from one that
        // follows a refused password.
        bool refused;
    };
    std::vector<Ask> asked;
    std::vector<std::string> accepted;

private:
    std::vector<std::string> passwords_;
    std::size_t next_ = 0;
};

// The number is in the UID, the full name and the family name, so cards differ from each other and
// can be recognised by it. The extra text goes in just before END:VCARD and has to be whole lines,
// each with its own line end, as in "NOTE:changed\r\n".
std::string Card(int n, const std::string& extra = "") {
    const std::string id = std::to_string(n);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:person-" + id + "\r\nFN:Person " + id +
           "\r\nN:Person" + id + ";Ann;;;\r\n" + extra + "END:VCARD\r\n";
}

// Numbered from 0: Cards(3) makes person-0 to person-2, and a test that adds a card takes a number
// beyond the count.
std::vector<std::string> Cards(int count) {
    std::vector<std::string> cards;
    for (int n = 0; n < count; ++n)
        cards.push_back(Card(n));
    return cards;
}

// Listings are compared as sets: the order of the entries is no part of what these tests expect.
// The argument is a copy, so the listing itself keeps its order.
std::vector<SourceEntry> Sorted(std::vector<SourceEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const SourceEntry& a, const SourceEntry& b) { return a.ref < b.ref; });
    return entries;
}

// Fetch takes refs alone, so the versions and the token of the listing play no part in what is
// asked for.
std::vector<std::string> Refs(const Listing& listing) {
    std::vector<std::string> refs;
    for (const SourceEntry& entry : listing.entries)
        refs.push_back(entry.ref);
    return refs;
}

// GoogleTest makes a new fixture for each test, so each has its own Radicale and its own queue of
// passwords, and nothing a test stores or stops reaches the next one.
class CardDavSourceTest : public ::testing::Test {
protected:
    std::unique_ptr<contactsync::Source> Open(const std::string& url, const std::string& book = "",
                                              const contactsync::ChooseAddressBook& choose = {}) {
        // No known address books are passed here, so a source opened this way makes its check of
        // the book first. Tests that count requests rely on that.
        return contactsync::OpenCardDavSource(kLink, {url, RadicaleServer::kUser, book}, credentials,
                                              choose);
    }
    // Every entry fetched: ref -> text.
    static std::map<std::string, std::string> FetchAll(contactsync::Source& source,
                                                       const Listing& listing) {
        // A ref delivered twice fills the same place, so the size of the result counts different
        // cards and not calls.
        std::map<std::string, std::string> texts;
        source.Fetch(Refs(listing),
                     [&](const SourceEntry& entry, std::string_view text) {
                         // The callback gets only a view of the text, so the text is copied to
                         // outlast the call.
                         texts[entry.ref] = std::string(text);
                     },
                     {});
        return texts;
    }

    RadicaleServer server;
    // Ten right passwords, because a test may open several sources and each of them may ask again.
    QueuedCredentials credentials{std::vector<std::string>(10, RadicaleServer::kPassword)};
};

TEST_F(CardDavSourceTest, FindsTheOnlyAddressBookFromTheServersAddress) {
    server.PutAddressBook("/alice/family/", Cards(3));
    const auto source = Open(server.Url("/"));
    // The source is known by the address book it found and not by the address typed in, so both
    // ways in below give the same Id.
    EXPECT_EQ(source->Id(), server.Url("/alice/family/"));
    EXPECT_EQ(source->List({}).entries.size(), 3u);
    // Finding the book and listing it take several requests, yet the password is reported as
    // accepted once.
    ASSERT_EQ(credentials.accepted.size(), 1u);
    EXPECT_EQ(credentials.accepted[0], server.Url("") + " alice secret");
    EXPECT_FALSE(credentials.asked.at(0).refused);
    // The well-known address redirects (301) to the server's root, password and all.
    EXPECT_EQ(Open(server.Url("/.well-known/carddav"))->Id(), server.Url("/alice/family/"));
}

TEST_F(CardDavSourceTest, OpensTheAddressBooksOwnUrlAndAUserInTheUrl) {
    server.PutAddressBook("/alice/family/", Cards(2));
    server.MakeAddressBook("/alice/work/", "Work");
    const auto source = contactsync::OpenCardDavSource(kLink, 
        {server.Url("/alice/work/").insert(7, "alice@"), "", ""}, credentials, {});
    // The Id carries no user name, so the same book has one Id however the user was given.
    EXPECT_EQ(source->Id(), server.Url("/alice/work/"));
    // The work book has no cards while the family book has two: an empty listing shows that the
    // right one was opened.
    EXPECT_TRUE(source->List({}).entries.empty());
}

TEST_F(CardDavSourceTest, OneOfSeveralAddressBooksByNameByChoiceOrNone) {
    server.PutAddressBook("/alice/family/", Cards(2));
    server.MakeAddressBook("/alice/work/", "Work contacts");
    // Case doesn't count: the book is called "Work contacts".
    EXPECT_EQ(Open(server.Url("/"), "work contacts")->Id(), server.Url("/alice/work/"));
    EXPECT_EQ(Open(server.Url("/"), "family")->Id(), server.Url("/alice/family/"));

    std::vector<std::string> offered;
    // The chooser answers with a position in the names it was given. A name that isn't there would
    // give the list's size, which is no valid position.
    const auto chosen = Open(server.Url("/"), "", [&](const std::vector<std::string>& names) {
        offered = names;
        return std::optional<std::size_t>(
            std::find(names.begin(), names.end(), "Work contacts") - names.begin());
    });
    EXPECT_EQ(chosen->Id(), server.Url("/alice/work/"));
    EXPECT_EQ(offered.size(), 2u);

    // A chooser that returns nothing means the user backed out, which is told apart from an error
    // by its own exception type.
    EXPECT_THROW(Open(server.Url("/"), "", [](const auto&) { return std::nullopt; }),
                 SourceCancelled);
    try {
        Open(server.Url("/"), "holidays");
        FAIL() << "no address book is called holidays";
    } catch (const SourceError& error) {
        // The message has to name the books there are, so that the user can correct the name.
        EXPECT_NE(std::string(error.what()).find("\"Work contacts\""), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(Open(server.Url("/")), SourceError) << "several books and no chooser";
}

// An address book synced before is asked whether anything changed and nothing else; a
// server's address, or a book named among several, is still looked for.
TEST_F(CardDavSourceTest, AnAddressBookSyncedBeforeIsNotLookedForAgain) {
    server.PutAddressBook("/alice/family/", Cards(3));
    const std::string book = server.Url("/alice/family/");
    // Counts the requests it takes to open the source and list it once. The last argument holds
    // the Ids of books synced before; the listing must be complete whichever way the book was
    // reached.
    const auto Requests = [&](const std::string& url, const std::string& named,
                              std::vector<std::string> known) {
        const int before = server.RequestsReceived();
        const auto source = contactsync::OpenCardDavSource(kLink, {url, RadicaleServer::kUser, named},
                                                           credentials, {}, known);
        EXPECT_EQ(source->Id(), book);
        EXPECT_EQ(source->List({}).entries.size(), 3u);
        return server.RequestsReceived() - before;
    };
    // A known book costs the listing alone; an unknown one costs a check that it is an address
    // book as well, hence 1 and 2. The server's address needs a search on top of that even when
    // the book it leads to is known.
    EXPECT_EQ(Requests(book, "", {book}), 1);
    EXPECT_EQ(Requests(book, "", {}), 2);
    EXPECT_GT(Requests(server.Url("/"), "", {book}), 2);
    EXPECT_GT(Requests(server.Url("/"), "family", {book}), 2);
}

TEST_F(CardDavSourceTest, AFirstListingBringsTheCardsAlongAndLaterFetchesGoInBatches) {
    server.PutAddressBook("/alice/family/", Cards(450));
    const auto source = Open(server.Url("/alice/family/"));
    // Taken after opening, so that only the listing and the fetch are counted.
    const int before = server.RequestsReceived();
    const Listing listing = source->List({});
    ASSERT_EQ(listing.entries.size(), 450u);
    EXPECT_FALSE(listing.token.empty());

    // The cards came with the listing: fetching them asks nothing more.
    std::vector<std::size_t> progress;
    // Returning true lets the fetch go on; the total must be the same at each call.
    const auto record = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 450u);
        progress.push_back(done);
        return true;
    };
    std::map<std::string, SourceEntry> received;
    const auto receive = [&](const SourceEntry& entry, std::string_view text) {
        received[entry.ref] = entry;
        // The card's file is named after its UID: /alice/family/person-7.vcf gives person-7.vcf,
        // and without the last four characters person-7. This shows that each text came with its
        // own ref.
        const std::string name = entry.ref.substr(entry.ref.rfind('/') + 1);
        EXPECT_NE(text.find("UID:" + name.substr(0, name.size() - 4)), std::string_view::npos)
            << entry.ref;
    };
    source->Fetch(Refs(listing), receive, record);
    // This one request is the listing itself.
    EXPECT_EQ(server.RequestsReceived() - before, 1);
    // Cards already at hand are delivered in one step, so progress goes from 0 straight to the
    // total.
    EXPECT_EQ(progress, (std::vector<std::size_t>{0, 450}));
    ASSERT_EQ(received.size(), 450u);
    // The version that comes with a text must be the one in the listing. A card that never came
    // would be an empty entry here and fail the comparison.
    for (const SourceEntry& entry : listing.entries)
        EXPECT_EQ(received[entry.ref], entry);

    // Asked for without a listing: addressbook-multiget, 200 at a time.
    progress.clear();
    received.clear();
    // A new source holds no cards from the listing, so it has to ask for all 450: two batches of
    // 200 and one of 50, with progress told after each.
    Open(server.Url("/alice/family/"))->Fetch(Refs(listing), receive, record);
    EXPECT_EQ(progress, (std::vector<std::size_t>{0, 200, 400, 450}));
    ASSERT_EQ(received.size(), 450u);
    for (const SourceEntry& entry : listing.entries)
        EXPECT_EQ(received[entry.ref], entry);
}

TEST_F(CardDavSourceTest, TheWholeListingWhereTheServerGivesNoChanges) {
    server.PutAddressBook("/alice/family/", Cards(5));
    const auto source = Open(server.Url("/alice/family/"));
    Listing stale = source->List({});
    // Two entries and a token the server never gave out. If the source trusted this state it would
    // return two entries, so five prove that it went back to the whole listing.
    stale.entries.resize(2);
    stale.token = "http://radicale.org/ns/sync/0000";
    const Listing whole = source->List(stale);
    EXPECT_EQ(whole.entries.size(), 5u);
    EXPECT_EQ(FetchAll(*source, whole).size(), 5u);
}

TEST_F(CardDavSourceTest, SeesChangesThroughTheSyncToken) {
    server.PutAddressBook("/alice/family/", Cards(20));
    const auto source = Open(server.Url("/alice/family/"));
    const Listing first = source->List({});
    // One card changed, one removed and one added, so the count stays at 20 - 1 + 1 = 20 and can't
    // show by itself that the changes arrived.
    server.PutCard("/alice/family/person-3.vcf", Card(3, "NOTE:changed\r\n"));
    server.DeleteCard("/alice/family/person-4.vcf");
    server.PutCard("/alice/family/new.vcf", Card(99));

    const Listing changed = source->List(first);
    EXPECT_NE(changed.token, first.token);
    // List returns the full state with the changes worked into the old entries, and it has to
    // equal a listing made from nothing.
    EXPECT_EQ(Sorted(changed.entries), Sorted(source->List({}).entries));
    std::map<std::string, std::string> before, after;
    for (const SourceEntry& entry : first.entries)
        before[entry.ref] = entry.version;
    for (const SourceEntry& entry : changed.entries)
        after[entry.ref] = entry.version;
    EXPECT_EQ(after.size(), 20u);
    EXPECT_FALSE(after.contains("/alice/family/person-4.vcf"));
    EXPECT_TRUE(after.contains("/alice/family/new.vcf"));
    // The version is what tells a sync which cards to fetch: it must move for the changed card and
    // stay for an untouched one.
    EXPECT_NE(after["/alice/family/person-3.vcf"], before["/alice/family/person-3.vcf"]);
    EXPECT_EQ(after["/alice/family/person-5.vcf"], before["/alice/family/person-5.vcf"]);

    // A listing made by hand with a ref and no version or token, which is enough since only the
    // refs are used.
    const auto texts = FetchAll(*source, {{{"/alice/family/person-3.vcf", ""}}, ""});
    EXPECT_NE(texts.at("/alice/family/person-3.vcf").find("NOTE:changed"), std::string::npos);

    // With nothing changed the old entries come back in full; an empty answer here would look as
    // if all cards had been removed.
    const Listing unchanged = source->List(changed);
    EXPECT_EQ(Sorted(unchanged.entries), Sorted(changed.entries));
}

TEST_F(CardDavSourceTest, NothingChangedCostsTheBooksCheckAndOneListing) {
    server.PutAddressBook("/alice/family/", Cards(30));
    // The source that made this listing is gone at the end of the line, so what the next one knows
    // of the earlier sync comes from the listing alone.
    const Listing first = Open(server.Url("/alice/family/"))->List({});

    const int before = server.RequestsReceived();
    const auto again = Open(server.Url("/alice/family/"));
    const Listing unchanged = again->List(first);
    EXPECT_EQ(Sorted(unchanged.entries), Sorted(first.entries));
    // One request to check the book when opening and one to ask for changes.
    EXPECT_EQ(server.RequestsReceived() - before, 2);
    std::size_t fetched = 0;
    // Without refs there is nothing to ask for: no callback and no further request.
    again->Fetch({}, [&](const SourceEntry&, std::string_view) { ++fetched; }, {});
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(server.RequestsReceived() - before, 2);
}

TEST_F(CardDavSourceTest, AnEntryGoneSinceTheListingIsLeftOut) {
    server.PutAddressBook("/alice/family/", Cards(3));
    const Listing listing = Open(server.Url("/alice/family/"))->List({});
    server.DeleteCard("/alice/family/person-1.vcf");
    // The new source has none of the texts, so it must ask for person-1 and learns that it is
    // gone. That card is passed over without an error and the other two arrive.
    EXPECT_EQ(FetchAll(*Open(server.Url("/alice/family/")), listing).size(), 2u);
}

TEST_F(CardDavSourceTest, AWrongPasswordIsAskedAgainThenRefused) {
    server.PutAddressBook("/alice/family/", Cards(1));
    // The second password is the right one. The first must come back as refused and only the
    // second may be reported as accepted, since an accepted password is one worth keeping.
    QueuedCredentials wrong({"guess", "secret"});
    const auto source = contactsync::OpenCardDavSource(kLink, {server.Url("/"), "alice", ""}, wrong, {});
    ASSERT_GE(wrong.asked.size(), 2u);
    EXPECT_TRUE(wrong.asked[1].refused);
    EXPECT_EQ(wrong.accepted, (std::vector<std::string>{server.Url("") + " alice secret"}));

    // Both are wrong, so the third question finds the queue empty and the source gives up with the
    // server's 401.
    QueuedCredentials never({"guess", "again"});
    try {
        contactsync::OpenCardDavSource(kLink, {server.Url("/alice/family/"), "alice", ""}, never, {});
        FAIL() << "the password was wrong";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(server.Url("/alice/family/")), std::string::npos) << message;
        EXPECT_NE(message.find("401"), std::string::npos) << message;
        // The message may be shown or logged, so no password may be in it.
        EXPECT_EQ(message.find("guess"), std::string::npos) << message;
    }
    EXPECT_EQ(never.asked.size(), 3u);
    EXPECT_TRUE(never.accepted.empty());
}

TEST_F(CardDavSourceTest, NoUserNameForAServerThatWantsOne) {
    try {
        // Without a user name there is nobody to ask a password for: the 401 becomes the error at
        // once, and the credentials see no question.
        contactsync::OpenCardDavSource(kLink, {server.Url("/"), "", ""}, credentials, {});
        FAIL() << "Radicale asks who it is";
    } catch (const SourceError& error) {
        EXPECT_NE(std::string(error.what()).find("401"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(credentials.asked.empty());
}

TEST_F(CardDavSourceTest, AServerStoppedMidwayIsAnErrorNamingIt) {
    server.PutAddressBook("/alice/family/", Cards(450));
    // Listed by another source on purpose. The one below then holds no cards, and its fetch really
    // goes to the server in batches.
    const Listing listing = Open(server.Url("/alice/family/"))->List({});
    const auto source = Open(server.Url("/alice/family/"));
    std::size_t received = 0;
    try {
        source->Fetch(Refs(listing), [&](const SourceEntry&, std::string_view) { ++received; },
                      [&](std::size_t done, std::size_t) {
                          // Progress is told between batches, so the server stops after the first
                          // 200 cards were delivered and before the next 200 are asked for.
                          if (done == 200)
                              server.Stop();
                          return true;
                      });
        FAIL() << "the server was stopped";
    } catch (const SourceError& error) {
        EXPECT_NE(std::string(error.what()).find(server.Url("/alice/family/")), std::string::npos)
            << error.what();
    }
    // Cards delivered before the failure stay delivered; the exception doesn't take them back, so
    // a caller has to expect part of a fetch.
    EXPECT_EQ(received, 200u);
    // The source reports the lost server again on the next call and doesn't fall back on what it
    // knew.
    EXPECT_THROW(source->List({}), SourceError);
}

TEST_F(CardDavSourceTest, AFetchStopsWhenProgressSaysSo) {
    server.PutAddressBook("/alice/family/", Cards(250));
    const Listing listing = Open(server.Url("/alice/family/"))->List({});
    const auto source = Open(server.Url("/alice/family/"));
    std::size_t received = 0;
    // Progress is called with 0 first, which lets the fetch begin, and with 200 after the first
    // batch, which ends it. The last 50 cards are never asked for.
    EXPECT_THROW(source->Fetch(Refs(listing),
                               [&](const SourceEntry&, std::string_view) { ++received; },
                               [](std::size_t done, std::size_t) { return done < 200; }),
                 SourceCancelled);
    EXPECT_EQ(received, 200u);
}

// ---- Answers Radicale doesn't give ----

struct CannedCase {
    const char* name;
    QByteArray answer;
    // A part of the message; the rest of it, such as the address, is checked by the test itself.
    const char* expected;
};

// GoogleTest prints the case by its name and not as the bytes of the struct.
void PrintTo(const CannedCase& test, std::ostream* out) {
    *out << test.name;
}

class CardDavCannedAnswerTest : public ::testing::TestWithParam<CannedCase> {};

TEST_P(CardDavCannedAnswerTest, IsAnErrorNamingTheAddress) {
    // The same bytes answer whatever is asked, so the error may come on opening or only on
    // listing. Both calls are in the try block because either is right.
    CannedHttpServer canned(GetParam().answer);
    const std::string url = "http://127.0.0.1:" + std::to_string(canned.port()) + "/book/";
    QueuedCredentials credentials({"secret"});
    try {
        auto source = contactsync::OpenCardDavSource(kLink, {url, "alice", ""}, credentials, {});
        source->List({});
        FAIL() << "the answer can't be used";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(url), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    }
}

// A web page sent with status 200, XML that stops in the middle, and an error status: each has to
// give its own reason. The case's name becomes the end of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Answers, CardDavCannedAnswerTest,
    ::testing::Values(
        CannedCase{"html", CannedHttpServer::Answer("200 OK", "Content-Type: text/html\r\n",
                                                    "<html><body>Welcome</body></html>"),
                   "not a WebDAV multistatus"},
        CannedCase{"broken_xml",
                   CannedHttpServer::Answer("207 Multi-Status", "",
                                            "<d:multistatus xmlns:d=\"DAV:\"><d:response>"),
                   "multistatus can't be read"},
        CannedCase{"server_error",
                   CannedHttpServer::Answer("500 Internal Server Error", "", "oops"),
                   "HTTP 500 Internal Server Error"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- Servers that misbehave ----

// Qt's warnings while it lives: a failed exchange is to be told once, by its error, and not
// also by Qt on standard error.
class QtWarnings {
public:
    // Qt has one message handler for the whole process, so the one before is kept and put back by
    // the destructor. The list is emptied because it outlives the object and may hold the messages
    // of an earlier test.
    QtWarnings() : previous_(qInstallMessageHandler(&Keep)) { Seen().clear(); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    // A copy would put the old handler back a second time, possibly while the other object is
    // still meant to be listening.
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    static std::vector<std::string>& Seen() {
        // Static, because Qt's handler is a plain function and has no object to write to.
        static std::vector<std::string> seen;
        return seen;
    }

private:
    static void Keep(QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Debug and info messages are dropped; warnings and anything graver count as noise on
        // standard error.
        if (type != QtDebugMsg && type != QtInfoMsg)
            Seen().push_back(message.toStdString());
    }

    QtMessageHandler previous_;
};

struct StalledCase {
    const char* name;
    const char* mode;
    // Fields that a case leaves out keep their defaults.
    TransferLimits limits;
    const char* expected;
};

void PrintTo(const StalledCase& test, std::ostream* out) {
    *out << test.name;
}

class CardDavStalledServerTest : public ::testing::TestWithParam<StalledCase> {};

TEST_P(CardDavStalledServerTest, IsGivenUpWithTheReason) {
    MisbehavingServer server(GetParam().mode);
    const std::string url = server.Url("/book/");
    const QUrl address(QString::fromStdString(url));
    QueuedCredentials credentials({});
    // The client is used directly here, because the limits are given to its constructor.
    contactsync::carddav::HttpClient http(address, "", credentials, kLink, GetParam().limits);
    // Listens from just before the request until the end of the test, so it also hears what Qt
    // says while the failed exchange is cleaned up.
    const QtWarnings warnings;
    try {
        http.Send("PROPFIND", address, 0, {});
        ADD_FAILURE() << "no whole answer came";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(url), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    }
    EXPECT_EQ(QtWarnings::Seen(), std::vector<std::string>{});
    // Exactly one request: an exchange that was given up is not tried again, which would double
    // the wait.
    EXPECT_EQ(server.Stop(), std::vector<std::string>{"PROPFIND /book/"});
}

// One limit short in each case, the others at their defaults, so that only the one under test
// can end the exchange; their lengths differ, so that the message tells which did.
INSTANTIATE_TEST_SUITE_P(
    Servers, CardDavStalledServerTest,
    ::testing::Values(
        StalledCase{"drip", "drip", {.windowMs = 3'000},
                    "timed out: the server sent less than 4 kB in 3 seconds"},
        StalledCase{"silence", "silence", {.timeoutMs = 2'000},
                    "timed out: the server sent nothing for 2 seconds"},
        StalledCase{"silence_in_a_window", "silence", {.windowMs = 3'000},
                    "timed out: the server sent nothing for 3 seconds"},
        StalledCase{"cut", "cut", {},
                    "the server closed the connection before its answer was complete"}),
    [](const auto& test) { return std::string(test.param.name); });

// Cancel pressed while a request waits on a server that answers nothing: the request ends at
// the next look at the cancel check (every 100 ms), long before any limit, with SourceCancelled
// (the session says "Cancelled: nothing was changed."), and the connection is closed.
TEST(CardDavCancel, EndsARequestWaitingOnASilentServer) {
    MisbehavingServer server("silence");
    // Both flag and clock: the timer is invalid until Cancel is pressed, and from then on it tells
    // how long ago that was.
    QElapsedTimer sinceCancel;
    const std::size_t kRequestsBeforeCancel = 1;
    const contactsync::CardDavLink link{contactsync::carddav::CreateHttpTransport, [&] {
                                            // Pressed once the server has the request.
                                            if (!sinceCancel.isValid() &&
                                                server.Requests().size() >= kRequestsBeforeCancel)
                                                sinceCancel.start();
                                            // Stays true once pressed, so each later look at the
                                            // check gives the same answer.
                                            return sinceCancel.isValid();
                                        }};
    QueuedCredentials credentials({});
    EXPECT_THROW(contactsync::OpenCardDavSource(link, {server.Url("/book/"), "", ""}, credentials, {}),
                 SourceCancelled);
    // If the request had ended some other way the timer might never have started, and the time
    // below would mean nothing.
    ASSERT_TRUE(sinceCancel.isValid());
    // The goal is 100 ms; the bound only tells a cancelled request from one that ran its course.
    EXPECT_LT(sinceCancel.elapsed(), 5'000);
    // The cancelled request is the only one; nothing is sent after it.
    EXPECT_EQ(server.Stop(), std::vector<std::string>{"PROPFIND /book/"});
}

// Nothing is sent once Cancel was pressed.
TEST(CardDavCancel, NothingIsSentOnceCancelled) {
    MisbehavingServer server("silence");
    // Cancelled from the beginning, so the check must be looked at before the first request and
    // not only while waiting for an answer.
    const contactsync::CardDavLink link{contactsync::carddav::CreateHttpTransport,
                                        [] { return true; }};
    QueuedCredentials credentials({});
    EXPECT_THROW(contactsync::OpenCardDavSource(link, {server.Url("/book/"), "", ""}, credentials, {}),
                 SourceCancelled);
    EXPECT_EQ(server.Stop(), std::vector<std::string>{});
}

TEST(CardDavAuthentication, DigestOnlyIsNamedAndNotTakenForAWrongPassword) {
    MisbehavingServer server("digest");
    const std::string url = server.Url("/book/");
    // Three passwords are ready but only one question is expected: the server takes no Basic
    // authentication, so another password couldn't help.
    QueuedCredentials credentials({"secret", "secret", "secret"});
    try {
        contactsync::OpenCardDavSource(kLink, {url, "alice", ""}, credentials, {});
        FAIL() << "the server takes no Basic authentication";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(url + ": HTTP 401"), std::string::npos) << message;
        EXPECT_NE(message.find("asks for Digest authentication"), std::string::npos) << message;
        // The word would blame the password, which the server never judged.
        EXPECT_EQ(message.find("refused"), std::string::npos) << message;
    }
    ASSERT_EQ(credentials.asked.size(), 1u);
    EXPECT_FALSE(credentials.asked[0].refused);
    EXPECT_TRUE(credentials.accepted.empty());
}

TEST(CardDavAuthentication, TheSchemesAChallengeNames) {
    // The traps are commas and scheme names inside quoted text, escaped quotes, a token ending in
    // "==", and spaces around the equals sign. A scheme named twice is listed once, its spelling
    // is kept as sent, and a parameter without a scheme gives nothing.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Basic realm=\"x\"", {"Basic"}},
        {"Digest realm=\"a, b\", qop=\"auth\", algorithm=SHA-256, nonce=\"n\", "
         "Digest realm=\"a\", algorithm=MD5",
         {"Digest"}},
        {"Digest realm=\"x\", Basic realm=\"x\"", {"Digest", "Basic"}},
        {"Negotiate abc==, NTLM", {"Negotiate", "NTLM"}},
        {"Bearer", {"Bearer"}},
        {"Digest realm=\"say \\\"Basic x\\\", then, Basic y\"", {"Digest"}},
        {"basic realm = \"spaced\"", {"basic"}},
        {"", {}},
        {"realm=\"no scheme\"", {}},
    };
    for (const auto& [header, schemes] : cases)
        EXPECT_EQ(contactsync::carddav::ChallengedSchemes(header), schemes) << header;
}

// The count is a range, so that the client's own bound can change without breaking the test, as
// long as there is one.
struct ChangesCase {
    const char* mode;
    // How many sync-collection requests the client may send before it gives up.
    std::size_t fewest;
    std::size_t most;
};

void PrintTo(const ChangesCase& test, std::ostream* out) {
    *out << test.mode;
}

class CardDavEndlessChangesTest : public ::testing::TestWithParam<ChangesCase> {};

TEST_P(CardDavEndlessChangesTest, AreAnErrorAfterBoundedRequests) {
    MisbehavingServer server(GetParam().mode);
    const std::string url = server.Url("/book/");
    QueuedCredentials credentials({});
    try {
        // Opening and listing are both inside the try block, but the expected message can come
        // only from asking for changes.
        contactsync::OpenCardDavSource(kLink, {url, "", ""}, credentials, {})->List({});
        FAIL() << "the server never finishes its changes";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(url + ": the server never finished sending its changes"),
                  std::string::npos)
            << message;
    }
    const std::vector<std::string> requests = server.Stop();
    // Only the requests for changes are counted; the PROPFIND that checks the book on opening is
    // left out.
    const auto reports = static_cast<std::size_t>(
        std::count(requests.begin(), requests.end(), "REPORT /book/"));
    EXPECT_GE(reports, GetParam().fewest);
    EXPECT_LE(reports, GetParam().most);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, CardDavEndlessChangesTest,
    ::testing::Values(
        // A new token and a card each time: the client stops asking before the server's own
        // bound of 3,000 requests.
        ChangesCase{"endless", 2, 2'999},
        // The same token again: going nowhere, seen at the second answer.
        ChangesCase{"stuck", 2, 2}),
    [](const auto& test) { return std::string(test.param.mode); });

// What is missing from changes cut short can't be asked for without a token: the whole
// listing is, and no card is taken for removed.
TEST(CardDavChanges, CutShortWithoutATokenTheWholeListingIsAskedFor) {
    MisbehavingServer server("tokenless");
    QueuedCredentials credentials({});
    const auto source =
        contactsync::OpenCardDavSource(kLink, {server.Url("/book/"), "", ""}, credentials, {});
    // Both cards must be there although the changes were cut short: a card missing from them is
    // not a card removed.
    EXPECT_EQ(Sorted(source->List({}).entries),
              (std::vector<SourceEntry>{{"/book/card-1.vcf", "\"1\""},
                                        {"/book/card-2.vcf", "\"2\""}}));
    // The check on opening, the changes that were cut short, and then the whole listing in their
    // place.
    EXPECT_EQ(server.Stop(), (std::vector<std::string>{"PROPFIND /book/", "REPORT /book/",
                                                      "PROPFIND /book/"}));
}

// The mode tells the server how to refuse. The list differs by mode, because a server with a ctag
// is asked for that first and for its listing only when the ctag has moved.
struct RefusedChangesCase {
    const char* mode;
    // The requests of a listing after the address book changed.
    std::vector<std::string> afterAChange;
};

void PrintTo(const RefusedChangesCase& test, std::ostream* out) {
    *out << test.mode;
}

class CardDavRefusedChangesTest : public ::testing::TestWithParam<RefusedChangesCase> {};

// A server that refused sync-collection once is not asked again: with nothing changed, a sync
// is one request, whether the address book has a ctag to ask for or only its listing.
TEST_P(CardDavRefusedChangesTest, AreNotAskedForAgain) {
    MisbehavingServer server(GetParam().mode);
    const std::string url = server.Url("/book/");
    QueuedCredentials credentials({});
    // The address is passed as a known book, so opening sends nothing and each request counted
    // below belongs to a listing.
    const auto source = contactsync::OpenCardDavSource(kLink, {url, "", ""}, credentials, {}, {url});
    std::size_t seen = 0;
    // Returns the requests that came after the previous call and moves the mark forward. Each call
    // uses up what it returns, so one has to follow each step, in order.
    const auto requestsSince = [&] {
        const std::vector<std::string> all = server.Requests();
        const std::vector<std::string> since(all.begin() + static_cast<std::ptrdiff_t>(seen),
                                             all.end());
        seen = all.size();
        return since;
    };
    const Listing first = source->List({});
    EXPECT_EQ(Sorted(first.entries), (std::vector<SourceEntry>{{"/book/card-1.vcf", "\"1\""},
                                                               {"/book/card-2.vcf", "\"2\""}}));
    // The changes are asked for and refused, then the listing is taken instead.
    EXPECT_EQ(requestsSince(), (std::vector<std::string>{"REPORT /book/", "PROPFIND /book/"}));

    // A new source, so the refusal can't be remembered by the object: it has to travel in the
    // listing handed over.
    const Listing unchanged =
        contactsync::OpenCardDavSource(kLink, {url, "", ""}, credentials, {}, {url})->List(first);
    EXPECT_EQ(Sorted(unchanged.entries), Sorted(first.entries));
    EXPECT_EQ(requestsSince(), std::vector<std::string>{"PROPFIND /book/"});

    // A state short of an entry (a sync that failed before it had a new card) or of a version
    // is not taken for the book as it is.
    for (const auto& cut : std::vector<std::function<void(Listing&)>>{
             [](Listing& kept) { kept.entries.pop_back(); },
             [](Listing& kept) { kept.entries.back().version.clear(); }}) {
        // A fresh copy for each cut, so the second doesn't start from a listing already short of
        // an entry.
        Listing kept = unchanged;
        cut(kept);
        // The state given is incomplete but the answer must be whole, and still for one request.
        EXPECT_EQ(Sorted(source->List(kept).entries), Sorted(first.entries));
        EXPECT_EQ(requestsSince(), std::vector<std::string>{"PROPFIND /book/"});
    }

    // Adds a card: the book goes from two entries to three.
    server.Change();
    const Listing changed = source->List(unchanged);
    EXPECT_EQ(changed.entries.size(), 3u);
    EXPECT_EQ(requestsSince(), GetParam().afterAChange);
    // The listing made after the change must again serve as a state to compare with, at the price
    // of one request.
    EXPECT_EQ(Sorted(source->List(changed).entries), Sorted(changed.entries));
    EXPECT_EQ(requestsSince(), std::vector<std::string>{"PROPFIND /book/"});
}

INSTANTIATE_TEST_SUITE_P(
    Servers, CardDavRefusedChangesTest,
    ::testing::Values(
        // Depth 0 for the ctag, then Depth 1 for the listing once it changed.
        RefusedChangesCase{"nosync", {"PROPFIND /book/", "PROPFIND /book/"}},
        RefusedChangesCase{"nosync_noctag", {"PROPFIND /book/"}}),
    [](const auto& test) { return std::string(test.param.mode); });

// ---- Large answers ----

// A first sync's changes bring the cards along, but no more of them are held for Fetch than
// 8 MB: the rest are asked for again, and every card arrives whole.
TEST(CardDavLargeAnswers, CardsBeyondWhatAListingKeepsAreAskedForAgain) {
    // 1,500 cards of about 20,000 bytes are some 30 MB, well over what a listing keeps.
    MisbehavingServer server("many", {"1500", "20000"});
    const std::string url = server.Url("/book/");
    QueuedCredentials credentials({});
    const auto source = contactsync::OpenCardDavSource(kLink, {url, "", ""}, credentials, {}, {url});
    const Listing listing = source->List({});
    ASSERT_EQ(listing.entries.size(), 1500u);
    std::map<std::string, std::size_t> received;
    source->Fetch(Refs(listing),
                  [&](const SourceEntry& entry, std::string_view text) {
                      // Cuts the number out of a ref: "/book/card-" is 11 characters and ".vcf" is
                      // 4, so /book/card-7.vcf gives "UID:u7". The line end keeps card 7 from
                      // matching card 70.
                      const std::string uid =
                          "UID:u" + entry.ref.substr(11, entry.ref.size() - 15) + "\n";
                      EXPECT_NE(text.find(uid), std::string_view::npos) << entry.ref;
                      // The last line is there, so the card wasn't cut where one piece of the
                      // answer ended and the next began.
                      EXPECT_TRUE(text.ends_with("END:VCARD\n")) << entry.ref;
                      // Counted and not just noted, so that a card delivered from the kept ones
                      // and again from a multiget shows up as 2.
                      ++received[entry.ref];
                  },
                  {});
    EXPECT_EQ(received.size(), 1500u);
    EXPECT_TRUE(std::all_of(received.begin(), received.end(),
                            [](const auto& card) { return card.second == 1; }));
    // One request for the listing, and about 1,100 remaining cards in batches of 200 make 6 more,
    // so about 7; the bounds leave room for one either way.
    const std::vector<std::string> requests = server.Stop();
    // 1,500 cards of 20 kB: about 400 kept, the others in multigets of 200.
    EXPECT_GE(requests.size(), 6u);
    EXPECT_LE(requests.size(), 8u);
    // No PROPFIND among them, as the book was passed as known.
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(),
                            [](const std::string& request) { return request == "REPORT /book/"; }));
}

// A card larger than 16 MB is not held: the others come, then an error names it.
TEST(CardDavLargeAnswers, ACardTooLargeIsNamedAfterTheOthers) {
    MisbehavingServer server("hugecard");
    const std::string url = server.Url("/book/");
    QueuedCredentials credentials({});
    const auto source = contactsync::OpenCardDavSource(kLink, {url, "", ""}, credentials, {}, {url});
    const Listing listing = source->List({});
    // The large card is listed like the others, since only its text is too big to hold.
    ASSERT_EQ(listing.entries.size(), 3u);
    std::vector<std::string> received;
    // The callback notes each ref as it comes, so what arrived before the exception is still there
    // to be checked after it.
    try {
        source->Fetch(Refs(listing),
                      [&](const SourceEntry& entry, std::string_view) {
                          received.push_back(entry.ref);
                      },
                      {});
        ADD_FAILURE() << "a card of 17 MB was taken";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(url + ": the card /book/card-2.vcf is larger than 16 MB"),
                  std::string::npos)
            << message;
    }
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"/book/card-1.vcf", "/book/card-3.vcf"}));
}

// An answer kept whole (discovery's) is bounded: one larger than the limit is an error naming
// the address, whatever the server sends.
TEST(CardDavLargeAnswers, AnAnswerKeptWholeIsBounded) {
    // 20,000 small entries: no single one is large, so only a limit on the whole answer can stop
    // it.
    MisbehavingServer server("many", {"20000", "100"});
    const std::string url = server.Url("/book/");
    const QUrl address(QString::fromStdString(url));
    QueuedCredentials credentials({});
    // 1 << 20 is 1,048,576 bytes, the 1 MB of the message. The limit is lowered so that a small
    // answer is enough to pass it.
    contactsync::carddav::HttpClient http(address, "", credentials, kLink, {.maxBodyBytes = 1 << 20});
    try {
        http.Send("PROPFIND", address, 1, {});
        ADD_FAILURE() << "an answer of 4 MB was kept";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(url + ": the server's answer is larger than 1 MB"),
                  std::string::npos)
            << message;
    }
}

TEST(CardDavRedirect, ToAnotherHostCarriesNoPassword) {
    // Made first, because the redirect needs its port. It answers 401 and asks for Basic, so the
    // test also covers a client that would send the password only on demand.
    CannedHttpServer other(CannedHttpServer::Answer(
        "401 Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n", ""));
    // localhost is another host than 127.0.0.1 as far as credentials go.
    CannedHttpServer first(CannedHttpServer::Answer(
        "307 Temporary Redirect",
        "Location: http://localhost:" + QByteArray::number(other.port()) + "/book/\r\n", ""));
    QueuedCredentials credentials({"secret"});
    const std::string url = "http://127.0.0.1:" + std::to_string(first.port()) + "/";
    EXPECT_THROW(contactsync::OpenCardDavSource(kLink, {url, "alice", ""}, credentials, {}), SourceError);
    ASSERT_EQ(first.requests().size(), 1u);
    // Compared in lower case, since header names may be written either way. The first host has to
    // get the password, or its absence at the second would prove nothing.
    EXPECT_TRUE(first.requests()[0].toLower().contains("authorization: basic"));
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].toLower().contains("authorization"));
}

// A certificate no authority signed, made for the test by openssl; nullopt where it can't.
std::optional<QSslConfiguration> SelfSignedTls(const std::filesystem::path& folder) {
    const QString key = QString::fromStdString((folder / "key.pem").string());
    const QString certificate = QString::fromStdString((folder / "certificate.pem").string());
    QProcess openssl;
    // The certificate names the address the test connects to, so the missing authority is what is
    // left to object to. The key is written without a passphrase so that it can be loaded below.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", key, "-out", certificate});
    // Also false when openssl isn't installed or takes longer than a minute.
    if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile keyFile(key), certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The key is read as RSA, which has to match the kind asked for in the command above.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
    return tls;
}

TEST(CardDavAddress, ACertificateNoAuthoritySignedIsRefusedBeforeAnythingIsSent) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    testsupport::TemporaryFolder folder("kinfolio-tls");
    const std::optional<QSslConfiguration> tls = SelfSignedTls(folder.path());
    // A machine without openssl skips the test, since that says nothing about the source.
    if (!tls)
        GTEST_SKIP() << "openssl made no certificate";
    // The server would answer with status 207, so a client that took the certificate would leave a
    // request behind.
    CannedHttpServer server(CannedHttpServer::Answer("207 Multi-Status", "", "<multistatus/>"),
                            &*tls);
    QueuedCredentials credentials({"secret"});
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    try {
        contactsync::OpenCardDavSource(kLink, {url, "alice", ""}, credentials, {});
        FAIL() << "the certificate was taken";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(url), std::string::npos) << message;
        EXPECT_NE(message.find("certificate"), std::string::npos) << message;
    }
    // Not even a request line got through, so the password didn't either.
    EXPECT_TRUE(server.requests().empty());
}

TEST(CardDavAddress, PlainHttpOnlyToTheLoopbackAddress) {
    QueuedCredentials credentials({"secret"});
    // An address in the local network is still another computer, and ftp is refused even on the
    // loopback address.
    for (const char* url : {"http://example.com/", "http://192.168.1.2:5232/", "ftp://127.0.0.1/",
                            "not an address"})
        EXPECT_THROW(contactsync::OpenCardDavSource(kLink, {url, "alice", ""}, credentials, {}),
                     SourceError)
            << url;
    // The address is turned down before a password is asked for, so the user isn't bothered for a
    // connection that can't be made.
    EXPECT_TRUE(credentials.asked.empty());
}

// Plain http goes to this computer only: localhost, 127.0.0.0/8 and ::1, as QUrl gives them.
TEST(CardDavAddress, TheLoopbackAddressesAndNoOther) {
    const std::pair<const char*, bool> cases[] = {
        {"http://localhost:5232/", true},
        {"http://LocalHost/", true},
        {"http://127.0.0.1:5232/alice/", true},
        {"http://127.255.255.254/", true},
        {"http://[::1]:5232/", true},
        {"http://[0:0:0:0:0:0:0:1]/", true},
        {"https://dav.example.org/", true},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://10.127.0.1/", false},
        {"http://[::2]/", false},
        {"http://[::ffff:192.168.1.2]/", false},
        {"http://1127.0.0.1/", false},
    };
    // Only the address is examined and nothing is contacted, so hosts that don't exist can be in
    // the table.
    for (const auto& [url, accepted] : cases) {
        const QUrl address(QString::fromLatin1(url));
        if (accepted)
            EXPECT_NO_THROW(contactsync::carddav::CheckScheme(address)) << url;
        else
            EXPECT_THROW(contactsync::carddav::CheckScheme(address), SourceError) << url;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Network replies and the canned server both run on this thread's event loop, which needs the
    // application object, so it is made before any test runs.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
