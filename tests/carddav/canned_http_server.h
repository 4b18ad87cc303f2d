#pragma once
// A tiny HTTP server on 127.0.0.1 for answers a real server doesn't give: it answers every
// request with the same bytes and keeps the requests' headers. It serves while the calling
// thread runs Qt's event loop (as the CardDAV source does while it waits).

#include <QByteArray>
#include <QHostAddress>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>
#include <vector>

namespace testsupport {

class CannedHttpServer {
public:
    // tls: answer over TLS with this certificate and key (HTTPS) instead of plain HTTP.
    explicit CannedHttpServer(QByteArray answer, const QSslConfiguration* tls = nullptr)
        : answer_(std::move(answer)) {
        if (tls) {
            auto secure = std::make_unique<QSslServer>();
            secure->setSslConfiguration(*tls);
            server_ = std::move(secure);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        if (!server_->listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("no free port on 127.0.0.1");
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable,
                         [this] { Accept(); });
    }

    quint16 port() const { return server_->serverPort(); }

    // The head (request line and headers) of every request so far.
    const std::vector<QByteArray>& requests() const { return requests_; }

    // A whole HTTP/1.1 answer with this status line, extra headers and body.
    static QByteArray Answer(const QByteArray& status, const QByteArray& headers,
                             const QByteArray& body) {
        return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void Accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Read(QTcpSocket* socket) {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = pending.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (pending.size() < end + 4 + length)
            return;
        requests_.push_back(head);
        pending_.remove(socket);
        socket->write(answer_);
        socket->disconnectFromHost();
    }

    QByteArray answer_;
    std::unique_ptr<QTcpServer> server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    std::vector<QByteArray> requests_;
};

} // namespace testsupport
