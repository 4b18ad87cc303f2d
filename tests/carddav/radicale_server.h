#pragma once
// A real CardDAV server for the tests: Debian's Radicale on a free port of 127.0.0.1, with its
// storage in a fresh temporary folder and a plain htpasswd file ("alice:secret"), stopped and
// removed when the object goes. Cards are put into it over HTTP as a client would.

#include "tests/support/temporary_folder.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class RadicaleServer {
public:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "secret";

    RadicaleServer() : folder_("kinfolio-radicale", StorageBase()) {
        std::ofstream(folder_.path() / "users") << kUser << ':' << kPassword << "\n";
        for (int attempt = 0; attempt < 5 && !Start(); ++attempt) {
        }
        if (port_ == 0)
            throw std::runtime_error("Radicale did not start: " + Log());
    }
    ~RadicaleServer() { Stop(); }
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(10'000);
        }
    }

    // How many requests the server has received so far (its log names each).
    int RequestsReceived() const {
        const std::string log = Log();
        int count = 0;
        for (auto at = log.find(" request for "); at != std::string::npos;
             at = log.find(" request for ", at + 1))
            ++count;
        return count;
    }

    // Sends a request as alice; the HTTP status.
    int Send(const QByteArray& method, const std::string& path, const QByteArray& body = {},
             const QByteArray& contentType = "application/xml; charset=utf-8") {
        QNetworkRequest request(QUrl(QString::fromStdString(Url(path))));
        request.setRawHeader("Authorization",
                             "Basic " + QByteArray(kUser).append(':').append(kPassword).toBase64());
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        request.setTransferTimeout(60'000);
        QNetworkReply* reply = network_.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

    // An empty address book at path ("/alice/family/") called displayName.
    void MakeAddressBook(const std::string& path, const std::string& displayName) {
        const QByteArray body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:mkcol xmlns:D=\"DAV:\" "
            "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:set><D:prop><D:resourcetype>"
            "<D:collection/><C:addressbook/></D:resourcetype><D:displayname>" +
            QByteArray::fromStdString(displayName) +
            "</D:displayname></D:prop></D:set></D:mkcol>";
        Expect(Send("MKCOL", path, body), 201, "MKCOL " + path);
    }

    // An address book at path holding these cards, each one resource named by its UID,
    // made in one request (Radicale takes a whole collection by PUT).
    void PutAddressBook(const std::string& path, const std::vector<std::string>& cards) {
        QByteArray body;
        for (const std::string& card : cards)
            body += QByteArray::fromStdString(card);
        Expect(Send("PUT", path, body, "text/vcard"), 201, "PUT " + path);
    }

    // Adds or replaces one card.
    void PutCard(const std::string& path, const std::string& card) {
        const int status = Send("PUT", path, QByteArray::fromStdString(card), "text/vcard");
        if (status != 201 && status != 204)
            Expect(status, 201, "PUT " + path);
    }

    void DeleteCard(const std::string& path) {
        const int status = Send("DELETE", path);
        if (status != 200 && status != 204)
            Expect(status, 204, "DELETE " + path);
    }

private:
    static void Expect(int status, int wanted, const std::string& what) {
        if (status != wanted)
            throw std::runtime_error(what + " answered " + std::to_string(status));
    }

    // Radicale syncs every file it writes to the disk: on a tmpfs that costs nothing, and
    // putting an address book of hundreds of cards takes a tenth of the time.
    static std::filesystem::path StorageBase() {
        std::error_code error;
        return std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "";
    }

    static quint16 FreePort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("no free port on 127.0.0.1");
        return probe.serverPort();
    }

    std::string Log() const {
        std::ifstream file(folder_.path() / "radicale.log");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // False where the port was taken meanwhile.
    bool Start() {
        const quint16 port = FreePort();
        const QString folder = QString::fromStdString(folder_.path().string());
        process_.setStandardOutputFile(folder + "/radicale.log", QIODevice::Append);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("/usr/bin/radicale",
                       {"--config", "", "--logging-level", "info", "--server-hosts",
                        QString("127.0.0.1:%1").arg(port), "--storage-filesystem-folder",
                        folder + "/storage", "--auth-type", "htpasswd",
                        "--auth-htpasswd-filename", folder + "/users",
                        "--auth-htpasswd-encryption", "plain"});
        // Ready when its log says so; at most 20 s, looked at every 50 ms while it runs.
        for (int looks = 0; looks < 400 && !process_.waitForFinished(50);)
            if (++looks, Log().find("Radicale server ready") != std::string::npos) {
                port_ = port;
                return true;
            }
        Stop();
        return false;
    }

    TemporaryFolder folder_;
    QProcess process_;
    QNetworkAccessManager network_;
    quint16 port_ = 0;
};

} // namespace testsupport
