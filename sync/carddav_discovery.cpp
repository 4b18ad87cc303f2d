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

// What the address answers about itself; an address that is no WebDAV resource answers
// nothing (empty).
DavResponse AskWhere(HttpClient& http, const QUrl& url) {
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop>" +
        kWhereProps + "</D:prop></D:propfind>";
    const HttpResponse response = http.Send("PROPFIND", url, 0, body);
    if (response.status == 404 || response.status == 405 || response.status == 501)
        return {};
    Multistatus answer = ExpectMultistatus(response);
    if (answer.responses.empty())
        return {};
    DavResponse self = answer.responses.front();
    self.href = response.url.resolved(QUrl(self.href)).toString(QUrl::FullyEncoded);
    auto absolute = [&](QString& href) {
        if (!href.isEmpty())
            href = response.url.resolved(QUrl(href)).toString(QUrl::FullyEncoded);
    };
    absolute(self.principal);
    absolute(self.homeSet);
    return self;
}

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
    const Multistatus answer =
        Propfind(http, home, 1, "<D:resourcetype/><D:displayname/>");
    std::vector<Book> books;
    for (const DavResponse& response : answer.responses) {
        if (!response.addressBook)
            continue;
        Book book;
        book.url = home.resolved(QUrl(response.href));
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

const Book& Pick(const std::vector<Book>& books, const QUrl& home, const std::string& wanted,
          const ChooseAddressBook& choose) {
    if (books.empty())
        throw SourceError(Shown(home) + ": there is no address book.");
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
    if (here.addressBook)
        return QUrl(here.href);
    const QUrl home = HomeSet(http, start, here);
    const std::vector<Book> books = BooksIn(http, home);
    return Pick(books, home, wanted, choose).url;
}

} // namespace contactsync::carddav
