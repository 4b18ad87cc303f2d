// HTTP through Qt's network module, which needs a QCoreApplication. Its QNetworkAccessManager
// belongs to the thread the transport is made on, which waits for each answer in an event loop
// of its own: a worker thread's, so that the windows go on meanwhile.
#include "sync/http_transport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace contactsync::carddav {
namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Aborts a reply that moves fewer than the minimum bytes in a window: Qt's transfer timeout
// starts again with every byte, so a server dripping its answer would be waited on for ever.
class ProgressWatch {
public:
    ProgressWatch(QNetworkReply& reply, const TransferLimits& limits) : limits_(limits) {
        // Counts only grow: Qt reports an upload's end as 0 of 0.
        QObject::connect(&reply, &QNetworkReply::uploadProgress, &timer_,
                         [this](qint64 sent, qint64) { sent_ = std::max(sent_, sent); });
        QObject::connect(
            &reply, &QNetworkReply::downloadProgress, &timer_,
            [this](qint64 received, qint64) { received_ = std::max(received_, received); });
        QObject::connect(&timer_, &QTimer::timeout, &reply, [this, &reply] { WindowEnded(reply); });
        timer_.start(limits.windowMs);
    }

    // Why it aborted the reply; TimedOut::No where it did not.
    TimedOut Verdict() const { return verdict_; }

private:
    void WindowEnded(QNetworkReply& reply) {
        const qint64 moved = sent_ + received_ - movedBefore_;
        movedBefore_ += moved;
        if (moved >= limits_.minBytesPerWindow)
            return;
        verdict_ = moved == 0 ? TimedOut::SilentWindow : TimedOut::TooSlow;
        timer_.stop();
        reply.abort();
    }

    TransferLimits limits_;
    QTimer timer_;
    qint64 sent_ = 0;
    qint64 received_ = 0;
    qint64 movedBefore_ = 0;
    TimedOut verdict_ = TimedOut::No;
};

// How often a request's cancel check is asked while it waits.
constexpr int kCancelPollMs = 100;

// Aborts a reply once the request's cancel check says so.
class CancelWatch {
public:
    CancelWatch(QNetworkReply& reply, const CancelCheck& cancelled) {
        if (!cancelled)
            return;
        QObject::connect(&timer_, &QTimer::timeout, &reply, [this, &reply, cancelled] {
            if (!cancelled())
                return;
            cancelled_ = true;
            timer_.stop();
            reply.abort();
        });
        timer_.start(kCancelPollMs);
    }
    bool Cancelled() const { return cancelled_; }

private:
    QTimer timer_;
    bool cancelled_ = false;
};

// What Qt buffers of an answer before it is read: the reader takes it as it comes, so that
// Qt never holds a whole large answer.
constexpr qint64 kReadBuffer = 1 << 20;

// Takes the answer's body as it comes: kept up to the limit, or handed to the request's
// receiver. Runs in Qt's event loop, so whatever the receiver throws is caught, the reply
// aborted, and the exception kept for Exchange to throw again once out of the loop.
class BodyReader {
public:
    BodyReader(QNetworkReply& reply, const HttpRequest& request, QObject& context)
        : request_(request) {
        QObject::connect(&reply, &QNetworkReply::readyRead, &context,
                         [this, &reply] { Read(reply); });
    }

    void Read(QNetworkReply& reply) noexcept {
        try {
            const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            while (!stopped_ && reply.bytesAvailable() > 0)
                Take(reply, status, reply.read(kReadBuffer));
        } catch (...) {
            error_ = std::current_exception();
            Stop(reply);
        }
    }

    void ThrowWhatTheReceiverThrew() const {
        if (error_)
            std::rethrow_exception(error_);
    }
    bool Stopped() const { return stopped_; }
    bool TooLarge() const { return tooLarge_; }
    QByteArray TakeBody() { return std::move(body_); }

private:
    void Take(QNetworkReply& reply, int status, const QByteArray& piece) {
        if (request_.receive) {
            request_.receive(status, piece);
            return;
        }
        if (body_.size() + piece.size() > request_.limits.maxBodyBytes) {
            tooLarge_ = true;
            Stop(reply);
            return;
        }
        body_ += piece;
    }

    void Stop(QNetworkReply& reply) {
        stopped_ = true;
        body_.clear();
        reply.abort();
    }

    const HttpRequest& request_;
    QByteArray body_;
    bool stopped_ = false;
    bool tooLarge_ = false;
    std::exception_ptr error_;
};

// A failure of the connection rather than an HTTP status that Qt files as an error: whatever
// came of the answer is incomplete.
bool ConnectionFailed(QNetworkReply::NetworkError error) {
    const bool connection = error != QNetworkReply::NoError &&
                            error < QNetworkReply::ContentAccessDenied;
    const bool protocol = error >= QNetworkReply::ProtocolUnknownError &&
                          error <= QNetworkReply::ProtocolFailure;
    return connection || protocol;
}

std::string ConnectionFailure(const QNetworkReply& reply, bool answering) {
    if (reply.error() == QNetworkReply::RemoteHostClosedError)
        return answering ? "the server closed the connection before its answer was complete"
                         : "the server closed the connection without answering";
    const std::string text = reply.errorString().toStdString();
    return answering ? "the server's answer broke off: " + text : text;
}

HttpReply Failure(const QNetworkReply& reply, TimedOut watched) {
    HttpReply answer;
    // Nothing but the watch and Qt's transfer timeout abort a reply.
    answer.timedOut = watched;
    if (watched == TimedOut::No && reply.error() == QNetworkReply::OperationCanceledError)
        answer.timedOut = TimedOut::Silent;
    const bool answering = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    answer.failure = ConnectionFailure(reply, answering);
    return answer;
}

class QtHttpTransport final : public HttpTransport {
public:
    QtHttpTransport() {
        // Redirects are the client's to follow; nothing is kept between runs.
        network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        network_.setCookieJar(nullptr);
    }

    HttpReply Exchange(const HttpRequest& request) override {
        QNetworkRequest sent(request.url);
        sent.setTransferTimeout(request.limits.timeoutMs);
        for (const auto& [name, value] : request.headers)
            sent.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
            network_.sendCustomRequest(sent, request.method, request.body));
        reply->setReadBufferSize(kReadBuffer);
        QObject context;
        BodyReader reader(*reply, request, context);
        ProgressWatch watch(*reply, request.limits);
        CancelWatch cancel(*reply, request.cancelled);
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (cancel.Cancelled()) {
            HttpReply cancelled;
            cancelled.cancelled = true;
            return cancelled;
        }
        // An aborted reply is closed: reading it would only warn.
        const bool failed = watch.Verdict() != TimedOut::No || ConnectionFailed(reply->error());
        if (!failed && !reader.Stopped())
            reader.Read(*reply);
        reader.ThrowWhatTheReceiverThrew();
        if (reader.TooLarge()) {
            HttpReply tooLarge;
            tooLarge.failure = TooLargeText(request.limits);
            return tooLarge;
        }
        if (failed)
            return Failure(*reply, watch.Verdict());
        return Answer(*reply, reader.TakeBody());
    }

private:
    static HttpReply Answer(QNetworkReply& reply, QByteArray body) {
        HttpReply answer;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            answer.failure = reply.errorString().toStdString();
            return answer;
        }
        answer.status = status.toInt();
        answer.reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        answer.body = std::move(body);
        answer.location = reply.rawHeader("Location");
        answer.authenticate = reply.rawHeader("WWW-Authenticate");
        return answer;
    }

    QNetworkAccessManager network_;
};

} // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport() {
    return std::make_unique<QtHttpTransport>();
}

} // namespace contactsync::carddav
