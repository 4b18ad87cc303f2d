#include "windows/view_contact_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <initializer_list>
#include <limits>

#include "appearance/appearance.h"
#include "ui_TForm3.h"
#include "windowkit/alerts.h"
#include "windowkit/modal.h"
#include "windowkit/text.h"

namespace {

// Greyed text: the values are shown, not offered for editing.
const QColor kValueText(128, 128, 128);

void ShowValue(QLineEdit& edit, const std::string& value) {
    edit.setText(FromText(value));
    // Long values show their beginning, as a freshly filled entry does.
    edit.setCursorPosition(0);
}

} // namespace

ViewContactWindow::ViewContactWindow(QWidget* owner)
    : windowkit::ModalWindow(owner), ui(std::make_unique<Ui::TForm3>()) {
    ui->setupUi(this);
    windowkit::SetUpModalWindow(*this, windowkit::ButtonFace());
    windowkit::FitLabelsToText(*this);

    for (QWidget* field : std::initializer_list<QWidget*>{
             ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8,
             ui->Edit9, ui->Edit10, ui->Memo1}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, kValueText);
        field->setPalette(palette);
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());

    connect(ui->Button4, &QPushButton::clicked, this, [this] { closeClicked(); });

    appearance::ApplyScheme(*this, *ui->Image1);
    ui->Button4->setFocus();
}

ViewContactWindow::~ViewContactWindow() = default;

void ViewContactWindow::ShowCard(const store::ContactCard& card) {
    ShowValue(*ui->Edit1, card.FirstName);
    ShowValue(*ui->Edit7, card.LastName);
    ShowValue(*ui->Edit5, card.Address);
    ShowValue(*ui->Edit8, card.City);
    ShowValue(*ui->Edit9, card.ProvinceState);
    ShowValue(*ui->Edit10, card.Country);
    ShowValue(*ui->Edit3, card.Phone);
    ShowValue(*ui->Edit4, card.Fax);
    ShowValue(*ui->Edit2, card.Email);
    ShowValue(*ui->Edit6, card.Website);
    ui->Memo1->setPlainText(FromText(card.Note));
}

void ViewContactWindow::closeClicked() {
    alerts::Guard([this] { windowkit::EndModal(*this, windowkit::ModalResult::Cancel); });
}
