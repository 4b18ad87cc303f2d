#pragma once
// HTTP for the CardDAV source: one request at a time, waited for on the calling thread (which
// needs a QCoreApplication where Qt carries the exchange), through the system's transport
// (http_transport.h). Basic authentication with the password the Credentials give,
// sent only to the host the user named and to hosts of its own registrable domain that it
// names itself over https (Named); redirects followed by hand so that one to another host
// never carries it; https, or plain http to the loopback address only. A server that asks
// for another scheme only (Digest, NTLM) is told apart from one that refused the password.

#include "sync/carddav_source.h"
#include "sync/http_transport.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contactsync::carddav {

struct HttpResponse {
    int status = 0;
    QByteArray reason;
    QByteArray body;
    // Where the answer came from after any redirects.
    QUrl url;
    // The challenges of a 401 (WWW-Authenticate), as sent.
    QByteArray authenticate;
};

class HttpClient {
public:
    // account: the address the user gave; its scheme, host and port are where the password
    // may go. link: the transport, made here on the calling thread, and the user's Cancel.
    // limits: how long each exchange may take. Throws SourceError when the address is not one
    // to use.
    HttpClient(const QUrl& account, std::string user, Credentials& credentials,
               const CardDavLink& link, TransferLimits limits = {});

    // Sends method to url (depth: the Depth header, or none when negative) and returns the
    // answer whatever its status, after redirects and authentication. Throws SourceError
    // when no whole answer comes in the limits (naming the address and the network's reason,
    // or the limit), when the password is refused for good, or when the server asks for an
    // authentication scheme other than Basic only; SourceCancelled once the link's cancel
    // check says so, also while an answer is awaited.
    HttpResponse Send(const QByteArray& method, const QUrl& url, int depth, const QByteArray& body);

    // The same, each answer's body handed to receive piece by piece as it comes instead of
    // kept in HttpResponse::body (the answers of redirects and refusals too: receive is told
    // each one's status). What receive throws comes out of Send.
    HttpResponse Send(const QByteArray& method, const QUrl& url, int depth, const QByteArray& body,
                      const ReceiveBody& receive);

    // url (a principal, a home set, an address book) was named in an answer from answeredBy
    // (the answer's address after its redirects). The password may go to url's server from
    // now on where both are https, answeredBy is a server the password goes to, and url's host
    // has the registrable domain of the host the user named (registrable_domain.h): iCloud
    // signs in at contacts.icloud.com and keeps the address books on pNN-contacts.icloud.com.
    // A redirect's Location never counts: only what a server the user trusts says in answer.
    void Named(const QUrl& url, const QUrl& answeredBy);

private:
    HttpResponse SendOnce(const QByteArray& method, const QUrl& url, int depth,
                          const QByteArray& body, bool withPassword);
    HttpResponse SendAuthenticated(const QByteArray& method, const QUrl& url, int depth,
                                   const QByteArray& body);
    bool PasswordGoesTo(const QUrl& url) const;
    void AskPassword(bool refused, const QUrl& url);

    QUrl origin_;
    std::string server_;
    // Where the password may go: the user's server first, then the hosts it named (Named).
    std::vector<QUrl> servers_;
    std::string user_;
    Credentials& credentials_;
    std::optional<std::string> password_;
    bool accepted_ = false;
    TransferLimits limits_;
    std::unique_ptr<HttpTransport> transport_;
    CancelCheck cancelled_;
    // Where the answers of the Send under way go; none: into HttpResponse::body.
    const ReceiveBody* receive_ = nullptr;
};

// The address as messages show it: no user name or password.
std::string Shown(const QUrl& url);

// "https://host/path/: HTTP 404 Not Found"
std::string StatusText(const HttpResponse& response);

// The authentication schemes named by the challenges of a WWW-Authenticate header (RFC 9110
// 11.6.1), each once, spelt as the server first spelt it.
std::vector<std::string> ChallengedSchemes(const QByteArray& challenges);

// Throws SourceError unless url is https, or http to a loopback address.
void CheckScheme(const QUrl& url);

// localhost, 127.0.0.0/8 or ::1: this computer itself.
bool IsLoopbackHost(const QString& host);

} // namespace contactsync::carddav
