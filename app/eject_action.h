#pragma once
// "Eject iPod" in the contact list's context menu: the iPod's volume written out, unmounted and
// its drive powered off, after which the No iPod window shows until an iPod is back.

#include <QObject>
#include <functional>

class IpodPresence;
class QWidget;

class EjectAction : public QObject {
    Q_OBJECT

public:
    // Adds the item to window's list menu (object name "ListMenu"); a child of window from then
    // on. refresh reads the list again, which also brings the program back into the contacts
    // folder after an eject that failed.
    EjectAction(QWidget& window, IpodPresence& presence, std::function<void()> refresh);

    // The handler of the menu's "Eject iPod", entered through alerts::Guard.
    void ejectClicked();

private:
    IpodPresence& presence_;
    std::function<void()> refresh_;
};
