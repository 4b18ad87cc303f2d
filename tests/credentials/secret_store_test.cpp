// The desktop's secret store for real: on Linux a gnome-keyring-daemon on a private session
// bus (with-keyring starts both); KINFOLIO_NO_SECRET_SERVICE=1: a bus that leads nowhere. On
// Windows (tests/win32) the Credential Manager of Wine's prefix.

#include "desktop/secret_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <stdexcept>

namespace {

bool NoService() {
    const char* flag = std::getenv("KINFOLIO_NO_SECRET_SERVICE");
    return flag && std::string(flag) == "1";
}

TEST(SecretStore, KeepsReplacesAndForgets) {
    if (NoService())
        GTEST_SKIP() << "no Secret Service in this run";
    const auto store = desktop::CreateSecretStore();
    const std::string key = "alice@http://127.0.0.1:5232";
    EXPECT_EQ(store->Read(key), std::nullopt);
    store->Write(key, "first");
    EXPECT_EQ(store->Read(key), "first");
    store->Write(key, "p\xC3\xA4ss w\xC3\xB6rd:;@");
    EXPECT_EQ(store->Read(key), "p\xC3\xA4ss w\xC3\xB6rd:;@");
    EXPECT_EQ(store->Read("bob@http://127.0.0.1:5232"), std::nullopt);
    store->Remove(key);
    EXPECT_EQ(store->Read(key), std::nullopt);
    EXPECT_NO_THROW(store->Remove(key));
}

// Keys that differ only in a letter outside ASCII are two entries: the key reaches the store
// whole, not folded or replaced on its way.
TEST(SecretStore, KeysOutsideAsciiAreKeptApart) {
    if (NoService())
        GTEST_SKIP() << "no Secret Service in this run";
    const auto store = desktop::CreateSecretStore();
    const std::string accented = "j\xC3\xBCrgen@http://127.0.0.1:5232";
    const std::string plain = "jurgen@http://127.0.0.1:5232";
    store->Write(accented, "one");
    store->Write(plain, "two");
    EXPECT_EQ(store->Read(accented), "one");
    EXPECT_EQ(store->Read(plain), "two");
    store->Remove(accented);
    EXPECT_EQ(store->Read(accented), std::nullopt);
    EXPECT_EQ(store->Read(plain), "two");
    store->Remove(plain);
    EXPECT_EQ(store->Read(plain), std::nullopt);
}

TEST(SecretStore, NoSecretServiceIsAnErrorNamingTheStore) {
    if (!NoService())
        GTEST_SKIP() << "a Secret Service runs";
    const auto store = desktop::CreateSecretStore();
    try {
        store->Read("alice@http://127.0.0.1:5232");
        FAIL() << "there is no Secret Service";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("secret store"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("alice@http://127.0.0.1:5232"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(store->Write("alice@http://127.0.0.1:5232", "x"), std::runtime_error);
}

// The sync asks the store on its worker thread while the GUI thread turns its own events: the
// jobs there turn that thread's own event loop, with or without a Secret Service to answer.
TEST(SecretStore, AnswersOnAWorkerThread) {
    const std::string key = "alice@http://127.0.0.1:5232";
    std::optional<std::string> read;
    std::string failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            const auto store = desktop::CreateSecretStore();
            store->Write(key, "from a worker");
            read = store->Read(key);
            store->Remove(key);
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
    }));
    // The main thread turns its events meanwhile, as the windows' GUI thread does.
    QEventLoop waiting;
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    QTimer::singleShot(60'000, &waiting, &QEventLoop::quit);
    worker->start();
    waiting.exec();
    ASSERT_TRUE(worker->wait(1'000)) << "the worker's store did not answer in 60 seconds";
    if (NoService()) {
        EXPECT_NE(failure.find("secret store"), std::string::npos) << failure;
        return;
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read, "from a worker");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
