#pragma once
// The View Contact window: one card's fields, read-only where they must not invite typing.

#include <memory>

#include "store/store.h"
#include "windowkit/window_frame.h"

namespace Ui {
class TForm3;
}

class ViewContactWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    explicit ViewContactWindow(QWidget* owner = nullptr);
    ~ViewContactWindow() override;

    // Puts the card's fields into the controls (first name first, the note last).
    void ShowCard(const store::ContactCard& card);

    // The layout's Button4 ("&Close").
    void closeClicked();

private:
    std::unique_ptr<Ui::TForm3> ui;
};
