#include "windows/view_contact_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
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

// How much of a field is shown. A card can hold fields of any length, and laying out one
// long line takes time that grows fast with its length (a megabyte takes minutes): what
// passes these bounds is left out, and the window says how much. No real contact comes near.
constexpr qsizetype kShownOfEntry = 1000; // one-line fields
constexpr qsizetype kShownPerNoteLine = 2000;
constexpr qsizetype kShownOfNote = 20000;

// The text's first characters, at most `most` of them, never half of a surrogate pair.
QStringView Beginning(QStringView text, qsizetype most) {
    if (text.size() <= most)
        return text;
    if (most > 0 && text[most - 1].isHighSurrogate())
        --most;
    return text.first(most);
}

QString NotShown(qsizetype count) {
    return QStringLiteral("\u2026 (%1 more characters are not shown)").arg(count);
}

QString ShownOfEntry(const QString& value) {
    const QStringView shown = Beginning(value, kShownOfEntry);
    if (shown.size() == value.size())
        return value;
    return shown.toString() + QLatin1Char(' ') + NotShown(value.size() - shown.size());
}

// Every line of the note up to its bound, and the whole up to its own; a cut line ends in
// an ellipsis and a last line says how many characters are left out.
QString ShownOfNote(const QString& note) {
    if (note.size() <= kShownPerNoteLine)
        return note;
    QString shown;
    qsizetype hidden = 0;
    qsizetype start = 0;
    while (start < note.size()) {
        qsizetype end = note.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? note.size() : end + 1;
        const QStringView line = QStringView(note).sliced(start, end - start);
        const qsizetype room = kShownOfNote - shown.size();
        if (room <= 0) {
            hidden += note.size() - start;
            break;
        }
        const QStringView part = Beginning(line, std::min(kShownPerNoteLine, room));
        shown += part;
        if (part.size() < line.size()) {
            hidden += line.size() - part.size();
            shown += QStringLiteral(" \u2026");
            if (line.endsWith(QLatin1Char('\n')))
                shown += QLatin1Char('\n');
        }
        start = end;
    }
    if (hidden == 0)
        return shown;
    if (!shown.endsWith(QLatin1Char('\n')))
        shown += QLatin1Char('\n');
    return shown + QStringLiteral("(%1 characters of the note are not shown)").arg(hidden);
}

void ShowValue(QLineEdit& edit, const std::string& value) {
    edit.setText(ShownOfEntry(FromText(value)));
    // Long values show their beginning, as a freshly filled entry does.
    edit.setCursorPosition(0);
}

} // namespace

ViewContactWindow::ViewContactWindow(alerts::Prompter& prompter, QWidget* owner)
    : windowkit::ModalWindow(owner), prompter_(prompter), ui(std::make_unique<Ui::TForm3>()) {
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
    ui->Memo1->setPlainText(ShownOfNote(FromText(card.Note)));
}

void ViewContactWindow::closeClicked() {
    alerts::Guard(prompter_,
                  [this] { windowkit::EndModal(*this, windowkit::ModalResult::Cancel); });
}
