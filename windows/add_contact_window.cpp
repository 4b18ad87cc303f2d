#include "windows/add_contact_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <limits>
#include <string>

#include "appearance/appearance.h"
#include "store/fields.h"
#include "store/store.h"
#include "ui_TForm2.h"
#include "windowkit/accessible.h"
#include "windowkit/alerts.h"
#include "windowkit/layout_object.h"
#include "windowkit/modal.h"
#include "windowkit/text.h"

namespace {

const std::string kCaption = "Kinfolio - Add Contact";

// The longest text an entry and the note take, far past any real contact. Beyond them a
// paste (or a card-sized clipboard) would make the window lay out megabytes of one line and
// stop answering; what is cut is said at once, so no field is written cut without notice.
constexpr int kLongestEntry = 65536;
constexpr int kLongestNote = 20000;

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// The note as the card holds it: every character as typed or pasted (toPlainText would turn
// non-breaking spaces into spaces), and every line break, however it arrived (typed, or
// pasted from any system), as CR LF.
std::string NoteText(const QPlainTextEdit& memo) {
    QString note = memo.document()->toRawText();
    note.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    note.replace(QChar::LineSeparator, QLatin1Char('\n'));
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    note.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    note.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToText(note);
}

// The fields as the window's entries and note hold them.
store::ContactCard EnteredCard(const QWidget& window) {
    store::ContactCard card;
    for (const store::Field& field : store::kFields)
        card.*field.member =
            store::IsNoteField(field)
                ? NoteText(windowkit::LayoutObject<QPlainTextEdit>(window, field.addContactObject))
                : ToText(windowkit::LayoutObject<QLineEdit>(window, field.addContactObject).text());
    return card;
}

} // namespace

AddContactWindow::AddContactWindow(alerts::Prompter& prompter,
                                   const appearance::SchemeChoice& scheme,
                                   const store::ContactsFolder& folder, QWidget* owner)
    : windowkit::ModalWindow(owner), prompter_(prompter), folder_(folder),
      ui(std::make_unique<Ui::TForm2>()) {
    ui->setupUi(this);
    windowkit::SetUpModalWindow(*this, Qt::white);
    windowkit::FitLabelsToText(*this);
    for (const store::Field& field : store::kFields)
        windowkit::TieLabelToField(windowkit::LayoutObject<QLabel>(*this, field.labelObject),
                                   windowkit::LayoutObject<QWidget>(*this, field.addContactObject));

    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        edit->setMaxLength(kLongestEntry);
        // Also sent for a paste cut to the longest entry.
        connect(edit, &QLineEdit::inputRejected, this, [this] {
            alerts::Guard(prompter_, [this] { TextWasCut(kLongestEntry, "a field"); });
        });
    }
    connect(ui->Memo1->document(), &QTextDocument::contentsChange, this,
            [this](int, int, int added) {
                if (added > 0)
                    alerts::Guard(prompter_, [this] { CutLongNote(); });
            });
    // Enter is swallowed by the note; Ctrl+Enter makes its line breaks.
    ui->Memo1->installEventFilter(this);

    connect(ui->Button3, &QPushButton::clicked, this, [this] { addClicked(); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { cancelClicked(); });

    appearance::ApplyScheme(scheme, *this, *ui->Image1);
    ui->Edit1->setFocus();
}

AddContactWindow::~AddContactWindow() = default;

void AddContactWindow::addClicked() {
    alerts::Guard(prompter_, [this] { AddContact(); });
}

void AddContactWindow::cancelClicked() {
    alerts::Guard(prompter_,
                  [this] { windowkit::EndModal(*this, windowkit::ModalResult::Cancel); });
}

void AddContactWindow::AddContact() {
    if (ui->Edit1->text().isEmpty() || ui->Edit7->text().isEmpty()) {
        prompter_.ShowAlert("\nFirst + Last Name are required to create a new contact.",
                            alerts::AlertType::Error, alerts::AlertButtons::Ok, kCaption);
        return;
    }

    const store::ContactCard card = EnteredCard(*this);

    // Text the card encoding can't hold is refused here, before any question or write, and the
    // window stays open for the user to change it.
    const std::vector<std::string> lines = store::EncodeCardLines(card, folder_.CardEncoding());
    const std::string fileName = store::CardFileName(card);

    if (store::CardFileExists(folder_, fileName)) {
        const alerts::AlertAnswer answer =
            prompter_.ShowAlert("Do you want to overwrite the following contact?\n\n" +
                                    card.FirstName + " " + card.LastName,
                                alerts::AlertType::Warning, alerts::AlertButtons::YesNo, kCaption);
        if (answer == alerts::AlertAnswer::No) {
            ui->Edit1->setFocus();
            return;
        }
        if (answer != alerts::AlertAnswer::Yes) {
            // The question was dismissed without an answer: leave without writing.
            windowkit::EndModal(*this, windowkit::ModalResult::Cancel);
            return;
        }
    }

    // A failure raises here, before the window closes, so every entry stays for a retry.
    store::WriteCardFile(folder_, fileName, lines);
    windowkit::EndModal(*this, windowkit::ModalResult::Ok);
}

void AddContactWindow::CutLongNote() {
    QTextDocument& note = *ui->Memo1->document();
    // The document counts one more character than its text: the closing paragraph mark.
    if (note.characterCount() - 1 <= kLongestNote)
        return;
    int keep = kLongestNote;
    if (note.characterAt(keep - 1).isHighSurrogate())
        --keep;
    QTextCursor rest(&note);
    rest.setPosition(keep);
    rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    rest.removeSelectedText();
    // Shown after the edit that brought the text has finished.
    QTimer::singleShot(0, this, [this] {
        alerts::Guard(prompter_, [this] { TextWasCut(kLongestNote, "the note"); });
    });
}

void AddContactWindow::TextWasCut(int longest, const char* field) {
    prompter_.ShowAlert("The text was cut to its first " + std::to_string(longest) +
                            " characters: " + field + " of a contact holds no more.",
                        alerts::AlertType::Warning, alerts::AlertButtons::Ok, kCaption);
}

void AddContactWindow::keyPressEvent(QKeyEvent* event) {
    // Neither button is the default or the cancel one: Enter presses nothing, nor does Esc.
    if (IsEnter(*event)) {
        event->accept();
        return;
    }
    windowkit::ModalWindow::keyPressEvent(event);
}

bool AddContactWindow::eventFilter(QObject* watched, QEvent* event) {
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
