#pragma once
// The About window: icon, version, maker, web page and support links, trademark notice.

#include <memory>

#include "windowkit/window_frame.h"

namespace Ui {
class TForm5;
}
namespace alerts {
class Prompter;
}
namespace windowkit {
class Shell;
}

class AboutWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    // Its errors go to prompter; its links are opened by shell.
    AboutWindow(alerts::Prompter& prompter, windowkit::Shell& shell, QWidget* owner = nullptr);
    ~AboutWindow() override;

    // The handlers of the layout's objects: closeClicked serves Button1 ("&Close"),
    // webPageClicked the link Label2, supportClicked the link Label6.
    void closeClicked();
    // Opens the product's page in the browser.
    void webPageClicked();
    // Starts an e-mail to the support address.
    void supportClicked();

private:
    alerts::Prompter& prompter_;
    windowkit::Shell& shell_;
    std::unique_ptr<Ui::TForm5> ui;
};
