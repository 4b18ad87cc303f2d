// What a first-time user or one at the keyboard meets in the main window: the file dialogs
// start in the home folder, a read-only iPod is told before any work, a shortened name shows
// whole in its tooltip, Enter opens a contact, Shift+F10 the list's menu and F1 About.

#include <QAction>
#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>
#include <QtTest>

#include "app_fixture.h"
#include "platform/filesystem.h"
#include "store/fields.h"
#include "store/store.h"
#include "tests/support/fake_filesystem.h"
#include "windows/about_window.h"
#include "windows/view_contact_window.h"

namespace {

using platform::testing::FakeFileSystem;

// An iPod on drive E: of an in-memory file system, its cards those of the names given
// ("First Last").
struct FakeIpod {
    // Each name is cut at its first blank, so "Jane Doe" gives FirstName "Jane" and LastName
    // "Doe", and a name without a blank leaves LastName empty. The cards are written through the
    // store's own encoder, so the window reads them as it would real ones.
    explicit FakeIpod(const QStringList& names) {
        files.AddDrive('E', platform::testing::kDriveRemovable);
        files.AddFolder("E:\\iPod_Control");
        files.AddFolder("E:\\Contacts");
        for (const QString& name : names) {
            store::ContactCard card;
            card.FirstName = name.section(' ', 0, 0).toStdString();
            card.LastName = name.section(' ', 1).toStdString();
            store::WriteCardFile(folder, store::CardFileName(card),
                                 store::EncodeCardLines(card, folder.CardEncoding()));
        }
    }
    // Declared before folder, which is built from it: members are initialised in the order of
    // declaration, and both must stand before the constructor's body writes cards.
    FakeFileSystem files;
    store::ContactsFolder folder{files, "E:\\"};
};

// The main window shown on the iPod's cards.
std::unique_ptr<MainWindow> Show(TestCase& testCase, FakeIpod& ipod) {
    // The folder is handed over before ListRefresh, so that the list is filled from this iPod. The
    // window is activated as well because the keyboard tests need it to take focus. Callers
    // declare the iPod before the window, which is therefore destroyed first.
    auto window = std::make_unique<MainWindow>(testCase.services());
    window->UseContactsFolder(ipod.folder);
    window->ListRefresh();
    window->show();
    window->activateWindow();
    return window;
}

// Finds the action by its object name, not its caption. A missing one ends the whole run, since a
// reference can't stand for "not found".
QAction& MenuItem(QWidget& window, const char* name) {
    auto* item = window.findChild<QAction*>(name);
    if (item == nullptr)
        qFatal("no menu item %s", name);
    return *item;
}

// Selects the entry and gives the list the keyboard.
QListWidget& FocusEntry(QWidget& window, const QString& name) {
    // The click makes the entry the current one. The focus is then set explicitly, so that keys
    // sent to the returned list act on that entry.
    ClickEntry(window, name);
    auto* list = Find<QListWidget>(window, "ListBox1");
    list->setFocus();
    return *list;
}

} // namespace

// Each test, and each row of a data-driven one, runs between init and cleanup with a TestCase of
// its own. The iPod and the window are locals of the test, so they are gone before cleanup ends
// the case they were built on.
class FirstUseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCase> case_;

private Q_SLOTS:
    // Runs once, ahead of the first init, so the fonts are registered before a window is built or
    // a name's width is measured.
    void initTestCase() { appearance::RegisterFonts(); }
    void init() { case_ = BeginCase(); }
    void cleanup() {
        // EndCase works on the case while it still exists; only then is it destroyed.
        EndCase(*case_);
        case_.reset();
    }

    // ---- Start folder ----------------------------------------------------------------------

    void fileDialogsStartInTheHomeFolder_data() {
        // The value picks the control to use: "Export" stands for a button, the other two are
        // object names of menu actions and must match them exactly.
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Export") << "Export";
        QTest::newRow("Import Contacts") << "ImportContacts";
        QTest::newRow("Export All Contacts") << "ExportAllContacts";
    }
    void fileDialogsStartInTheHomeFolder() {
        QFETCH(QString, dialog);
        FakeIpod ipod({"Jane Doe"});
        auto window = Show(*case_, ipod);
        ClickEntry(*window, "Jane Doe");
        // No value means the user cancels the dialog. Import asks for several names and Export All
        // for a single one, so both kinds of answer are queued and the row decides which is used.
        case_->prompter.SetNextFileName(std::nullopt);
        case_->prompter.SetNextFileNames(std::nullopt);
        if (dialog == "Export")
            ClickButton(*window, "Button4");
        else
            MenuItem(*window, dialog.toLatin1().constData()).trigger();
        const alerts::LastShown& shown = case_->prompter.lastShown();
        // Exactly one dialog must have come up, or the directory compared next would not be that
        // of this action.
        QCOMPARE(shown.fileDialogCount, 1);
        // The fixture's home folder, not the system's root.
        QCOMPARE(QString::fromStdString(shown.fileDialogDirectory), case_->settings.path());
        // Keeps the comparison above from passing by accident if the fixture's own path were the
        // root.
        QVERIFY(shown.fileDialogDirectory != "/");
        // The kind of answer this row's dialog didn't ask for is still queued and is dropped here.
        case_->prompter.ClearQueuedAnswers();
    }

    // ---- A read-only iPod ------------------------------------------------------------------

    void readOnlyIpodIsToldBeforeAnyWork_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Add") << "Add";
        QTest::newRow("Remove") << "Remove";
        QTest::newRow("Import Contacts") << "ImportContacts";
        QTest::newRow("Sync with Address Book") << "SyncWithAddressBook";
    }
    void readOnlyIpodIsToldBeforeAnyWork() {
        QFETCH(QString, action);
        FakeIpod ipod({"Jane Doe"});
        // Taken while the drive is still writable and compared at the end, to show that the card's
        // bytes were left alone. The drive can turn read-only only after FakeIpod has written its
        // cards.
        const std::string before = ipod.files.Content("E:\\Contacts\\Jane Doe.vcf");
        ipod.files.SetReadOnly('E');
        auto window = Show(*case_, ipod);
        ClickEntry(*window, "Jane Doe");
        // A window that opened anyway is closed at once and counted.
        int opened = 0;
        OnNextModal([&opened](QWidget* modal) {
            ++opened;
            modal->close();
        });
        if (action == "Add")
            ClickButton(*window, "Button2");
        else if (action == "Remove")
            ClickButton(*window, "Button3");
        else
            MenuItem(*window, action.toLatin1().constData()).trigger();
        // The action queued above must still be waiting: a count of 1 means no modal window used
        // it up. Cancelling also keeps it from acting on a window of a later test.
        QCOMPARE(CancelModalActions(), 1);
        QCOMPARE(opened, 0);

        const alerts::LastShown& shown = case_->prompter.lastShown();
        QCOMPARE(shown.exceptionCount, 1);
        QCOMPARE(shown.exceptionMessage,
                 "The iPod at E:\\ is read-only: its contacts can't be added, removed or "
                 "changed.\n\n" +
                     platform::ReadOnlyVolumeAdvice());
        // Neither a question nor a file dialog came first, so the refusal is the one thing the
        // user sees. On a writable iPod, Remove does ask, as the next test shows.
        QCOMPARE(shown.alertCount, 0);
        QCOMPARE(shown.fileDialogCount, 0);
        QCOMPARE(ipod.files.Content("E:\\Contacts\\Jane Doe.vcf"), before);
        QCOMPARE(ipod.files.Entries("E:\\"), (std::vector<std::string>{"iPod_Control", "Contacts"}));
    }

    // The counterpart of the test above: with the same card and the same button, Remove asks its
    // one question, and the answer Yes deletes the file.
    void writableIpodIsNotToldSo() {
        FakeIpod ipod({"Jane Doe"});
        auto window = Show(*case_, ipod);
        ClickEntry(*window, "Jane Doe");
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Yes);
        ClickButton(*window, "Button3");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        QCOMPARE(case_->prompter.lastShown().alertCount, 1);
        QVERIFY(!ipod.files.HasFile("E:\\Contacts\\Jane Doe.vcf"));
    }

    // ---- Shortened names ---------------------------------------------------------------------

    void shortenedNameShowsWholeInItsTooltip() {
        const QString longName = "Maximiliana Wolkenstein-Rodenegg";
        FakeIpod ipod({"Jo Ng", longName});
        auto window = Show(*case_, ipod);
        auto* list = Find<QListWidget>(*window, "ListBox1");
        // Sends the list the event Qt sends when the mouse rests over a row, aimed at the middle
        // of that row. The event goes to the viewport, whose coordinates visualItemRect uses. An
        // empty string means no tooltip is showing.
        const auto tooltipOver = [list](int row) {
            QToolTip::hideText();
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(list->item(1)->text(), longName);
        // A precondition: if the name fitted the list, nothing would be shortened and the tooltip
        // check would prove nothing.
        QVERIFY(list->fontMetrics().horizontalAdvance(longName) > list->viewport()->width());
        QCOMPARE(tooltipOver(1), longName);
        // A name that fits has no tooltip of its own.
        QCOMPARE(list->item(0)->text(), QString("Jo Ng"));
        // Rules out just the entry's own name, so a tooltip with some other text would still pass.
        QVERIFY(tooltipOver(0) != "Jo Ng");
        QToolTip::hideText();
    }

    // ---- Keyboard ----------------------------------------------------------------------------

    void enterOnAContactOpensIt_data() {
        // Qt has two key codes here, Key_Return for the main key and Key_Enter for the one on the
        // keypad, and both must open the contact.
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void enterOnAContactOpensIt() {
        QFETCH(int, key);
        // Two cards, with the wanted one second, so that opening the first entry instead of the
        // selected one would show "Adam Brown".
        FakeIpod ipod({"Adam Brown", "Jane Doe"});
        auto window = Show(*case_, ipod);
        QListWidget& list = FocusEntry(*window, "Jane Doe");
        QString shown;
        // Queued before the key press, because the contact's window is modal and is read and
        // closed from inside its own loop. If no window opens, shown stays empty and the
        // comparison below fails.
        OnNextModal([&shown](QWidget* modal) {
            QVERIFY(qobject_cast<ViewContactWindow*>(modal));
            shown = Find<QLineEdit>(*modal, "Edit1")->text() + " " +
                    Find<QLineEdit>(*modal, "Edit7")->text();
            modal->close();
        });
        QTest::keyClick(&list, Qt::Key(key));
        QCOMPARE(shown, QString("Jane Doe"));
    }

    void enterWithNothingSelectedOpensNothing() {
        FakeIpod ipod({"Jane Doe"});
        auto window = Show(*case_, ipod);
        auto* list = Find<QListWidget>(*window, "ListBox1");
        // Focus alone, without FocusEntry's click, leaves the list with no entry chosen.
        list->setFocus();
        OnNextModal([](QWidget* modal) { modal->close(); });
        QTest::keyClick(list, Qt::Key_Return);
        // The closing action is still queued, so Return opened no modal window.
        QCOMPARE(CancelModalActions(), 1);
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
    }

    void shiftF10OpensTheListsMenuAtTheEntry() {
        FakeIpod ipod({"Jane Doe"});
        auto window = Show(*case_, ipod);
        QListWidget& list = FocusEntry(*window, "Jane Doe");
        auto* menu = window->findChild<QMenu*>("ListMenu");
        QVERIFY(menu);
        QVERIFY(!menu->isVisible());
        QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        const QRect entry = list.visualItemRect(list.currentItem());
        // With no mouse position to go by, the menu opens at the centre of the current entry,
        // converted from viewport to screen coordinates.
        QCOMPARE(menu->pos(), list.viewport()->mapToGlobal(entry.center()));
        // Closed first, so that the check after the plain F10 starts from a hidden menu.
        menu->close();
        // F10 alone is not the menu's key.
        QTest::keyClick(&list, Qt::Key_F10);
        QVERIFY(!menu->isVisible());
    }

    void f1OpensAbout() {
        FakeIpod ipod({"Jane Doe"});
        auto window = Show(*case_, ipod);
        // Qt matches keyboard shortcuts against the active window, so the key must wait until the
        // window system has made this one active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        Find<QListWidget>(*window, "ListBox1")->setFocus();
        bool about = false;
        OnNextModal([&about](QWidget* modal) {
            about = qobject_cast<AboutWindow*>(modal) != nullptr;
            modal->close();
        });
        QTest::keyClick(window.get(), Qt::Key_F1);
        // Polls, since the About window may open after keyClick has returned.
        QTRY_VERIFY(about);
    }
};

QTEST_MAIN(FirstUseTest)
#include "first_use_test.moc"
