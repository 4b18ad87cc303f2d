/*
 * Finds the URL of one CardDAV address book, starting from whatever address the user gave.
 * FindAddressBook asks that address about itself and is done if it is an address book; otherwise
 * HomeSet follows the server's hints to the collection that holds the user's books, BooksIn lists
 * them and Pick settles on one by name, by being the only one, or by asking. Every request goes
 * through the same HttpClient, which is also told of the addresses the server names.
 */
#include "sync/carddav_discovery.h"

#include "sync/carddav_requests.h"

#include <vector>

namespace contactsync::carddav {
namespace {

const QByteArray kWhereProps =
    "<D:resourcetype/><D:current-user-principal/><C:addressbook-home-set/>";

struct Book {
    QUrl url;
    QString name;
    QString segment;
};

// The D: and C: prefixes used in props are bound by the wrapper element here. Depth 0 asks about
// the resource itself, 1 also about its direct children.
HttpResponse AskProps(HttpClient& http, const QUrl& url, int depth, const QByteArray& props) {
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop>" +
        props + "</D:prop></D:propfind>";
    return http.Send("PROPFIND", url, depth, body);
}

// What the address answers about itself; an address that is no WebDAV resource answers
// nothing (empty). The addresses it names are absolute, and the client told of them.
DavResponse AskWhere(HttpClient& http, const QUrl& url) {
    const HttpResponse response = AskProps(http, url, 0, kWhereProps);
    // These mean that nothing useful lives at this address, which lets HomeSet try elsewhere;
    // other statuses are left to ExpectMultistatus.
    if (response.status == 404 || response.status == 405 || response.status == 501)
        return {};
    Multistatus answer = ExpectMultistatus(response);
    if (answer.responses.empty())
        return {};
    DavResponse self = answer.responses.front();
    auto absolute = [&](QString& href) {
        const QUrl named = response.url.resolved(QUrl(href));
        http.Named(named, response.url);
        href = named.toString(QUrl::FullyEncoded);
    };
    // An answer about itself without an href is about the address asked.
    absolute(self.href);
    if (!self.principal.isEmpty())
        absolute(self.principal);
    if (!self.homeSet.isEmpty())
        absolute(self.homeSet);
    return self;
}

// Takes the shortest way that works: the home set named at the start address, else the one named
// by the principal found there, else by the principal that the host's well-known address names.
QUrl HomeSet(HttpClient& http, const QUrl& start, const DavResponse& here) {
    if (!here.homeSet.isEmpty())
        return QUrl(here.homeSet);
    QString principal = here.principal;
    if (principal.isEmpty())
        principal = AskWhere(http, start.resolved(QUrl("/.well-known/carddav"))).principal;
    if (principal.isEmpty())
        throw SourceError(Shown(start) + ": the server names no address books for this user.");
    const DavResponse owner = AskWhere(http, QUrl(principal));
    if (owner.homeSet.isEmpty())
        throw SourceError(Shown(QUrl(principal)) +
                          ": the server names no address books for this user.");
    return QUrl(owner.homeSet);
}

std::vector<Book> BooksIn(HttpClient& http, const QUrl& home) {
    const HttpResponse answered = AskProps(http, home, 1, "<D:resourcetype/><D:displayname/>");
    const Multistatus answer = ExpectMultistatus(answered);
    std::vector<Book> books;
    for (const DavResponse& response : answer.responses) {
        // A depth 1 answer also covers the home collection itself and children of other kinds.
        if (!response.addressBook)
            continue;
        Book book;
        book.url = home.resolved(QUrl(response.href));
        http.Named(book.url, answered.url);
        // Empty parts are skipped because collection paths usually end in a slash:
        // "/dav/ann/contacts/" gives "contacts", not an empty segment.
        const QStringList segments = book.url.path().split('/', Qt::SkipEmptyParts);
        book.segment = segments.isEmpty() ? QString() : segments.back();
        book.name = response.displayName.isEmpty() ? book.segment : response.displayName;
        books.push_back(std::move(book));
    }
    return books;
}

std::string Names(const std::vector<Book>& books) {
    std::string names;
    for (const Book& book : books)
        names += (names.empty() ? "\"" : ", \"") + book.name.toStdString() + "\"";
    return names;
}

// Returns a reference into books, so the caller has to use or copy it while the vector lives.
const Book& Pick(const std::vector<Book>& books, const QUrl& home, const std::string& wanted,
          const ChooseAddressBook& choose) {
    if (books.empty())
        throw SourceError(Shown(home) + ": there is no address book.");
    // A wanted name is checked even when there is only one book, so a misspelt name fails instead
    // of silently giving another book. The first match by display name or path segment wins.
    if (!wanted.empty()) {
        const QString name = QString::fromStdString(wanted);
        for (const Book& book : books)
            if (book.name.compare(name, Qt::CaseInsensitive) == 0 ||
                book.segment.compare(name, Qt::CaseInsensitive) == 0)
                return book;
        throw SourceError(Shown(home) + ": no address book is called \"" + wanted +
                          "\"; there are " + Names(books) + ".");
    }
    if (books.size() == 1)
        return books.front();
    if (!choose)
        throw SourceError(Shown(home) + ": there are several address books (" + Names(books) +
                          "); name one.");
    // In the order of books, so that the chosen index fits both lists.
    std::vector<std::string> names;
    for (const Book& book : books)
        names.push_back(book.name.toStdString());
    const std::optional<std::size_t> chosen = choose(names);
    if (!chosen)
        throw SourceCancelled();
    if (*chosen >= books.size())
        throw SourceError(Shown(home) + ": no such address book.");
    return books[*chosen];
}

} // namespace

QUrl FindAddressBook(HttpClient& http, const QUrl& start, const std::string& wanted,
                     const ChooseAddressBook& choose) {
    const DavResponse here = AskWhere(http, start);
    // An address that is itself a book settles the matter: neither wanted nor choose is consulted.
    if (here.addressBook)
        return QUrl(here.href);
    const QUrl home = HomeSet(http, start, here);
    const std::vector<Book> books = BooksIn(http, home);
    return Pick(books, home, wanted, choose).url;
}

} // namespace contactsync::carddav
