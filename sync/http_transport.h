#pragma once
// One HTTP exchange with a server, through the system's HTTP stack: Qt's network module on
// Linux (http_transport_qt.cpp), WinHTTP on Windows (http_transport_winhttp.cpp), where Qt is
// built without its network module. Nothing but the exchange itself: no redirects followed,
// no credentials added, no cookies kept; the CardDAV client (carddav_http.h) does all that.

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>
#include <string>
#include <utility>

namespace contactsync::carddav {

struct HttpRequest {
    QByteArray method;
    // Without user information.
    QUrl url;
    // Depth, Content-Type, Authorization: name and value as sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A server that sends nothing for this long is taken for gone.
    int timeoutMs = 60'000;
};

struct HttpReply {
    // 0 when no answer came; failure then says why, in the system's words.
    int status = 0;
    std::string failure;
    QByteArray reason;
    QByteArray body;
    // The Location header as sent, empty without one.
    QByteArray location;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Waits for the answer on the calling thread.
    virtual HttpReply Exchange(const HttpRequest& request) = 0;
};

// This system's transport.
std::unique_ptr<HttpTransport> CreateHttpTransport();

} // namespace contactsync::carddav
