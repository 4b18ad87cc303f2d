// The main window and its iPod's volume, with a volume watch the test fires: gone while the
// list is shown, the No iPod window comes instead and the list is read again once an iPod is
// back; gone while another window is open, that window ends first; a change that leaves the
// iPod where it was changes nothing. No mounts: the iPod's folders come and go, and the test
// says when the volumes changed (presence_test.cpp does it with real mounts, as root).

#include <QDir>
#include <QtTest>
#include <memory>

#include "app_fixture.h"
#include "tests/support/temp_ipod.h"
#include "windows/add_contact_window.h"

namespace {

// The iPod pulled out: its folders gone, and the volumes changed.
void Unplug(TempIpod& ipod, FakeVolumeWatcher& volumes) {
    ipod.RemoveContactsFolder();
    QDir(ipod.contacts() + "/../iPod_Control").removeRecursively();
    volumes.Fire();
}

} // namespace

class IpodWatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { case_ = BeginCase(); }
    void cleanup() {
        EndCase(*case_);
        case_.reset();
    }

    void mainWindowWatchesWhileItLives();
    void ipodGoneGivesWayToNoIpodWindowUntilItIsBack();
    void ipodGoneWhileAddWindowOpenWaitsForIt();
    void exitInNoIpodWindowEndsTheProgram();
    void changeThatLeavesTheIpodChangesNothing();
    void changeWhileNoIpodWindowIsUpIsItsOwn();

private:
    std::unique_ptr<TestCase> case_;
};

void IpodWatchTest::mainWindowWatchesWhileItLives() {
    {
        StartedOnIpod started(*case_);
        QVERIFY(started.window);
        QCOMPARE(case_->volumes.watching(), 1);
    }
    QCOMPARE(case_->volumes.watching(), 0);
}

void IpodWatchTest::ipodGoneGivesWayToNoIpodWindowUntilItIsBack() {
    StartedOnIpod started(*case_, {"Jane Doe"});
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    QCOMPARE(Entries(*window), QStringList{"Jane Doe"});

    bool hiddenWhileAsked = false;
    // First still gone: asked again; then plugged in with another card.
    hooks.answers = {store::NoIpodChoice::CheckAgain, store::NoIpodChoice::CheckAgain};
    hooks.onPrompt = [&] {
        hiddenWhileAsked = !window->isVisible();
        if (hooks.prompts == 1) {
            ipod.Plug();
            ipod.AddCard("Ann Lee");
        }
    };
    Unplug(ipod, case_->volumes);
    QCOMPARE(hooks.prompts, 0);
    QTRY_COMPARE(hooks.prompts, 2);
    QVERIFY(hiddenWhileAsked);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(Entries(*window), QStringList{"Ann Lee"});
    QVERIFY(hooks.exitCodes.empty());
    // Still watching: gone again, asked again.
    hooks.answers.push_back(store::NoIpodChoice::Exit);
    Unplug(ipod, case_->volumes);
    QTRY_COMPARE(hooks.exitCodes, std::vector<int>{1});
    QCOMPARE(hooks.prompts, 3);
}

void IpodWatchTest::ipodGoneWhileAddWindowOpenWaitsForIt() {
    StartedOnIpod started(*case_);
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    hooks.answers = {store::NoIpodChoice::CheckAgain};
    hooks.onPrompt = [&] { ipod.Plug(); };

    int promptsWhileOpen = -1;
    OnNextModal([&](QWidget* modal) {
        QVERIFY(qobject_cast<AddContactWindow*>(modal) != nullptr);
        Unplug(ipod, case_->volumes);
        // The main window's watch was called, inside the Add window's loop.
        QTRY_COMPARE(case_->volumes.calls(), 1);
        promptsWhileOpen = hooks.prompts;
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(Find<QPushButton>(*window, "Button2"), Qt::LeftButton);
    QTRY_COMPARE(promptsWhileOpen, 0);
    // The Add ended as it does with the folder gone: the refill's message, then the No iPod
    // window.
    QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
    QTRY_COMPARE(hooks.prompts, 1);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(Entries(*window), QStringList{MainWindow::kNoContacts});
}

void IpodWatchTest::exitInNoIpodWindowEndsTheProgram() {
    StartedOnIpod started(*case_);
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    hooks.answers = {store::NoIpodChoice::Exit};
    Unplug(ipod, case_->volumes);
    QTRY_COMPARE(hooks.exitCodes, std::vector<int>{1});
    QCOMPARE(hooks.prompts, 1);
}

void IpodWatchTest::changeThatLeavesTheIpodChangesNothing() {
    StartedOnIpod started(*case_, {"Jane Doe"});
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    // A card added behind the program's back is not a reason to read the list again.
    ipod.AddCard("Ann Lee");
    case_->volumes.Fire();
    QTRY_COMPARE(case_->volumes.calls(), 1);
    QCOMPARE(hooks.prompts, 0);
    QVERIFY(window->isVisible());
    QCOMPARE(Entries(*window), QStringList{"Jane Doe"});
}

void IpodWatchTest::changeWhileNoIpodWindowIsUpIsItsOwn() {
    StartedOnIpod started(*case_);
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    hooks.answers = {store::NoIpodChoice::CheckAgain};
    bool asking = false;
    int askedInside = 0;
    hooks.onPrompt = [&] {
        if (asking) {
            ++askedInside;
            return;
        }
        asking = true;
        // Plugged in while the No iPod window is up: the main window's watch is called, and
        // leaves it to that window.
        ipod.Plug();
        case_->volumes.Fire();
        QTRY_COMPARE(case_->volumes.calls(), 2);
        asking = false;
    };
    Unplug(ipod, case_->volumes);
    QTRY_COMPARE(hooks.prompts, 1);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(askedInside, 0);
    QCOMPARE(hooks.prompts, 1);
}

QTEST_MAIN(IpodWatchTest)
#include "ipod_watch_test.moc"
