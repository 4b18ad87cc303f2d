// The contact list's "Sync with Address Book…" item: it opens the sync window, and the list
// shows the synced cards once it closes.

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QtTest>

#include "app/import_actions.h"
#include "app_fixture.h"
#include "tests/support/temp_ipod.h"
#include "windows/sync_window.h"

// Opens the contact list's context menu on a real main window, runs its sync item and reads the
// list's entries afterwards. The input is one card already in a temporary iPod folder and a
// two-card vCard file outside it. Every step inside the modal sync window happens in a callback,
// which has to be in place before the item is triggered.
class SyncItemTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCase> case_;

private Q_SLOTS:
    void init() { case_ = BeginCase(); }
    void cleanup() {
        EndCase(*case_);
        case_.reset();
    }

    void syncFromTheMenuFillsTheList() {
        TempIpod ipod;
        ipod.AddCard("Hand Made");
        const QString book = ipod.outside("book.vcf");
        TempIpod::Write(book,
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:1\r\nN:Lee;Ann;;;\r\nEND:VCARD\r\n"
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:2\r\nN:Roe;Bo;;;\r\nEND:VCARD\r\n");
        RecordingHooks hooks(ipod);
        auto window = StartMainWindow(*case_, hooks);
        QVERIFY(window);
        auto* list = Find<QListWidget>(*window, "ListBox1");
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                                list->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(list->viewport(), &click);
        QMenu& menu = window->findChild<ImportActions*>()->ContextMenu();
        // Checked straight after sendEvent returns, so the menu has to open without blocking the
        // event's handler.
        QVERIFY(menu.isVisible());
        auto* item = menu.findChild<QAction*>("SyncWithAddressBook");
        QVERIFY(item);
        QCOMPARE(item->text(), QString::fromUtf8("Sync with Address Book\u2026"));
        menu.close();
        bool synced = false;
        // The callback writes synced by reference. If no modal window appeared, synced would stay
        // false and the check after trigger() would fail.
        OnNextModal([&](QWidget* modal) {
            auto* sync = qobject_cast<SyncWindow*>(modal);
            QVERIFY(sync);
            QTest::keyClicks(Find<QLineEdit>(*sync, "SourceEdit"), book);
            ClickButton(*sync, "CheckButton");
            ClickButton(*sync, "SyncButton");
            synced = sync->Changed();
            ClickButton(*sync, "CloseButton");
        });
        item->trigger();
        QVERIFY(synced);
        // Entries read given name first, so N:Lee;Ann becomes "Ann Lee".
        QCOMPARE(Entries(*window), QStringList({"Ann Lee", "Bo Roe", "Hand Made"}));
    }
};

QTEST_MAIN(SyncItemTest)
#include "sync_item_test.moc"
