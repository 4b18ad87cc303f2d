// "Eject iPod" in the list's menu, with an ejector of the test's: the iPod's root handed to it,
// then the No iPod window until an iPod is back; an eject that fails says why, and the list is
// read again. The real eject is tests/devices/check-eject's (kinfolio --eject against a udisks2
// stand-in, as root).

#include <QAction>
#include <QDir>
#include <QtTest>
#include <memory>

#include "app/ipod_volume.h"
#include "app_fixture.h"
#include "devices/eject.h"
#include "tests/support/temp_ipod.h"
#include "windows/no_ipod_window.h"

namespace {

// The iPod's folders gone, as after an unmount.
void Unmounted(TempIpod& ipod) {
    ipod.RemoveContactsFolder();
    QDir(ipod.contacts() + "/../iPod_Control").removeRecursively();
}

void ChooseEject(MainWindow& window) {
    auto* eject = window.findChild<QAction*>(QStringLiteral("EjectIpod"));
    QVERIFY(eject != nullptr);
    QCOMPARE(eject->text(), QStringLiteral("Eject iPod"));
    eject->trigger();
}

} // namespace

class EjectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { case_ = BeginCase(); }
    void cleanup() {
        EndCase(*case_);
        case_.reset();
    }

    void ejectedGivesWayToNoIpodWindowUntilAnIpodIsBack();
    void failedEjectSaysWhyAndReadsTheListAgain();
    void noIpodWindowAfterEjectClosesWhenAnIpodIsPlugged();

private:
    std::unique_ptr<TestCase> case_;
};

void EjectTest::ejectedGivesWayToNoIpodWindowUntilAnIpodIsBack() {
    StartedOnIpod started(*case_, {"Jane Doe"});
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    case_->ejector.onEject = [&](const std::string&) { Unmounted(ipod); };
    bool hiddenWhileAsked = false;
    hooks.answers = {store::NoIpodChoice::CheckAgain};
    hooks.onPrompt = [&] {
        hiddenWhileAsked = !window->isVisible();
        ipod.Plug();
        ipod.AddCard("Ann Lee");
    };
    ChooseEject(*window);
    QCOMPARE(case_->ejector.roots, std::vector<std::string>{ipod.NativePath(ipod.Root())});
    QCOMPARE(hooks.prompts, 1);
    QVERIFY(hiddenWhileAsked);
    QVERIFY(window->isVisible());
    QCOMPARE(Entries(*window), QStringList{"Ann Lee"});
    QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
    QVERIFY(hooks.exitCodes.empty());
}

void EjectTest::failedEjectSaysWhyAndReadsTheListAgain() {
    StartedOnIpod started(*case_, {"Jane Doe"});
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    const std::string why = "The iPod at \"" + ipod.NativePath(ipod.Root()) +
                            "\" is in use and can't be ejected; close what uses it and try again";
    case_->ejector.onEject = [&](const std::string&) {
        // Written meanwhile by another program: shown once the eject has failed.
        ipod.AddCard("Ann Lee");
        throw devices::EjectError(why);
    };
    ChooseEject(*window);
    QCOMPARE(case_->ejector.roots.size(), std::size_t{1});
    QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
    QCOMPARE(case_->prompter.lastShown().exceptionMessage, why);
    QCOMPARE(hooks.prompts, 0);
    QVERIFY(window->isVisible());
    QCOMPARE(Entries(*window), (QStringList{"Ann Lee", "Jane Doe"}));
}

void EjectTest::noIpodWindowAfterEjectClosesWhenAnIpodIsPlugged() {
    StartedOnIpod started(*case_, {"Jane Doe"});
    auto& [ipod, hooks, window] = started;
    QVERIFY(window);
    case_->ejector.onEject = [&](const std::string&) { Unmounted(ipod); };
    // The program's own No iPod window, watching the test's volumes.
    hooks.window = [&] {
        return NoIpodWindow::Ask(case_->prompter, case_->scheme, &case_->volumes,
                                 [&] { return app::IpodMounted(ipod); });
    };
    bool noIpodWindowShown = false;
    int watchingWhileOpen = 0;
    OnNextModal([&](QWidget* modal) {
        noIpodWindowShown = qobject_cast<NoIpodWindow*>(modal) != nullptr && !window->isVisible();
        watchingWhileOpen = case_->volumes.watching();
        // A volume that is no iPod: the window stays.
        case_->volumes.Fire();
        QTRY_COMPARE(case_->volumes.calls(), 2);
        QVERIFY(modal->isVisible());
        // Then the iPod, with another card: the window closes by itself.
        ipod.Plug();
        ipod.AddCard("Ann Lee");
        case_->volumes.Fire();
    });
    ChooseEject(*window);
    QVERIFY(noIpodWindowShown);
    QCOMPARE(watchingWhileOpen, 2);
    QCOMPARE(hooks.prompts, 1);
    QVERIFY(window->isVisible());
    QCOMPARE(Entries(*window), QStringList{"Ann Lee"});
    // The No iPod window's watch ended with it; the main window's goes on.
    QCOMPARE(case_->volumes.watching(), 1);
    QVERIFY(hooks.exitCodes.empty());
}

QTEST_MAIN(EjectTest)
#include "eject_test.moc"
