#include "windows/view_contact_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "appearance/appearance.h"
#include "store/fields.h"
#include "ui_TForm3.h"
#include "windowkit/accessible.h"
#include "windowkit/alerts.h"
#include "windowkit/layout_object.h"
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

ViewContactWindow::ViewContactWindow(alerts::Prompter& prompter,
                                     const appearance::SchemeChoice& scheme, QWidget* owner)
    : windowkit::ModalWindow(owner), prompter_(prompter), ui(std::make_unique<Ui::TForm3>()) {
    ui->setupUi(this);
    windowkit::SetUpModalWindow(*this, windowkit::ButtonFace());
    windowkit::FitLabelsToText(*this);
    for (const store::Field& field : store::kFields)
        windowkit::TieLabelToField(windowkit::LayoutObject<QLabel>(*this, field.labelObject),
                                   windowkit::LayoutObject<QWidget>(*this, field.viewContactObject));

    for (const store::Field& field : store::kFields) {
        QWidget& shown = windowkit::LayoutObject<QWidget>(*this, field.viewContactObject);
        QPalette palette = shown.palette();
        palette.setColor(QPalette::Text, kValueText);
        shown.setPalette(palette);
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());

    connect(ui->Button4, &QPushButton::clicked, this, [this] { closeClicked(); });

    appearance::ApplyScheme(scheme, *this, *ui->Image1);
    ui->Button4->setFocus();
}

ViewContactWindow::~ViewContactWindow() = default;

void ViewContactWindow::ShowCard(const store::ContactCard& card) {
    for (const store::Field& field : store::kFields) {
        const std::string& value = card.*field.member;
        if (store::IsNoteField(field))
            windowkit::LayoutObject<QPlainTextEdit>(*this, field.viewContactObject)
                .setPlainText(ShownOfNote(FromText(value)));
        else
            ShowValue(windowkit::LayoutObject<QLineEdit>(*this, field.viewContactObject), value);
    }
}

void ViewContactWindow::closeClicked() {
    alerts::Guard(prompter_,
                  [this] { windowkit::EndModal(*this, windowkit::ModalResult::Cancel); });
}
