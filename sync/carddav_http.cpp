#include "sync/carddav_http.h"

#include <QStringList>

#include <algorithm>

namespace contactsync::carddav {
namespace {

constexpr int kMaxRedirects = 5;
// The user (or the secret store, then the user) gets this many tries at a password.
constexpr int kMaxPasswordTries = 3;
// A server that sends nothing for this long is taken for gone.
constexpr int kTransferTimeoutMs = 60'000;

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QUrl Origin(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                        QUrl::RemoveFragment);
}

bool IsLoopbackIp4(const QString& host) {
    const QStringList parts = host.split('.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); }) ||
            part.toInt() > 255)
            return false;
    }
    return parts.front().toInt() == 127;
}

} // namespace

std::string Shown(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo).toString().toStdString();
}

std::string StatusText(const HttpResponse& response) {
    std::string text = Shown(response.url) + ": HTTP " + std::to_string(response.status);
    if (!response.reason.isEmpty())
        text += " " + response.reason.toStdString();
    return text;
}

void CheckScheme(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        throw SourceError("\"" + Shown(url) + "\" is not the address of a server.");
    const QString scheme = url.scheme().toLower();
    if (scheme == "https")
        return;
    if (scheme == "http") {
        if (IsLoopbackHost(url.host()))
            return;
        throw SourceError(Shown(url) +
                          ": plain http is used only with this computer's own address "
                          "(127.0.0.1); use https.");
    }
    throw SourceError(Shown(url) + ": only https:// addresses can be synced with.");
}

bool IsLoopbackHost(const QString& host) {
    // QUrl gives IPv6 addresses in their short form, without brackets.
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || host == "::1" ||
           IsLoopbackIp4(host);
}

HttpClient::HttpClient(const QUrl& account, std::string user, Credentials& credentials)
    : origin_(Origin(account)),
      server_(origin_.toString().toStdString()),
      user_(std::move(user)),
      credentials_(credentials),
      transport_(CreateHttpTransport()) {
    CheckScheme(account);
}

bool HttpClient::SameServer(const QUrl& url) const {
    const QUrl other = Origin(url);
    const int defaultPort = origin_.scheme() == "https" ? 443 : 80;
    return other.scheme() == origin_.scheme() && other.host() == origin_.host() &&
           other.port(defaultPort) == origin_.port(defaultPort);
}

HttpResponse HttpClient::SendOnce(const QByteArray& method, const QUrl& url, int depth,
                                  const QByteArray& body, bool withPassword) {
    HttpRequest request{method, url.adjusted(QUrl::RemoveUserInfo), {}, body, kTransferTimeoutMs};
    if (!body.isEmpty())
        request.headers.emplaceBack("Content-Type", "application/xml; charset=utf-8");
    if (depth >= 0)
        request.headers.emplaceBack("Depth", QByteArray::number(depth));
    if (withPassword) {
        const QByteArray pair = QByteArray::fromStdString(user_ + ":" + *password_);
        request.headers.emplaceBack("Authorization", "Basic " + pair.toBase64());
    }
    HttpReply reply = transport_->Exchange(request);
    if (reply.status == 0)
        throw SourceError(Shown(url) + ": " + reply.failure);
    HttpResponse response;
    response.status = reply.status;
    response.reason = std::move(reply.reason);
    response.body = std::move(reply.body);
    response.url = url;
    if (IsRedirect(response.status))
        response.url = url.resolved(QUrl::fromEncoded(reply.location));
    return response;
}

void HttpClient::AskPassword(bool refused, const QUrl& url) {
    password_ = credentials_.Password(server_, user_, refused);
    accepted_ = false;
    if (password_)
        return;
    if (refused)
        throw SourceError(Shown(url) + ": HTTP 401 Unauthorized: the server refused the password of \"" +
                          user_ + "\".");
    throw SourceError(Shown(url) + ": no password for \"" + user_ + "\".");
}

HttpResponse HttpClient::SendAuthenticated(const QByteArray& method, const QUrl& url, int depth,
                                           const QByteArray& body) {
    const bool withPassword = !user_.empty() && SameServer(url);
    if (withPassword && !password_)
        AskPassword(false, url);
    for (int tries = 1;; ++tries) {
        HttpResponse response = SendOnce(method, url, depth, body, withPassword);
        if (response.status != 401) {
            if (withPassword && !accepted_ && response.status >= 200 && response.status < 300) {
                accepted_ = true;
                credentials_.Accepted(server_, user_, *password_);
            }
            return response;
        }
        if (user_.empty())
            throw SourceError(StatusText(response) + ": the server asks for a user name (--user).");
        if (!withPassword)
            throw SourceError(StatusText(response) + ": the password is sent to " + server_ +
                              " only, not to another server.");
        if (tries == kMaxPasswordTries)
            throw SourceError(StatusText(response) + ": the server refused the password of \"" +
                              user_ + "\".");
        AskPassword(true, url);
    }
}

HttpResponse HttpClient::Send(const QByteArray& method, const QUrl& url, int depth,
                              const QByteArray& body) {
    QUrl current = url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        CheckScheme(current);
        HttpResponse response = SendAuthenticated(method, current, depth, body);
        if (!IsRedirect(response.status))
            return response;
        current = response.url;
    }
    throw SourceError(Shown(url) + ": more than " + std::to_string(kMaxRedirects) +
                      " redirects.");
}

} // namespace contactsync::carddav
