// HTTP through WinHTTP, the system's own stack: https is checked against the system's
// certificate store and a certificate it doesn't trust fails the exchange. Redirects, logons
// and cookies are left to the client (or to nobody): WinHTTP is told to do none of them.
#include "sync/http_transport.h"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32_error.h"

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
    KnownError{ERROR_WINHTTP_SECURE_FAILURE, "the server's certificate was refused"},
    KnownError{ERROR_WINHTTP_SECURE_CHANNEL_ERROR,
               "no secure connection could be made (the server's certificate or its encryption "
               "was refused)"},
    KnownError{ERROR_WINHTTP_SECURE_INVALID_CA,
               "the server's certificate was signed by no authority this computer trusts"},
    KnownError{ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "the server's answer is not HTTP"},
};

std::string FailureText(DWORD code) {
    std::string text = platform::win32::ModuleText(code, L"winhttp.dll");
    if (text.empty()) {
        for (const KnownError& known : kKnownErrors)
            if (known.code == code)
                text = known.text;
    }
    if (text.empty())
        text = "WinHTTP error";
    return text + " (" + std::to_string(code) + ")";
}

// One try at an exchange: the answer, or the system's error code where none came.
struct Attempt {
    HttpReply reply;
    DWORD error = 0;
    // Some of the body went to the request's receiver: the exchange can't be sent again.
    bool received = false;
};

Attempt Failed() {
    Attempt attempt;
    attempt.error = GetLastError();
    attempt.reply.failure = FailureText(attempt.error);
    return attempt;
}

// The body stopped coming after the status came: whatever came of it is incomplete.
Attempt BrokeOff() {
    Attempt attempt = Failed();
    if (attempt.error == ERROR_WINHTTP_TIMEOUT)
        attempt.reply.timedOut = TimedOut::Silent;
    else if (attempt.error == ERROR_WINHTTP_CONNECTION_ERROR)
        attempt.reply.failure = "the server closed the connection before its answer was complete";
    else
        attempt.reply.failure = "the server's answer broke off: " + attempt.reply.failure;
    return attempt;
}

Attempt ClosedEarly() {
    Attempt attempt;
    attempt.error = ERROR_WINHTTP_CONNECTION_ERROR;
    attempt.reply.failure = "the server closed the connection before its answer was complete";
    return attempt;
}

Attempt TooLarge(const TransferLimits& limits) {
    Attempt attempt;
    attempt.reply.failure = TooLargeText(limits);
    return attempt;
}

// Not a connection error: never sent again.
Attempt GivenUp(TimedOut why) {
    Attempt attempt;
    attempt.error = ERROR_WINHTTP_TIMEOUT;
    attempt.reply.timedOut = why;
    attempt.reply.failure = FailureText(ERROR_WINHTTP_TIMEOUT);
    return attempt;
}

// Gives up an exchange that moves fewer than the minimum bytes in a window: the receive
// timeout starts again with every byte, so a server dripping its answer would be waited on
// for ever. A window is judged after each read, which the receive timeout bounds.
class ProgressWatch {
public:
    explicit ProgressWatch(const TransferLimits& limits)
        : limits_(limits), windowStart_(GetTickCount64()) {}

    // Counts bytes moved; once a window has ended with too few, why the exchange is given up.
    TimedOut Moved(qint64 bytes) {
        // The bytes of a read that ended after its window count for that window.
        moved_ += bytes;
        const ULONGLONG now = GetTickCount64();
        if (now - windowStart_ < static_cast<ULONGLONG>(limits_.windowMs))
            return TimedOut::No;
        if (moved_ < limits_.minBytesPerWindow)
            return moved_ == 0 ? TimedOut::SilentWindow : TimedOut::TooSlow;
        moved_ = 0;
        windowStart_ = now;
        return TimedOut::No;
    }

private:
    TransferLimits limits_;
    ULONGLONG windowStart_;
    qint64 moved_ = 0;
};

// How often a request's cancel check is asked while WinHTTP waits.
constexpr std::chrono::milliseconds kCancelPoll(100);

// Ends a request once its cancel check says so. WinHTTP's calls here are synchronous, and
// closing the request handle from another thread makes the call waiting on it return at once
// (WinHttpCloseHandle cancels the pending calls of a request handle): a thread of the watch's
// own asks the check and closes the handle. The check is called on that thread.
class CancelWatch {
public:
    CancelWatch(HINTERNET request, const CancelCheck& cancelled)
        : thread_([this, request, cancelled] { Watch(request, cancelled); }) {}
    ~CancelWatch() { Stop(); }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

    // Ends the watch; from then on Closed says for good whether it closed the handle.
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    // The watch closed the request's handle: its owner must not close it again.
    bool Closed() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }

private:
    void Watch(HINTERNET request, const CancelCheck& cancelled) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopped_) {
            if (wake_.wait_for(lock, kCancelPoll, [this] { return stopped_; }))
                return;
            if (cancelled()) {
                closed_ = true;
                WinHttpCloseHandle(request);
                return;
            }
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool closed_ = false;
    std::thread thread_;
};

Attempt Cancelled() {
    Attempt attempt;
    attempt.reply.cancelled = true;
    return attempt;
}

// Why WinHTTP refused a server's certificate, as its secure-failure notice says.
struct CertificateProblem {
    DWORD flag;
    const char* text;
};

constexpr std::array kCertificateProblems{
    CertificateProblem{WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA,
                       "no authority this computer trusts signed it"},
    CertificateProblem{WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "it names another server"},
    CertificateProblem{WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID,
                       "it has expired or is not valid yet"},
    CertificateProblem{WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "it was revoked"},
    CertificateProblem{WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED,
                       "whether it was revoked could not be checked"},
    CertificateProblem{WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "it is not a valid certificate"},
    CertificateProblem{WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE, "it is not meant for a server"},
};

std::string CertificateText(DWORD flags) {
    std::string text;
    for (const CertificateProblem& problem : kCertificateProblems)
        if (flags & problem.flag)
            text += (text.empty() ? "" : "; ") + std::string(problem.text);
    return text.empty() ? text : "the server's certificate was refused: " + text;
}

// context: the DWORD the request's secure-failure flags go to.
void CALLBACK NoteSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, void* information,
                                DWORD length) {
    if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0 && information &&
        length >= sizeof(DWORD))
        *reinterpret_cast<DWORD*>(context) |= *static_cast<const DWORD*>(information);
}

// WinHTTP sends the body after the headers. A server that answers from the headers alone and
// closes at once (Radicale refusing a password) resets the connection under the body, and the
// answer it sent is lost; a request that changes nothing on the server is sent again.
constexpr int kTries = 4;

bool SendAgain(const HttpRequest& request, DWORD error) {
    const bool reset = error == ERROR_WINHTTP_CONNECTION_ERROR || error == WSAECONNRESET ||
                       error == WSAECONNABORTED;
    const bool safe = request.method == "PROPFIND" || request.method == "REPORT" ||
                      request.method == "GET" || request.method == "HEAD" ||
                      request.method == "OPTIONS";
    return reset && safe;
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

// Every header of that name, joined with ", " as HTTP allows for a list.
QByteArray Headers(HINTERNET request, DWORD which) {
    // The headers' count is the server's to choose: a few are plenty.
    constexpr int kMaxRepeats = 16;
    QByteArray joined;
    DWORD index = 0;
    for (int repeat = 0; repeat < kMaxRepeats; ++repeat) {
        DWORD size = 0;
        DWORD probe = index;
        WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                            &size, &probe);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
            break;
        std::wstring value(size / sizeof(wchar_t), L'\0');
        if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                                 &index))
            break;
        value.resize(size / sizeof(wchar_t));
        if (!joined.isEmpty())
            joined += ", ";
        joined += QString::fromStdWString(value).toUtf8();
    }
    return joined;
}

// Whether WinHTTP reports a body that ends short of its Content-Length as an error is not
// documented: it is checked here.
bool ShortOfLength(HINTERNET request, qint64 received) {
    DWORD length = 0;
    DWORD size = sizeof length;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX))
        return false;
    return received < static_cast<qint64>(length);
}

enum class BodyRead { Whole, Failed, GivenUp, TooLarge };

// The most read at once: a piece handed to the request's receiver is no larger.
constexpr DWORD kPiece = 1 << 20;

struct BodyProgress {
    qint64 bytes = 0;
    // Some piece went to the request's receiver.
    bool received = false;
};

// The body kept up to the request's limit, or handed to its receiver piece by piece.
BodyRead ReadBody(HINTERNET sent, const HttpRequest& request, int status, QByteArray& body,
                  BodyProgress& progress, ProgressWatch& watch, TimedOut& why) {
    QByteArray piece;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(sent, &available))
            return BodyRead::Failed;
        if (available == 0)
            return BodyRead::Whole;
        piece.resize(std::min(available, kPiece));
        DWORD read = 0;
        if (!WinHttpReadData(sent, piece.data(), static_cast<DWORD>(piece.size()), &read))
            return BodyRead::Failed;
        piece.resize(read);
        progress.bytes += read;
        if (request.receive) {
            progress.received = true;
            request.receive(status, piece);
        } else if (body.size() + piece.size() > request.limits.maxBodyBytes) {
            return BodyRead::TooLarge;
        } else {
            body += piece;
        }
        why = watch.Moved(read);
        if (why != TimedOut::No)
            return BodyRead::GivenUp;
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
        for (int tries = 1;; ++tries) {
            if (request.cancelled && request.cancelled())
                return std::move(Cancelled().reply);
            Attempt attempt = ExchangeOnce(request);
            if (attempt.reply.status != 0 || attempt.reply.cancelled || tries == kTries ||
                attempt.received || !SendAgain(request, attempt.error))
                return std::move(attempt.reply);
        }
    }

private:
    Attempt ExchangeOnce(const HttpRequest& request) {
        const int timeout = request.limits.timeoutMs;
        if (!WinHttpSetTimeouts(session_.get(), timeout, timeout, timeout, timeout))
            return Failed();
        const QUrl& url = request.url;
        const bool secure = url.scheme().compare("https", Qt::CaseInsensitive) == 0;
        const Handle connection(WinHttpConnect(
            session_.get(), Wide(url.host(QUrl::FullyEncoded)).c_str(),
            static_cast<INTERNET_PORT>(url.port(secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                       : INTERNET_DEFAULT_HTTP_PORT)),
            0));
        if (!connection)
            return Failed();
        const QString target = QString::fromLatin1(
            url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
        Handle sent(WinHttpOpenRequest(
            connection.get(), Wide(QString::fromLatin1(request.method)).c_str(),
            Wide(target.isEmpty() ? QStringLiteral("/") : target).c_str(), nullptr,
            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!sent || !Restrict(sent.get()))
            return Failed();
        if (!request.cancelled)
            return Send(sent.get(), request);
        CancelWatch watch(sent.get(), request.cancelled);
        Attempt attempt = Send(sent.get(), request);
        watch.Stop();
        if (!watch.Closed())
            return attempt;
        // Closed by the watch: whatever the calls said after that is of no use.
        sent.release();
        return Cancelled();
    }

    static Attempt Send(HINTERNET sent, const HttpRequest& request) {
        const std::wstring headers = HeaderLines(request);
        const DWORD length = static_cast<DWORD>(request.body.size());
        void* body = length > 0 ? const_cast<char*>(request.body.constData()) : WINHTTP_NO_REQUEST_DATA;
        DWORD certificate = 0;
        ProgressWatch watch(request.limits);
        WinHttpSetStatusCallback(sent, NoteSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
        if (!WinHttpSendRequest(sent, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                static_cast<DWORD>(headers.size()), body, length, length,
                                reinterpret_cast<DWORD_PTR>(&certificate)) ||
            !WinHttpReceiveResponse(sent, nullptr)) {
            Attempt attempt = Failed();
            if (const std::string text = CertificateText(certificate); !text.empty())
                attempt.reply.failure = text;
            return attempt;
        }
        if (const TimedOut why = watch.Moved(length); why != TimedOut::No)
            return GivenUp(why);
        return ReadAnswer(sent, request, watch);
    }

    static Attempt ReadAnswer(HINTERNET sent, const HttpRequest& request, ProgressWatch& watch) {
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(sent, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX))
            return Failed();
        Attempt attempt;
        HttpReply& reply = attempt.reply;
        TimedOut why = TimedOut::No;
        BodyProgress progress;
        const BodyRead read =
            ReadBody(sent, request, static_cast<int>(status), reply.body, progress, watch, why);
        if (read != BodyRead::Whole || ShortOfLength(sent, progress.bytes)) {
            Attempt failed = read == BodyRead::Failed     ? BrokeOff()
                             : read == BodyRead::GivenUp  ? GivenUp(why)
                             : read == BodyRead::TooLarge ? TooLarge(request.limits)
                                                          : ClosedEarly();
            failed.received = progress.received;
            return failed;
        }
        reply.status = static_cast<int>(status);
        reply.reason = Header(sent, WINHTTP_QUERY_STATUS_TEXT);
        reply.location = Header(sent, WINHTTP_QUERY_LOCATION);
        reply.authenticate = Headers(sent, WINHTTP_QUERY_WWW_AUTHENTICATE);
        return attempt;
    }

    Handle session_;
    std::string opening_;
};

} // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport() {
    return std::make_unique<WinHttpTransport>();
}

} // namespace contactsync::carddav
