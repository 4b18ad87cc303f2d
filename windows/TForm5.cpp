/*
 * Fills the About window from the about constants and turns two of its labels into links. Plain
 * labels send no click signal, so the window filters their mouse events and calls the matching
 * handler, which goes through the replaceable ShellOpen function. The constructor's order matters:
 * texts come before the labels are measured.
 */
#include "windows/TForm5.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/alerts.h"
#include "platform/desktop.h"
#include "ui_TForm5.h"
#include "windows/about_settings.h"
#include "windows/window_frame.h"

TForm5* Form5 = nullptr;

// Shared by every TForm5, so a replacement stays in force for later windows until it is set back.
std::function<void(const std::string&)> TForm5::ShellOpen = [](const std::string& target) {
    platform::ShellOpen(target);
};

namespace {

const QColor kLinkColour(0, 0, 128);

QString FromSetting(std::string_view text) {
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void SetColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace

TForm5::TForm5(QWidget* owner) : windows::ModalWindow(owner), ui(std::make_unique<Ui::TForm5>()) {
    ui->setupUi(this);
    windows::SetUpModalWindow(*this, windows::ButtonFace());

    // The shape is the window's white background and its one-pixel black frame.
    QPalette shape = ui->Shape1->palette();
    shape.setColor(QPalette::Window, Qt::white);
    shape.setColor(QPalette::WindowText, Qt::black);
    ui->Shape1->setPalette(shape);
    // Taken after SetUpModalWindow has fixed the size, so the frame reaches the window's edges.
    ui->Shape1->setGeometry(rect());

    // QStringLiteral accepts nothing but a literal, so KINFOLIO_VERSION must expand to one.
    ui->Label8->setText(QStringLiteral(KINFOLIO_VERSION));
    ui->Label4->setText(FromSetting(about::kRightsLine));
    ui->Label2->setText(FromSetting(about::kShownWebAddress));
    ui->Label6->setText(FromSetting(about::kSupportAddress));
    ui->Label13->setText(FromSetting(about::kIpodMakerRights));
    ui->Label10->setText(FromSetting(about::kTrademarkNotice[0]));
    ui->Label11->setText(FromSetting(about::kTrademarkNotice[1]));
    ui->Label12->setText(FromSetting(about::kTrademarkNotice[2]));

    // Runs after the texts are set, since sizeHint() measures the current text. Image1 is skipped
    // to keep its layout size instead of shrinking to a text line's height.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label == ui->Image1)
            continue;
        // Labels are as wide as their text, so a link reacts only over its words.
        label->resize(label->sizeHint().width(), 13);
    }
    for (QLabel* notice : {ui->Label13, ui->Label10, ui->Label11, ui->Label12})
        SetColour(*notice, Qt::black);
    SetColour(*ui->Label2, kLinkColour);
    SetColour(*ui->Label6, kLinkColour);
    ui->Label2->installEventFilter(this);
    ui->Label6->installEventFilter(this);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    ui->Button1->setFocus();
}

TForm5::~TForm5() = default;

void TForm5::Button1Click() {
    alerts::Guard([this] { done(alerts::mrCancel); });
}

void TForm5::Label2Click() {
    // Opens the constant that includes the scheme, not the shorter address the label shows.
    alerts::Guard([] { ShellOpen(std::string(about::kOpenedWebAddress)); });
}

void TForm5::Label6Click() {
    alerts::Guard([] { ShellOpen("mailto:" + std::string(about::kSupportAddress)); });
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    // A click is a left press released over the same link.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        // Qt sends the release to the label that took the press, even when the pointer has left
        // it. On a label 120 wide, a release at x = 130 falls outside and opens nothing.
        if (mouse->button() == Qt::LeftButton && label != nullptr &&
            label->rect().contains(mouse->position().toPoint())) {
            if (label == ui->Label2)
                Label2Click();
            else if (label == ui->Label6)
                Label6Click();
            // Ends the event here, so the label doesn't handle the release as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
