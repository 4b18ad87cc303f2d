// The No iPod window: its two answers, its keys, its texts and its picture.

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "appearance/appearance.h"
#include "devices/volume_watch.h"
#include "scheme_pictures.h"
#include "store/store.h"
#include "support.h"
#include "tests/support/fake_devices.h"
#include "tests/support/on_next_modal.h"
#include "tests/support/private_mounts.h"
#include "windows/no_ipod_window.h"

namespace {

// What one run of the window yielded. AskAndThen fills wasNoIpodWindow while the modal loop runs,
// and the other two fields once Ask has returned. The -1 lies outside the results the tests expect
// (0, 6 and 7).
struct Asked {
    int result = -1;
    bool wasNoIpodWindow = false;
    // The window was destroyed when its run ended.
    bool windowGone = false;
};

// Runs NoIpodWindow::Ask, acting on the window once its modal run has started.
Asked AskAndThen(alerts::Prompter& prompter, const std::function<void(NoIpodWindow&)>& act) {
    Asked asked;
    bool acted = false;
    // A QPointer turns null when its widget is destroyed, so it can still be tested after the
    // action has closed the window or Ask has returned; a plain pointer would dangle.
    QPointer<QWidget> shown;
    // Registered before Ask, because Ask doesn't return until the window is answered. The action
    // captures this function's locals by reference, which is sound only while it runs inside that
    // call.
    OnNextModal([&](QWidget* modal) {
        acted = true;
        shown = modal;
        auto* window = qobject_cast<NoIpodWindow*>(modal);
        // A modal of another class is recorded as false and act is skipped, but the fallback below
        // still closes it if it is a visible dialog, so Ask can return.
        asked.wasNoIpodWindow = window != nullptr;
        if (window != nullptr)
            act(*window);
        // A failed check must not leave the modal loop running.
        if (auto* dialog = qobject_cast<QDialog*>(shown.data()); dialog && dialog->isVisible())
            dialog->done(-1);
    });
    const appearance::SchemeChoice scheme;
    asked.result = static_cast<int>(NoIpodWindow::Ask(prompter, scheme));
    if (!acted)
        qFatal("the No iPod window never ran its modal loop");
    asked.windowGone = shown.isNull();
    return asked;
}

// The widget that keys reach: the window's focus widget.
QWidget* Focused(NoIpodWindow& window) {
    // With no focus widget the key goes to the window itself, so callers never pass null to
    // keyClick.
    return window.focusWidget() != nullptr ? window.focusWidget() : &window;
}

} // namespace

// Drives the window through its real modal loop: each test queues an action for the next modal,
// calls Ask, and checks the choice after the loop ends. Qt Test calls init and cleanup around
// every data row, and a slot ending in _data supplies the rows for the test it is named after.
class NoIpodTest : public QObject {
    Q_OBJECT

    QuietPrompter prompter_;
    appearance::SchemeChoice scheme_;

private Q_SLOTS:
    void initTestCase() { SetUpWindowTests(); }
    // Tests may change scheme_ (buttonFaceWhereNoPicture sets its name), so each one starts again
    // from the default choice.
    void init() { scheme_ = appearance::SchemeChoice(); }
    void cleanup() { QCOMPARE(CancelModalActions(), 0); }

    void layout();
    void choicesAreTheModalResults();
    void answers_data();
    void answers();
    void escapeDoesNothingAndTabMoves();
    void schemePicture_data() { AddSchemeRows(); }
    void schemePicture() {
        VerifySchemePicture<NoIpodWindow>(QStringLiteral("NoIpod"), {313, 211}, prompter_, scheme_);
    }
    void buttonFaceWhereNoPicture();
    void volumeChangeWhileOpen_data();
    void volumeChangeWhileOpen();
    void volumeMountedWhileOpen_data();
    void volumeMountedWhileOpen();
};

void NoIpodTest::layout() {
    NoIpodWindow window(prompter_, scheme_);
    VerifyModalFrame(window, {313, 211}, QStringLiteral("Kinfolio - No iPod Found"), prompter_,
                     scheme_);

    const struct {
        const char* name;
        QRect geometry;
        bool bold;
        const char* caption;
    } labels[] = {
        {"Label6", {88, 62, 214, 13}, true, "No \u00AE iPod connected or Disk Mode not"},
        {"Label1", {88, 78, 201, 13}, true, "enabled. To fix this please do one of"},
        {"Label2", {88, 94, 75, 13}, true, "the following:"},
        {"Label3", {88, 118, 204, 13}, false, "1. Connect \u00AE iPod to computer + click OK."},
        {"Label4", {88, 134, 216, 13}, false, "2. Click on Exit and refer to your iPod manual"},
        {"Label5", {88, 150, 185, 13}, false, "for instructions on enabling Disk Mode."},
    };
    for (const auto& expected : labels) {
        auto* label = window.findChild<QLabel*>(expected.name);
        QVERIFY2(label != nullptr, expected.name);
        // Width is only a lower bound: Label2, designed 75 wide, passes at 80 if its text fits,
        // and fails at 74. A failed check inside the helper returns from the helper alone, so the
        // loop still goes on to the remaining labels.
        VerifyLabelPlace(*label, expected.geometry);
        QCOMPARE(label->text(), QString::fromUtf8(expected.caption));
        QCOMPARE(label->font().bold(), expected.bold);
        QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(label->font().pixelSize(), 11);
    }

    const struct {
        const char* name;
        QRect geometry;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {"Button1", {88, 176, 73, 25}, "&OK", "Click here to check again for your \u00AE iPod."},
        {"Button3", {176, 176, 73, 25}, "&Exit", "Click here to exit Kinfolio."},
    };
    for (const auto& expected : buttons) {
        QPushButton* button = Button(window, expected.name);
        QVERIFY2(button != nullptr, expected.name);
        QCOMPARE(button->geometry(), expected.geometry);
        QCOMPARE(button->text(), QString::fromLatin1(expected.caption));
        QCOMPARE(button->toolTip(), QString::fromUtf8(expected.hint));
        // Neither button may claim Enter for itself: the row "Tab, then Enter" in answers_data
        // expects Enter to press whichever button has the focus.
        QVERIFY(!button->isDefault());
    }
}

void NoIpodTest::choicesAreTheModalResults() {
    // The window's modal results: OK is Yes (6), Exit is No (7).
    QCOMPARE(static_cast<int>(store::NoIpodChoice::CheckAgain), 6);
    QCOMPARE(static_cast<int>(store::NoIpodChoice::Exit), 7);
}

void NoIpodTest::answers_data() {
    // A small script of words separated by spaces, which answers() plays in order. "Tab Return"
    // moves the focus from Button1 to Button3 and presses it, giving Exit, 7.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    const int checkAgain = static_cast<int>(store::NoIpodChoice::CheckAgain);
    const int exit = static_cast<int>(store::NoIpodChoice::Exit);
    QTest::newRow("OK clicked") << QStringLiteral("click Button1") << checkAgain;
    QTest::newRow("Exit clicked") << QStringLiteral("click Button3") << exit;
    QTest::newRow("Enter at opening") << QStringLiteral("Return") << checkAgain;
    QTest::newRow("space at opening") << QStringLiteral("Space") << checkAgain;
    QTest::newRow("Tab, then Enter") << QStringLiteral("Tab Return") << exit;
    QTest::newRow("access key E") << QStringLiteral("Alt+E") << exit;
    // Any other way of closing counts as OK for discovery.
    QTest::newRow("closed otherwise") << QStringLiteral("close") << 0;
}

void NoIpodTest::answers() {
    QFETCH(QString, action);
    QFETCH(int, result);
    const Asked asked = AskAndThen(prompter_, [&](NoIpodWindow& window) {
        // Access keys such as Alt+E work only in the active window, so activation comes first. A
        // check that fails in here leaves just this lambda; AskAndThen then closes the window and
        // the checks after it still run.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.focusWidget(), Button(window, "Button1"));
        for (const QString& step : action.split(' ')) {
            // "click" is only there to make the rows readable; the button name after it does the
            // clicking.
            if (step == "click")
                continue;
            if (step.startsWith("Button"))
                QTest::mouseClick(Button(window, qPrintable(step)), Qt::LeftButton);
            else if (step == "Return")
                QTest::keyClick(Focused(window), Qt::Key_Return);
            else if (step == "Space")
                QTest::keyClick(Focused(window), Qt::Key_Space);
            else if (step == "Tab")
                QTest::keyClick(Focused(window), Qt::Key_Tab);
            else if (step == "Alt+E") {
                // Sent to the window, not the focused button, since an access key is looked up
                // across the whole window.
                QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
                // An access key presses the button with a short animation, so the click comes
                // later from the event loop. Without this wait AskAndThen would find the window
                // still visible and end it with -1.
                QTRY_VERIFY(!window.isVisible());
            } else if (step == "close")
                window.close();
        }
    });
    QVERIFY(asked.wasNoIpodWindow);
    QCOMPARE(asked.result, result);
    QVERIFY(asked.windowGone);
    if (result != 0)
        QVERIFY(result == static_cast<int>(store::NoIpodChoice::CheckAgain) ||
                result == static_cast<int>(store::NoIpodChoice::Exit));
}

void NoIpodTest::escapeDoesNothingAndTabMoves() {
    bool stayedOpen = false;
    const Asked asked = AskAndThen(prompter_, [&](NoIpodWindow& window) {
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Escape is tried both ways, through the focused button and straight at the window, so
        // neither route may close it.
        QTest::keyClick(Focused(window), Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Escape);
        // Read before the click on OK below closes the window. If an earlier check leaves the
        // lambda, the value stays false and the test fails.
        stayedOpen = window.isVisible();
        QTest::keyClick(Focused(window), Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), Button(window, "Button3"));
        // The second Tab wraps round: Button1, Button3, then Button1 again.
        QTest::keyClick(Focused(window), Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), Button(window, "Button1"));
        QTest::mouseClick(Button(window, "Button1"), Qt::LeftButton);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(asked.result, static_cast<int>(store::NoIpodChoice::CheckAgain));
}

void NoIpodTest::buttonFaceWhereNoPicture() {
    // Set before the window is built, because the constructor is what receives the scheme.
    scheme_.name = "Purple";
    NoIpodWindow window(prompter_, scheme_);
    QVERIFY(window.autoFillBackground());
    QCOMPARE(window.palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Where nothing covers the window (left of the labels, below the title area), the
    // button face shows.
    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(20, 120), QApplication::palette().color(QPalette::Button));
}

void NoIpodTest::volumeChangeWhileOpen_data() {
    // The columns are whether Ask is given a watcher, what the iPod check returns, the choice
    // expected, and how often that check must run.
    QTest::addColumn<bool>("watched");
    QTest::addColumn<bool>("holdsIpod");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("asked");
    // An iPod: the window closes by itself, as OK would.
    QTest::newRow("an iPod") << true << true << static_cast<int>(store::NoIpodChoice::CheckAgain)
                             << 1;
    // Any other volume: the window stays until the user answers (here Exit).
    QTest::newRow("another volume")
        << true << false << static_cast<int>(store::NoIpodChoice::Exit) << 1;
    // Not asked to watch: nothing is watched, and the window waits for the user.
    QTest::newRow("no watch") << false << true << static_cast<int>(store::NoIpodChoice::Exit)
                              << 0;
}

// The same with a watch the test fires: no root, no mounts.
void NoIpodTest::volumeChangeWhileOpen() {
    QFETCH(bool, watched);
    QFETCH(bool, holdsIpod);
    QFETCH(int, result);
    QFETCH(int, asked);
    FakeVolumeWatcher volumes;
    int checks = 0;
    // Stays -1 if the action never gets as far as reading the count, which matches neither
    // expected value, 0 or 1.
    int watchingWhileOpen = -1;
    bool openAfterChange = false;
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<NoIpodWindow*>(modal);
        QVERIFY(window != nullptr);
        watchingWhileOpen = volumes.watching();
        volumes.Fire();
        // Not at once: from the event loop.
        QCOMPARE(checks, 0);
        // Runs the event loop until the deferred check has happened, so the visibility read next
        // is the state after the change.
        QTRY_COMPARE(checks, asked);
        openAfterChange = window->isVisible();
        if (openAfterChange)
            QTest::mouseClick(Button(*window, "Button3"), Qt::LeftButton);
    });
    // The counting lambda stands in for the real search for an iPod. A null watcher means no
    // watch, so the lambda isn't called in that row.
    const auto choice = NoIpodWindow::Ask(prompter_, scheme_, watched ? &volumes : nullptr, [&] {
        ++checks;
        return holdsIpod;
    });
    QCOMPARE(static_cast<int>(choice), result);
    QCOMPARE(checks, asked);
    // Only watched and holdsIpod together close the window by themselves: true and true gives
    // false here, while the other two rows give true and needed the click on Exit.
    QCOMPARE(openAfterChange, !(watched && holdsIpod));
    QCOMPARE(watchingWhileOpen, watched ? 1 : 0);
    // The watch ended with the window.
    QCOMPARE(volumes.watching(), 0);
}

void NoIpodTest::volumeMountedWhileOpen_data() {
    QTest::addColumn<bool>("holdsIpod");
    QTest::addColumn<int>("result");
    // An iPod: the window closes by itself, as OK would.
    QTest::newRow("an iPod") << true << static_cast<int>(store::NoIpodChoice::CheckAgain);
    // Any other volume: the window stays until the user answers (here Exit).
    QTest::newRow("another volume") << false << static_cast<int>(store::NoIpodChoice::Exit);
}

void NoIpodTest::volumeMountedWhileOpen() {
    QFETCH(bool, holdsIpod);
    QFETCH(int, result);
    static QString why;
    // Static, so Enter runs once for the whole process and later rows reuse its outcome. The
    // reason is static too, because a later row that skips still has to print it.
    static const bool privateMounts = PrivateMounts::Enter(why);
    if (!privateMounts)
        QSKIP(qPrintable(why));
    PrivateMounts mounts;
    int asked = 0;
    bool openAfterChange = false;
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<NoIpodWindow*>(modal);
        QVERIFY(window != nullptr);
        // Called in the same turn of the event loop as the window's own watch.
        int changes = 0;
        // Started before Mount, so the mount can't slip by unnoticed.
        const auto seen = devices::WatchVolumes([&changes] { ++changes; });
        QVERIFY(mounts.Mount());
        QTRY_VERIFY(changes > 0);
        openAfterChange = window->isVisible();
        if (openAfterChange)
            QTest::mouseClick(Button(*window, "Button3"), Qt::LeftButton);
    });
    // Owned here and passed as a plain pointer, so it has to outlive the call to Ask.
    const auto system = devices::MakeSystemVolumeWatcher();
    const auto choice = NoIpodWindow::Ask(prompter_, scheme_, system.get(), [&] {
        ++asked;
        return holdsIpod;
    });
    QCOMPARE(static_cast<int>(choice), result);
    // One mount must lead to exactly one check, even though the test's own watch accepts any
    // number of changes above zero.
    QCOMPARE(asked, 1);
    QCOMPARE(openAfterChange, !holdsIpod);
}

// Supplies main and the application object that widgets need. The include below it brings in the
// meta-object code, needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(NoIpodTest)
#include "no_ipod_test.moc"
