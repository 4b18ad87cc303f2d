/*
 * Shows one contact's fields in greyed controls. The constructor prepares the controls and leaves
 * them without card data; ShowCard then fills them, and calling it again replaces what the
 * previous card left. Closing ends the dialog with the cancel result.
 */
#include "windows/TForm3.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <initializer_list>
#include <limits>

#include "app/alerts.h"
#include "app/text.h"
#include "appearance/appearance.h"
#include "ui_TForm3.h"
#include "windows/window_frame.h"

TForm3* Form3 = nullptr;

namespace {

// Greyed text: the values are shown, not offered for editing.
const QColor kValueText(128, 128, 128);

void ShowValue(QLineEdit& edit, const std::string& value) {
    edit.setText(FromText(value));
    // Long values show their beginning, as a freshly filled entry does.
    edit.setCursorPosition(0);
}

} // namespace

TForm3::TForm3(QWidget* owner) : windows::ModalWindow(owner), ui(std::make_unique<Ui::TForm3>()) {
    ui->setupUi(this);
    windows::SetUpModalWindow(*this, windows::ButtonFace());
    windows::FitLabelsToText(*this);

    for (QWidget* field : std::initializer_list<QWidget*>{
             ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8,
             ui->Edit9, ui->Edit10, ui->Memo1}) {
        // Works on a copy because palette() is read-only; the other colour roles keep their
        // values.
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, kValueText);
        field->setPalette(palette);
    }
    // QLineEdit cuts text at 32767 characters by default, so a value of 40000 would lose its end
    // in ShowCard without this.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());

    connect(ui->Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

    appearance::ApplyScheme(*this, *ui->Image1);
    ui->Button4->setFocus();
}

// Defined here, where Ui::TForm3 is complete, as the unique_ptr needs that to delete it.
TForm3::~TForm3() = default;

void TForm3::ShowCard(const store::ContactCard& card) {
    // The controls' numbers don't follow the card's order: Edit7 holds the last name and Edit2 the
    // e-mail. Check each pair when changing the layout.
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

void TForm3::Button4Click() {
    alerts::Guard([this] { done(alerts::mrCancel); });
}
