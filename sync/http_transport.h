#pragma once
// One HTTP exchange with a server, through the system's HTTP stack: Qt's network module on
// Linux (http_transport_qt.cpp), WinHTTP on Windows (http_transport_winhttp.cpp), where Qt is
// built without its network module. Nothing but the exchange itself: no redirects followed,
// no credentials added, no cookies kept; the CardDAV client (carddav_http.h) does all that.

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <QByteArrayView>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace contactsync::carddav {

// How long an exchange may take. Two bounds, for two ways a server stalls: one that sends
// nothing, and one that drips its answer a byte at a time (which resets any wait for silence).
struct TransferLimits {
    // Nothing sent or received for this long: the server is taken for gone.
    int timeoutMs = 60'000;
    // Fewer than minBytesPerWindow sent and received together in one window of windowMs
    // (windows counted from the request on): the exchange is given up.
    int windowMs = 60'000;
    qint64 minBytesPerWindow = 4096;
    // The most of an answer's body kept in HttpReply::body: more fails the exchange, since a
    // server's answer is not to fill the memory. An answer read piece by piece
    // (HttpRequest::receive) is bounded by its reader instead.
    qint64 maxBodyBytes = 128 << 20;
};

// Why an answer larger than limits.maxBodyBytes was given up, in the user's words.
inline std::string TooLargeText(const TransferLimits& limits) {
    return "the server's answer is larger than " + std::to_string(limits.maxBodyBytes >> 20) +
           " MB, more than Kinfolio takes";
}

// Polled while an exchange waits (about every 100 ms): true ends it at once, the user having
// pressed Cancel.
using CancelCheck = std::function<bool()>;

// Takes an answer's body piece by piece as it comes (status: the answer's). What it throws
// ends the exchange and comes out of Exchange.
using ReceiveBody = std::function<void(int status, QByteArrayView piece)>;

struct HttpRequest {
    QByteArray method;
    // Without user information.
    QUrl url;
    // Depth, Content-Type, Authorization: name and value as sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    TransferLimits limits;
    // Where set, takes the answer's body in place of HttpReply::body, so that no answer need be
    // held whole; an exchange that handed it a piece is never sent again.
    ReceiveBody receive;
    // Where set, ends the exchange once it says so (HttpReply::cancelled).
    CancelCheck cancelled;
};

// Which of the request's limits ended an exchange: nothing for timeoutMs (Silent), nothing in
// a window (SilentWindow), too little in a window (TooSlow).
enum class TimedOut { No, Silent, SilentWindow, TooSlow };

struct HttpReply {
    // 0 when no whole answer came; failure (or timedOut) then says why (the body was larger
    // than limits.maxBodyBytes, among others).
    int status = 0;
    std::string failure;
    TimedOut timedOut = TimedOut::No;
    // The request's cancel check ended the exchange.
    bool cancelled = false;
    QByteArray reason;
    QByteArray body;
    // The Location header as sent, empty without one.
    QByteArray location;
    // The WWW-Authenticate headers' challenges, several joined with ", " (RFC 9110 5.3).
    QByteArray authenticate;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Waits for the answer on the calling thread, the thread the transport was made on.
    virtual HttpReply Exchange(const HttpRequest& request) = 0;
};

// This system's transport, for the thread that calls it.
std::unique_ptr<HttpTransport> CreateHttpTransport();

// Makes a transport on the thread that will use it; the program's entry hands
// CreateHttpTransport down, a test its own.
using HttpTransportFactory = std::function<std::unique_ptr<HttpTransport>()>;

} // namespace contactsync::carddav
