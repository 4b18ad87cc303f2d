#include "app/eject_action.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <cstdio>

#include "app/ipod_presence.h"
#include "app/ipod_volume.h"
#include "devices/eject.h"
#include "store/store.h"
#include "windowkit/alerts.h"

EjectAction::EjectAction(QWidget& window, IpodPresence& presence, std::function<void()> refresh)
    : QObject(&window), presence_(presence), refresh_(std::move(refresh)) {
    auto* menu = window.findChild<QMenu*>(QStringLiteral("ListMenu"));
    if (menu == nullptr)
        return;
    menu->addSeparator();
    QAction* eject = menu->addAction(QStringLiteral("Eject iPod"));
    eject->setObjectName(QStringLiteral("EjectIpod"));
    connect(eject, &QAction::triggered, this,
            [this] { alerts::Guard([this] { ejectClicked(); }); });
}

void EjectAction::ejectClicked() {
    const std::string root = app::IpodRootPath();
    // The program's own current folder on the volume would keep it busy.
    store::EnterDriveCRoot();
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        devices::EjectVolume(root);
        QApplication::restoreOverrideCursor();
    } catch (const devices::EjectError& error) {
        QApplication::restoreOverrideCursor();
        // Said where a starter of the program looks too; the alert shows it to the user.
        std::fprintf(stderr, "kinfolio: %s\n", error.what());
        refresh_();
        throw;
    } catch (...) {
        QApplication::restoreOverrideCursor();
        refresh_();
        throw;
    }
    presence_.IpodTaken();
}
