#include "app/sync_menu.h"

#include <QAction>
#include <QMenu>

#include "windowkit/alerts.h"
#include "windows/sync_window.h"

void AddSyncItem(QMenu& menu, QWidget& window, std::function<void()> refresh) {
    QAction* action = menu.addAction(QString::fromUtf8("Sync with Address Book\u2026"));
    action->setObjectName("SyncWithAddressBook");
    QObject::connect(action, &QAction::triggered, &menu, [&window, refresh] {
        alerts::Guard([&window, &refresh] {
            // The list shows what is on the iPod now, also after a sync that stopped midway.
            SyncWindow::Run(&window);
            refresh();
        });
    });
}
