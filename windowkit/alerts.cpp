/*
 * Puts alerts, errors, file dialogs and list choices before the user, or answers them from queues
 * filled in advance. Prompter's asking methods first record the request in shown_, then take the
 * front of the matching queue, then fall back to a refusal when unattended, and otherwise run a
 * dialog through windowkit::RunModal. An alert's dialog comes from CreateMessageDialog and closes
 * through EndModal, whose answer ShowAlert returns. Guard wraps a handler, swallows SilentAbort
 * and passes other exceptions to ShowException. Answers must be queued before the call that asks
 * for them.
 */
#include "windowkit/alerts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

#include "desktop/desktop.h"
#include "windowkit/desktop_centre.h"
#include "windowkit/accessible.h"
#include "windowkit/modal.h"
#include "windowkit/text.h"

namespace alerts {

namespace {

// The platform's message dialog: icon, text, standard buttons. Esc answers No (or OK where OK
// stands alone); closing it from the title bar answers Cancel.
class MessageDialog : public QDialog {
public:
    MessageDialog(QWidget* owner, AlertAnswer escapeAnswer)
        : QDialog(owner), escapeAnswer_(escapeAnswer) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Taken before QDialog sees it, since QDialog turns Esc into reject(), which would answer
        // Cancel where a Yes/No alert has to answer No.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            windowkit::EndModal(*this, escapeAnswer_);
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // Reached from the title bar's close box and Alt+F4.
    void reject() override { windowkit::EndModal(*this, AlertAnswer::Cancel); }
    // Sized to its text first, then centred on the desktop rather than on its owner.
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        // The size must be settled before CentreOnDesktop reads the frame, or the window would be
        // centred for its old size.
        adjustSize();
        windowkit::CentreOnDesktop(*this);
        windowkit::AnnounceAlert(*this);
    }

private:
    // Used for Esc without modifiers; closing from the title bar ignores it.
    AlertAnswer escapeAnswer_;
};

// A button of a message dialog and the answer it gives.
struct Choice {
    // NoButton where caption is set; ButtonBox then goes by caption and role and does not read
    // this field.
    QDialogButtonBox::StandardButton button;
    AlertAnswer answer;
    // The button's object name, by which it can be found; not shown to the user.
    const char* name;
    // Set for buttons of the program's own words rather than a standard caption.
    const char* caption = nullptr;
    QDialogButtonBox::ButtonRole role = QDialogButtonBox::InvalidRole;
};

// The buttons in their order; the first is the default: Yes, or OK where it stands alone.
std::vector<Choice> ChoicesFor(AlertButtons buttons) {
    const Choice yes{QDialogButtonBox::Yes, AlertAnswer::Yes, "Yes"};
    const Choice no{QDialogButtonBox::No, AlertAnswer::No, "No"};
    const Choice ok{QDialogButtonBox::Ok, AlertAnswer::Ok, "OK"};
    // Skip comes first, so that it is the default: nothing is overwritten by a stray Return.
    const Choice skip{QDialogButtonBox::NoButton, kSkip, "Skip", "&Skip",
                      QDialogButtonBox::NoRole};
    // Replace and Skip share their values with Yes and No, so a queued Yes answers this alert with
    // Replace.
    const Choice replace{QDialogButtonBox::NoButton, kReplace, "Replace", "&Replace",
                         QDialogButtonBox::YesRole};
    const Choice cancel{QDialogButtonBox::NoButton, AlertAnswer::Cancel, "Cancel", "Cancel",
                        QDialogButtonBox::RejectRole};
    switch (buttons) {
    case AlertButtons::YesNo:
        return {yes, no};
    case AlertButtons::ReplaceSkipCancel:
        return {skip, replace, cancel};
    case AlertButtons::Ok:
        break;
    }
    // The list is not empty for any value of buttons, which ButtonBox relies on for its default
    // button.
    return {ok};
}

// The buttons for the choices, each ending the dialog with its answer; the first is the
// default and has the focus.
QDialogButtonBox* ButtonBox(QDialog* dialog, const std::vector<Choice>& choices) {
    // The order of choices settles the default, while each button's role settles where the
    // platform's layout places it. choices must hold at least one entry.
    auto* box = new QDialogButtonBox(dialog);
    box->setObjectName("Buttons");
    QPushButton* defaultButton = nullptr;
    for (const Choice& choice : choices) {
        QPushButton* button = choice.caption != nullptr
                                  ? box->addButton(QString::fromLatin1(choice.caption), choice.role)
                                  : box->addButton(choice.button);
        button->setObjectName(choice.name);
        // Message dialogs show words on their buttons, no pictures.
        button->setIcon(QIcon());
        // Copied, because the connection outlives the choices, which are a temporary of the
        // caller.
        const AlertAnswer answer = choice.answer;
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [dialog, answer] { windowkit::EndModal(*dialog, answer); });
        if (defaultButton == nullptr)
            defaultButton = button;
    }
    // Set explicitly, as QDialogButtonBox would otherwise make its first button with the accept
    // role the default when shown.
    defaultButton->setDefault(true);
    defaultButton->setFocus();
    return box;
}

QLabel* IconLabel(QDialog* dialog, AlertType type) {
    auto* icon = new QLabel(dialog);
    icon->setObjectName("Image");
    const QStyle::StandardPixmap iconKind =
        type == AlertType::Warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxCritical;
    // The size comes from the style, so the picture matches the one in the platform's own message
    // boxes.
    const int iconSize = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(dialog->style()->standardIcon(iconKind, nullptr, dialog).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return icon;
}

QLabel* MessageLabel(QDialog* dialog, const std::string& text) {
    auto* message = new QLabel(dialog);
    message->setObjectName("Message");
    // QLabel guesses the format by default; a text with something like <b> in it would lose those
    // characters and be drawn as markup.
    message->setTextFormat(Qt::PlainText);
    message->setText(FromText(text));
    message->setTextInteractionFlags(Qt::NoTextInteraction);
    return message;
}

} // namespace

QDialog* CreateMessageDialog(const std::string& text, AlertType type, AlertButtons buttons) {
    // Esc gives No for YesNo, Cancel for ReplaceSkipCancel and OK for a lone OK. The title bar's
    // close box still gives Cancel in all three, so a lone OK alert can return either OK or
    // Cancel.
    const AlertAnswer escapeAnswer =
        buttons == AlertButtons::YesNo
            ? AlertAnswer::No
            : (buttons == AlertButtons::ReplaceSkipCancel ? AlertAnswer::Cancel : AlertAnswer::Ok);
    auto* dialog = new MessageDialog(windowkit::ActiveOwner(), escapeAnswer);
    // Changing the flags hides a visible window, so this belongs before the dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setModal(true);
    windowkit::ExposeWithRole(*dialog, QAccessible::AlertMessage);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(IconLabel(dialog, type), 0, Qt::AlignTop);
    body->addWidget(MessageLabel(dialog, text), 1);
    auto* layout = new QVBoxLayout(dialog);
    // Ties the dialog to its layout's size hint: it grows with the message and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(16);
    layout->addLayout(body);
    layout->addWidget(ButtonBox(dialog, ChoicesFor(buttons)));
    return dialog;
}

Prompter::Prompter()
    : Prompter([](const std::string& alias) { desktop::PlaySystemSound(alias); }) {}

// playSound must hold a callable: ShowAlert calls it unchecked, and an empty std::function would
// throw.
Prompter::Prompter(SoundPlayer playSound) : playSound_(std::move(playSound)) {}

AlertAnswer Prompter::ShowAlert(const std::string& text, AlertType type, AlertButtons buttons,
                                const std::string& caption) {
    // Recorded ahead of the early returns below, so queued and unattended alerts count too.
    shown_.alertText = text;
    shown_.alertCaption = caption;
    shown_.alertButtons = buttons;
    shown_.alertType = type;
    ++shown_.alertCount;

    // The queue is asked before unattended_. With one Yes queued and unattended on, the first
    // alert returns Yes and the second Cancel, leaving alertCount up by 2 and unansweredCount by
    // 1.
    if (!queuedAnswers_.empty()) {
        const AlertAnswer answer = queuedAnswers_.front();
        queuedAnswers_.pop_front();
        playSound_("SystemExclamation");
        return answer;
    }
    if (unattended_) {
        ++shown_.unansweredCount;
        return AlertAnswer::Cancel;
    }

    std::unique_ptr<QDialog> dialog(CreateMessageDialog(text, type, buttons));
    dialog->setWindowTitle(FromText(caption));
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    // Started before RunModal, which does not return until the alert is answered.
    playSound_("SystemExclamation");
    return static_cast<AlertAnswer>(windowkit::RunModal(*dialog));
}

void Abort() {
    // SilentAbort has no std::exception base, so a handler's own catch of std::exception lets it
    // pass on to Guard.
    throw SilentAbort{};
}

void Prompter::ShowException(const std::exception& error) {
    shown_.exceptionMessage = error.what();
    ++shown_.exceptionCount;
    // Errors have no queue: unattended, the message and the count are all that is kept.
    if (unattended_)
        return;
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    FromText(error.what()), QMessageBox::Ok, windowkit::ActiveOwner());
    box.setTextFormat(Qt::PlainText);
    windowkit::RunModal(box);
}

void Guard(Prompter& prompter, const std::function<void()>& handler) {
    // An exception thrown inside a catch clause is not caught by the clauses beside it, so the
    // outer try is what holds a failure of ShowException itself.
    try {
        try {
            handler();
        } catch (const SilentAbort&) {
        } catch (const std::exception& error) {
            prompter.ShowException(error);
        } catch (...) {
            // Not an error of ours: shown with an empty message, like the platform does.
            prompter.ShowException(std::runtime_error(""));
        }
    } catch (...) {
        // The display itself failed (out of memory): nothing more can be shown.
    }
}

void Prompter::RecordFileDialog(const QFileDialog& dialog, bool offersFile) {
    shown_.fileDialogTitle = ToText(dialog.windowTitle());
    // Joined with Qt's own separator: "Images (*.png)" and "All (*)" become "Images (*.png);;All
    // (*)".
    shown_.fileDialogFilter = ToText(dialog.nameFilters().join(";;"));
    // Before the dialog runs, its selection is the name offered, so recording has to come first.
    // Only the last part of the path is kept: /tmp/a.txt is recorded as a.txt.
    const QStringList offered = dialog.selectedFiles();
    shown_.fileDialogFile = !offersFile || offered.isEmpty()
                                ? std::string()
                                : ToText(QFileInfo(offered.first()).fileName());
    shown_.fileDialogDirectory = ToText(dialog.directory().absolutePath());
    ++shown_.fileDialogCount;
}

namespace {

// The next queued answer, if any; else, unless unattended, what ask gets from the user.
template <class Answer, class Ask>
std::optional<Answer> NextAnswer(std::deque<std::optional<Answer>>& queued, bool unattended,
                                 Ask ask) {
    // A queued nullopt is an answer, Cancel, and is used up like the others; an empty queue means
    // that no answer was given.
    if (!queued.empty()) {
        std::optional<Answer> answer = queued.front();
        queued.pop_front();
        return answer;
    }
    if (unattended)
        return std::nullopt;
    // ask is called only here, so no dialog runs when the answer came from the queue or from
    // unattended.
    return ask();
}

// What the user chose in the file dialog, read by selection; nothing for Cancel.
template <class Selection>
auto FilesChosen(QFileDialog& dialog, Selection selection)
    -> std::optional<decltype(selection(QStringList()))> {
    // Accepted without a file counts as Cancel, so selection may take the first entry without
    // checking.
    if (windowkit::RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return selection(dialog.selectedFiles());
}

// The index of the item the user chose in a list; nothing for Cancel.
std::optional<std::size_t> ItemChosen(const std::string& caption, const std::string& label,
                                      const std::vector<std::string>& items) {
    QInputDialog dialog(windowkit::ActiveOwner());
    dialog.setWindowTitle(FromText(caption));
    dialog.setLabelText(FromText(label));
    QStringList names;
    for (const std::string& item : items)
        names << FromText(item);
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    if (windowkit::RunModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The dialog hands back the item's text, not its position, so the items need distinct texts
    // for the index to be unambiguous.
    const qsizetype chosen = names.indexOf(dialog.textValue());
    if (chosen < 0)
        return std::nullopt;
    return static_cast<std::size_t>(chosen);
}

} // namespace

std::optional<std::string> Prompter::RunFileDialog(QFileDialog& dialog) {
    // Recorded before the answer is sought, so the request is noted even when no dialog is shown.
    RecordFileDialog(dialog, true);
    return NextAnswer(queuedFileNames_, unattended_, [&] {
        return FilesChosen(dialog, [](const QStringList& files) { return ToText(files.first()); });
    });
}

std::optional<std::vector<std::string>> Prompter::RunFilesDialog(QFileDialog& dialog) {
    // No file name is recorded for a dialog of several files; fileDialogFile is left empty.
    RecordFileDialog(dialog, false);
    return NextAnswer(queuedFileLists_, unattended_, [&] {
        return FilesChosen(dialog, [](const QStringList& files) {
            std::vector<std::string> paths;
            for (const QString& path : files)
                paths.push_back(ToText(path));
            return paths;
        });
    });
}

std::optional<std::size_t> Prompter::ChooseItem(const std::string& caption,
                                                const std::string& label,
                                                const std::vector<std::string>& items) {
    shown_.choiceLabel = label;
    shown_.choiceItems = items;
    ++shown_.choiceCount;
    // An empty list is handled as if unattended: nothing is shown, though a queued answer is still
    // used up.
    const std::optional<std::size_t> chosen =
        NextAnswer(queuedChoices_, unattended_ || items.empty(),
                   [&] { return ItemChosen(caption, label, items); });
    // Checks queued indexes too: 3 queued for a list of three items gives nothing, as the last
    // index is 2.
    return chosen && *chosen < items.size() ? chosen : std::nullopt;
}

void Prompter::SetNextAnswer(AlertAnswer answer) {
    // Repeated calls line up, and alerts take the oldest answer first.
    queuedAnswers_.push_back(answer);
}

void Prompter::SetNextFileName(std::optional<std::string> path) {
    // Kept apart from the queue of RunFilesDialog, so the two kinds of dialog cannot take each
    // other's answers.
    queuedFileNames_.push_back(std::move(path));
}

void Prompter::SetNextFileNames(std::optional<std::vector<std::string>> paths) {
    queuedFileLists_.push_back(std::move(paths));
}

void Prompter::SetNextChoice(std::optional<std::size_t> index) {
    queuedChoices_.push_back(index);
}

void Prompter::ClearQueuedAnswers() {
    // unattended_ and the record in shown_ stay as they are.
    queuedChoices_.clear();
    queuedAnswers_.clear();
    queuedFileNames_.clear();
    queuedFileLists_.clear();
}

} // namespace alerts
