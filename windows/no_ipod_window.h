#pragma once
// The No iPod window shown after a failed discovery attempt: "&OK" checks again, "&Exit" ends
// the program. Neither is the cancel button: Esc does nothing, while Enter and the space bar
// press the focused one.

#include <functional>
#include <memory>

#include "store/store.h"
#include "windowkit/window_frame.h"

namespace Ui {
class TForm4;
}
namespace alerts {
class Prompter;
}
namespace appearance {
struct SchemeChoice;
}
namespace devices {
class VolumeWatcher;
}

class NoIpodWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    // Its questions and errors go to prompter; it shows the scheme.
    NoIpodWindow(alerts::Prompter& prompter, const appearance::SchemeChoice& scheme,
                 QWidget* owner = nullptr);
    ~NoIpodWindow() override;

    // Creates a No iPod window, runs it modally, destroys it and returns the user's choice:
    // the window's modal result (closed any other way than by its buttons, it is neither
    // choice, which discovery counts as checking again); its errors go to prompter. Given
    // volumes and ipodMounted, the window asks ipodMounted after each change of the mounted
    // volumes that volumes watches and, when it says an iPod is there, closes without a click
    // as "&OK" would.
    static store::NoIpodChoice Ask(alerts::Prompter& prompter,
                                   const appearance::SchemeChoice& scheme,
                                   devices::VolumeWatcher* volumes = nullptr,
                                   const std::function<bool()>& ipodMounted = {});

    // The layout's buttons: checkAgainClicked serves Button1 ("&OK"), exitClicked Button3
    // ("&Exit"). Each ends the modal run with its choice.
    void checkAgainClicked();
    void exitClicked();
    // An iPod was mounted while the window was open: it closes as "&OK" would.
    void ipodMounted();

private:
    alerts::Prompter& prompter_;
    std::unique_ptr<Ui::TForm4> ui;
};
