#include "windows/no_ipod_window.h"

#include <QPushButton>

#include "appearance/appearance.h"
#include "store/store.h"
#include "ui_TForm4.h"
#include "windowkit/alerts.h"
#include "windowkit/modal.h"

NoIpodWindow::NoIpodWindow(alerts::Prompter& prompter, QWidget* owner)
    : windowkit::ModalWindow(owner), prompter_(prompter), ui(std::make_unique<Ui::TForm4>()) {
    ui->setupUi(this);
    windowkit::SetUpModalWindow(*this, windowkit::ButtonFace());
    windowkit::FitLabelsToText(*this);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { checkAgainClicked(); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { exitClicked(); });

    appearance::ApplyScheme(*this, *ui->Image1);
    ui->Button1->setFocus();
}

NoIpodWindow::~NoIpodWindow() = default;

void NoIpodWindow::checkAgainClicked() {
    alerts::Guard(prompter_, [this] { done(static_cast<int>(store::NoIpodChoice::CheckAgain)); });
}

void NoIpodWindow::exitClicked() {
    alerts::Guard(prompter_, [this] { done(static_cast<int>(store::NoIpodChoice::Exit)); });
}

store::NoIpodChoice NoIpodWindow::Ask(alerts::Prompter& prompter) {
    NoIpodWindow window(prompter);
    return static_cast<store::NoIpodChoice>(windowkit::RunModal(window));
}
