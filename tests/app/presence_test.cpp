// The main window and its iPod's volume: gone while the list is shown, the No iPod window comes
// instead and the list is read again once an iPod is back; gone while another window is open,
// that window ends first. Real mounts in a private mount namespace make the changes the
// system's watch sees (root only); ipod_watch_test.cpp has the same without root, with a watch
// the test fires.

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

#include "app_fixture.h"
#include "devices/volume_watch.h"
#include "tests/support/private_mounts.h"
#include "tests/support/temp_ipod.h"
#include "windows/add_contact_window.h"

namespace {

// A watch of the test's own, called in the same turn of the event loop as the program's: once
// it has been called, the program has seen the change too.
class ChangeSeen {
public:
    ChangeSeen() : watch_(devices::WatchVolumes([this] { ++calls_; })) {}
    int calls() const { return calls_; }

private:
    int calls_ = 0;
    std::unique_ptr<devices::VolumeWatch> watch_;
};

// The iPod pulled out: its folders gone, and a change of the mounted volumes.
void Unplug(TempIpod& ipod, PrivateMounts& mounts) {
    ipod.RemoveContactsFolder();
    QDir(ipod.contacts() + "/../iPod_Control").removeRecursively();
    QVERIFY(mounts.Mount());
}

} // namespace

class PresenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QString why;
        if (!PrivateMounts::Enter(why))
            QSKIP(qPrintable(why));
    }
    void init() {
        case_ = BeginCase();
        case_->watcher = system_.get();
    }
    void cleanup() {
        EndCase(*case_);
        case_.reset();
    }

    void ipodGoneGivesWayToNoIpodWindowUntilItIsBack();
    void ipodGoneWhileAddWindowOpenWaitsForIt();
    void exitInNoIpodWindowEndsTheProgram();
    void otherVolumesChangeNothing();

private:
    const std::unique_ptr<devices::VolumeWatcher> system_ = devices::MakeSystemVolumeWatcher();
    std::unique_ptr<TestCase> case_;
};

void PresenceTest::ipodGoneGivesWayToNoIpodWindowUntilItIsBack() {
    PrivateMounts mounts;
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
    Unplug(ipod, mounts);
    QTRY_COMPARE(hooks.prompts, 2);
    QVERIFY(hiddenWhileAsked);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(Entries(*window), QStringList{"Ann Lee"});
    QVERIFY(hooks.exitCodes.empty());
}

void PresenceTest::ipodGoneWhileAddWindowOpenWaitsForIt() {
    PrivateMounts mounts;
    StartedOnIpod started(*case_);
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    hooks.answers = {store::NoIpodChoice::CheckAgain};
    hooks.onPrompt = [&] { ipod.Plug(); };

    int promptsWhileOpen = -1;
    OnNextModal([&](QWidget* modal) {
        QVERIFY(qobject_cast<AddContactWindow*>(modal) != nullptr);
        const ChangeSeen seen;
        Unplug(ipod, mounts);
        QTRY_VERIFY(seen.calls() > 0);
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

void PresenceTest::exitInNoIpodWindowEndsTheProgram() {
    PrivateMounts mounts;
    StartedOnIpod started(*case_);
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    hooks.answers = {store::NoIpodChoice::Exit};
    Unplug(ipod, mounts);
    QTRY_COMPARE(hooks.exitCodes, std::vector<int>{1});
    QCOMPARE(hooks.prompts, 1);
}

void PresenceTest::otherVolumesChangeNothing() {
    PrivateMounts mounts;
    StartedOnIpod started(*case_, {"Jane Doe"});
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    const ChangeSeen seen;
    QVERIFY(mounts.Mount());
    QTRY_VERIFY(seen.calls() > 0);
    QVERIFY(mounts.Unmount());
    QTRY_VERIFY(seen.calls() > 1);
    QCOMPARE(hooks.prompts, 0);
    QVERIFY(window->isVisible());
    QCOMPARE(Entries(*window), QStringList{"Jane Doe"});
}

QTEST_MAIN(PresenceTest)
#include "presence_test.moc"
