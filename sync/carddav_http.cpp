/*
 * Carries one request at a time from Send down to the transport and brings back the final answer.
 * Send walks redirects, SendAuthenticated decides for each address whether the password goes along
 * and handles a 401, and SendOnce makes a single exchange and turns a missing answer into an
 * exception. The password and the list of servers it may go to outlive a request, so a later Send
 * reuses them. Named has to be called before the request to a new server, or that request goes
 * without the password.
 */
#include "sync/carddav_http.h"

#include "sync/registrable_domain.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace contactsync::carddav {
namespace {

// Counts redirects, not requests: Send may ask six addresses, and a redirect from the sixth ends
// in an error.
constexpr int kMaxRedirects = 5;
// Hosts a server may name for the password to follow it to: a server's answer is not to grow
// the list without end.
constexpr std::size_t kMaxServers = 16;
// The user (or the secret store, then the user) gets this many tries at a password.
constexpr int kMaxPasswordTries = 3;
// Schemes named in a message: a server's header is not to fill the screen.
constexpr std::size_t kMaxSchemes = 4;
constexpr qsizetype kMaxSchemeLength = 32;

// Any other 3xx, such as 304, goes back to the caller as an ordinary answer.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QUrl Origin(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                        QUrl::RemoveFragment);
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == "https" ? 443 : 80;
    const QString host = a.host(QUrl::FullyEncoded);
    return b.scheme().toLower() == scheme &&
           host.compare(b.host(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

bool IsHttps(const QUrl& url) {
    return url.isValid() && url.scheme().compare("https", Qt::CaseInsensitive) == 0;
}

// Wants four decimal numbers up to 255, the first being 127. "127.0.0.1.example.com" splits into
// six parts and fails, so a host name that merely begins like the address doesn't pass.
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

// 30000 gives "30 seconds", 1000 "1 second" and 1500 "1500 milliseconds": nothing is rounded.
std::string Duration(int ms) {
    if (ms % 1000 != 0)
        return std::to_string(ms) + " milliseconds";
    const int seconds = ms / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Only whole multiples are shortened: 2048 gives "2 kB", 1500 stays "1500 bytes".
std::string Amount(qint64 bytes) {
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " kB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Why no whole answer came, in the user's words.
std::string FailureText(const HttpReply& reply, const TransferLimits& limits) {
    switch (reply.timedOut) {
    case TimedOut::Silent:
        return "timed out: the server sent nothing for " + Duration(limits.timeoutMs);
    case TimedOut::SilentWindow:
        return "timed out: the server sent nothing for " + Duration(limits.windowMs);
    case TimedOut::TooSlow:
        return "timed out: the server sent less than " + Amount(limits.minBytesPerWindow) +
               " in " + Duration(limits.windowMs);
    case TimedOut::No:
        break;
    }
    return reply.failure;
}

bool IsTokenChar(char c) {
    // isalnum is undefined for negative values, which a plain char may hold, hence the cast; the
    // bound keeps a locale's letters above ASCII out.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x80 && std::isalnum(byte)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The items of a header's list, split at the commas outside quoted strings.
std::vector<QByteArray> ListItems(const QByteArray& list) {
    // Starts with one empty item so that back() is valid. Basic realm="a, b", charset="UTF-8",
    // Digest qop="auth" comes out as three items, the comma in the realm kept.
    std::vector<QByteArray> items(1);
    bool quoted = false;
    bool escaped = false;
    for (const char c : list) {
        // A character after a backslash in a quoted string is taken as it is, so \" doesn't end
        // the string and a comma after it doesn't split.
        if (escaped)
            escaped = false;
        else if (quoted && c == '\\')
            escaped = true;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted) {
            items.emplace_back();
            continue;
        }
        items.back() += c;
    }
    return items;
}

// The scheme a challenge starts with; empty where the item is a parameter (name=value) of
// the challenge before it.
QByteArray SchemeOf(const QByteArray& item) {
    const QByteArray trimmed = item.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && IsTokenChar(trimmed[end]))
        ++end;
    // Blanks may stand before the equals sign, so they are skipped before looking for it: charset
    // = "UTF-8" is a parameter, while in Basic realm="x" the next character is an r and Basic is
    // the scheme.
    qsizetype next = end;
    while (next < trimmed.size() && (trimmed[next] == ' ' || trimmed[next] == '\t'))
        ++next;
    if (end == 0 || (next < trimmed.size() && trimmed[next] == '='))
        return {};
    return trimmed.left(end);
}

// Gives "Digest", "Digest or NTLM", or "Digest, NTLM or Negotiate".
std::string Alternatives(const std::vector<std::string>& schemes) {
    std::string text;
    for (std::size_t i = 0; i < schemes.size(); ++i)
        text += (i == 0 ? "" : i + 1 == schemes.size() ? " or " : ", ") + schemes[i];
    return text;
}

// A 401 whose challenges offer no Basic: asking for the password again would not help.
void CheckBasicOffered(const HttpResponse& response) {
    const std::vector<std::string> schemes = ChallengedSchemes(response.authenticate);
    const bool basic = std::any_of(schemes.begin(), schemes.end(), [](const std::string& scheme) {
        return QByteArray::fromStdString(scheme).compare("Basic", Qt::CaseInsensitive) == 0;
    });
    // A 401 that names no scheme passes too and is then handled like a refused password.
    if (schemes.empty() || basic)
        return;
    throw SourceError(StatusText(response) + ": the server asks for " + Alternatives(schemes) +
                      " authentication, which Kinfolio does not offer (it sends the password by "
                      "Basic authentication only).");
}

} // namespace

std::vector<std::string> ChallengedSchemes(const QByteArray& challenges) {
    std::vector<std::string> schemes;
    for (const QByteArray& item : ListItems(challenges)) {
        const QByteArray scheme = SchemeOf(item);
        if (scheme.isEmpty() || scheme.size() > kMaxSchemeLength)
            continue;
        // A server may offer one scheme several times, such as Digest once for each hash
        // algorithm; the message should name it once.
        const bool known =
            std::any_of(schemes.begin(), schemes.end(), [&](const std::string& seen) {
                return scheme.compare(QByteArray::fromStdString(seen), Qt::CaseInsensitive) == 0;
            });
        if (!known)
            schemes.push_back(scheme.toStdString());
        if (schemes.size() == kMaxSchemes)
            break;
    }
    return schemes;
}

std::string Shown(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo).toString().toStdString();
}

std::string StatusText(const HttpResponse& response) {
    std::string text = Shown(response.url) + ": HTTP " + std::to_string(response.status);
    // HTTP/2 has no reason phrase, so the text may end at the number.
    if (!response.reason.isEmpty())
        text += " " + response.reason.toStdString();
    return text;
}

void CheckScheme(const QUrl& url) {
    // An address typed without a scheme, such as "contacts.example.com", parses as a path with no
    // host and is refused here, before the scheme is looked at.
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

// server_ and servers_ are built from origin_, so origin_ must stay declared before them in the
// class. The credentials are held by reference and must outlive the client. The address is checked
// before a transport is made.
HttpClient::HttpClient(const QUrl& account, std::string user, Credentials& credentials,
                       const CardDavLink& link, TransferLimits limits)
    : origin_(Origin(account)),
      server_(origin_.toString().toStdString()),
      servers_{origin_},
      user_(std::move(user)),
      credentials_(credentials),
      limits_(limits),
      cancelled_(link.cancelled) {
    CheckScheme(account);
    if (!link.transport)
        throw std::logic_error("a CardDAV source needs an HTTP transport");
    transport_ = link.transport();
}

// Scheme, host and port must all match, so another port on the user's own host is a different
// server.
bool HttpClient::PasswordGoesTo(const QUrl& url) const {
    return std::any_of(servers_.begin(), servers_.end(),
                       [&](const QUrl& server) { return SameOrigin(server, url); });
}

// An address that fails a condition is passed over without an error; requests to it simply carry
// no password. The limit counts the user's own server, which leaves room for fifteen more.
void HttpClient::Named(const QUrl& url, const QUrl& answeredBy) {
    // Plain http stays on this computer: a server reached that way names no one else.
    if (!IsHttps(url) || !IsHttps(answeredBy) || !PasswordGoesTo(answeredBy) ||
        PasswordGoesTo(url) || servers_.size() >= kMaxServers)
        return;
    // Compared with the host the user gave, not with answeredBy, so a chain of named servers can't
    // lead step by step into another domain.
    if (!SameRegistrableDomain(origin_.host(QUrl::FullyEncoded).toLower(),
                               url.host(QUrl::FullyEncoded).toLower()))
        return;
    servers_.push_back(Origin(url));
}

// withPassword requires password_ to hold a value; SendAuthenticated sees to that.
HttpResponse HttpClient::SendOnce(const QByteArray& method, const QUrl& url, int depth,
                                  const QByteArray& body, bool withPassword) {
    if (cancelled_ && cancelled_())
        throw SourceCancelled();
    // User info is taken out of the address, so credentials travel in the Authorization header
    // alone. An empty ReceiveBody means the body is collected in the reply.
    HttpRequest request{method, url.adjusted(QUrl::RemoveUserInfo), {}, body, limits_,
                        receive_ ? *receive_ : ReceiveBody(), cancelled_};
    if (!body.isEmpty())
        request.headers.emplaceBack("Content-Type", "application/xml; charset=utf-8");
    if (depth >= 0)
        request.headers.emplaceBack("Depth", QByteArray::number(depth));
    if (withPassword) {
        const QByteArray pair = QByteArray::fromStdString(user_ + ":" + *password_);
        request.headers.emplaceBack("Authorization", "Basic " + pair.toBase64());
    }
    HttpReply reply = transport_->Exchange(request);
    // Looked at before the status, so that a cancelled exchange isn't reported as a network
    // failure.
    if (reply.cancelled)
        throw SourceCancelled();
    if (reply.status == 0)
        throw SourceError(Shown(url) + ": " + FailureText(reply, limits_));
    HttpResponse response;
    response.status = reply.status;
    response.reason = std::move(reply.reason);
    response.body = std::move(reply.body);
    response.url = url;
    response.authenticate = std::move(reply.authenticate);
    if (IsRedirect(response.status))
        response.url = url.resolved(QUrl::fromEncoded(reply.location));
    return response;
}

// Either returns with password_ set or throws. The password is looked up under the user's own
// server even when url is on a named one, so one password serves them all; url is only for the
// message.
void HttpClient::AskPassword(bool refused, const QUrl& url) {
    password_ = credentials_.Password(server_, user_, refused);
    // A new password has yet to prove itself, so its first success is reported to the credentials
    // again.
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
    // Decided once for this address. The password goes with the first request rather than waiting
    // for a 401.
    const bool withPassword = !user_.empty() && PasswordGoesTo(url);
    if (withPassword && !password_)
        AskPassword(false, url);
    for (int tries = 1;; ++tries) {
        HttpResponse response = SendOnce(method, url, depth, body, withPassword);
        if (response.status != 401) {
            // Only a 2xx proves the password: a redirect or a 404 may come without the server
            // having checked it. Each password is reported once.
            if (withPassword && !accepted_ && response.status >= 200 && response.status < 300) {
                accepted_ = true;
                credentials_.Accepted(server_, user_, *password_);
            }
            return response;
        }
        // Comes before any new question to the user, since no password could satisfy such a
        // server.
        CheckBasicOffered(response);
        if (user_.empty())
            throw SourceError(StatusText(response) + ": the server asks for a user name (--user).");
        if (!withPassword)
            throw SourceError(StatusText(response) + ": the password is sent to " + server_ +
                              " only, not to another server.");
        // The first and second refusals lead to a new password; the third throws without asking.
        // The count starts afresh with each address asked.
        if (tries == kMaxPasswordTries)
            throw SourceError(StatusText(response) + ": the server refused the password of \"" +
                              user_ + "\".");
        AskPassword(true, url);
    }
}

// Method, depth and body are repeated unchanged at every hop, after a 303 too, so a PROPFIND stays
// a PROPFIND.
HttpResponse HttpClient::Send(const QByteArray& method, const QUrl& url, int depth,
                              const QByteArray& body) {
    QUrl current = url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        // Each redirect target is checked before anything is sent to it, so one to plain http on
        // another host stops here.
        CheckScheme(current);
        HttpResponse response = SendAuthenticated(method, current, depth, body);
        if (!IsRedirect(response.status))
            return response;
        current = response.url;
    }
    throw SourceError(Shown(url) + ": more than " + std::to_string(kMaxRedirects) +
                      " redirects.");
}

HttpResponse HttpClient::Send(const QByteArray& method, const QUrl& url, int depth,
                              const QByteArray& body, const ReceiveBody& receive) {
    // Clears receive_ however Send ends, also by an exception; otherwise the next plain Send would
    // hand its body to a callback that may no longer exist.
    struct Receiving {
        const ReceiveBody*& to;
        ~Receiving() { to = nullptr; }
    } receiving{receive_};
    receive_ = &receive;
    return Send(method, url, depth, body);
}

} // namespace contactsync::carddav
