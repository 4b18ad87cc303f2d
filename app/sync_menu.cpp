/*
 * Adds a menu action that, on each click, checks the contacts folder, opens the sync window on it
 * and then refreshes, all inside alerts::Guard.
 */
#include "app/sync_menu.h"

#include <QAction>
#include <QMenu>

#include "store/contacts_folder.h"
#include "windowkit/alerts.h"
#include "windows/sync_window.h"

void AddSyncItem(QMenu& menu, QWidget& window, alerts::Prompter& prompter,
                 const contactsync::SyncServices& services,
                 std::function<const store::ContactsFolder&()> folder,
                 std::function<void()> refresh) {
    QAction* action = menu.addAction(QString::fromUtf8("Sync with Address Book\u2026"));
    action->setObjectName("SyncWithAddressBook");
    // The click comes after this function has returned, so services, folder and refresh are
    // copied; window and prompter are held by reference and must outlive the connection, which
    // ends with menu.
    QObject::connect(action, &QAction::triggered, &menu,
                     [&window, &prompter, services, folder, refresh] {
        alerts::Guard(prompter, [&window, &prompter, &services, &folder, &refresh] {
            store::RequireWritable(folder());
            // The list shows what is on the iPod now, also after a sync that stopped midway.
            SyncWindow::Run(prompter, services, folder(), &window);
            refresh();
        });
    });
}
