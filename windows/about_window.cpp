/*
 * Builds the About window on the TForm5 layout and connects its close button and two links to
 * handlers. The texts are set first, then the labels are sized to them, and then the links are
 * made, which take their accessible names from those texts. The handlers run inside alerts::Guard
 * with the window's prompter, and the links go to whichever Shell the creator supplied.
 */
#include "windows/about_window.h"

#include <QLabel>
#include <QPushButton>
#include <string>

#include "ui_TForm5.h"
#include "windowkit/accessible.h"
#include "windowkit/alerts.h"
#include "windowkit/clickable_label.h"
#include "windowkit/modal.h"
#include "windowkit/shell.h"
#include "windows/about_texts.h"

namespace {

const QColor kLinkColour(0, 0, 128);

QString FromUtf8(std::string_view text) {
    // Converts by explicit length, as a string_view promises no closing null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void SetColour(QLabel& label, const QColor& colour) {
    // Changes a copy and sets it back; WindowText is the role a QLabel draws its text in.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace

// The prompter and the shell are kept as references, so both must outlive the window.
AboutWindow::AboutWindow(alerts::Prompter& prompter, windowkit::Shell& shell, QWidget* owner)
    : windowkit::ModalWindow(owner), prompter_(prompter), shell_(shell),
      ui(std::make_unique<Ui::TForm5>()) {
    ui->setupUi(this);
    windowkit::SetUpModalWindow(*this, windowkit::ButtonFace());

    // The shape is the window's white background and its one-pixel black frame.
    QPalette shape = ui->Shape1->palette();
    shape.setColor(QPalette::Window, Qt::white);
    shape.setColor(QPalette::WindowText, Qt::black);
    ui->Shape1->setPalette(shape);
    // rect() is the size that SetUpModalWindow has just fixed, so later layout changes carry over
    // to the frame.
    ui->Shape1->setGeometry(rect());

    ui->Label8->setText(QStringLiteral(KINFOLIO_VERSION));
    ui->Label4->setText(FromUtf8(about::kRightsLine));
    ui->Label2->setText(FromUtf8(about::kShownWebAddress));
    ui->Label6->setText(FromUtf8(about::kSupportAddress));
    ui->Label13->setText(FromUtf8(about::kIpodMakerRights));
    ui->Label10->setText(FromUtf8(about::kTrademarkNotice[0]));
    ui->Label11->setText(FromUtf8(about::kTrademarkNotice[1]));
    ui->Label12->setText(FromUtf8(about::kTrademarkNotice[2]));

    // Must follow the setText calls, because the width comes from the text now in each label.
    // Image1 is left out, or its picture area would become 13 pixels high.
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
    // Links a screen reader presents as links, pressed by a click, by Space or Enter once
    // focused, or by the reader; named by the addresses they show.
    for (QLabel* link : {ui->Label2, ui->Label6}) {
        // Reads the label's text now, so a later setText would not change the name passed here.
        auto* clickable = new windowkit::ClickableLabel(*link, QAccessible::Link, link->text());
        // Label2 leads to the web page; any further link added to the list would get the support
        // handler unless this choice is extended.
        connect(clickable, &windowkit::ClickableLabel::clicked, this,
                link == ui->Label2 ? &AboutWindow::webPageClicked : &AboutWindow::supportClicked);
    }

    connect(ui->Button1, &QPushButton::clicked, this, [this] { closeClicked(); });
    ui->Button1->setFocus();
}

// Placed where Ui::TForm5 is complete, which deleting it through the unique_ptr requires.
AboutWindow::~AboutWindow() = default;

void AboutWindow::closeClicked() {
    alerts::Guard(prompter_,
                  [this] { windowkit::EndModal(*this, windowkit::ModalResult::Cancel); });
}

void AboutWindow::webPageClicked() {
    // The explicit std::string is needed because a string_view doesn't convert to one implicitly.
    alerts::Guard(prompter_, [this] { shell_.Open(std::string(about::kOpenedWebAddress)); });
}

void AboutWindow::supportClicked() {
    // The "mailto:" prefix makes the bare address shown in Label6 a target for the mail program.
    alerts::Guard(prompter_,
                  [this] { shell_.Open("mailto:" + std::string(about::kSupportAddress)); });
}
