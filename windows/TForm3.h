#pragma once
// The View Contact window: one card's fields, read-only where they must not invite typing.

#include <memory>

#include "windows/window_frame.h"

#include "store/store.h"

namespace Ui {
class TForm3;
}

class TForm3 : public windows::ModalWindow {
    Q_OBJECT

public:
    explicit TForm3(QWidget* owner = nullptr);
    ~TForm3() override;

    // Puts the card's fields into the controls (first name first, the note last).
    void ShowCard(const store::ContactCard& card);
    // "&Close".
    void Button4Click();

private:
    std::unique_ptr<Ui::TForm3> ui;
};

extern TForm3* Form3;
