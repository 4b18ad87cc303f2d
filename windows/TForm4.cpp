/*
 * Asks whether to look for the iPod again or leave. Each button passes its NoIpodChoice to done()
 * as an integer, and PromptNoiPod casts the result of exec() back to that type.
 */
#include "windows/TForm4.h"

#include <QPushButton>

#include "app/alerts.h"
#include "appearance/appearance.h"
#include "store/store.h"
#include "ui_TForm4.h"
#include "windows/window_frame.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* owner) : windows::ModalWindow(owner), ui(std::make_unique<Ui::TForm4>()) {
    ui->setupUi(this);
    windows::SetUpModalWindow(*this, windows::ButtonFace());
    windows::FitLabelsToText(*this);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(static_cast<int>(store::NoIpodChoice::CheckAgain)); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { done(static_cast<int>(store::NoIpodChoice::Exit)); });

    appearance::ApplyScheme(*this, *ui->Image1);
    // With the focus here, the space bar checks again rather than exits.
    ui->Button1->setFocus();
}

TForm4::~TForm4() = default;

store::NoIpodChoice PromptNoiPod() {
    // The window has no owner to delete it, so this function does so once the result is read, then
    // clears Form4 so that it doesn't point to a destroyed window.
    Form4 = new TForm4;
    const int result = Form4->exec();
    delete Form4;
    Form4 = nullptr;
    // Closed any other way than by Exit (from its title bar: 2), it checks again.
    return static_cast<store::NoIpodChoice>(result);
}
