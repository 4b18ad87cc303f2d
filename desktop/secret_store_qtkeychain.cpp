// The secret store on Linux: the desktop's Secret Service (GNOME Keyring, KWallet) through
// qtkeychain, which never falls back to a plain file here.

#include "desktop/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include <stdexcept>

namespace desktop {
namespace {

const QString kService = QStringLiteral("Kinfolio");

// Runs a job to its end on the calling thread; the error as the job reports it, or NoError.
QKeychain::Error Run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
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
