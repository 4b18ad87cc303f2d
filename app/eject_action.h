#pragma once
// "Eject iPod" in the contact list's context menu: the iPod's volume written out, unmounted and
// its drive powered off, after which the No iPod window shows until an iPod is back.

#include <QObject>
#include <functional>

class IpodPresence;
class MainWindow;
namespace alerts {
class Prompter;
}
namespace devices {
class Ejector;
}

class EjectAction : public QObject {
    Q_OBJECT

public:
    // Adds the item to window's list menu (object name "ListMenu"); a child of window from then
    // on. The iPod goes through ejector; errors go to prompter; after an eject that failed,
    // window's list is read again.
    EjectAction(MainWindow& window, alerts::Prompter& prompter, devices::Ejector& ejector,
                IpodPresence& presence);

    // The handler of the menu's "Eject iPod", entered through alerts::Guard.
    void ejectClicked();

private:
    MainWindow& window_;
    alerts::Prompter& prompter_;
    devices::Ejector& ejector_;
    IpodPresence& presence_;
};
