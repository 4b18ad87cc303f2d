#pragma once
// HTTP for the CardDAV source: one request at a time, waited for on the calling thread (which
// needs a QCoreApplication where Qt carries the exchange), through the system's transport
// (http_transport.h). Basic authentication with the password the Credentials give,
// sent only to the host the user named; redirects followed by hand so that one to another
// host never carries it; https, or plain http to the loopback address only.

#include "sync/carddav_source.h"
#include "sync/http_transport.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

namespace contactsync::carddav {

struct HttpResponse {
    int status = 0;
    QByteArray reason;
    QByteArray body;
    // Where the answer came from after any redirects.
    QUrl url;
};

class HttpClient {
public:
    // account: the address the user gave; its scheme, host and port are where the password
    // may go. Throws SourceError when the address is not one to use.
    HttpClient(const QUrl& account, std::string user, Credentials& credentials);

    // Sends method to url (depth: the Depth header, or none when negative) and returns the
    // answer whatever its status, after redirects and authentication. Throws SourceError
    // when no answer comes (naming the address and the network's reason) or the password is
    // refused for good.
    HttpResponse Send(const QByteArray& method, const QUrl& url, int depth, const QByteArray& body);

private:
    HttpResponse SendOnce(const QByteArray& method, const QUrl& url, int depth,
                          const QByteArray& body, bool withPassword);
    HttpResponse SendAuthenticated(const QByteArray& method, const QUrl& url, int depth,
                                   const QByteArray& body);
    bool SameServer(const QUrl& url) const;
    void AskPassword(bool refused, const QUrl& url);

    QUrl origin_;
    std::string server_;
    std::string user_;
    Credentials& credentials_;
    std::optional<std::string> password_;
    bool accepted_ = false;
    std::unique_ptr<HttpTransport> transport_;
};

// The address as messages show it: no user name or password.
std::string Shown(const QUrl& url);

// "https://host/path/: HTTP 404 Not Found"
std::string StatusText(const HttpResponse& response);

// Throws SourceError unless url is https, or http to a loopback address.
void CheckScheme(const QUrl& url);

// localhost, 127.0.0.0/8 or ::1: this computer itself.
bool IsLoopbackHost(const QString& host);

} // namespace contactsync::carddav
