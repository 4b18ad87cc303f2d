#pragma once
// The About window: icon, version, maker, web page and support links, trademark notice.

#include <functional>
#include <memory>
#include <string>

#include "windows/window_frame.h"

namespace Ui {
class TForm5;
}

class TForm5 : public windows::ModalWindow {
    Q_OBJECT

public:
    explicit TForm5(QWidget* owner = nullptr);
    ~TForm5() override;

    // "&Close".
    void Button1Click();
    // The web page link: opens the product's page in the browser.
    void Label2Click();
    // The support link: starts an e-mail to the support address.
    void Label6Click();

    // The shell request the links make (platform::ShellOpen); tests put a recorder here.
    static std::function<void(const std::string&)> ShellOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm5> ui;
};

extern TForm5* Form5;
