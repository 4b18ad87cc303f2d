#pragma once
// misbehaving_server.py in a process of its own on 127.0.0.1: an HTTP server that misbehaves in
// the one way its mode names (a dripping answer, silence after the headers, a connection closed
// midway, Digest authentication only, changes never finished or refused), stopped when the
// object goes.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class MisbehavingServer {
public:
    // options: what follows the mode on the server's command line.
    explicit MisbehavingServer(const QString& mode, const QStringList& options = {}) {
        process_.start("python3", QStringList{QStringLiteral(KINFOLIO_MISBEHAVING_SERVER), mode} +
                                      options);
        // Its first line is its port; Python may take a while to start on a busy machine.
        const QDeadlineTimer deadline(30'000);
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        port_ = process_.readLine().trimmed().toUShort();
        if (port_ == 0)
            throw std::runtime_error("misbehaving_server.py " + mode.toStdString() +
                                     " did not start: " +
                                     process_.readAllStandardError().toStdString());
    }
    ~MisbehavingServer() { Stop(); }
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Tells the server its address book changed; returns once it has.
    void Change() { Tell("change"); }

    // Every request so far, as "METHOD PATH".
    std::vector<std::string> Requests() {
        Tell("requests");
        return requests_;
    }

    // Stops the server (it ends when its standard input closes); every request it had, as
    // "METHOD PATH".
    std::vector<std::string> Stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(10'000)) {
                process_.kill();
                process_.waitForFinished(10'000);
            }
            for (const QByteArray& line : process_.readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    requests_.push_back(line.toStdString());
        }
        return requests_;
    }

private:
    // Writes command to the server's input and waits for its "done"; the requests it told of
    // meanwhile are kept.
    void Tell(const QByteArray& command) {
        process_.write(command + "\n");
        const QDeadlineTimer deadline(30'000);
        while (!deadline.hasExpired()) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line == "done " + command)
                    return;
                requests_.push_back(line.toStdString());
            }
            process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        }
        throw std::runtime_error("misbehaving_server.py did not answer " + command.toStdString());
    }

    QProcess process_;
    quint16 port_ = 0;
    std::vector<std::string> requests_;
};

} // namespace testsupport
