// HTTP through WinHTTP, the system's own stack: https is checked against the system's
// certificate store and a certificate it doesn't trust fails the exchange. Redirects, logons
// and cookies are left to the client (or to nobody): WinHTTP is told to do none of them.
#include "sync/http_transport.h"

#include <windows.h>
#include <winhttp.h>

#include <QString>

#include <array>
#include <memory>

namespace contactsync::carddav {
namespace {

struct HandleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct KnownError {
    DWORD code;
    const char* text;
};

// What the user reads where the system has no text of its own for a WinHTTP error.
constexpr std::array kKnownErrors{
    KnownError{ERROR_WINHTTP_TIMEOUT, "the server did not answer in time"},
    KnownError{ERROR_WINHTTP_NAME_NOT_RESOLVED, "the server's name could not be resolved"},
    KnownError{ERROR_WINHTTP_CANNOT_CONNECT, "could not connect to the server"},
    KnownError{ERROR_WINHTTP_CONNECTION_ERROR, "the connection to the server was broken"},
    KnownError{ERROR_WINHTTP_SECURE_FAILURE,
               "the server's certificate is not trusted by this computer"},
    KnownError{ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "the server's answer is not HTTP"},
};

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)) : QString();
    LocalFree(text);
    message = message.trimmed();
    if (message.endsWith('.'))
        message.chop(1);
    return message.toStdString();
}

std::string FailureText(DWORD code) {
    std::string text = SystemText(code);
    if (text.empty()) {
        for (const KnownError& known : kKnownErrors)
            if (known.code == code)
                text = known.text;
    }
    if (text.empty())
        text = "WinHTTP error";
    return text + " (" + std::to_string(code) + ")";
}

HttpReply Failed() {
    HttpReply reply;
    reply.failure = FailureText(GetLastError());
    return reply;
}

std::wstring Wide(const QString& text) { return text.toStdWString(); }

// A header of the answer as text; empty where it is missing.
QByteArray Header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return {};
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    value.resize(size / sizeof(wchar_t));
    return QString::fromStdWString(value).toUtf8();
}

bool ReadBody(HINTERNET request, QByteArray& body) {
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available))
            return false;
        if (available == 0)
            return true;
        const qsizetype start = body.size();
        body.resize(start + available);
        DWORD read = 0;
        if (!WinHttpReadData(request, body.data() + start, available, &read))
            return false;
        body.resize(start + read);
    }
}

// No redirects, no logon with the user's Windows account, no cookies.
bool Restrict(HINTERNET request) {
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    DWORD disabled = WINHTTP_DISABLE_COOKIES;
    return WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects) &&
           WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon) &&
           WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
}

std::wstring HeaderLines(const HttpRequest& request) {
    QByteArray lines;
    for (const auto& [name, value] : request.headers)
        lines += name + ": " + value + "\r\n";
    return Wide(QString::fromLatin1(lines));
}

class WinHttpTransport final : public HttpTransport {
public:
    WinHttpTransport() {
        // The system's proxy settings (automatic where this Windows knows them).
        session_.reset(WinHttpOpen(L"Kinfolio", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session_)
            session_.reset(WinHttpOpen(L"Kinfolio", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session_)
            opening_ = FailureText(GetLastError());
    }

    HttpReply Exchange(const HttpRequest& request) override {
        if (!session_) {
            HttpReply reply;
            reply.failure = opening_;
            return reply;
        }
        const int timeout = request.timeoutMs;
        if (!WinHttpSetTimeouts(session_.get(), timeout, timeout, timeout, timeout))
            return Failed();
        const QUrl& url = request.url;
        const bool secure = url.scheme().compare("https", Qt::CaseInsensitive) == 0;
        const Handle connection(WinHttpConnect(
            session_.get(), Wide(url.host()).c_str(),
            static_cast<INTERNET_PORT>(url.port(secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                       : INTERNET_DEFAULT_HTTP_PORT)),
            0));
        if (!connection)
            return Failed();
        const QString target = QString::fromLatin1(
            url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
        const Handle sent(WinHttpOpenRequest(
            connection.get(), Wide(QString::fromLatin1(request.method)).c_str(),
            Wide(target.isEmpty() ? QStringLiteral("/") : target).c_str(), nullptr,
            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!sent || !Restrict(sent.get()))
            return Failed();
        return Send(sent.get(), request);
    }

private:
    static HttpReply Send(HINTERNET sent, const HttpRequest& request) {
        const std::wstring headers = HeaderLines(request);
        const DWORD length = static_cast<DWORD>(request.body.size());
        void* body = length > 0 ? const_cast<char*>(request.body.constData()) : WINHTTP_NO_REQUEST_DATA;
        if (!WinHttpSendRequest(sent, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                static_cast<DWORD>(headers.size()), body, length, length, 0) ||
            !WinHttpReceiveResponse(sent, nullptr))
            return Failed();
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(sent, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX))
            return Failed();
        HttpReply reply;
        if (!ReadBody(sent, reply.body))
            return Failed();
        reply.status = static_cast<int>(status);
        reply.reason = Header(sent, WINHTTP_QUERY_STATUS_TEXT);
        reply.location = Header(sent, WINHTTP_QUERY_LOCATION);
        return reply;
    }

    Handle session_;
    std::string opening_;
};

} // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport() {
    return std::make_unique<WinHttpTransport>();
}

} // namespace contactsync::carddav
