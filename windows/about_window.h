#pragma once
// The About window: icon, version, maker, web page and support links, trademark notice.

#include <functional>
#include <memory>
#include <string>

#include "windowkit/window_frame.h"

namespace Ui {
class TForm5;
}

class AboutWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget* owner = nullptr);
    ~AboutWindow() override;

    // The handlers of the layout's objects: closeClicked serves Button1 ("&Close"),
    // webPageClicked the link Label2, supportClicked the link Label6.
    void closeClicked();
    // Opens the product's page in the browser.
    void webPageClicked();
    // Starts an e-mail to the support address.
    void supportClicked();

    // The shell request the links make (desktop::ShellOpen); tests put a recorder here.
    static std::function<void(const std::string&)> ShellOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm5> ui;
};
