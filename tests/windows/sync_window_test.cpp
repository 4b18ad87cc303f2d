// The Sync with Address Book window against a folder source on a temporary iPod: check, sync,
// the questions it asks, Cancel, and errors; against Radicale for a server's address books
// and the passwords, and against a server that answers nothing for Cancel while it waits.

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "support.h"
#include "tests/carddav/misbehaving_server.h"
#include "tests/carddav/radicale_server.h"
#include "tests/support/memory_passwords.h"
#include "tests/support/on_next_modal.h"
#include "tests/support/quiet_prompter.h"
#include "tests/support/temp_ipod.h"
#include "store/writer_lock.h"
#include "sync/local_source.h"
#include "sync/sync_plan.h"
#include "sync/sync_run.h"
#include "windows/sync_window.h"

namespace {

QByteArray Person(int n, const char* phone = "555") {
    return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u") + QByteArray::number(n) +
           "\r\nN:Lee;Ann" + QByteArray::number(n) + ";;;\r\nTEL:" + phone + "\r\nEND:VCARD\r\n";
}

QString Summary(SyncWindow& window) {
    return Find<QPlainTextEdit>(window, "SummaryText")->toPlainText();
}

// Counts the paint events of the window it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return QObject::eventFilter(watched, event);
    }

private:
    int& paints_;
};

} // namespace

class SyncWindowTest : public QObject {
    Q_OBJECT

    QuietPrompter prompter_;
    // The sync's passwords: never the developer's keyring.
    MemoryPasswords passwords_;
    const contactsync::SyncServices services_{&passwords_,
                                              contactsync::carddav::CreateHttpTransport};
    std::unique_ptr<TempIpod> ipod_;
    std::optional<store::ContactsFolder> folder_;
    QString book_;

    void PutPerson(int n, const char* phone = "555") {
        TempIpod::Write(book_ + "/" + QString::number(n) + ".vcf", Person(n, phone));
    }
    void DropPerson(int n) { QFile::remove(book_ + "/" + QString::number(n) + ".vcf"); }

    // Types the book's folder and presses Check.
    void Check(SyncWindow& window) {
        auto* source = Find<QLineEdit>(window, "SourceEdit");
        source->clear();
        QTest::keyClicks(source, book_);
        ClickButton(window, "CheckButton");
    }
    void CheckAndSync(SyncWindow& window) {
        Check(window);
        QVERIFY2(Button(window, "SyncButton")->isEnabled(), qPrintable(Summary(window)));
        ClickButton(window, "SyncButton");
    }

private Q_SLOTS:
    void initTestCase() { SetUpWindowTests(); }
    void init() {
        ipod_ = std::make_unique<TempIpod>();
        folder_ = ipod_->Discover();
        book_ = ipod_->outside("book");
        QDir().mkpath(book_);
        for (int n = 1; n <= 3; ++n)
            PutPerson(n);
        prompter_.ClearQueuedAnswers();
        prompter_.lastShown() = {};
        passwords_ = MemoryPasswords();
    }
    void cleanup() {
        folder_.reset();
        ipod_.reset();
    }

    void checkShowsTheChangesAndSyncMakesThem() {
        SyncWindow window(prompter_, services_, *folder_);
        QVERIFY(!Button(window, "SyncButton")->isEnabled());
        QVERIFY(!Button(window, "CancelButton")->isEnabled());
        Check(window);
        QVERIFY2(Summary(window).contains("To add: 3"), qPrintable(Summary(window)));
        QVERIFY(ipod_->cards().isEmpty());
        ClickButton(window, "SyncButton");
        QVERIFY2(Summary(window).contains("Added: 3"), qPrintable(Summary(window)));
        QCOMPARE(ipod_->cards(), QStringList({"Ann1 Lee.vcf", "Ann2 Lee.vcf", "Ann3 Lee.vcf"}));
        QVERIFY(window.Changed());
        // A plan is carried out once: Sync waits for the next Check.
        QVERIFY(!Button(window, "SyncButton")->isEnabled());
        PutPerson(2, "999");
        CheckAndSync(window);
        QVERIFY2(Summary(window).contains("Changed: 1"), qPrintable(Summary(window)));
        QVERIFY(ipod_->read("Ann2 Lee.vcf").contains("999"));
        QCOMPARE(prompter_.lastShown().alertCount, 0);
    }

    void removingMostCardsIsAskedFirst() {
        SyncWindow window(prompter_, services_, *folder_);
        CheckAndSync(window);
        DropPerson(1);
        DropPerson(2);
        prompter_.SetNextAnswer(alerts::AlertAnswer::No);
        CheckAndSync(window);
        QVERIFY2(prompter_.lastShown().alertText.find("removes 2 cards of the 3 cards") !=
                     std::string::npos,
                 prompter_.lastShown().alertText.c_str());
        QCOMPARE(ipod_->cards().size(), 3);
        prompter_.SetNextAnswer(alerts::AlertAnswer::Yes);
        CheckAndSync(window);
        QCOMPARE(ipod_->cards(), QStringList({"Ann3 Lee.vcf"}));
        QVERIFY2(Summary(window).contains("Removed: 2"), qPrintable(Summary(window)));
    }

    void aCardSyncDidNotWriteIsAskedAbout_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("synced");
        QTest::newRow("replace") << int(alerts::kReplace) << true << true;
        QTest::newRow("skip") << int(alerts::kSkip) << false << true;
        QTest::newRow("cancel") << int(alerts::AlertAnswer::Cancel) << false << false;
    }
    void aCardSyncDidNotWriteIsAskedAbout() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QFETCH(bool, synced);
        ipod_->write("Ann2 Lee.vcf", "hand-made");
        SyncWindow window(prompter_, services_, *folder_);
        prompter_.SetNextAnswer(static_cast<alerts::AlertAnswer>(answer));
        CheckAndSync(window);
        QCOMPARE(prompter_.lastShown().alertCount, 1);
        QCOMPARE(prompter_.lastShown().alertButtons, alerts::AlertButtons::ReplaceSkipCancel);
        QCOMPARE(ipod_->read("Ann2 Lee.vcf") != "hand-made", replaced);
        QCOMPARE(ipod_->cards().size(), synced ? 3 : 1);
    }

    void cancelStopsTheSyncAndTheNextFinishesIt() {
        SyncWindow window(prompter_, services_, *folder_);
        const auto cancelAtFirst = [](SyncWindow& shown, std::size_t done, std::size_t total) {
            if (done == 1 && total == 3 && Button(shown, "CancelButton")->isEnabled())
                ClickButton(shown, "CancelButton");
        };
        window.WatchProgress(cancelAtFirst);
        // Cancelled while reading the book: nothing to sync.
        Check(window);
        QVERIFY2(Summary(window).contains("nothing was changed"), qPrintable(Summary(window)));
        QVERIFY(!Button(window, "SyncButton")->isEnabled());
        // Cancelled while writing: one card written, the next sync writes the rest.
        window.WatchProgress(nullptr);
        Check(window);
        window.WatchProgress(cancelAtFirst);
        ClickButton(window, "SyncButton");
        QVERIFY2(Summary(window).contains("cancelled"), qPrintable(Summary(window)));
        QCOMPARE(ipod_->cards().size(), 1);
        window.WatchProgress(nullptr);
        CheckAndSync(window);
        QVERIFY2(Summary(window).contains("Added: 2"), qPrintable(Summary(window)));
        QCOMPARE(ipod_->cards().size(), 3);
    }

    void aSourceThatCantBeReadIsShown() {
        SyncWindow window(prompter_, services_, *folder_);
        QDir(book_).removeRecursively();
        Check(window);
        QVERIFY(!Button(window, "SyncButton")->isEnabled());
        QCOMPARE(prompter_.lastShown().exceptionCount, 1);
        QVERIFY2(prompter_.lastShown().exceptionMessage.find(book_.toStdString()) !=
                     std::string::npos,
                 prompter_.lastShown().exceptionMessage.c_str());
        QVERIFY(Summary(window).contains(book_));
    }

    // One writer of the iPod at a time: while another holds it, Check says so and nothing
    // is written; a Check overtaken by another sync before Sync is pressed asks for another
    // Check rather than saving a state without the other sync's cards.
    void anotherWriterOfTheIpodIsSaid() {
        SyncWindow window(prompter_, services_, *folder_);
        {
            const store::WriterLock other(*folder_);
            Check(window);
        }
        QVERIFY(!Button(window, "SyncButton")->isEnabled());
        QCOMPARE(prompter_.lastShown().exceptionCount, 1);
        QVERIFY2(prompter_.lastShown().exceptionMessage.find("another sync or import") !=
                     std::string::npos,
                 prompter_.lastShown().exceptionMessage.c_str());

        Check(window);
        QVERIFY2(Summary(window).contains("To add: 3"), qPrintable(Summary(window)));
        const QString other = ipod_->outside("other");
        QDir().mkpath(other);
        TempIpod::Write(other + "/9.vcf", Person(9));
        {
            const store::WriterLock lock(*folder_);
            auto source = contactsync::OpenLocalSource(folder_->Files(), other.toStdString());
            const contactsync::SyncPlan plan = contactsync::PlanSync(
                *folder_, contactsync::ReadSyncState(*folder_), *source, {});
            QVERIFY(contactsync::RunSync(*folder_, plan, store::ExistingCards::Skip).Complete());
        }
        ClickButton(window, "SyncButton");
        QCOMPARE(prompter_.lastShown().exceptionCount, 2);
        QVERIFY2(prompter_.lastShown().exceptionMessage.find("Check again") != std::string::npos,
                 prompter_.lastShown().exceptionMessage.c_str());
        QCOMPARE(ipod_->cards(), QStringList({"Ann9 Lee.vcf"}));
        CheckAndSync(window);
        QVERIFY2(Summary(window).contains("Added: 3"), qPrintable(Summary(window)));
        QCOMPARE(ipod_->cards().size(), 4);
    }

    // A server's address: its address books are offered in a list; the one chosen is synced,
    // Cancel in the list changes nothing.
    void oneOfTheServersAddressBooksIsChosenInAList() {
        // The server wants the formatted name that vCard 3.0 requires.
        const auto card = [](int n) {
            return Person(n).replace("TEL:", "FN:Ann" + QByteArray::number(n) + " Lee\r\nTEL:")
                .toStdString();
        };
        testsupport::RadicaleServer server;
        server.PutAddressBook("/alice/family/", {card(1)});
        server.PutAddressBook("/alice/work/", {card(7), card(8)});
        SyncWindow window(prompter_, services_, *folder_);
        Find<QLineEdit>(window, "UserEdit")->setText(testsupport::RadicaleServer::kUser);
        Find<QLineEdit>(window, "PasswordEdit")->setText(testsupport::RadicaleServer::kPassword);
        book_ = QString::fromStdString(server.Url("/"));

        prompter_.SetNextChoice(std::nullopt);
        Check(window);
        QCOMPARE(prompter_.lastShown().choiceCount, 1);
        QCOMPARE(prompter_.lastShown().choiceLabel,
                 std::string("The server has several address books. Sync with:"));
        QCOMPARE(prompter_.lastShown().choiceItems.size(), std::size_t(2));
        QVERIFY(!Button(window, "SyncButton")->isEnabled());
        QVERIFY2(Summary(window).contains("nothing was changed"), qPrintable(Summary(window)));

        const auto& offered = prompter_.lastShown().choiceItems;
        // Radicale names a book without a display name by its path.
        const std::size_t work =
            std::find(offered.begin(), offered.end(), "alice/work") - offered.begin();
        QVERIFY2(work < offered.size(), offered.front().c_str());
        prompter_.SetNextChoice(work);
        CheckAndSync(window);
        QVERIFY2(Summary(window).contains("Added: 2"), qPrintable(Summary(window)));
        QCOMPARE(ipod_->cards(), QStringList({"Ann7 Lee.vcf", "Ann8 Lee.vcf"}));
        QCOMPARE(prompter_.lastShown().exceptionCount, 0);
    }

    // The password typed in the window is kept once the server took it, and the next Check
    // finds it there; a secret store that can't be asked is said in the summary, and the sync
    // goes on with the password typed.
    void thePasswordTheServerTookIsKept() {
        testsupport::RadicaleServer server;
        server.PutAddressBook("/alice/family/", {});
        const std::string key = std::string(testsupport::RadicaleServer::kUser) + "@" +
                                server.Url("/").substr(0, server.Url("/").size() - 1);
        SyncWindow window(prompter_, services_, *folder_);
        auto* password = Find<QLineEdit>(window, "PasswordEdit");
        book_ = QString::fromStdString(server.Url("/alice/family/"));
        Find<QLineEdit>(window, "UserEdit")->setText(testsupport::RadicaleServer::kUser);
        password->setText(testsupport::RadicaleServer::kPassword);
        Check(window);
        QVERIFY2(Summary(window).contains("To add: 0"), qPrintable(Summary(window)));
        QCOMPARE(passwords_.passwords[key], std::string(testsupport::RadicaleServer::kPassword));

        password->clear();
        const int written = passwords_.writes;
        Check(window);
        QVERIFY2(Summary(window).contains("To add: 0"), qPrintable(Summary(window)));
        QCOMPARE(passwords_.writes, written); // the store's own password is not kept again

        passwords_.broken = true;
        password->setText(testsupport::RadicaleServer::kPassword);
        Check(window);
        QVERIFY2(Summary(window).startsWith("The desktop's secret store can't keep the password of " +
                                            QString::fromStdString(key)),
                 qPrintable(Summary(window)));
        QVERIFY2(Summary(window).contains("To add: 0"), qPrintable(Summary(window)));
        QCOMPARE(prompter_.lastShown().exceptionCount, 0);
    }

    // A server that answers nothing: while Check waits for it the window's events go on (a
    // timer ticks, the window paints), and Cancel ends the wait long before the server's 60
    // seconds are up; nothing on the iPod changed.
    void cancelEndsACheckWaitingOnASilentServer() {
        testsupport::MisbehavingServer server("silence");
        SyncWindow window(prompter_, services_, *folder_);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int paints = 0;
        PaintCounter counter(paints);
        window.installEventFilter(&counter);
        book_ = QString::fromStdString(server.Url("/alice/"));

        QElapsedTimer sinceCancel;
        int ticks = 0;
        int paintsBeforeCancel = 0;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            window.update();
            // Cancel once the server holds the request and the window has painted meanwhile.
            if (sinceCancel.isValid() || paints < 2 || server.Requests().empty())
                return;
            paintsBeforeCancel = paints;
            sinceCancel.start();
            ClickButton(window, "CancelButton");
        });
        ticker.start();
        QElapsedTimer checking;
        checking.start();
        Check(window);
        ticker.stop();

        QVERIFY(sinceCancel.isValid());
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QVERIFY(paintsBeforeCancel >= 2);
        // The goal is a tenth of a second; the bound only tells Cancel from the server's limit.
        const qint64 cancelMs = sinceCancel.elapsed();
        qInfo("Check ended %lld ms after Cancel; %d ticks, %d paints while it waited", cancelMs,
              ticks, paintsBeforeCancel);
        QVERIFY2(cancelMs < 5'000, qPrintable(QString::number(cancelMs)));
        QVERIFY(checking.elapsed() < 30'000);
        QCOMPARE(Summary(window), QString("Cancelled: nothing was changed."));
        QCOMPARE(prompter_.lastShown().exceptionCount, 0);
        QVERIFY(!Button(window, "SyncButton")->isEnabled());
        QVERIFY(Button(window, "CheckButton")->isEnabled());
        QVERIFY(ipod_->cards().isEmpty());
        QVERIFY(!QFile::exists(ipod_->contacts() + "/../Kinfolio Sync.json"));
        QCOMPARE(server.Stop(), std::vector<std::string>{"PROPFIND /alice/"});
    }

    void runsModallyAndClosesWithClose() {
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            auto* window = qobject_cast<SyncWindow*>(modal);
            seen = window != nullptr;
            if (window != nullptr)
                ClickButton(*window, "CloseButton");
        });
        QVERIFY(!SyncWindow::Run(prompter_, services_, *folder_, nullptr));
        QVERIFY(seen);
    }
};

QTEST_MAIN(SyncWindowTest)
#include "sync_window_test.moc"
