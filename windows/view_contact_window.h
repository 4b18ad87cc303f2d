#pragma once
// The View Contact window: one card's fields, read-only where they must not invite typing.

#include <memory>

#include "store/store.h"
#include "windowkit/window_frame.h"

namespace Ui {
class TForm3;
}
namespace alerts {
class Prompter;
}
namespace appearance {
struct SchemeChoice;
}

class ViewContactWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    // Its questions and errors go to prompter; it shows the scheme.
    ViewContactWindow(alerts::Prompter& prompter, const appearance::SchemeChoice& scheme,
                      QWidget* owner = nullptr);
    ~ViewContactWindow() override;

    // Puts the card's fields into the controls (first name first, the note last).
    void ShowCard(const store::ContactCard& card);

    // The layout's Button4 ("&Close").
    void closeClicked();

private:
    alerts::Prompter& prompter_;
    std::unique_ptr<Ui::TForm3> ui;
};
