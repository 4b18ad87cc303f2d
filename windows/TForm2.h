#pragma once
// The Add Contact window: eleven entries and the "&Add" button that writes the card.

#include <memory>

#include "windows/window_frame.h"

namespace Ui {
class TForm2;
}

class TForm2 : public windows::ModalWindow {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    // "&Add": checks the names, builds the card, asks before replacing one, writes it and
    // closes. Errors go to the exception display and leave the window open as it was.
    void Button3Click();
    // "&Cancel": closes without writing.
    void Button4Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddContact();

    std::unique_ptr<Ui::TForm2> ui;
};

extern TForm2* Form2;
