// Import and back-up from the main window: the list's context menu, drops on the window, the
// question about people already on the iPod, the progress window's Cancel and the summary.

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>
#include <QtTest>

#include "app/import_actions.h"
#include "app_fixture.h"
#include "store/store.h"
#include "tests/support/temp_ipod.h"

namespace {

// Builds one vCard with CRLF line ends. The name is in vCard order, family name first:
// "Doe;Jane;;;" is Jane Doe. END:VCARD is appended straight after rest, so rest must consist of
// whole lines, each with its own "\r\n".
QByteArray Card(const QByteArray& n, const QByteArray& rest = {}) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + n + "\r\n" + rest + "END:VCARD\r\n";
}

// A book of count people named "Person<i> Many".
QByteArray ManyCards(int count) {
    // The numbers make the names differ, so no two cards compete for a file name: ManyCards(20)
    // runs from Person0 Many to Person19 Many.
    QByteArray book;
    for (int i = 0; i < count; ++i)
        book += Card("Many;Person" + QByteArray::number(i) + ";;;");
    return book;
}

} // namespace

// The tests queue the user's answers on the prompter first, then import or export through the
// menu, a drop or a direct call, and finally compare the iPod's files, the window's entries and
// the alerts collected in alerts_. Queued answers are used in turn, so their order must be that of
// the questions. One object serves all the tests, which is why init renews the case and empties
// alerts_.
class ImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCase> case_;
    // The text of every alert, in turn (the sound starts as each alert opens).
    QStringList alerts_;

    // The main window started with a plain card of each person named, and given the keyboard.
    std::unique_ptr<StartedOnIpod> Start(const QStringList& people = QStringList()) {
        // The result owns the iPod, the hooks and the window together. Tests bind references to
        // these parts, so they must keep the returned pointer until they end, and they check that
        // the window exists before using it.
        return std::make_unique<StartedOnIpod>(*case_, people, StartedOnIpod::Activated);
    }
    // Looks the object up among the window's children by type, which also lets tests call Import
    // directly, without a menu or a file dialog. If there is none the run ends, as there is no
    // reference to return.
    static ImportActions& Actions(MainWindow& window) {
        auto* actions = window.findChild<ImportActions*>();
        if (actions == nullptr)
            qFatal("the main window has no import actions");
        return *actions;
    }
    static QAction* MenuAction(MainWindow& window, const char* name) {
        auto* action = Actions(window).ContextMenu().findChild<QAction*>(name);
        if (action == nullptr)
            qFatal("no menu action %s", name);
        return action;
    }
    // Right-click on the list, as the user does, then the menu's action.
    static void ChooseFromMenu(MainWindow& window, const char* name) {
        // The event goes to the viewport, the part of the list that receives mouse events, with
        // the same point given in both viewport and screen coordinates.
        auto* list = Find<QListWidget>(window, "ListBox1");
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                                list->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(list->viewport(), &click);
        QMenu& menu = Actions(window).ContextMenu();
        QVERIFY(menu.isVisible());
        QAction* action = MenuAction(window, name);
        // Checked because trigger() does nothing on a disabled action, and a test could then
        // mistake "nothing happened" for a result.
        QVERIFY(action->isEnabled());
        // An open popup menu holds mouse and keyboard, so it is closed before the action brings up
        // dialogs of its own. The action is then triggered directly rather than clicked.
        menu.close();
        action->trigger();
    }
    // Export All Contacts from the menu, answered with all.vcf beside the iPod; its path.
    QString ExportAllBeside(MainWindow& window, const TempIpod& ipod) {
        // The name is queued before the menu is used, because the file dialog is answered while
        // the action is still running.
        const QString target = ipod.outside("all.vcf");
        case_->prompter.SetNextFileName(target.toStdString());
        ChooseFromMenu(window, "ExportAllContacts");
        return target;
    }

private Q_SLOTS:
    void init() {
        case_ = BeginCase();
        alerts_.clear();
        // Set anew for each test, as it belongs to the case just begun. The prompter itself keeps
        // just the last alert; copying each text as it opens lets a test check the question as
        // well as the summary that follows it.
        case_->prompter.onSound = [this](const std::string&) {
            alerts_ << QString::fromStdString(case_->prompter.lastShown().alertText);
        };
    }
    void cleanup() {
        EndCase(*case_);
        case_.reset();
    }

    void menuOffersImportAndExportAll() {
        const auto started = Start();
        // The names refer to parts of *started rather than to copies, so started must outlive
        // their use.
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        auto* list = Find<QListWidget>(*window, "ListBox1");
        // With this policy the list shows no menu itself but signals that one is wanted, which
        // leaves it to the program to open its own.
        QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                list->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list->viewport(), &click);
        QMenu& menu = Actions(*window).ContextMenu();
        QVERIFY(menu.isVisible());
        QStringList texts;
        // Separators are in actions() too, with an empty text, so the comparison also pins where
        // they stand.
        for (QAction* action : menu.actions())
            texts << action->text();
        QStringList expected{QString::fromUtf8("Import Contacts\u2026"),
                             QString::fromUtf8("Export All Contacts\u2026")};
        // Builds with the sync offer it next (tests/app/sync_item_test.cpp); Eject iPod
        // follows, apart.
        if (menu.findChild<QAction*>("SyncWithAddressBook") != nullptr)
            expected << QString::fromUtf8("Sync with Address Book\u2026");
        // The empty string is the separator that sets Eject iPod apart.
        expected << QString() << QStringLiteral("Eject iPod");
        QCOMPARE(texts, expected);
        // No contacts, nothing to back up.
        QVERIFY(!MenuAction(*window, "ExportAllContacts")->isEnabled());
        menu.close();
    }

    void importFromMenuWritesOneCardPerPerson() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString one = ipod.outside("one.vcf");
        const QString two = ipod.outside("two.vcf");
        // Two files with three people between them, so both files of the selection must be read
        // and the first must give more than one card.
        TempIpod::Write(one, Card("Doe;Jane;;;") + Card("Brown;Adam;;;"));
        TempIpod::Write(two, Card("Smith;Bob;;;", "TEL;TYPE=CELL:555 0102\r\n"));
        case_->prompter.SetNextFileNames(
            std::vector<std::string>{one.toStdString(), two.toStdString()});
        // This answers the summary. Nobody is on the iPod yet, so no question comes before it to
        // use the answer up.
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Ok);

        // The whole import runs inside this call, so the checks below need no waiting, unlike
        // after a drop.
        ChooseFromMenu(*window, "ImportContacts");

        QCOMPARE(case_->prompter.lastShown().fileDialogTitle, std::string("Import Contacts"));
        QVERIFY(case_->prompter.lastShown().fileDialogFilter.find("(*.vcf)") != std::string::npos);
        QCOMPARE(ipod.cards(), (QStringList{"Adam Brown.vcf", "Bob Smith.vcf", "Jane Doe.vcf"}));
        QCOMPARE(Entries(*window), (QStringList{"Adam Brown", "Bob Smith", "Jane Doe"}));
        // No question (nobody was there), one summary.
        QCOMPARE(alerts_.size(), 1);
        // Compares just the start of the summary; what follows these two lines is left to other
        // tests.
        QVERIFY2(alerts_.last().startsWith("Imported: 3\nReplaced: 0\n"),
                 qPrintable(alerts_.last()));
        QCOMPARE(case_->prompter.lastShown().alertCaption,
                 std::string("Kinfolio - Import Contacts"));
        // The card reads back as the writer's own, with the further number after the eleven lines.
        const store::ContactCard bob = store::ReadCardFile(window->ContactsFolder(), "Bob Smith.vcf");
        QCOMPARE(bob.FirstName, std::string("Bob"));
        QCOMPARE(bob.LastName, std::string("Smith"));
    }

    void importCancelledInTheFileDialogDoesNothing() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        case_->prompter.SetNextFileNames(std::nullopt);
        ChooseFromMenu(*window, "ImportContacts");
        // The dialog did come up, so it is the cancelling that left the iPod empty and not an
        // action that never ran.
        QCOMPARE(case_->prompter.lastShown().fileDialogCount, 1);
        QCOMPARE(alerts_.size(), 0);
        QVERIFY(ipod.cards().isEmpty());
    }

    void questionAboutPeopleAlreadyThere_data() {
        // The answer travels as an int and is cast back in the test. janeAfter is a marker, "kept"
        // or "imported", not the card's bytes, and an empty summaryStart says that no summary is
        // expected.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("janeAfter");
        QTest::addColumn<QStringList>("cardsAfter");
        QTest::addColumn<QString>("summaryStart");
        const QByteArray imported = "imported";
        QTest::newRow("Replace") << int(alerts::kReplace) << imported
                                 << QStringList{"Bob Smith.vcf", "Jane Doe.vcf"}
                                 << "Imported: 1\nReplaced: 1\nSkipped (already on the iPod): 0";
        QTest::newRow("Skip") << int(alerts::kSkip) << QByteArray("kept")
                              << QStringList{"Bob Smith.vcf", "Jane Doe.vcf"}
                              << "Imported: 1\nReplaced: 0\nSkipped (already on the iPod): 1";
        // Bob is missing here although his card clashes with nobody's: Cancel stops the whole
        // import, not just the replacing.
        QTest::newRow("Cancel") << int(alerts::AlertAnswer::Cancel) << QByteArray("kept")
                                << QStringList{"Jane Doe.vcf"} << QString();
    }
    void questionAboutPeopleAlreadyThere() {
        QFETCH(int, answer);
        QFETCH(QByteArray, janeAfter);
        QFETCH(QStringList, cardsAfter);
        QFETCH(QString, summaryStart);
        // The same bytes Start puts on the iPod for Jane, so equality below means her card was not
        // rewritten.
        const QByteArray kept = TempIpod::PlainCard("Jane Doe");
        const auto started = Start({"Jane Doe"});
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString book = ipod.outside("book.vcf");
        // Jane is on the iPod already and Bob is not, which gives the question its numbers: 1 of 2
        // people.
        TempIpod::Write(book, Card("Doe;Jane;;;", "TEL:555 0199\r\n") + Card("Smith;Bob;;;"));
        case_->prompter.SetNextFileNames(std::vector<std::string>{book.toStdString()});
        // The first answer is for the question. A second, for the summary, is queued only where a
        // summary will come, as otherwise it would be left unused.
        case_->prompter.SetNextAnswer(static_cast<alerts::AlertAnswer>(answer));
        if (!summaryStart.isEmpty())
            case_->prompter.SetNextAnswer(alerts::AlertAnswer::Ok);

        ChooseFromMenu(*window, "ImportContacts");

        QVERIFY(!alerts_.isEmpty());
        QCOMPARE(alerts_.first(), QString("1 of the people to import is already on the iPod "
                                          "(2 people in all).\n\nReplace their cards with the "
                                          "imported ones, skip them, or cancel the import?"));
        // Compares everything in the folder and not just the cards, so a leftover temporary file
        // would fail the test too.
        QCOMPARE(ipod.entries(), cardsAfter);
        const QByteArray jane = ipod.read("Jane Doe.vcf");
        if (janeAfter == "kept") {
            QCOMPARE(jane, kept);
        } else {
            QVERIFY(jane != kept);
            // The number comes from the imported book, which shows that the card was replaced by
            // the book's version and not merely changed.
            QCOMPARE(store::ReadCardFile(window->ContactsFolder(), "Jane Doe.vcf").Phone, std::string("555 0199"));
        }
        if (summaryStart.isEmpty()) {
            QCOMPARE(alerts_.size(), 1); // Cancel: no summary, nothing written
        } else {
            QCOMPARE(alerts_.size(), 2);
            QVERIFY2(alerts_.last().startsWith(summaryStart), qPrintable(alerts_.last()));
        }
        QCOMPARE(Entries(*window).size(), cardsAfter.size());
    }

    void questionOffersReplaceSkipCancel() {
        // Built on its own, without a main window, and owned by the unique_ptr. The same dialog is
        // run three times below, once for each button.
        std::unique_ptr<QDialog> dialog(alerts::CreateMessageDialog(
            "question", alerts::AlertType::Warning, alerts::AlertButtons::ReplaceSkipCancel));
        struct Expected {
            const char* name;
            const char* caption;
            alerts::AlertAnswer answer;
        };
        for (const Expected& expected :
             {Expected{"Replace", "&Replace", alerts::kReplace},
              Expected{"Skip", "&Skip", alerts::kSkip},
              Expected{"Cancel", "Cancel", alerts::AlertAnswer::Cancel}}) {
            auto* button = dialog->findChild<QPushButton*>(expected.name);
            QVERIFY2(button, expected.name);
            QCOMPARE(button->text(), QString(expected.caption));
            // Queued before RunModal, which doesn't return until the click made inside its loop
            // has ended the dialog.
            OnNextModal([button](QWidget*) { button->click(); });
            QCOMPARE(static_cast<alerts::AlertAnswer>(windowkit::RunModal(*dialog)),
                     expected.answer);
        }
        // A stray Return overwrites nothing.
        QVERIFY(dialog->findChild<QPushButton*>("Skip")->isDefault());
    }

    void cancelInTheMiddleLeavesOnlyWholeCards() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString book = ipod.outside("many.vcf");
        TempIpod::Write(book, ManyCards(20));
        std::size_t seenTotal = 0;
        // Called with the number of cards done and the total as the import goes on. It stands in
        // for the user: at 5 of 20 it cancels the progress window, and the import must stop before
        // a sixth card.
        case_->importProgress = [&seenTotal](QProgressDialog& progress, std::size_t done,
                                             std::size_t total) {
            seenTotal = total;
            // The progress bar must agree with the count at each call, not just at the end.
            QCOMPARE(progress.value(), int(done));
            if (done == 5)
                progress.cancel();
        };
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Ok);
        // Goes straight to Import with the path, so no file dialog needs an answer.
        Actions(*window).Import({book});

        // Shows that the hook ran at all, and that the total counts the whole book rather than the
        // cards written.
        QCOMPARE(seenTotal, std::size_t(20));
        // Five cards and nothing else: no temporary file left, every card whole.
        QCOMPARE(ipod.entries().size(), 5);
        QCOMPARE(ipod.cards().size(), 5);
        for (const QString& name : ipod.cards()) {
            const QByteArray bytes = ipod.read(name);
            // A card cut short would lack its closing line. Lower-casing makes the check
            // independent of the case the writer uses.
            QVERIFY2(bytes.toLower().endsWith("end:vcard\r\n"), qPrintable(name));
            QVERIFY(store::ReadCardFile(window->ContactsFolder(), name.toStdString()).LastName == "Many");
        }
        QCOMPARE(Entries(*window).size(), 5);
        // Cancelling brings no alert of its own: the notice and the counts come in one.
        QCOMPARE(alerts_.size(), 1);
        QVERIFY2(alerts_.last().startsWith(
                     "The import was cancelled after 5 cards had been written.\n\nImported: 5\n"),
                 qPrintable(alerts_.last()));
    }

    void summaryNamesTheCardsThatCouldNotBeRead() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString book = ipod.outside("mixed.vcf");
        // Jane has a photo, the second card has a number but no name, and Bob is plain. A property
        // that can't be kept must not cost Jane her card, and an unreadable card in the middle
        // must not stop Bob's.
        TempIpod::Write(book, Card("Doe;Jane;;;", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n") +
                                  "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:555\r\nEND:VCARD\r\n" +
                                  Card("Smith;Bob;;;"));
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Ok);
        Actions(*window).Import({book});

        QCOMPARE(ipod.cards(), (QStringList{"Bob Smith.vcf", "Jane Doe.vcf"}));
        QCOMPARE(alerts_.size(), 1);
        const QString summary = alerts_.last();
        QVERIFY2(summary.startsWith("Imported: 2\nReplaced: 0\nSkipped (already on the iPod): 0\n"
                                    "Left out (photos, sounds, keys, X- properties and the like): "
                                    "1 property\nCould not be read: 1 card\n  "),
                 qPrintable(summary));
        // Cards are counted from 1 within their file, so the nameless one is card 2.
        QVERIFY2(summary.contains("card 2 of \"" + book + "\""), qPrintable(summary));
    }

    void dropOfFilesAndFoldersImportsThem() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString single = ipod.outside("single.vcf");
        TempIpod::Write(single, Card("Doe;Jane;;;"));
        // Taken from the path of a file inside it, just to get the folder's name; the folder
        // itself is made by mkpath before any card is written there.
        const QString folder = QFileInfo(ipod.outside("book/a.vcf")).absolutePath();
        QDir().mkpath(folder);
        TempIpod::Write(folder + "/a.vcf", Card("Brown;Adam;;;"));
        TempIpod::Write(folder + "/b.vcf", Card("Smith;Bob;;;"));
        // Holds a well-formed card, so it is the file's extension and not its content that must
        // keep it out.
        TempIpod::Write(folder + "/notes.txt", Card("Not;Taken;;;"));

        QMimeData data;
        // One file and one folder in the same drop: the folder must be searched for its cards
        // while the file is taken as it is.
        data.setUrls({QUrl::fromLocalFile(single), QUrl::fromLocalFile(folder)});
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        // A copy, so the program the files are dragged from has no cause to remove them.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Ok);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QVERIFY(drop.isAccepted());
        // The import runs once the drop is over.
        QTRY_COMPARE(alerts_.size(), 1);
        QCOMPARE(ipod.cards(), (QStringList{"Adam Brown.vcf", "Bob Smith.vcf", "Jane Doe.vcf"}));
        QCOMPARE(Entries(*window), (QStringList{"Adam Brown", "Bob Smith", "Jane Doe"}));
    }

    // The windows import through the same reading and writing as the command line: a card cut
    // off at the end of its file is refused by name, card names carry no stray blank, a card
    // another program writes meanwhile is one already there, and nothing is left at the
    // iPod's root of the folder the new cards were staged in.
    void dropImportsWholeCardsOnlyAndLeavesNothingBehind() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString book = ipod.outside("book.vcf");
        // Four cards: a full name, a given name without a family name, Zoe, whose card will clash,
        // and one that breaks off inside its TEL line. The second must become "Konfuzius.vcf",
        // with no blank left from the empty family name.
        TempIpod::Write(book, Card("Doe;Jane;;;") + Card(";Konfuzius;;;") + Card("Ray;Zoe;;;") +
                                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Off;;;\r\nTEL:+1 55");
        // Zoe's card appears while the import runs, after the folder was read for it.
        case_->importProgress = [&ipod](QProgressDialog&, std::size_t done, std::size_t) {
            if (done == 1)
                TempIpod::Write(ipod.card("Zoe Ray"), "theirs");
        };
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(book)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Ok);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(alerts_.size(), 1);
        const QString summary = alerts_.last();
        // Jane and Konfuzius make the 2 imported, Zoe the 1 skipped. The summary is the only
        // alert: Zoe wasn't there when the folder was read, so no question was asked, and the
        // other program's card is kept without one.
        QVERIFY2(summary.startsWith("Imported: 2\nReplaced: 0\nSkipped (already on the iPod): 1\n"),
                 qPrintable(summary));
        QVERIFY2(summary.contains("Could not be read: 1 card\n  Cannot read card 4 of \"" + book +
                                  "\". It ends before its END:VCARD line"),
                 qPrintable(summary));
        QCOMPARE(ipod.cards(), (QStringList{"Jane Doe.vcf", "Konfuzius.vcf", "Zoe Ray.vcf"}));
        QCOMPARE(ipod.read("Zoe Ray.vcf"), QByteArray("theirs"));
        // Lists the iPod's root with hidden and system entries included, so a staging folder would
        // show even if its name began with a dot. "outside" is the test's own, where the book
        // lies.
        QCOMPARE(
            QDir(ipod.contacts() + "/..")
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            (QStringList{"Contacts", "iPod_Control", "outside"}));
    }

    void dropOfSomethingElseIsRefused() {
        const auto started = Start();
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        QMimeData data;
        // Text without any file URLs, though it looks like a contact's name.
        data.setText("Jane Doe");
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(!enter.isAccepted());
        // The window does take drops in general, so the refusal above is about what was dragged.
        QVERIFY(window->acceptDrops());
    }

    void exportAllWritesEveryCardInListOrder() {
        const QByteArray jane = TempIpod::PlainCard("Jane Doe");
        const QByteArray adam = TempIpod::PlainCard("Adam Brown");
        // Jane is named first here but Adam comes first in the list, so the order in the exported
        // file shows which of the two was followed.
        const auto started = Start({"Jane Doe", "Adam Brown"});
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString target = ExportAllBeside(*window, ipod);

        QCOMPARE(case_->prompter.lastShown().fileDialogTitle, std::string("Export All Contacts"));
        QCOMPARE(case_->prompter.lastShown().fileDialogFile, std::string("Contacts.vcf"));
        // The file is the cards' bytes one after the other, with nothing added between them or
        // changed within them.
        QCOMPARE(TempIpod::Read(target), adam + jane);
        // A successful export says nothing: no summary, unlike an import.
        QCOMPARE(alerts_.size(), 0);
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        QCOMPARE(Entries(*window), (QStringList{"Adam Brown", "Jane Doe"}));
    }

    void exportAllThenImportIntoAnEmptyFolderGivesTheSameCards() {
        const auto started = Start({"Jane Doe", "Adam Brown"});
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        const QString target = ExportAllBeside(*window, ipod);
        // Read before the cards are deleted, as the standard for the round trip.
        const QByteArray janeBefore = ipod.read("Jane Doe.vcf");
        const QByteArray adamBefore = ipod.read("Adam Brown.vcf");
        // Deleted behind the window's back, which still lists both people. The import must look at
        // the folder itself: if it went by the list, it would ask about replacing them.
        QFile::remove(ipod.card("Jane Doe"));
        QFile::remove(ipod.card("Adam Brown"));

        // Just one answer, for the summary, since neither person should count as already there.
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Ok);
        Actions(*window).Import({target});
        QCOMPARE(ipod.cards(), (QStringList{"Adam Brown.vcf", "Jane Doe.vcf"}));
        // Compared byte for byte, so exporting a card and importing it again must lose and reorder
        // nothing.
        QCOMPARE(ipod.read("Jane Doe.vcf"), janeBefore);
        QCOMPARE(ipod.read("Adam Brown.vcf"), adamBefore);
    }

    void exportAllCancelledWritesNothing() {
        const auto started = Start({"Jane Doe"});
        auto& [ipod, hooks, window] = *started;
        QVERIFY(window);
        case_->prompter.SetNextFileName(std::nullopt);
        ChooseFromMenu(*window, "ExportAllContacts");
        // Shows that the dialog was reached, so the missing file is due to cancelling.
        QCOMPARE(case_->prompter.lastShown().fileDialogCount, 1);
        // Looks for the name the dialog suggests, in case it were used although no name was
        // chosen.
        QVERIFY(!QFileInfo::exists(ipod.outside("Contacts.vcf")));
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
    }
};

QTEST_MAIN(ImportTest)
#include "import_test.moc"
