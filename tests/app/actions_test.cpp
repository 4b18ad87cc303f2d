// The main window's actions on a card and its other windows: add, view, export and About.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/export_dialog.h"
#include "app_fixture.h"
#include "store/store.h"
#include "tests/support/temp_ipod.h"
#include "windows/about_window.h"
#include "windows/add_contact_window.h"
#include "windows/view_contact_window.h"

namespace {

// A card with every field and a note over three lines, with text outside ASCII.
const QByteArray kFullCard =
    CardBytes({.FirstName = "Jane",
               .LastName = "Doe",
               .Address = "1 Main St",
               .City = "Springfield",
               .ProvinceState = "IL",
               .Country = "USA",
               .Phone = "555-0100",
               .Fax = "555-0101",
               .Email = "jane@example.com",
               .Website = "www.example.com",
               .Note = "First line\r\nsecond line\r\nthird \xc3\xa9 line"});

// Types the target into the real save dialog that opens next and presses Return; the message
// box that raises goes to answer, then the dialog, if still wanted, to afterReturn.
void SaveAsAndAnswer(const QString& target, const std::function<void(QMessageBox&)>& answer,
                     const std::function<void(QFileDialog&)>& afterReturn = {}) {
    // The callbacks are captured by value because this function returns before the dialog opens:
    // the caller's later click on the export button opens it. What the callbacks themselves refer
    // to must still live then.
    OnNextModal([target, answer, afterReturn](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // The object name Qt gives the name field of its own file dialog. A native dialog has no
        // such child, so this helper depends on the program using Qt's.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(target);
        // Set before Return is pressed: the message box runs its own event loop inside keyClick,
        // which comes back only once the box is answered.
        OnNextModal([answer](QWidget* box) {
            auto* messageBox = qobject_cast<QMessageBox*>(box);
            QVERIFY(messageBox);
            answer(*messageBox);
        });
        QTest::keyClick(name, Qt::Key_Return);
        // By now the box has been answered. A dialog that refused the target is still open, and
        // afterReturn has to close it, or the click that opened it would not return.
        if (afterReturn)
            afterReturn(*dialog);
    });
}

} // namespace

// Each test function, and each row of its _data function, runs between init and cleanup with a
// TestCase of its own. Most tests follow one pattern: start a window on a temporary iPod, queue
// the answer or the modal hook, click, then check the list, the prompter's record and the files.
class ActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCase> case_;

    // A started main window that has the keyboard, with Jane Doe (every field), Adam Brown and
    // the cards more adds on the iPod.
    std::unique_ptr<StartedOnIpod> Start(const std::function<void(TempIpod&)>& more = {}) {
        // The caller owns the result, and the references the tests unpack from it (ipod, hooks,
        // window) hold only while it lives. The callback refers to more, so it may run only during
        // this call.
        return std::make_unique<StartedOnIpod>(
            *case_,
            [&more](TempIpod& ipod) {
                if (more)
                    more(ipod);
                // Jane is written before Adam, so the order the tests expect, Adam Brown first,
                // can't come from the order of writing.
                ipod.AddCard("Jane Doe", kFullCard);
                ipod.AddCard("Adam Brown");
            },
            StartedOnIpod::Activated);
    }

    // Writes a new card through the store into the folder, as the Add Contact window does.
    static void AddCardThroughStore(const store::ContactsFolder& folder, const std::string& name) {
        // The file name is made from the card's own names: "Zed" gives "Zed Next.vcf", which the
        // caller looks for.
        store::ContactCard card;
        card.FirstName = name;
        card.LastName = "Next";
        store::WriteCardFile(folder, store::CardFileName(card), store::BuildCardLines(card));
    }

private Q_SLOTS:
    void initTestCase() { appearance::RegisterFonts(); }
    void init() { case_ = BeginCase(); }
    void cleanup() {
        // The case is ended while it still exists, then checked for a modal window left open,
        // which would take the next test's clicks and keys. A failed comparison returns at once;
        // init then replaces the old case.
        EndCase(*case_);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        case_.reset();
    }

    // ---- Export ------------------------------------------------------------------------

    void exportOffersTheCardAndCancelWritesNothing() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        // No file name stands for a cancelled dialog. The answer has to be queued before the
        // click, since the export runs to its end inside it.
        case_->prompter.SetNextFileName(std::nullopt);
        ClickButton(*window, "Button4");

        const alerts::LastShown& shown = case_->prompter.lastShown();
        QCOMPARE(shown.fileDialogCount, 1);
        QCOMPARE(shown.fileDialogTitle, std::string("Export Contact"));
        QCOMPARE(shown.fileDialogFilter, std::string("Contact Card (vCard) Files (*.vcf)"));
        QCOMPARE(shown.fileDialogFile, std::string("Jane Doe.vcf"));
        QCOMPARE(shown.fileDialogDirectory, QDir::homePath().toStdString());
        QCOMPARE(shown.exceptionCount, 0);
        QCOMPARE(ipod.cards(), (QStringList{"Adam Brown.vcf", "Jane Doe.vcf"}));
        QCOMPARE(TempIpod::Read(ipod.card("Jane Doe")), kFullCard);
        QVERIFY(!QFile::exists(ipod.outside("Jane Doe.vcf")));
        // Cancelling still refills the list. That clears the selection, and the three card buttons
        // go off with it.
        QVERIFY(Find<QListWidget>(*window, "ListBox1")->selectedItems().isEmpty());
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
        // Tried repeatedly, because the window system may hand activation back some time after the
        // dialog has closed.
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
    }

    void exportCopiesTheCardByteForByte_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("oldContent");
        QTest::newRow("card's own name") << "Jane Doe"
                                         << "Jane Doe.vcf" << QByteArray();
        // The target is the exact name the export must write: "Jane" stays "Jane", with no ".vcf"
        // put after it.
        QTest::newRow("name without extension stays without") << "Jane Doe"
                                                              << "Jane" << QByteArray();
        QTest::newRow("other extension kept") << "Jane Doe"
                                              << "jane.txt" << QByteArray();
        // The old file is longer than the card, so a copy that wrote over it without cutting it
        // short would leave x's at the end and fail the comparison.
        QTest::newRow("existing longer file replaced") << "Jane Doe"
                                                       << "old.vcf" << QByteArray(4096, 'x');
        QTest::newRow("contact named No Contacts") << "No Contacts"
                                                   << "nc.vcf" << QByteArray();
    }
    void exportCopiesTheCardByteForByte() {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(QByteArray, oldContent);
        // The extra "x" makes this card differ from Jane's by one byte, so exporting the wrong one
        // of the two shows up.
        const auto started =
            Start([](TempIpod& ipod) { ipod.AddCard("No Contacts", kFullCard + "x"); });
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString destination = ipod.outside(target);
        if (!oldContent.isEmpty())
            TempIpod::Write(destination, oldContent);
        // Read before the export, so that it serves twice: for the copy, and for the card itself,
        // which must come through unchanged.
        const QByteArray card = TempIpod::Read(ipod.card(entry));

        ClickEntry(*window, entry);
        case_->prompter.SetNextFileName(destination.toStdString());
        ClickButton(*window, "Button4");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        QCOMPARE(TempIpod::Read(destination), card);
        // Comparing the whole folder listing catches a file under another name too, such as
        // "Jane.vcf" where "Jane" was asked for.
        QCOMPARE(QDir(ipod.outside("")).entryList(QDir::Files), QStringList{target});
        QCOMPARE(TempIpod::Read(ipod.card(entry)), card);
        QVERIFY(Find<QListWidget>(*window, "ListBox1")->selectedItems().isEmpty());
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
    }

    // Source and destination are the same file here. Opening it for writing first would empty the
    // card before it was read, so the export has to fail with the card's bytes still in place.
    void exportOntoTheCardItselfFailsAndKeepsIt() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        case_->prompter.SetNextFileName(ipod.card("Jane Doe").toStdString());
        ClickButton(*window, "Button4");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
        QVERIFY2(QString::fromStdString(case_->prompter.lastShown().exceptionMessage)
                     .contains("Jane Doe.vcf"),
                 case_->prompter.lastShown().exceptionMessage.c_str());
        QCOMPARE(TempIpod::Read(ipod.card("Jane Doe")), kFullCard);
        QCOMPARE(ipod.cards(), (QStringList{"Adam Brown.vcf", "Jane Doe.vcf"}));
        // The list is refilled after a failed copy too.
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
    }

    void cardThatCantBeOpenedShowsNoDialog() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        // Removed after it was selected, so the window still lists a card that is no longer there.
        QVERIFY(QFile::remove(ipod.card("Jane Doe")));
        ClickButton(*window, "Button4");
        // No dialog but one error: the card is opened before the user is asked where to save it.
        QCOMPARE(case_->prompter.lastShown().fileDialogCount, 0);
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
        QVERIFY(QString::fromStdString(case_->prompter.lastShown().exceptionMessage)
                    .contains("Jane Doe.vcf"));
        // The list is left as it was.
        QCOMPARE(Entries(*window), (QStringList{"Adam Brown", "Jane Doe"}));
        // This failure comes before the list is refilled, so the selection and the enabled buttons
        // stay, unlike after a cancelled dialog or a failed copy.
        QCOMPARE(Find<QListWidget>(*window, "ListBox1")->selectedItems().size(), 1);
        QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));
    }

    void afterAnyExportNewCardsGoToTheContactsFolder_data() {
        QTest::addColumn<int>("outcome"); // 0 confirmed, 1 cancelled, 2 failed copy
        QTest::newRow("confirmed") << 0;
        QTest::newRow("cancelled") << 1;
        QTest::newRow("failed") << 2;
    }
    void afterAnyExportNewCardsGoToTheContactsFolder() {
        QFETCH(int, outcome);
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        // The three outcomes differ only in the queued answer. For the failed copy it names a
        // folder that doesn't exist, so the destination can't be created.
        if (outcome == 0)
            case_->prompter.SetNextFileName(ipod.outside("x.vcf").toStdString());
        else if (outcome == 1)
            case_->prompter.SetNextFileName(std::nullopt);
        else
            case_->prompter.SetNextFileName(ipod.outside("missing/folder/x.vcf").toStdString());
        ClickButton(*window, "Button4");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, outcome == 2 ? 1 : 0);

        // Guard hands an exception to the prompter, which counts it. The count must therefore stay
        // where the export left it, 1 after the failed copy and 0 otherwise, for the store's write
        // to have succeeded.
        alerts::Guard(case_->prompter,
                      [&window] { AddCardThroughStore(window->ContactsFolder(), "Zed"); });
        QCOMPARE(case_->prompter.lastShown().exceptionCount, outcome == 2 ? 1 : 0);
        QVERIFY(ipod.cards().contains("Zed Next.vcf"));
        // If the export had left the contacts folder empty, "" + "/" + "Zed Next.vcf" would name a
        // file in the root directory.
        QVERIFY(!QFile::exists("/Zed Next.vcf"));
        window->ListRefresh();
        QVERIFY(Entries(*window).contains("Zed Next"));
    }

    void saveDialogIsQtsOwnWithTheExportSettings() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        // From here the prompter opens the real dialog instead of using a queued answer. It is set
        // back right after the click, before any check can end the test early.
        case_->prompter.SetUnattended(false);
        const QString destination = ipod.outside("typed.vcf");
        QString title, directory, offered, filter, suffix;
        // native starts as the value the test rejects, and the texts start empty, so a dialog that
        // never opened can't pass.
        bool native = true, overwriteAsked = true;
        // The settings are copied out while the dialog is open, since it may be gone when
        // ClickButton returns.
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            directory = dialog->directory().absolutePath();
            // Both options are worded as "don't", so each is turned round: DontUseNativeDialog set
            // gives native = false.
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            overwriteAsked = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            filter = dialog->selectedNameFilter();
            suffix = dialog->defaultSuffix();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            offered = name->text();
            // A full path overrides the folder the dialog shows. Nothing exists at that path, so
            // Return accepts it without a question about replacing.
            name->setText(destination);
            QTest::keyClick(name, Qt::Key_Return);
        });
        ClickButton(*window, "Button4");
        case_->prompter.SetUnattended(true);
        QCOMPARE(title, QString("Export Contact"));
        QCOMPARE(directory, QDir::homePath());
        QCOMPARE(offered, QString("Jane Doe.vcf"));
        QCOMPARE(filter, QString("Contact Card (vCard) Files (*.vcf)"));
        // With a default suffix the dialog would add an extension to a typed name that has none,
        // such as "Jane".
        QVERIFY(suffix.isEmpty());
        QVERIFY(!native);
        QVERIFY(overwriteAsked);
        QCOMPARE(TempIpod::Read(destination), kFullCard);
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
    }

    void saveDialogRefusesWriteProtectedTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only file") << "file"
                                        << "read-only";
        QTest::newRow("write-protected folder") << "folder"
                                                << "permission";
    }
    void saveDialogRefusesWriteProtectedTargets() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        // Made for both rows, though only the folder row locks it, so that the permissions can be
        // put back below without telling the rows apart.
        QDir(ipod.outside("")).mkpath("locked");
        const QString folder = ipod.outside("locked");
        QString target = folder + "/out.vcf";
        if (kind == "file") {
            target = ipod.outside("readonly.vcf");
            TempIpod::Write(target, "old");
            // Both rows count on file permissions binding the user who runs the tests. They don't
            // bind root, who could write to either target.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        } else {
            // Read and enter but not write: the folder can be opened and listed, yet no new file
            // can be made in it.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        // The rule is checked by itself first, so a failure here lies in SaveTargetRefusal and one
        // further down in the way the dialog uses it.
        QVERIFY2(SaveTargetRefusal(target).contains(message),
                 qPrintable(SaveTargetRefusal(target)));

        ClickEntry(*window, "Jane Doe");
        case_->prompter.SetUnattended(false);
        QString refusal;
        bool stillOpen = false;
        SaveAsAndAnswer(
            target,
            [&](QMessageBox& box) {
                refusal = box.text();
                box.accept();
            },
            [&](QFileDialog& dialog) {
                // The refusal must leave the dialog open for another name. Rejecting it then ends
                // the export as a cancelled one, which is why no exception is expected below.
                stillOpen = dialog.isVisible();
                dialog.reject();
            });
        ClickButton(*window, "Button4");
        case_->prompter.SetUnattended(true);
        // Write permission is given back before the checks, because a failed one returns at once
        // and the temporary folder could not be cleared of a locked one with files in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(stillOpen);
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        // The old text must still be in the read-only file, and the locked folder must hold no
        // file, not even an empty one.
        if (kind == "file")
            QCOMPARE(TempIpod::Read(target), QByteArray("old"));
        else
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    void saveDialogAsksBeforeReplacing() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString target = ipod.outside("existing.vcf");
        // 5,000 bytes, more than the card has, so that any old content left behind the new would
        // show.
        TempIpod::Write(target, QByteArray(5000, 'o'));
        ClickEntry(*window, "Jane Doe");
        case_->prompter.SetUnattended(false);
        QString question;
        // No afterReturn is needed: once Yes is clicked the dialog accepts the target and closes
        // by itself.
        SaveAsAndAnswer(target, [&](QMessageBox& box) {
            question = box.text();
            box.button(QMessageBox::Yes)->click();
        });
        ClickButton(*window, "Button4");
        case_->prompter.SetUnattended(true);
        QVERIFY2(question.contains("already exists"), qPrintable(question));
        QCOMPARE(TempIpod::Read(target), kFullCard);
    }

    void saveTargetRefusals_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new file in a free folder") << "new.vcf" << false;
        QTest::newRow("existing writable file") << "plain.vcf" << false;
        // Only the last folder of the path has to be missing for a refusal; the dialog can't
        // create it on the way.
        QTest::newRow("missing folder") << "nowhere/new.vcf" << true;
        QTest::newRow("a folder, not a file") << "sub" << true;
    }
    void saveTargetRefusals() {
        QFETCH(QString, relative);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        TempIpod::Write(dir.filePath("plain.vcf"), "x");
        QDir(dir.path()).mkpath("sub");
        // An empty text means the target may be written; any other text is the reason shown to the
        // user.
        const QString refusal = SaveTargetRefusal(dir.filePath(relative));
        QCOMPARE(!refusal.isEmpty(), refused);
        // A refusal has to say what it is about: the file's name, such as "new.vcf", or the
        // folder's path.
        if (refused)
            QVERIFY(refusal.contains(QFileInfo(dir.filePath(relative)).fileName()) ||
                    refusal.contains(dir.path()));
    }

    // ---- View --------------------------------------------------------------------------

    void viewShowsTheCardAndRefreshes_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("double click") << false;
        QTest::newRow("View button") << true;
    }
    void viewShowsTheCardAndRefreshes() {
        QFETCH(bool, byButton);
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        QStringList shown;
        // A QPointer turns null when its widget is destroyed, so it can tell a window that was
        // deleted from one that was merely hidden.
        QPointer<QWidget> viewWindow;
        bool isViewWindow = false;
        OnNextModal([&](QWidget* modal) {
            isViewWindow = qobject_cast<ViewContactWindow*>(modal) != nullptr;
            viewWindow = modal;
            for (const char* name : {"Edit1", "Edit7", "Edit5", "Edit8", "Edit9", "Edit10", "Edit3",
                                     "Edit4", "Edit2", "Edit6"})
                shown << Find<QLineEdit>(*modal, name)->text();
            shown << Find<QPlainTextEdit>(*modal, "Memo1")->toPlainText();
            // Closes the window from inside the hook; the click or double click that opened it
            // returns only after that.
            ClickButton(*modal, "Button4");
        });
        if (byButton) {
            ClickEntry(*window, "Jane Doe");
            ClickButton(*window, "Button5");
        } else {
            DoubleClickEntry(*window, "Jane Doe");
        }
        QVERIFY(isViewWindow);
        // Of the note's three lines the view is expected to show the first alone.
        QCOMPARE(shown,
                 (QStringList{"Jane", "Doe", "1 Main St", "Springfield", "IL", "USA", "555-0100",
                              "555-0101", "jane@example.com", "www.example.com", "First line"}));
        // Gone once closed: the next viewing builds a fresh one.
        QVERIFY(viewWindow.isNull());
        QVERIFY(Find<QListWidget>(*window, "ListBox1")->selectedItems().isEmpty());
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
    }

    void contactNamedNoContactsCanBeViewedWhereverItSorts() {
        StartedOnIpod started(*case_, {"No Contacts", "Zed Brown"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        QCOMPARE(Entries(*window), (QStringList{"No Contacts", "Zed Brown"}));
        QStringList names;
        for (const QString& entry : {QString("No Contacts"), QString("Zed Brown")}) {
            // A hook serves one window, so it is set again for each entry.
            OnNextModal([&](QWidget* modal) {
                // First and last name joined by a space must give back the entry that was
                // double-clicked, which shows that the right card was opened.
                names << Find<QLineEdit>(*modal, "Edit1")->text() + " " +
                             Find<QLineEdit>(*modal, "Edit7")->text();
                ClickButton(*modal, "Button4");
            });
            DoubleClickEntry(*window, entry);
        }
        QCOMPARE(names, (QStringList{"No Contacts", "Zed Brown"}));
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
    }

    void viewWithNothingSelectedDoesNothing() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        // Called directly, because with nothing selected the View button is off and a click would
        // not reach the slot.
        alerts::Guard(case_->prompter, [&] { window->viewClicked(); });
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
    }

    void unreadableCardOpensNoWindowAndKeepsTheSelection_data() {
        QTest::addColumn<bool>("removed");
        QTest::newRow("card removed meanwhile") << true;
        QTest::newRow("malformed card") << false;
    }
    void unreadableCardOpensNoWindowAndKeepsTheSelection() {
        QFETCH(bool, removed);
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        // Either way the card goes bad only after it was selected, so the error comes from opening
        // it and not from listing it.
        if (removed)
            QVERIFY(QFile::remove(ipod.card("Jane Doe")));
        else
            TempIpod::Write(ipod.card("Jane Doe"), "not a card at all\r\n");
        ClickButton(*window, "Button5");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
        QVERIFY(QString::fromStdString(case_->prompter.lastShown().exceptionMessage)
                    .contains("Jane Doe.vcf"));
        // The card is read before the window is shown, so a card that can't be read leaves no View
        // window behind.
        QCOMPARE(WindowOfClass<ViewContactWindow>(), nullptr);
        QCOMPARE(Find<QListWidget>(*window, "ListBox1")->selectedItems().size(), 1);
        QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));
    }

    void nothingTypedInTheViewSurvivesAndSchemeIsCurrent() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        // Choose Pink: the next View window shows it.
        auto* combo = Find<QComboBox>(*window, "ComboBox1");
        combo->setFocus();
        // One step up from the scheme the window starts with must land on Pink, so this depends on
        // the order of the combo box's entries.
        QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(case_->scheme.name, std::string("Pink"));
        bool pink = false;
        OnNextModal([&](QWidget* modal) {
            // The window holds a label for the scheme's picture besides the one on show; equal
            // pictures mean that Image1 has the current scheme.
            pink = SamePicture(*Find<QLabel>(*modal, "Image1"), *Find<QLabel>(*modal, "Pink"));
            QLineEdit* phone = Find<QLineEdit>(*modal, "Edit3");
            // Selecting everything makes the typed "999" replace the number instead of adding to
            // it.
            phone->selectAll();
            QTest::keyClicks(phone, "999");
            ClickButton(*modal, "Button4");
        });
        DoubleClickEntry(*window, "Jane Doe");
        QVERIFY(pink);
        QString phoneAgain;
        // The second viewing must show the card's own number again, not "999", and closing the
        // first must have written nothing to the card.
        OnNextModal([&](QWidget* modal) {
            phoneAgain = Find<QLineEdit>(*modal, "Edit3")->text();
            ClickButton(*modal, "Button4");
        });
        DoubleClickEntry(*window, "Jane Doe");
        QCOMPARE(phoneAgain, QString("555-0100"));
        QCOMPARE(TempIpod::Read(ipod.card("Jane Doe")), kFullCard);
    }

    // ---- Add ---------------------------------------------------------------------------

    void addedContactShowsUpSortedWithNothingSelected() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        QPointer<QWidget> addWindow;
        bool isAddWindow = false;
        OnNextModal([&](QWidget* modal) {
            isAddWindow = qobject_cast<AddContactWindow*>(modal) != nullptr;
            addWindow = modal;
            QTest::keyClicks(Find<QLineEdit>(*modal, "Edit1"), "Bea");
            QTest::keyClicks(Find<QLineEdit>(*modal, "Edit7"), "Cole");
            // Button numbers belong to their window: here Button3 saves the new contact, while the
            // main window's Button3 removes one.
            ClickButton(*modal, "Button3");
        });
        ClickButton(*window, "Button2");
        QVERIFY(isAddWindow);
        QVERIFY(addWindow.isNull());
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        // "Bea Cole" belongs between the two others, so a contact merely added at the end of the
        // list would fail.
        QCOMPARE(Entries(*window), (QStringList{"Adam Brown", "Bea Cole", "Jane Doe"}));
        QVERIFY(Find<QListWidget>(*window, "ListBox1")->selectedItems().isEmpty());
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
        QVERIFY(ipod.cards().contains("Bea Cole.vcf"));
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
    }

    void cancelledAddWritesNothingAndRefreshes() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        // Selected beforehand so that the refresh can be seen: the buttons go from on to off
        // although the add was cancelled.
        ClickEntry(*window, "Jane Doe");
        OnNextModal([&](QWidget* modal) {
            QTest::keyClicks(Find<QLineEdit>(*modal, "Edit1"), "Bea");
            ClickButton(*modal, "Button4");
        });
        ClickButton(*window, "Button2");
        QCOMPARE(ipod.cards(), (QStringList{"Adam Brown.vcf", "Jane Doe.vcf"}));
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
    }

    // ---- Cards by the names they were listed under --------------------------------------

    // On a volume that tells letter case apart a card may end in ".VCF", and a name may hold
    // bytes that are not text: the list shows them readably, and view, export and remove
    // act on the file that was listed.
    void listedCardsAreUsedByTheirExactFileNames_data() {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QString>("entry");
        QTest::newRow("upper-case extension") << QByteArray("Up Per.VCF") << "Up Per";
        // The byte FF can't occur in UTF-8. The list shows U+FFFD, the replacement character (EF
        // BF BD), in its place, so the file name can't be worked out again from the shown entry.
        QTest::newRow("byte that is not UTF-8")
            << QByteArray("Bad\xFF Name.vcf") << QString::fromUtf8("Bad\xEF\xBF\xBD Name");
    }
    void listedCardsAreUsedByTheirExactFileNames() {
        QFETCH(QByteArray, fileName);
        QFETCH(QString, entry);
        // Built by hand instead of through Start, because the oddly named file must be there
        // before the window first lists the cards.
        TempIpod ipod;
        ipod.AddCard("Adam Brown");
        // Written through the system's own calls: QFile can't name a file that isn't text.
        const std::string path = ipod.contacts().toStdString() + "/" + fileName.toStdString();
        store::ContactCard card;
        card.FirstName = "Listed";
        card.LastName = "Card";
        // The text is cut after \xA9 because a hex escape takes in every hex digit that follows,
        // and the "a" of "al" is one.
        card.City = "Montr\xC3\xA9"
                    "al";
        card.Note = "as listed";
        const QByteArray bytes = CardBytes(card);
        {
            // Binary keeps the card's line ends as they are, and the inner scope closes the file
            // so that its bytes are written out before the window reads them.
            std::ofstream out(path, std::ios::binary);
            out.write(bytes.constData(), bytes.size());
            QVERIFY(out.good());
        }
        // Declared before the window, so that the window is destroyed first and never outlives the
        // hooks it was started with.
        RecordingHooks hooks(ipod);
        auto window = StartMainWindow(*case_, hooks);
        QVERIFY(window);
        QCOMPARE(Entries(*window), (QStringList{"Adam Brown", entry}));

        // View.
        QStringList shown;
        OnNextModal([&](QWidget* modal) {
            for (const char* name : {"Edit1", "Edit7", "Edit8"})
                shown << Find<QLineEdit>(*modal, name)->text();
            shown << Find<QPlainTextEdit>(*modal, "Memo1")->toPlainText();
            ClickButton(*modal, "Button4");
        });
        ClickEntry(*window, entry);
        ClickButton(*window, "Button5");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        QCOMPARE(shown, (QStringList{"Listed", "Card",
                                     QString::fromUtf8("Montr\xC3\xA9"
                                                       "al"),
                                     "as listed"}));

        // Export: the dialog offers the shown name, the copy is the card's bytes.
        const QString destination = ipod.outside("exported.vcf");
        // Selected again, since closing the view refilled the list and cleared the selection.
        ClickEntry(*window, entry);
        case_->prompter.SetNextFileName(destination.toStdString());
        ClickButton(*window, "Button4");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        // The offered name is built from the entry and not from the file: "Up Per.VCF" is offered
        // as "Up Per.vcf".
        QCOMPARE(case_->prompter.lastShown().fileDialogFile, (entry + ".vcf").toStdString());
        QCOMPARE(TempIpod::Read(destination), bytes);

        // Remove: that file, and no other, leaves the iPod.
        ClickEntry(*window, entry);
        // Queued before the click, because the question is asked and answered inside it.
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Yes);
        ClickButton(*window, "Button3");
        QCOMPARE(case_->prompter.lastShown().alertText,
                 "Are you sure you want to delete the following contact?\n\n" +
                     entry.toStdString());
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        // Looked up by its raw bytes, as it was written, since a QString could not carry the name
        // with the FF byte.
        QVERIFY(!std::filesystem::exists(path));
        QCOMPARE(ipod.entries(), QStringList{"Adam Brown.vcf"});
        QCOMPARE(Entries(*window), QStringList{"Adam Brown"});
    }

    // ---- About -------------------------------------------------------------------------

    void bannerOpensAFreshAboutWindowEachTime() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        int opened = 0;
        bool fresh = true;
        QPointer<QWidget> aboutWindow;
        const auto closeAbout = [&](QWidget* modal) {
            QVERIFY(qobject_cast<AboutWindow*>(modal));
            aboutWindow = modal;
            // The mark tells a new window from a reused one. Comparing addresses would not do, as
            // a new window may be given the memory of the deleted one.
            fresh = fresh && !modal->property("seen").isValid();
            modal->setProperty("seen", true);
            ++opened;
            ClickButton(*modal, "Button1");
        };
        for (int i = 0; i < 2; ++i) {
            OnNextModal(closeAbout);
            QTest::mouseClick(Find<QWidget>(*window, "Header"), Qt::LeftButton, {},
                              QPoint(100, 20));
            QVERIFY(aboutWindow.isNull());
        }
        // fresh starts out true, so it means something only once both windows are known to have
        // opened.
        QCOMPARE(opened, 2);
        QVERIFY(fresh);
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
    }

    void aboutWindowsLinksGoToTheShellTheProgramWasGiven() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        OnNextModal([](QWidget* modal) {
            QVERIFY(qobject_cast<AboutWindow*>(modal));
            // The link is clicked while the About window is still open; the window is then closed
            // so that the click on the banner can return.
            QTest::mouseClick(Find<QLabel>(*modal, "Label6"), Qt::LeftButton);
            ClickButton(*modal, "Button1");
        });
        QTest::mouseClick(Find<QWidget>(*window, "Header"), Qt::LeftButton, {}, QPoint(100, 20));
        // The shell of the test case records what it is asked to open. The count is checked first
        // because front() must not be called on an empty list, and a failed comparison ends the
        // test here.
        QCOMPARE(case_->shell.opened.size(), std::size_t(1));
        QVERIFY(case_->shell.opened.front().starts_with("mailto:"));
    }
};

int main(int argc, char** argv) {
    // Must exist before any widget or font is used, and so before the tests run.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kinfolio");
    ActionsTest test;
    // Runs the private slots and returns the number of failures, so the process exits with 0 only
    // when every test passed.
    return QTest::qExec(&test, argc, argv);
}

#include "actions_test.moc"
