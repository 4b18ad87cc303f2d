#include "sync/carddav_http.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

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

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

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
        const QHostAddress address(url.host());
        if (url.host().compare("localhost", Qt::CaseInsensitive) == 0 || address.isLoopback())
            return;
        throw SourceError(Shown(url) +
                          ": plain http is used only with this computer's own address "
                          "(127.0.0.1); use https.");
    }
    throw SourceError(Shown(url) + ": only https:// addresses can be synced with.");
}

HttpClient::HttpClient(const QUrl& account, std::string user, Credentials& credentials)
    : origin_(Origin(account)),
      server_(origin_.toString().toStdString()),
      user_(std::move(user)),
      credentials_(credentials) {
    CheckScheme(account);
    // Redirects are followed by hand; nothing is kept between runs.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_.setCookieJar(nullptr);
}

bool HttpClient::SameServer(const QUrl& url) const {
    const QUrl other = Origin(url);
    const int defaultPort = origin_.scheme() == "https" ? 443 : 80;
    return other.scheme() == origin_.scheme() && other.host() == origin_.host() &&
           other.port(defaultPort) == origin_.port(defaultPort);
}

HttpResponse HttpClient::SendOnce(const QByteArray& method, const QUrl& url, int depth,
                                  const QByteArray& body, bool withPassword) {
    QNetworkRequest request(url.adjusted(QUrl::RemoveUserInfo));
    request.setTransferTimeout(kTransferTimeoutMs);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/xml; charset=utf-8");
    if (depth >= 0)
        request.setRawHeader("Depth", QByteArray::number(depth));
    if (withPassword) {
        const QByteArray pair = QByteArray::fromStdString(user_ + ":" + *password_);
        request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        network_.sendCustomRequest(request, method, body));
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw SourceError(Shown(url) + ": " + reply->errorString().toStdString());
    HttpResponse response;
    response.status = status.toInt();
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.body = reply->readAll();
    response.url = url;
    if (IsRedirect(response.status))
        response.url = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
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
