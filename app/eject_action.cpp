/*
 * Adds an eject item to the list's context menu and carries it out. The click handler runs the
 * ejector on a background task and on success hands over to presence_, which waits for an iPod. On
 * failure the list is read again and the error goes on to alerts::Guard.
 */
#include "app/eject_action.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <cstdio>

#include "app/ipod_presence.h"
#include "app/ipod_volume.h"
#include "app/main_window.h"
#include "devices/eject.h"
#include "store/store.h"
#include "windowkit/alerts.h"
#include "windowkit/background_task.h"

EjectAction::EjectAction(MainWindow& window, alerts::Prompter& prompter,
                         devices::Ejector& ejector, IpodPresence& presence)
    : QObject(&window), window_(window), prompter_(prompter), ejector_(ejector),
      presence_(presence) {
    // The menu is looked up by name among window's descendants, so it has to exist already;
    // ImportActions creates it. Without it no item is added.
    auto* menu = window.findChild<QMenu*>(QStringLiteral("ListMenu"));
    if (menu == nullptr)
        return;
    menu->addSeparator();
    QAction* eject = menu->addAction(QStringLiteral("Eject iPod"));
    eject->setObjectName(QStringLiteral("EjectIpod"));
    connect(eject, &QAction::triggered, this,
            [this] { alerts::Guard(prompter_, [this] { ejectClicked(); }); });
}

void EjectAction::ejectClicked() {
    const std::string root = app::IpodRootPath(window_.ContactsFolder());
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Writing out what is cached can take a while: the windows go on meanwhile.
        windowkit::BackgroundTask task;
        task.Run([this, &root](windowkit::TaskControl&) { ejector_.Eject(root); });
        QApplication::restoreOverrideCursor();
    } catch (const devices::EjectError& error) {
        // Override cursors are stacked, so each way out has to restore this one exactly once, here
        // before the error travels on to an alert.
        QApplication::restoreOverrideCursor();
        // Said where a starter of the program looks too; the alert shows it to the user.
        std::fprintf(stderr, "kinfolio: %s\n", error.what());
        window_.ListRefresh();
        throw;
    } catch (...) {
        QApplication::restoreOverrideCursor();
        window_.ListRefresh();
        throw;
    }
    presence_.IpodTaken();
}
