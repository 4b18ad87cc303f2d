// The secret store on Linux: the desktop's Secret Service (GNOME Keyring, KWallet) through
// qtkeychain, which never falls back to a plain file here. Callable on any thread while the
// main thread turns its events.

#include "desktop/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

#include <stdexcept>

namespace desktop {
namespace {

const QString kService = QStringLiteral("Kinfolio");

// Runs a job to its end; the error as the job reports it, or NoError. qtkeychain runs its jobs
// one at a time through an executor of its own, which lives on the thread of the first job it
// ran and turns with that thread's events: every job runs on the application's main thread.
// Called there (the command line), the job is waited for in an event loop of its own; called
// from a worker (the windows' sync), the job is handed to the main thread, whose events the
// windows turn meanwhile, and waited for here.
QKeychain::Error Run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QThread* const mainThread = QCoreApplication::instance()->thread();
    QThread* const caller = QThread::currentThread();
    if (caller == mainThread) {
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
            finished = true;
            loop.quit();
        });
        job.start();
        if (!finished)
            loop.exec();
        return job.error();
    }
    QSemaphore ended;
    job.moveToThread(mainThread);
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&ended] {
        // The executor hears of the end after this: the job is let go once it has.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&ended] { ended.release(); }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(&job, [&job] { job.start(); }, Qt::QueuedConnection);
    ended.acquire();
    // Back to the caller, which destroys it.
    QMetaObject::invokeMethod(
        &job, [&job, caller] { job.moveToThread(caller); }, Qt::BlockingQueuedConnection);
    return job.error();
}

[[noreturn]] void Fail(const QKeychain::Job& job, const char* what, const std::string& key) {
    throw std::runtime_error("The desktop's secret store can't " + std::string(what) +
                             " the password of " + key + ": " + job.errorString().toStdString());
}

class KeychainStore final : public SecretStore {
public:
    std::optional<std::string> Read(const std::string& key) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(QString::fromStdString(key));
        const QKeychain::Error error = Run(job);
        if (error == QKeychain::EntryNotFound)
            return std::nullopt;
        if (error != QKeychain::NoError)
            Fail(job, "read", key);
        return job.textData().toStdString();
    }

    void Write(const std::string& key, const std::string& secret) override {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(QString::fromStdString(key));
        job.setTextData(QString::fromStdString(secret));
        if (Run(job) != QKeychain::NoError)
            Fail(job, "keep", key);
    }

    void Remove(const std::string& key) override {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(QString::fromStdString(key));
        const QKeychain::Error error = Run(job);
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            Fail(job, "forget", key);
    }
};

} // namespace

std::unique_ptr<SecretStore> CreateSecretStore() {
    return std::make_unique<KeychainStore>();
}

} // namespace desktop
