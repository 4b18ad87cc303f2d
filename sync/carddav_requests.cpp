#include "sync/carddav_requests.h"

namespace contactsync::carddav {

Multistatus ExpectMultistatus(const HttpResponse& response) {
    if (response.status != 207)
        throw SourceError(StatusText(response) +
                          (response.status == 200
                               ? ": the server's answer is not a WebDAV multistatus."
                               : ""));
    return ParseMultistatus(response.body, Shown(response.url));
}

Multistatus Propfind(HttpClient& http, const QUrl& url, int depth, const QByteArray& props) {
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\" "
        "xmlns:CS=\"http://calendarserver.org/ns/\"><D:prop>" +
        props + "</D:prop></D:propfind>";
    return ExpectMultistatus(http.Send("PROPFIND", url, depth, body));
}

HttpResponse Report(HttpClient& http, const QUrl& url, int depth, const QByteArray& body) {
    return http.Send("REPORT", url, depth, body);
}

QString PathOf(const QUrl& base, const QString& href) {
    return base.resolved(QUrl(href)).path(QUrl::FullyEncoded);
}

bool SameCollection(const QString& a, const QString& b) {
    auto trimmed = [](const QString& path) {
        return path.endsWith('/') ? QStringView(path).chopped(1) : QStringView(path);
    };
    return trimmed(a) == trimmed(b);
}

} // namespace contactsync::carddav
