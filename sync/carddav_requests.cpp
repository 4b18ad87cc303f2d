/*
 * Builds and sends the WebDAV requests and turns their answers into multistatus data, by two
 * routes. Propfind takes the body whole and parses it once its status is known to be 207;
 * SendStreamed parses pieces as they arrive, leaving other statuses to its caller, who can pass
 * the response to Expect207.
 */
#include "sync/carddav_requests.h"

#include <optional>

namespace contactsync::carddav {

void Expect207(const HttpResponse& response) {
    if (response.status != 207)
        throw SourceError(StatusText(response) +
                          (response.status == 200
                               ? ": the server's answer is not a WebDAV multistatus."
                               : ""));
}

Multistatus ExpectMultistatus(const HttpResponse& response) {
    Expect207(response);
    return ParseMultistatus(response.body, Shown(response.url));
}

StreamedAnswer SendStreamed(HttpClient& http, const QByteArray& method, const QUrl& url,
                            int depth, const QByteArray& body, const TakeResponse& take) {
    std::optional<MultistatusReader> reader;
    const ReceiveBody receive = [&](int status, QByteArrayView piece) {
        // Pieces of any other answer are dropped here, so an error page never reaches the XML
        // reader.
        if (status != 207)
            return;
        if (!reader)
            reader.emplace(Shown(url), take);
        reader->Add(piece);
    };
    StreamedAnswer answer{http.Send(method, url, depth, body, receive), {}};
    if (answer.response.status == 207) {
        // A 207 without a body brought no piece, so the reader is made here for Finish to reject
        // the empty answer.
        if (!reader)
            reader.emplace(Shown(url), take);
        answer.syncToken = reader->Finish();
    }
    return answer;
}

// props goes in unescaped, so it must be well-formed XML using only the prefixes declared here.
QByteArray PropfindBody(const QByteArray& props) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\" "
           "xmlns:CS=\"http://calendarserver.org/ns/\"><D:prop>" +
           props + "</D:prop></D:propfind>";
}

Multistatus Propfind(HttpClient& http, const QUrl& url, int depth, const QByteArray& props) {
    return ExpectMultistatus(http.Send("PROPFIND", url, depth, PropfindBody(props)));
}

HttpResponse Report(HttpClient& http, const QUrl& url, int depth, const QByteArray& body) {
    return http.Send("REPORT", url, depth, body);
}

QString PathOf(const QUrl& base, const QString& href) {
    // With base path /dav/book/, the href a%20b.vcf gives /dav/book/a%20b.vcf; a full URL keeps
    // only its path.
    return base.resolved(QUrl(href)).path(QUrl::FullyEncoded);
}

bool SameCollection(const QString& a, const QString& b) {
    auto trimmed = [](const QString& path) {
        // Drops one slash at most: /book/ equals /book, but /book// does not.
        return path.endsWith('/') ? QStringView(path).chopped(1) : QStringView(path);
    };
    return trimmed(a) == trimmed(b);
}

} // namespace contactsync::carddav
