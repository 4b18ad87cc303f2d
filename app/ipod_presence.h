#pragma once
// Watches the iPod's volume under the main window: when it goes away (unmounted, unplugged),
// the main window gives way to the No iPod window until an iPod is back, and its list is then
// read again. A window that is open at that moment (Add Contact, an alert, the save dialog)
// first finishes as it would today; the main window gives way after it has closed.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "store/store.h"

class MainWindow;
namespace alerts {
class Prompter;
}

namespace devices {
class VolumeWatch;
class VolumeWatcher;
}

class IpodPresence : public QObject {
    Q_OBJECT

public:
    // Watches for window's iPod through volumes, a child of window from then on; errors go to
    // prompter. prompt shows the No iPod window; Exit chosen there calls exitProcess(1) as at
    // start-up. The iPod found then becomes window's contacts folder, with the card encoding
    // it had.
    IpodPresence(MainWindow& window, alerts::Prompter& prompter, devices::VolumeWatcher& volumes,
                 store::NoIpodPrompt prompt, std::function<void(int)> exitProcess);
    ~IpodPresence() override;

    // The iPod was taken away by the program itself (ejected): the No iPod window shows at
    // once, until an iPod is found.
    void IpodTaken();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The mounted volumes changed: checks now when nothing else is open, or once it has closed.
    void VolumesChanged();
    void CheckWhenQuiet();
    // Shows the No iPod window until an iPod is found, then the main window with a fresh list.
    void WaitForIpod();

    MainWindow& window_;
    alerts::Prompter& prompter_;
    store::NoIpodPrompt prompt_;
    std::function<void(int)> exitProcess_;
    std::unique_ptr<devices::VolumeWatch> watch_;
    // A change seen while another window was open, not checked yet.
    bool pending_ = false;
    // The window on top when a check was due, watched until it hides.
    QPointer<QWidget> openWindow_;
    // The No iPod window is up: changes are its business.
    bool waiting_ = false;
};
