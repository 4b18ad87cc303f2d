#include "windows/TForm2.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <limits>

#include "app/alerts.h"
#include "app/text.h"
#include "appearance/appearance.h"
#include "store/store.h"
#include "ui_TForm2.h"
#include "windows/window_frame.h"

TForm2* Form2 = nullptr;

namespace {

const std::string kCaption = "Kinfolio - Add Contact";

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// The note as the card holds it: every line break, however it arrived (typed, or pasted from
// any system), as CR LF.
std::string NoteText(const QPlainTextEdit& memo) {
    QString note = memo.toPlainText();
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    note.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    note.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToText(note);
}

} // namespace

TForm2::TForm2(QWidget* owner) : windows::ModalWindow(owner), ui(std::make_unique<Ui::TForm2>()) {
    ui->setupUi(this);
    windows::SetUpModalWindow(*this, Qt::white);
    windows::FitLabelsToText(*this);

    // Entries take any length, as the card format sets no limit.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());
    // Enter is swallowed by the note; Ctrl+Enter makes its line breaks.
    ui->Memo1->installEventFilter(this);

    connect(ui->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

    appearance::ApplyScheme(*this, *ui->Image1);
    ui->Edit1->setFocus();
}

TForm2::~TForm2() = default;

void TForm2::Button3Click() {
    alerts::Guard([this] { AddContact(); });
}

void TForm2::Button4Click() {
    alerts::Guard([this] { done(alerts::mrCancel); });
}

void TForm2::AddContact() {
    if (ui->Edit1->text().isEmpty() || ui->Edit7->text().isEmpty()) {
        alerts::ShowAlert("\nFirst + Last Name are required to create a new contact.",
                          alerts::AlertType::Error, alerts::mbOK, kCaption);
        return;
    }

    store::ContactCard card;
    card.FirstName = ToText(ui->Edit1->text());
    card.LastName = ToText(ui->Edit7->text());
    card.Address = ToText(ui->Edit5->text());
    card.City = ToText(ui->Edit8->text());
    card.ProvinceState = ToText(ui->Edit9->text());
    card.Country = ToText(ui->Edit10->text());
    card.Phone = ToText(ui->Edit3->text());
    card.Fax = ToText(ui->Edit4->text());
    card.Email = ToText(ui->Edit2->text());
    card.Website = ToText(ui->Edit6->text());
    card.Note = NoteText(*ui->Memo1);

    const std::vector<std::string> lines = store::BuildCardLines(card);
    const std::string fileName = store::CardFileName(card);

    if (store::CardFileExists(fileName)) {
        const int answer =
            alerts::ShowAlert("Do you want to overwrite the following contact?\n\n" +
                                  card.FirstName + " " + card.LastName,
                              alerts::AlertType::Warning, alerts::mbYes | alerts::mbNo, kCaption);
        if (answer == alerts::mrNo) {
            ui->Edit1->setFocus();
            return;
        }
        if (answer != alerts::mrYes) {
            // The question was dismissed without an answer: leave without writing.
            done(alerts::mrCancel);
            return;
        }
    }

    // A failure raises here, before the window closes, so every entry stays for a retry.
    store::WriteCardFile(fileName, lines);
    done(alerts::mrOk);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Neither button is the default or the cancel one: Enter presses nothing, nor does Esc.
    if (IsEnter(*event)) {
        event->accept();
        return;
    }
    windows::ModalWindow::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Memo1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(*key)) {
            if (key->modifiers() & Qt::ControlModifier)
                ui->Memo1->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
