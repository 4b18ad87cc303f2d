#pragma once
// The No iPod window shown after a failed discovery attempt: "&OK" checks again, "&Exit" ends
// the program. Neither is the cancel button: Esc does nothing, while Enter and the space bar
// press the focused one.

#include <memory>

#include "store/store.h"
#include "windowkit/window_frame.h"

namespace Ui {
class TForm4;
}
namespace alerts {
class Prompter;
}

class NoIpodWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    // Its questions and errors go to prompter.
    explicit NoIpodWindow(alerts::Prompter& prompter, QWidget* owner = nullptr);
    ~NoIpodWindow() override;

    // Creates a No iPod window, runs it modally, destroys it and returns the user's choice:
    // the window's modal result (closed any other way than by its buttons, it is neither
    // choice, which discovery counts as checking again).
    static store::NoIpodChoice Ask(alerts::Prompter& prompter);

    // The layout's buttons: checkAgainClicked serves Button1 ("&OK"), exitClicked Button3
    // ("&Exit"). Each ends the modal run with its choice.
    void checkAgainClicked();
    void exitClicked();

private:
    alerts::Prompter& prompter_;
    std::unique_ptr<Ui::TForm4> ui;
};
