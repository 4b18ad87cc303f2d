// The alert dialog, the exception display, the guard and the queued answers.

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "tests/support/on_next_modal.h"
#include "tests/support/widgets.h"
#include "windowkit/alerts.h"

using namespace alerts;

// Checks what a Prompter answers, shows and records, both with real modal dialogs and with answers
// supplied beforehand. Cases that open a window first register an action through OnNextModal,
// because the call under test returns only once the window is closed; that action reads the dialog
// and then ends it. Other cases queue answers or switch on unattended mode, so that no window
// appears, and then read lastShown(). A recording sound function stands in for real sound, and
// main installs a style that makes the button picture check meaningful. The enum types are
// registered with Qt so that they can be columns of the data tables.
Q_DECLARE_METATYPE(alerts::AlertType)
Q_DECLARE_METATYPE(alerts::AlertButtons)
Q_DECLARE_METATYPE(alerts::AlertAnswer)

class AlertsTest : public QObject {
    Q_OBJECT

    // The prompter under test, made afresh for each case.
    std::unique_ptr<Prompter> prompter_;
    // The aliases passed to the sound function, in order of arrival. Entry i belongs with entry i
    // of soundWhileOpen_, so the two lists are cleared and filled together.
    QStringList sounds_;
    // Whether a modal window was open when each sound started.
    QList<bool> soundWhileOpen_;

    // Shows the alert, lets check see it, then presses key (or closes it when key is 0).
    AlertAnswer Answer(const std::string& text, AlertType type, AlertButtons buttons,
                       const std::string& caption, int key,
                       std::function<void(QDialog*)> check = {}) {
        // Registered before ShowAlert, which blocks until the dialog is gone; nothing after that
        // call could press a key in it.
        OnNextModal([key, check](QWidget* window) {
            auto* dialog = qobject_cast<QDialog*>(window);
            QVERIFY(dialog);
            if (check)
                check(dialog);
            // Closing is kept apart from Esc because the answers differ: for Yes/No, Esc gives No
            // but closing gives Cancel. The key goes to the focused widget where there is one, as
            // real typing would, so the test also depends on which button has the focus.
            if (key == 0)
                dialog->close();
            else
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                Qt::Key(key));
        });
        return prompter_->ShowAlert(text, type, buttons, caption);
    }

private Q_SLOTS:
    // QtTest runs this after every case and every table row. A result other than 0 fails the case,
    // so a dialog action must not be left over for the next one.
    void cleanup() { QCOMPARE(CancelModalActions(), 0); }
    // Runs before every case and every table row, so queued answers, counts and unattended mode
    // can't carry over: they belong to the Prompter that is replaced here.
    void init() {
        sounds_.clear();
        soundWhileOpen_.clear();
        // The function notes the state at the moment the sound is requested; looking for a modal
        // window later could not tell whether the sound came before the dialog.
        prompter_ = std::make_unique<Prompter>([this](const std::string& alias) {
            sounds_ << QString::fromStdString(alias);
            soundWhileOpen_ << (QApplication::activeModalWidget() != nullptr);
        });
    }

    void keysAndClosingGiveTheirResults_data() {
        QTest::addColumn<AlertButtons>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<AlertAnswer>("result");
        QTest::newRow("Yes/No, Enter answers Yes")
            << AlertButtons::YesNo << int(Qt::Key_Return) << AlertAnswer::Yes;
        QTest::newRow("Yes/No, Esc answers No")
            << AlertButtons::YesNo << int(Qt::Key_Escape) << AlertAnswer::No;
        // Key 0 makes Answer close the dialog instead of pressing a key.
        QTest::newRow("Yes/No, closed answers Cancel")
            << AlertButtons::YesNo << 0 << AlertAnswer::Cancel;
        QTest::newRow("OK, Enter answers OK")
            << AlertButtons::Ok << int(Qt::Key_Return) << AlertAnswer::Ok;
        // With a single button, Esc counts as OK; only closing the window gives Cancel, as the
        // next row shows.
        QTest::newRow("OK, Esc answers OK")
            << AlertButtons::Ok << int(Qt::Key_Escape) << AlertAnswer::Ok;
        QTest::newRow("OK, closed answers Cancel") << AlertButtons::Ok << 0 << AlertAnswer::Cancel;
    }
    void keysAndClosingGiveTheirResults() {
        QFETCH(AlertButtons, buttons);
        QFETCH(int, key);
        QFETCH(AlertAnswer, result);
        QCOMPARE(Answer("Question?", AlertType::Warning, buttons, "Kinfolio - Test", key), result);
    }

    void clickedButtonsGiveTheirResults_data() {
        QTest::addColumn<AlertButtons>("buttons");
        QTest::addColumn<QString>("button");
        QTest::addColumn<AlertAnswer>("result");
        QTest::newRow("Yes") << AlertButtons::YesNo << "Yes" << AlertAnswer::Yes;
        QTest::newRow("No") << AlertButtons::YesNo << "No" << AlertAnswer::No;
        QTest::newRow("OK") << AlertButtons::Ok << "OK" << AlertAnswer::Ok;
    }
    void clickedButtonsGiveTheirResults() {
        QFETCH(AlertButtons, buttons);
        QFETCH(QString, button);
        QFETCH(AlertAnswer, result);
        // Buttons are found by object name, such as "Yes", not by their text, which carries a
        // mnemonic mark and reads "&Yes".
        OnNextModal([button](QWidget* dialog) {
            auto* pushButton = dialog->findChild<QPushButton*>(button);
            QVERIFY(pushButton);
            QTest::mouseClick(pushButton, Qt::LeftButton);
        });
        QCOMPARE(prompter_->ShowAlert("Text", AlertType::Error, buttons, "Caption"), result);
    }

    // The dialog is inspected while it is open and the findings are copied into locals. The
    // comparisons follow after ShowAlert has returned, since a failing QCOMPARE inside the lambda
    // would leave only the lambda and not the test.
    void removalQuestionLooksAsItShould() {
        const std::string text =
            "Are you sure you want to delete the following contact?\n\nJane Doe";
        QString caption, message;
        QStringList buttonTexts;
        QString defaultButton, focused;
        bool hasIcon = false, white = false, centred = false, modal = false, hasButtonIcon = false;
        const AlertAnswer result = Answer(
            text, AlertType::Warning, AlertButtons::YesNo, "Kinfolio - Remove Contact",
            Qt::Key_Escape, [&](QDialog* dialog) {
                caption = dialog->windowTitle();
                modal = dialog->isModal();
                message = Find<QLabel>(*dialog, "Message")->text();
                hasIcon = !Find<QLabel>(*dialog, "Image")->pixmap().isNull();
                QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
                // findChildren gives no screen order, so the buttons are sorted by their global x
                // position. buttonTexts then really checks that Yes stands to the left of No.
                std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) {
                    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
                });
                for (QPushButton* b : buttons) {
                    buttonTexts << b->text();
                    // One button with a picture is enough to set this. ButtonPicturesStyle asks
                    // for pictures in dialog buttons, so finding none is the dialog's doing and
                    // not just the style's default.
                    hasButtonIcon = hasButtonIcon || !b->icon().isNull();
                    if (b->isDefault())
                        defaultButton = b->objectName();
                }
                if (dialog->focusWidget())
                    focused = dialog->focusWidget()->objectName();
                const QImage picture = dialog->grab().toImage();
                // Samples one pixel in from the top left and bottom right corners, so both the
                // upper and the lower part of the dialog must have a white background.
                white = picture.pixelColor(1, 1) == QColor(Qt::white) &&
                        picture.pixelColor(picture.width() - 2, picture.height() - 2) ==
                            QColor(Qt::white);
                const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
                // Integer halving can move a centre by one pixel. An offset of (1, 0) has length 1
                // and passes; (1, 1) has length 2 and fails.
                centred = (dialog->frameGeometry().center() - screenCentre).manhattanLength() <= 1;
            });
        QCOMPARE(result, AlertAnswer::No);
        QCOMPARE(caption, QString("Kinfolio - Remove Contact"));
        QCOMPARE(message, QString::fromStdString(text));
        // The blank line between question and name must survive in the label.
        QVERIFY(message.contains("contact?\n\nJane Doe"));
        QVERIFY(hasIcon);
        QVERIFY(!hasButtonIcon);
        QVERIFY(modal);
        QCOMPARE(buttonTexts, (QStringList{"&Yes", "&No"}));
        QCOMPARE(defaultButton, QString("Yes"));
        QCOMPARE(focused, QString("Yes"));
        QVERIFY(white);
        QVERIFY(centred);
    }

    void iconFollowsTheType() {
        QImage warning, error;
        Answer("W", AlertType::Warning, AlertButtons::Ok, "C", Qt::Key_Return,
               [&](QDialog* d) { warning = Find<QLabel>(*d, "Image")->pixmap().toImage(); });
        Answer("E", AlertType::Error, AlertButtons::Ok, "C", Qt::Key_Return,
               [&](QDialog* d) { error = Find<QLabel>(*d, "Image")->pixmap().toImage(); });
        // The null checks come first because a missing picture would also differ from a present
        // one and let the last comparison pass.
        QVERIFY(!warning.isNull());
        QVERIFY(!error.isNull());
        QVERIFY(warning != error);
    }

    void eachAlertPlaysTheSoundOnceJustBeforeItOpens() {
        Answer("One", AlertType::Warning, AlertButtons::Ok, "C", Qt::Key_Return);
        Answer("Two", AlertType::Warning, AlertButtons::YesNo, "C", Qt::Key_Escape);
        // The Yes/No and the OK alert ask for the same alias, once each. The two false entries
        // below show that no modal window was open yet at either request.
        QCOMPARE(sounds_, (QStringList{"SystemExclamation", "SystemExclamation"}));
        QCOMPARE(soundWhileOpen_, (QList<bool>{false, false}));
    }

    void textOutsideAsciiAndMarkupIsShownAsItIs() {
        // The bytes are UTF-8, written as hex escapes. Such an escape takes in every hex digit
        // that follows, so a letter from a to f directly after one would become part of it; here a
        // space and an "l" end them.
        const std::string text = "Zo\xc3\xab <b>M\xc3\xbcller</b> & co";
        QString shown;
        Answer(text, AlertType::Warning, AlertButtons::Ok, "C", Qt::Key_Return,
               [&](QDialog* d) { shown = Find<QLabel>(*d, "Message")->text(); });
        QCOMPARE(shown, QString::fromUtf8("Zo\xc3\xab <b>M\xc3\xbcller</b> & co"));
    }

    // Answers come out in the order they were queued, and they aren't matched against the buttons:
    // the second alert offers only OK and still returns Yes. The counter adds up over both calls,
    // while text, caption, buttons and type are those of the last. The sound is requested even
    // though no dialog opens.
    void queuedAnswersAreRecordedNotShown() {
        prompter_->SetNextAnswer(AlertAnswer::No);
        prompter_->SetNextAnswer(AlertAnswer::Yes);
        QCOMPARE(prompter_->ShowAlert("First", AlertType::Warning, AlertButtons::YesNo, "Cap 1"),
                 AlertAnswer::No);
        QCOMPARE(prompter_->ShowAlert("Second", AlertType::Error, AlertButtons::Ok, "Cap 2"),
                 AlertAnswer::Yes);
        QCOMPARE(prompter_->lastShown().alertCount, 2);
        QCOMPARE(prompter_->lastShown().alertText, std::string("Second"));
        QCOMPARE(prompter_->lastShown().alertCaption, std::string("Cap 2"));
        QCOMPARE(prompter_->lastShown().alertButtons, AlertButtons::Ok);
        QVERIFY(prompter_->lastShown().alertType == AlertType::Error);
        QCOMPARE(sounds_.size(), 2);
    }

    void eachPrompterKeepsItsOwnAnswersAndRecord() {
        Prompter other([](const std::string&) {});
        // A queued answer takes precedence over unattended mode. The first alert uses up Yes; the
        // second finds the queue empty, returns Cancel and is the one counted as unanswered.
        other.SetUnattended(true);
        other.SetNextAnswer(AlertAnswer::Yes);
        prompter_->SetNextAnswer(AlertAnswer::No);
        QCOMPARE(other.ShowAlert("Other", AlertType::Warning, AlertButtons::YesNo, "C"),
                 AlertAnswer::Yes);
        QCOMPARE(other.ShowAlert("Other again", AlertType::Warning, AlertButtons::YesNo, "C"),
                 AlertAnswer::Cancel);
        QCOMPARE(other.lastShown().alertCount, 2);
        QCOMPARE(other.lastShown().unansweredCount, 1);
        // The calls on the other prompter must leave this one's count, sounds and queued No alone.
        QCOMPARE(prompter_->lastShown().alertCount, 0);
        QVERIFY(sounds_.isEmpty());
        QCOMPARE(prompter_->ShowAlert("Mine", AlertType::Warning, AlertButtons::YesNo, "C"),
                 AlertAnswer::No);
        QCOMPARE(prompter_->lastShown().alertText, std::string("Mine"));
        QCOMPARE(sounds_.size(), 1);
    }

    // Without a queued answer, unattended mode returns Cancel at once instead of waiting for a
    // user, and counts the alert as unanswered.
    void unattendedAlertsAreCountedAndCancelled() {
        prompter_->SetUnattended(true);
        QCOMPARE(prompter_->ShowAlert("Nobody", AlertType::Warning, AlertButtons::YesNo, "C"),
                 AlertAnswer::Cancel);
        QCOMPARE(prompter_->lastShown().unansweredCount, 1);
        prompter_->SetUnattended(false);
    }

    // The kind selects what the guarded function does in the test below; shown is the expected
    // number of displayed exceptions, and message the expected text.
    void guardHandsErrorsToTheDisplay_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("no error") << 0 << 0 << "";
        QTest::newRow("silent abort") << 1 << 0 << "";
        QTest::newRow("error naming a file")
            << 2 << 1 << "Cannot open file \"/media/IPOD/Contacts/Jane Doe.vcf\". Gone.";
        QTest::newRow("not an error class") << 3 << 1 << "";
    }
    void guardHandsErrorsToTheDisplay() {
        QFETCH(int, kind);
        QFETCH(int, shown);
        QFETCH(QString, message);
        prompter_->SetUnattended(true);
        // A marker that no row expects as its message. It tells "nothing was written" from "an
        // empty message was written", which is what kind 3 must give.
        prompter_->lastShown().exceptionMessage = "untouched";
        bool after = false;
        Guard(*prompter_, [&] {
            switch (kind) {
            case 1:
                // This row expects nothing to be displayed, so Abort must not return: control
                // would run on into case 2 and throw an error with an empty message.
                Abort();
            case 2:
                throw std::runtime_error(message.toStdString());
            case 3:
                // An int has no what(), so the display is still counted but its message is empty.
                throw 42;
            }
            after = true;
        });
        prompter_->SetUnattended(false);
        // Only kind 0 matches no case and reaches the end of the function; with the other kinds
        // the rest of it must be skipped, while the test itself goes on after Guard.
        QCOMPARE(after, kind == 0);
        QCOMPARE(prompter_->lastShown().exceptionCount, shown);
        if (shown)
            QCOMPARE(QString::fromStdString(prompter_->lastShown().exceptionMessage), message);
        else
            QCOMPARE(prompter_->lastShown().exceptionMessage, std::string("untouched"));
    }

    void exceptionDisplayIsAMessageBoxWithTheMessage() {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The prompter is neither unattended nor given an answer here, so Guard opens a real
        // message box, and this action must close it with Enter.
        OnNextModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
        });
        Guard(*prompter_, [] {
            throw std::runtime_error("Cannot open file \"/x/Jane Doe.vcf\". No such file");
        });
        // The title is the application name that main sets before the tests run.
        QCOMPARE(title, QApplication::applicationName());
        QCOMPARE(text, QString("Cannot open file \"/x/Jane Doe.vcf\". No such file"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(prompter_->lastShown().exceptionCount, 1);
    }

    // With names queued, the dialog is never run, so no modal action is registered. An empty
    // optional in the queue stands for a cancelled dialog. The recorded file is the preselected
    // "Jane Doe.vcf", not the answer "/tmp/out.vcf".
    void fileDialogAnswersAreQueuedAndRecorded() {
        QFileDialog dialog(nullptr, "Export Contact", QDir::rootPath(), "Things (*.vcf)");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile("Jane Doe.vcf");
        prompter_->SetNextFileName(std::string("/tmp/out.vcf"));
        prompter_->SetNextFileName(std::nullopt);
        QCOMPARE(prompter_->RunFileDialog(dialog), std::optional<std::string>("/tmp/out.vcf"));
        QCOMPARE(prompter_->RunFileDialog(dialog), std::optional<std::string>());
        QCOMPARE(prompter_->lastShown().fileDialogCount, 2);
        QCOMPARE(prompter_->lastShown().fileDialogTitle, std::string("Export Contact"));
        QCOMPARE(prompter_->lastShown().fileDialogFilter, std::string("Things (*.vcf)"));
        QCOMPARE(prompter_->lastShown().fileDialogFile, std::string("Jane Doe.vcf"));
        QCOMPARE(prompter_->lastShown().fileDialogDirectory, QDir::rootPath().toStdString());
    }

    void fileDialogRunsForRealWithoutQueuedAnswer() {
        QTemporaryDir dir;
        QFileDialog dialog(nullptr, "Export Contact", dir.path(), "Things (*.vcf)");
        // Keeps the dialog a Qt widget, which the modal action can find and reject; a native one
        // would be outside its reach.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        OnNextModal([](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); });
        QCOMPARE(prompter_->RunFileDialog(dialog), std::optional<std::string>());
    }

    // The list shows the items under its caption and question; the index of the one picked,
    // nothing for Cancel; queued answers (out of range: Cancel) and unattended show nothing.
    void aChoiceRunsForRealOrTakesItsQueuedAnswer() {
        const std::vector<std::string> items = {"Family", "Arbeit & Büro", "Verein"};
        QString caption, label;
        QStringList shown;
        OnNextModal([&](QWidget* window) {
            auto* dialog = qobject_cast<QInputDialog*>(window);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            label = dialog->labelText();
            shown = dialog->comboBoxItems();
            // Picks the entry by its text, but the result is its position: "Arbeit & Büro" is the
            // second item, hence index 1.
            dialog->setTextValue("Arbeit & Büro");
            dialog->accept();
        });
        QCOMPARE(prompter_->ChooseItem("Sync", "Sync with:", items), std::optional<std::size_t>(1));
        QCOMPARE(caption, QString("Sync"));
        QCOMPARE(label, QString("Sync with:"));
        QCOMPARE(shown, QStringList({"Family", "Arbeit & Büro", "Verein"}));
        OnNextModal([](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); });
        QCOMPARE(prompter_->ChooseItem("Sync", "Sync with:", items), std::optional<std::size_t>());

        prompter_->SetNextChoice(2);
        // With three items the valid indices are 0 to 2, so the queued 2 is returned as it is and
        // 3 comes back as no choice.
        prompter_->SetNextChoice(3);
        QCOMPARE(prompter_->ChooseItem("Sync", "Sync with:", items), std::optional<std::size_t>(2));
        QCOMPARE(prompter_->ChooseItem("Sync", "Sync with:", items), std::optional<std::size_t>());
        prompter_->SetUnattended(true);
        QCOMPARE(prompter_->ChooseItem("Sync", "Sync with:", items), std::optional<std::size_t>());
        // Counts every call, however it was answered: two real dialogs, two queued answers and one
        // unattended call.
        QCOMPARE(prompter_->lastShown().choiceCount, 5);
        QCOMPARE(prompter_->lastShown().choiceItems, items);
    }
};

// A style whose dialog buttons carry pictures, as on many Linux desktops.
class ButtonPicturesStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Overrides a single hint and passes the others to the base style, so the dialogs otherwise
    // look and behave as usual.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The QApplication must exist before any widget is made, and it takes ownership of the style.
// qExec returns the number of failed cases, so the exit code is 0 only when the run succeeds.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(new ButtonPicturesStyle);
    QApplication::setApplicationName("Kinfolio");
    AlertsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "alerts_test.moc"
