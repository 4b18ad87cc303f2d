// Where the password goes when the server the user signs in to keeps the address books on
// another host, as iCloud does (contacts.icloud.com naming pNN-contacts.icloud.com): to a host
// of the same registrable domain that the server names over https, and nowhere else. Two
// servers on 127.0.0.1 and 127.0.0.2 (sibling_server.py) under names of one domain, which the
// test's own /etc/hosts gives them, and a certificate authority of the test's own in place of
// the system's, both in a mount namespace of the test's own (Linux and root only; skipped
// elsewhere).

#include "sync/carddav_source.h"
#include "sync/registrable_domain.h"
#include "tests/support/private_mounts.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSslSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using contactsync::SourceEntry;
using contactsync::SourceError;
using contactsync::carddav::RegistrableDomain;
using contactsync::carddav::SameRegistrableDomain;

// The system's transport, nothing cancelling.
const contactsync::CardDavLink kLink{contactsync::carddav::CreateHttpTransport, {}};

// Why the servers can't be reached by name here; empty where they can.
std::string notHere;
std::unique_ptr<testsupport::TemporaryFolder> folder;

class QueuedCredentials : public contactsync::Credentials {
public:
    std::optional<std::string> Password(const std::string& server, const std::string&,
                                        bool refused) override {
        asked.push_back(server + (refused ? " refused" : ""));
        return asked.size() <= 3 ? std::optional<std::string>("secret") : std::nullopt;
    }
    void Accepted(const std::string& server, const std::string&, const std::string&) override {
        accepted.push_back(server);
    }
    std::vector<std::string> asked;
    std::vector<std::string> accepted;
};

// sibling_server.py's two servers, stopped when the object goes.
class SiblingServers {
public:
    SiblingServers(const QString& mode, const QString& schemeA, const QString& schemeB,
                   const QString& nameB) {
        process_.start("python3", {QStringLiteral(KINFOLIO_SIBLING_SERVER), "serve",
                                   QString::fromStdString(folder->path().string()), mode,
                                   schemeA, schemeB, nameB});
        const QDeadlineTimer deadline(30'000);
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        const QList<QByteArray> ports = process_.readLine().trimmed().split(' ');
        if (ports.size() != 2 || ports[0].toUShort() == 0 || ports[1].toUShort() == 0)
            throw std::runtime_error("sibling_server.py did not start: " +
                                     process_.readAllStandardError().toStdString());
        portA = ports[0].toStdString();
        portB = ports[1].toStdString();
    }
    ~SiblingServers() { Stop(); }

    // Every request the servers had, as "A|B METHOD PATH AUTH".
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

    std::string portA, portB;

private:
    QProcess process_;
    std::vector<std::string> requests_;
};

// The requests server ("A" or "B") had.
std::vector<std::string> Of(const std::vector<std::string>& requests, const std::string& server) {
    std::vector<std::string> of;
    for (const std::string& request : requests)
        if (request.rfind(server + " ", 0) == 0)
            of.push_back(request);
    return of;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SiblingHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!notHere.empty())
            GTEST_SKIP() << notHere;
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
    }

    // The error opening the account gives; fails the test where it opens.
    std::string OpenFails(const std::string& url) {
        try {
            contactsync::OpenCardDavSource(kLink, {url, "alice", ""}, credentials, {});
        } catch (const SourceError& error) {
            return error.what();
        }
        ADD_FAILURE() << url << " was opened";
        return {};
    }

    QueuedCredentials credentials;
};

TEST_F(SiblingHostTest, AHomeSetOnASiblingHostGetsThePasswordAndTheSyncGoesThrough) {
    SiblingServers servers("named", "https", "https", "p01-contacts.kinfolio.test");
    const std::string account = "https://contacts.kinfolio.test:" + servers.portA;
    const std::string book = "https://p01-contacts.kinfolio.test:" + servers.portB + "/home/book/";
    const auto source =
        contactsync::OpenCardDavSource(kLink, {account + "/", "alice", ""}, credentials, {});
    EXPECT_EQ(source->Id(), book);
    const contactsync::Listing listing = source->List({});
    ASSERT_EQ(listing.entries.size(), 2u);
    std::vector<std::string> refs;
    for (const SourceEntry& entry : listing.entries)
        refs.push_back(entry.ref);
    std::map<std::string, std::string> cards;
    source->Fetch(refs, [&](const SourceEntry& entry, std::string_view text) {
        cards[entry.ref] = std::string(text);
    }, {});
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_NE(cards["/home/book/1.vcf"].find("UID:person-1"), std::string::npos);

    // Asked for once, and for the server the user named: that is where it is kept.
    EXPECT_EQ(credentials.asked, std::vector<std::string>{account});
    const std::vector<std::string> requests = servers.Stop();
    ASSERT_FALSE(Of(requests, "B").empty());
    for (const std::string& request : requests)
        EXPECT_TRUE(EndsWith(request, " password")) << request;
}

TEST_F(SiblingHostTest, ARedirectToASiblingHostGoesWithoutThePassword) {
    SiblingServers servers("redirect", "https", "https", "p01-contacts.kinfolio.test");
    const std::string account = "https://contacts.kinfolio.test:" + servers.portA;
    const std::string message = OpenFails(account + "/");
    EXPECT_NE(message.find("the password is sent to " + account + " only"), std::string::npos)
        << message;
    const std::vector<std::string> requests = servers.Stop();
    ASSERT_FALSE(Of(requests, "B").empty());
    for (const std::string& request : Of(requests, "B"))
        EXPECT_TRUE(EndsWith(request, " none")) << request;
}

TEST_F(SiblingHostTest, AHomeSetOnAnotherDomainGoesWithoutThePassword) {
    SiblingServers servers("named", "https", "https", "contacts.elsewhere.test");
    const std::string account = "https://contacts.kinfolio.test:" + servers.portA;
    const std::string message = OpenFails(account + "/");
    EXPECT_NE(message.find("https://contacts.elsewhere.test:" + servers.portB + "/home/"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("the password is sent to " + account + " only"), std::string::npos)
        << message;
    const std::vector<std::string> requests = servers.Stop();
    ASSERT_FALSE(Of(requests, "B").empty());
    for (const std::string& request : Of(requests, "B"))
        EXPECT_TRUE(EndsWith(request, " none")) << request;
}

// Plain http is for this computer's own address only, and a server reached that way names
// no one else for the password: not another loopback address, not a sibling by name.
TEST_F(SiblingHostTest, PlainHttpNeverTakesThePasswordToAnotherHost) {
    {
        SiblingServers servers("named", "http", "http", "127.0.0.2");
        const std::string account = "http://127.0.0.1:" + servers.portA;
        const std::string message = OpenFails(account + "/");
        EXPECT_NE(message.find("the password is sent to " + account + " only"), std::string::npos)
            << message;
        const std::vector<std::string> requests = servers.Stop();
        ASSERT_FALSE(Of(requests, "B").empty());
        for (const std::string& request : Of(requests, "B"))
            EXPECT_TRUE(EndsWith(request, " none")) << request;
    }
    {
        SiblingServers servers("named", "https", "http", "p01-contacts.kinfolio.test");
        const std::string message =
            OpenFails("https://contacts.kinfolio.test:" + servers.portA + "/");
        EXPECT_NE(message.find("plain http"), std::string::npos) << message;
        EXPECT_TRUE(Of(servers.Stop(), "B").empty());
    }
}

// The rule itself: one registrable domain, never an IP address or a public suffix.
TEST(RegistrableDomain, SiblingsShareTheNameInFrontOfThePublicSuffix) {
    EXPECT_EQ(RegistrableDomain("p42-contacts.icloud.com"), "icloud.com");
    EXPECT_EQ(RegistrableDomain("icloud.com"), "icloud.com");
    EXPECT_EQ(RegistrableDomain("dav.example.co.uk"), "example.co.uk");
    EXPECT_EQ(RegistrableDomain("a.b.example.com.au"), "example.com.au");
    EXPECT_EQ(RegistrableDomain("mail.example.de"), "example.de");
    EXPECT_EQ(RegistrableDomain("dav.xn--bcher-kva.example"), "xn--bcher-kva.example");
    EXPECT_EQ(RegistrableDomain("alice.github.io"), "alice.github.io");
    for (const char* none : {"co.uk", "com", "localhost", "127.0.0.1", "10.1.2.3", "::1",
                             "github.io", "a..example.com", "a.example.com.", "-a.example.com",
                             "a_b.example.com", "A.EXAMPLE.COM", ""})
        EXPECT_TRUE(RegistrableDomain(none).isEmpty()) << none;

    EXPECT_TRUE(SameRegistrableDomain("contacts.icloud.com", "p42-contacts.icloud.com"));
    EXPECT_TRUE(SameRegistrableDomain("contacts.kinfolio.test", "p01-contacts.kinfolio.test"));
    EXPECT_TRUE(SameRegistrableDomain("dav.example.co.uk", "p1.example.co.uk"));
    EXPECT_FALSE(SameRegistrableDomain("contacts.icloud.com", "contacts.icloud.com.evil.net"));
    EXPECT_FALSE(SameRegistrableDomain("contacts.icloud.com", "icloud.co"));
    EXPECT_FALSE(SameRegistrableDomain("a.example.co.uk", "b.other.co.uk"));
    EXPECT_FALSE(SameRegistrableDomain("alice.github.io", "bob.github.io"));
    EXPECT_FALSE(SameRegistrableDomain("127.0.0.1", "127.0.0.2"));
    EXPECT_FALSE(SameRegistrableDomain("localhost", "localhost"));
    EXPECT_FALSE(SameRegistrableDomain("co.uk", "co.uk"));
}

// A mount namespace of the process's own, with the test's hosts file and certificate
// authority in place of the system's; empty where that worked, else why not. Before any
// thread starts: a process with threads can't leave its mount namespace.
std::string PrivateNames() {
    if (QString why; !PrivateMounts::Enter(why))
        return why.toStdString();
    folder = std::make_unique<testsupport::TemporaryFolder>("kinfolio-sibling");
    QProcess setup;
    setup.start("python3", {QStringLiteral(KINFOLIO_SIBLING_SERVER), "setup",
                            QString::fromStdString(folder->path().string())});
    if (!setup.waitForFinished(180'000) || setup.exitStatus() != QProcess::NormalExit ||
        setup.exitCode() != 0)
        return "no test certificates: " + setup.readAllStandardError().toStdString();
    const std::string hosts = (folder->path() / "hosts").string();
    const std::string authorities = (folder->path() / "authorities").string();
    if (::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(authorities.c_str(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) != 0)
        return std::string("no private /etc/hosts and /etc/ssl/certs: ") + std::strerror(errno);
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // CTest lists the cases at build time: nothing to set up for that.
    const bool listing = std::any_of(argv, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "--gtest_list_tests") == 0;
    });
    notHere = listing ? "only listed" : PrivateNames();
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    folder.reset();
    return result;
}
