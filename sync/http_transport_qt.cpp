// HTTP through Qt's network module, which needs a QCoreApplication on the calling thread.
#include "sync/http_transport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace contactsync::carddav {
namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

class QtHttpTransport final : public HttpTransport {
public:
    QtHttpTransport() {
        // Redirects are the client's to follow; nothing is kept between runs.
        network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        network_.setCookieJar(nullptr);
    }

    HttpReply Exchange(const HttpRequest& request) override {
        QNetworkRequest sent(request.url);
        sent.setTransferTimeout(request.timeoutMs);
        for (const auto& [name, value] : request.headers)
            sent.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
            network_.sendCustomRequest(sent, request.method, request.body));
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        HttpReply answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            answer.failure = reply->errorString().toStdString();
            return answer;
        }
        answer.status = status.toInt();
        answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        answer.body = reply->readAll();
        answer.location = reply->rawHeader("Location");
        return answer;
    }

private:
    QNetworkAccessManager network_;
};

} // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport() {
    return std::make_unique<QtHttpTransport>();
}

} // namespace contactsync::carddav
