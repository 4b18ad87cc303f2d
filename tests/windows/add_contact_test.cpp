// The Add Contact window: checks, the replace question, failures that keep the window open,
// text in the card encoding, the note kept exactly as typed and the keys Enter, Ctrl+Enter and Esc.

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "appearance/appearance.h"
#include "scheme_pictures.h"
#include "store/store.h"
#include "support.h"
#include "tests/support/temp_ipod.h"
#include "windowkit/alerts.h"
#include "windows/add_contact_window.h"

namespace {

// The card of Jane Doe with nothing else given, as the store writes it.
QByteArray JaneDoeCard() {
    // The bytes come from the store's own writer, so a comparison with them can't notice a change
    // of the format itself; newContactWritesTheCard() also pins the length for that reason.
    store::ContactCard card;
    card.FirstName = "Jane";
    card.LastName = "Doe";
    return CardBytes(card);
}

QLineEdit* Entry(AddContactWindow& window, const char* name) {
    return Find<QLineEdit>(window, name);
}

// Unlike Entry(), this looks the widget up directly, and findChild gives null when there is no
// such child. Callers don't check, so the window must have its Memo1.
QPlainTextEdit* Note(AddContactWindow& window) {
    return window.findChild<QPlainTextEdit*>("Memo1");
}

// Types text as a user does, one key event per character (also outside ASCII).
void Type(QWidget* widget, const QString& text) {
    // The loop walks UTF-16 units, so a character above U+FFFF would arrive as two events. The key
    // code stays unknown because the editors insert the event's text, whatever key it names.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Gives the names as a user would type them into First Name and Last Name.
void SetName(AddContactWindow& window, const QString& first, const QString& last) {
    // setText replaces what the entry held and sends no key events; a test that is about typing
    // uses Type() instead.
    Entry(window, "Edit1")->setText(first);
    Entry(window, "Edit7")->setText(last);
}

store::ContactsFolder FolderIn(TempIpod& ipod, const std::string& encoding) {
    store::ContactsFolder folder = ipod.Discover();
    // An empty encoding leaves the folder as Discover() returned it. Otherwise the encoding is set
    // here, before a window is given the folder.
    if (!encoding.empty())
        folder.SetCardEncoding(encoding);
    return folder;
}

// The scheme the program starts with.
const appearance::SchemeChoice kGreen;

// An empty iPod and the Add Contact window shown on its contacts folder, which writes in the
// card encoding given (the folder's own where none is).
struct ShownWindow {
    explicit ShownWindow(alerts::Prompter& prompter, const std::string& encoding = {})
        : folder(FolderIn(ipod, encoding)), window(prompter, kGreen, folder) {
        window.show();
    }

    // The order of these three members matters. They are built from top to bottom, so the folder
    // can be discovered on the finished device and the window can take the finished folder, and
    // they are destroyed in reverse. Tests also unpack them by position with a structured binding,
    // so a reordering would swap the names there.
    TempIpod ipod;
    store::ContactsFolder folder;
    AddContactWindow window;
};

// The ten single-line entries in tab order, as layout() lists them. The note is missing because it
// is a QPlainTextEdit, which Entry() can't return; helpers that go through this list handle it
// separately.
const char* const kEntryNames[] = {"Edit1",  "Edit7", "Edit5", "Edit8", "Edit9",
                                   "Edit10", "Edit3", "Edit4", "Edit2", "Edit6"};

// Fills every entry with a distinct text so that a lost or moved entry shows.
void FillAll(AddContactWindow& window, const QString& first, const QString& last) {
    for (const char* name : kEntryNames)
        Entry(window, name)->setText(QStringLiteral("value of %1").arg(QLatin1String(name)));
    // Has to follow the loop, which has also put "value of Edit1" and "value of Edit7" into the
    // name entries. Empty names passed in leave those two entries empty, as missingName() needs.
    SetName(window, first, last);
    Note(window)->setPlainText(QStringLiteral("a note"));
}

// The counterpart of FillAll(), called with the same two names. A failing QCOMPARE returns from
// this helper alone: the case is marked as failed, but the calling test goes on with its next
// line.
void VerifyAllKept(AddContactWindow& window, const QString& first, const QString& last) {
    QCOMPARE(Entry(window, "Edit1")->text(), first);
    QCOMPARE(Entry(window, "Edit7")->text(), last);
    for (const char* name : kEntryNames) {
        // The name entries were overwritten with the given names and are checked above, so the
        // pattern text doesn't apply to them.
        if (QByteArray(name) == "Edit1" || QByteArray(name) == "Edit7")
            continue;
        QCOMPARE(Entry(window, name)->text(),
                 QStringLiteral("value of %1").arg(QLatin1String(name)));
    }
    QCOMPARE(Note(window)->toPlainText(), QStringLiteral("a note"));
}

} // namespace

// The cases share one prompter that stands in for the user: a test queues an answer, clicks a
// button, then reads from lastShown() what was asked or reported. Each case has its own temporary
// device, so no card passes from one to the next.
class AddContactTest : public QObject {
    Q_OBJECT

    QuietPrompter prompter_;
    appearance::SchemeChoice scheme_;

private Q_SLOTS:
    void initTestCase() { SetUpWindowTests(); }
    void init() {
        // A case that fails early can leave its queued answer unused. Without this, that answer
        // would go to the first question of the next case and hide a missing one there.
        prompter_.ClearQueuedAnswers();
        // The counts in lastShown() add up during a case, so they have to start at zero for tests
        // to compare them with fixed numbers such as 1 or 2.
        prompter_.lastShown() = {};
        scheme_ = appearance::SchemeChoice();
    }
    // Runs after each case and each data row. A test that clicks without queueing an answer relies
    // on this: an unexpected question would be counted as unanswered and fail here.
    void cleanup() {
        // Every alert a test provoked was one it expected and answered.
        QCOMPARE(prompter_.lastShown().unansweredCount, 0);
    }

    void layout();
    void missingName_data();
    void missingName();
    void blankFirstNamePasses();
    void newContactWritesTheCard();
    void replaceQuestion_data();
    void replaceQuestion();
    void noThenAskAgain();
    void failuresKeepTheWindowOpen_data();
    void failuresKeepTheWindowOpen();
    void textOutsideAsciiIsWrittenInTheCardEncoding_data();
    void textOutsideAsciiIsWrittenInTheCardEncoding();
    void textTheEncodingCantHoldIsRefused_data();
    void textTheEncodingCantHoldIsRefused();
    void noteKeepsPastedCharactersExactly_data();
    void noteKeepsPastedCharactersExactly();
    void enterPressesNothing();
    void ctrlEnterBreaksTheNoteLine();
    void cancelEscAndClose();
    void hugePasteIsCutAndSaidAtOnce_data();
    void hugePasteIsCutAndSaidAtOnce();
    void schemePicture_data() { AddSchemeRows(); }
    // The window type is a template argument and the folder comes last, after the scheme. The rows
    // from schemePicture_data() are not fetched here, so the shared helper has to do that.
    void schemePicture() {
        TempIpod ipod;
        const store::ContactsFolder folder = ipod.Discover();
        VerifySchemePicture<AddContactWindow>(QStringLiteral("Add"), {504, 280}, prompter_, scheme_,
                                              folder);
    }
};

void AddContactTest::layout() {
    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    AddContactWindow window(prompter_, scheme_, folder);
    VerifyModalFrame(window, {504, 280}, QStringLiteral("Kinfolio - Add Contact"), prompter_,
                     scheme_, folder);
    QCOMPARE(window.parent(), nullptr);
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));

    // Entries, their hints and the tab order, from "First Name" to "&Cancel".
    const struct {
        const char* name;
        QRect geometry;
        const char* hint;
    } controls[] = {
        {"Edit1", {16, 88, 153, 21}, "Contact's first name."},
        {"Edit7", {176, 88, 153, 21}, "Contact's last name."},
        {"Edit5", {336, 88, 153, 21}, "Contact's address."},
        {"Edit8", {16, 128, 153, 21}, "Contact's city of residence."},
        {"Edit9", {176, 128, 153, 21}, "Contact's province or state of residence."},
        {"Edit10", {336, 128, 153, 21}, "Contact's country of reidence."},
        {"Edit3", {16, 168, 153, 21}, "Contact's phone number."},
        {"Edit4", {176, 168, 153, 21}, "Contact's fax number."},
        {"Edit2", {16, 208, 153, 21}, "Contact's e-mail address."},
        {"Edit6", {176, 208, 153, 21}, "Contact's home page or website."},
        {"Memo1", {336, 168, 153, 61}, "Small note about the Contact."},
        {"Button3", {16, 240, 73, 25}, "Add this contact to \u00AE iPod."},
        {"Button4", {96, 240, 73, 25}, "Don't add this contact to \u00AE iPod"},
    };
    // Null for the first control, which has no predecessor to check. From the second on, each
    // control must be the next Tab stop after the one listed before it.
    QWidget* previous = nullptr;
    for (const auto& control : controls) {
        auto* widget = window.findChild<QWidget*>(control.name);
        QVERIFY2(widget != nullptr, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
        // Two of the hints hold a character outside ASCII, so they are decoded as UTF-8; the label
        // captions further down are plain ASCII and can go through Latin-1.
        QCOMPARE(widget->toolTip(), QString::fromUtf8(control.hint));
        QCOMPARE(widget->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(widget->font().pixelSize(), 11);
        QVERIFY(!widget->font().bold());
        QVERIFY(widget->focusPolicy() & Qt::TabFocus);
        if (previous != nullptr) {
            // The focus chain also links widgets that Tab skips, such as labels, so those are
            // stepped over. The chain is a ring and the current control was just shown to accept
            // Tab, so the loop ends.
            QWidget* next = previous->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next->objectName(), QString::fromLatin1(control.name));
        }
        previous = widget;
    }
    QCOMPARE(Button(window, "Button3")->text(), QStringLiteral("&Add"));
    QCOMPARE(Button(window, "Button4")->text(), QStringLiteral("&Cancel"));
    for (const char* name : {"Button3", "Button4"}) {
        // Push buttons in a dialog are autoDefault unless told otherwise, and such a button is
        // pressed by Enter while it has the focus. Both flags must be off for
        // enterPressesNothing() to hold.
        QVERIFY(!Button(window, name)->isDefault());
        QVERIFY(!Button(window, name)->autoDefault());
    }

    const struct {
        const char* name;
        QRect geometry;
        const char* caption;
    } labels[] = {
        {"Label1", {16, 72, 63, 13}, "First Name:"},
        {"Label9", {176, 72, 62, 13}, "Last Name:"},
        {"Label5", {336, 72, 49, 13}, "Address:"},
        {"Label10", {16, 112, 25, 13}, "City:"},
        {"Label11", {176, 112, 89, 13}, "Province/State:"},
        {"Label12", {336, 112, 48, 13}, "Country:"},
        {"Label3", {16, 152, 38, 13}, "Phone:"},
        {"Label4", {176, 152, 23, 13}, "Fax:"},
        {"Label7", {336, 152, 29, 13}, "Note:"},
        {"Label2", {16, 192, 87, 13}, "E-mail Address:"},
        {"Label6", {176, 192, 49, 13}, "Website:"},
    };
    for (const auto& expected : labels) {
        auto* label = window.findChild<QLabel*>(expected.name);
        QVERIFY2(label != nullptr, expected.name);
        VerifyLabelPlace(*label, expected.geometry);
        QCOMPARE(label->text(), QString::fromLatin1(expected.caption));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(label->font().pixelSize(), 11);
        // The label fills no background of its own, so whatever the window paints behind it shows
        // around the letters.
        QVERIFY(!label->autoFillBackground());
    }

    // The note wraps and keeps its vertical scroll bar; Tab leaves it.
    QCOMPARE(Note(window)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Note(window)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(Note(window)->tabChangesFocus());

    // A new window opens empty with the focus in the first name.
    window.show();
    // The focus check needs an active window, because QApplication::focusWidget() is null before
    // that.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), Entry(window, "Edit1"));
    for (const char* name : kEntryNames)
        QVERIFY(Entry(window, name)->text().isEmpty());
    QVERIFY(Note(window)->toPlainText().isEmpty());
}

// Three rows, because each name alone must be refused as well: a check that asked for at least one
// of the two would pass "both empty" but fail the other rows.
void AddContactTest::missingName_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("both empty") << QString() << QString();
    QTest::newRow("first only") << QStringLiteral("Jane") << QString();
    QTest::newRow("last only") << QString() << QStringLiteral("Doe");
}

void AddContactTest::missingName() {
    QFETCH(QString, first);
    QFETCH(QString, last);
    ShownWindow fixture(prompter_);
    // The names are bound by position to the fixture's own members, without copying them, so the
    // window used here is the one the fixture has shown.
    auto& [ipod, folder, window] = fixture;
    // With the other entries filled, the name is the one thing that can be missing, and
    // VerifyAllKept() has distinct texts to look for after the refusal.
    FillAll(window, first, last);

    // Queued before the click, because mouseClick() returns only after the button's handler has
    // run, and the alert is asked and answered inside it.
    prompter_.SetNextAnswer(alerts::AlertAnswer::Ok);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    const alerts::LastShown& shown = prompter_.lastShown();
    QCOMPARE(shown.alertCount, 1);
    QCOMPARE(shown.alertText,
             std::string("\nFirst + Last Name are required to create a new contact."));
    QCOMPARE(shown.alertCaption, std::string("Kinfolio - Add Contact"));
    QCOMPARE(shown.alertType, alerts::AlertType::Error);
    QCOMPARE(shown.alertButtons, alerts::AlertButtons::Ok);
    // A missing name is told by an ordinary alert. Failures of the write and refused characters
    // are counted as exceptions instead, as failuresKeepTheWindowOpen() shows.
    QCOMPARE(shown.exceptionCount, 0);
    QVERIFY(window.isVisible());
    VerifyAllKept(window, first, last);
    QVERIFY(ipod.entries().isEmpty());
}

void AddContactTest::blankFirstNamePasses() {
    ShownWindow fixture(prompter_);
    auto& [ipod, folder, window] = fixture;
    // One space is not empty, so it passes the name check. Nothing is trimmed on the way to the
    // card either.
    SetName(window, QStringLiteral(" "), QStringLiteral("Doe"));
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    QCOMPARE(prompter_.lastShown().alertCount, 0);
    QVERIFY(!window.isVisible());
    // The file name is first name, space, last name: " " + " " + "Doe" gives two leading spaces.
    // Inside the card the order is turned round, so fn: is "Doe" + " " + " " with two trailing
    // spaces, and n: puts the single space after the semicolon.
    QCOMPARE(ipod.entries(), QStringList{QStringLiteral("  Doe.vcf")});
    QVERIFY(ipod.read(QStringLiteral("  Doe.vcf")).contains("\r\nn:Doe; \r\nfn:Doe  \r\n"));
}

void AddContactTest::newContactWritesTheCard() {
    ShownWindow fixture(prompter_);
    auto& [ipod, folder, window] = fixture;
    SetName(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    QCOMPARE(prompter_.lastShown().alertCount, 0);
    QCOMPARE(prompter_.lastShown().exceptionCount, 0);
    QVERIFY(!window.isVisible());
    QCOMPARE(ipod.entries(), QStringList{QStringLiteral("Jane Doe.vcf")});
    QCOMPARE(ipod.read(QStringLiteral("Jane Doe.vcf")), JaneDoeCard());
    // Pins the length as a plain number, independent of the store's writer, which produced both
    // sides of the comparison above.
    QCOMPARE(JaneDoeCard().size(), 140);

    // Entries take any length: a long address is written whole.
    AddContactWindow longEntry(prompter_, scheme_, folder);
    longEntry.show();
    // 40,004 characters. A QLineEdit stops at 32,767 by default and setText would cut the rest
    // silently, so this shows that the window raises the limit. The " end" makes a lost tail
    // visible.
    const QString address = QString(40000, QLatin1Char('a')) + QStringLiteral(" end");
    SetName(longEntry, QStringLiteral("Long"), QStringLiteral("Address"));
    Entry(longEntry, "Edit5")->setText(address);
    QCOMPARE(Entry(longEntry, "Edit5")->text(), address);
    QTest::mouseClick(Button(longEntry, "Button3"), Qt::LeftButton);
    QVERIFY(!longEntry.isVisible());
    // An adr line has seven fields parted by six semicolons. The address is the third, so two
    // semicolons stand before it and four after it for the fields left empty.
    QVERIFY(ipod.read(QStringLiteral("Long Address.vcf"))
                .contains("\r\nadr;home:;;" + address.toLatin1() + ";;;;\r\n"));

    // Every entry lands in its own field of the card.
    AddContactWindow full(prompter_, scheme_, folder);
    full.show();
    FillAll(full, QStringLiteral("John"), QStringLiteral("Roe"));
    QTest::mouseClick(Button(full, "Button3"), Qt::LeftButton);
    QVERIFY(!full.isVisible());
    // The numbers in the entries' names don't follow the order of the fields, so this table is the
    // mapping: Edit5 is the address, Edit2 the e-mail. Each text names its entry, so two swapped
    // fields show at once. Designated initialisers must stay in the order in which the struct
    // declares its members.
    const store::ContactCard expected{.FirstName = "John",
                                      .LastName = "Roe",
                                      .Address = "value of Edit5",
                                      .City = "value of Edit8",
                                      .ProvinceState = "value of Edit9",
                                      .Country = "value of Edit10",
                                      .Phone = "value of Edit3",
                                      .Fax = "value of Edit4",
                                      .Email = "value of Edit2",
                                      .Website = "value of Edit6",
                                      .Note = "a note"};
    QCOMPARE(ipod.read(QStringLiteral("John Roe.vcf")), CardBytes(expected));
}

// The three answers have three different outcomes. Closing the question arrives as Cancel, which
// keeps the old card like No but also closes the window, so it must not be handled as a No.
void AddContactTest::replaceQuestion_data() {
    QTest::addColumn<alerts::AlertAnswer>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("yes") << alerts::AlertAnswer::Yes << true << false;
    QTest::newRow("no") << alerts::AlertAnswer::No << false << true;
    QTest::newRow("closed from its title bar") << alerts::AlertAnswer::Cancel << false << false;
}

void AddContactTest::replaceQuestion() {
    QFETCH(alerts::AlertAnswer, answer);
    QFETCH(bool, replaced);
    QFETCH(bool, stillOpen);
    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    const QByteArray old("an older card of Jane Doe\r\n");
    // The old card is in place before the window is built. Its text is unlike a real card, so the
    // check further down can tell a replaced file from one that was merely appended to.
    ipod.write(QStringLiteral("Jane Doe.vcf"), old);

    AddContactWindow window(prompter_, scheme_, folder);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    FillAll(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
    // Moves the focus away from the first name. After a No the test expects it back in Edit1, and
    // without this step it might simply never have left.
    Entry(window, "Edit5")->setFocus();

    prompter_.SetNextAnswer(answer);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    const alerts::LastShown& shown = prompter_.lastShown();
    QCOMPARE(shown.alertCount, 1);
    QCOMPARE(shown.alertText,
             std::string("Do you want to overwrite the following contact?\n\nJane Doe"));
    QCOMPARE(shown.alertCaption, std::string("Kinfolio - Add Contact"));
    QCOMPARE(shown.alertType, alerts::AlertType::Warning);
    QCOMPARE(shown.alertButtons, alerts::AlertButtons::YesNo);
    QCOMPARE(shown.exceptionCount, 0);

    QCOMPARE(window.isVisible(), stillOpen);
    QCOMPARE(ipod.entries(), QStringList{QStringLiteral("Jane Doe.vcf")});
    const QByteArray now = ipod.read(QStringLiteral("Jane Doe.vcf"));
    // A replaced file must begin with the new card's header, which also rules out new text written
    // after the old. For No and for the closed question the old bytes must be unchanged.
    if (replaced)
        QVERIFY(now.startsWith("begin:vcard\r\nversion:3.0\r\nn:Doe;Jane\r\n"));
    else
        QCOMPARE(now, old);
    if (stillOpen) {
        VerifyAllKept(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
        // Asks the window for its own focus widget, which is remembered even while the window is
        // not the active one.
        QCOMPARE(window.focusWidget(), Entry(window, "Edit1"));
    }
}

void AddContactTest::noThenAskAgain() {
    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    ipod.write(QStringLiteral("Jane Doe.vcf"), "old\r\n");
    AddContactWindow window(prompter_, scheme_, folder);
    window.show();
    FillAll(window, QStringLiteral("Jane"), QStringLiteral("Doe"));

    prompter_.SetNextAnswer(alerts::AlertAnswer::No);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);
    QVERIFY(window.isVisible());
    QCOMPARE(prompter_.lastShown().alertCount, 1);

    // Pressing "&Add" again asks again; this time the answer is Yes.
    prompter_.SetNextAnswer(alerts::AlertAnswer::Yes);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);
    // The count runs on through the case, so 2 means one question for each press: the earlier No
    // is not remembered as an answer.
    QCOMPARE(prompter_.lastShown().alertCount, 2);
    QVERIFY(!window.isVisible());
    QVERIFY(ipod.read(QStringLiteral("Jane Doe.vcf")).contains("note:a note\r\n"));
}

// The third column names a folder that the test creates before the window opens; empty means none.
// A colon, a question mark and a slash are tried, in the first or the last name, as the whole name
// ends up in the file's name.
void AddContactTest::failuresKeepTheWindowOpen_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("inTheWay");
    // A folder where the card should go: the write itself fails.
    QTest::newRow("failed write") << QStringLiteral("Jane") << QStringLiteral("Doe")
                                  << QStringLiteral("Jane Doe.vcf");
    // Characters the iPod's file system can't hold are refused before anything is touched.
    QTest::newRow("refused name, colon")
        << QStringLiteral("Ja:ne") << QStringLiteral("Doe") << QString();
    QTest::newRow("refused name, question mark")
        << QStringLiteral("Jane") << QStringLiteral("Do?e") << QString();
    // A slash would lead into a folder: refused, nothing lands in the folder it names.
    QTest::newRow("refused name, slash")
        << QStringLiteral("Jane") << QStringLiteral("Do/e") << QStringLiteral("Jane Do");
}

void AddContactTest::failuresKeepTheWindowOpen() {
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, inTheWay);
    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    if (!inTheWay.isEmpty())
        QVERIFY(QDir(ipod.contacts()).mkdir(inTheWay));
    // Taken after the folder was made, so that folder doesn't count as a change when the list is
    // compared again after the failed attempt.
    const QStringList before = ipod.entries();

    AddContactWindow window(prompter_, scheme_, folder);
    window.show();
    FillAll(window, first, last);
    // No answer is queued, because these failures must come as a shown exception and not as a
    // question. The folder in the way must not bring up the replace question either.
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    const alerts::LastShown& shown = prompter_.lastShown();
    QCOMPARE(shown.alertCount, 0);
    QCOMPARE(shown.exceptionCount, 1);
    // The message names the card file.
    QVERIFY2(QString::fromStdString(shown.exceptionMessage).contains(first + " " + last),
             shown.exceptionMessage.c_str());
    QVERIFY(window.isVisible());
    VerifyAllKept(window, first, last);
    QCOMPARE(ipod.entries(), before);
    // In the slash row the name would give the path "Jane Do/e.vcf", that is, a file e.vcf inside
    // the folder "Jane Do". The folder must still be empty, and so must the one that stands in the
    // card's place in the first row.
    if (!inTheWay.isEmpty())
        QVERIFY(QDir(ipod.file(inTheWay)).isEmpty());

    // Corrected, the same window adds the contact.
    SetName(window, QStringLiteral("Jane"), QStringLiteral("Roe"));
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QVERIFY(ipod.entries().contains(QStringLiteral("Jane Roe.vcf")));
}

void AddContactTest::textOutsideAsciiIsWrittenInTheCardEncoding_data() {
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("city");
    // The card's n: and adr;home: lines as the iPod reads them.
    QTest::addColumn<QByteArray>("nameLine");
    QTest::addColumn<QByteArray>("addressLine");
    // The expected bytes follow the code page: u with diaeresis is FC, the euro sign 80. The
    // address literal is split after E9 because a hex escape takes in all hex digits that follow,
    // so the "a" of "al" would become part of it. The rows below split before "d" for the same
    // reason.
    QTest::newRow("windows-1252") << "windows-1252" << QStringLiteral("Zo\u00EB")
                                  << QStringLiteral("M\u00FCller")
                                  << QStringLiteral("Montr\u00E9al \u20AC")
                                  << QByteArray("n:M\xFCller;Zo\xEB")
                                  << QByteArray("adr;home:;;;Montr\xE9"
                                                "al \x80;;;");
    QTest::newRow("windows-1250") << "windows-1250" << QStringLiteral("\u0141ukasz")
                                  << QStringLiteral("W\u0105s")
                                  << QStringLiteral("\u0141\u00F3d\u017A")
                                  << QByteArray("n:W\xB9s;\xA3ukasz")
                                  << QByteArray("adr;home:;;;\xA3\xF3"
                                                "d\x9F;;;");
    // In UTF-8 the same letters take two bytes each, such as C3 BC for the u with diaeresis, and
    // one row can mix letters for which the two code pages above would each be too small.
    QTest::newRow("UTF-8") << "UTF-8" << QStringLiteral("Zo\u00EB") << QStringLiteral("M\u00FCller")
                           << QStringLiteral("\u0141\u00F3d\u017A")
                           << QByteArray("n:M\xC3\xBCller;Zo\xC3\xAB")
                           << QByteArray("adr;home:;;;\xC5\x81\xC3\xB3"
                                         "d\xC5\xBA;;;");
}

void AddContactTest::textOutsideAsciiIsWrittenInTheCardEncoding() {
    QFETCH(QString, encoding);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, city);
    QFETCH(QByteArray, nameLine);
    QFETCH(QByteArray, addressLine);
    ShownWindow fixture(prompter_, encoding.toStdString());
    auto& [ipod, folder, window] = fixture;
    // The text goes in by key events and not by setText, so the whole way from the keyboard to the
    // card's bytes is covered.
    Type(Entry(window, "Edit1"), first);
    Type(Entry(window, "Edit7"), last);
    Type(Entry(window, "Edit8"), city);
    QCOMPARE(Entry(window, "Edit1")->text(), first);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    QCOMPARE(prompter_.lastShown().exceptionCount, 0);
    QVERIFY(!window.isVisible());
    // The file's name stays in the file system's own encoding; only the card's text changes.
    const QString fileName = first + " " + last + ".vcf";
    QCOMPARE(ipod.entries(), QStringList{fileName});
    const QByteArray card = ipod.read(fileName);
    // Percent-encoding makes the bytes outside ASCII readable in the failure message. The line
    // breaks on both sides of the expected text make it match a whole line and not a part of one.
    QVERIFY2(card.contains("\r\n" + nameLine + "\r\n"), card.toPercentEncoding().constData());
    QVERIFY2(card.contains("\r\n" + addressLine + "\r\n"), card.toPercentEncoding().constData());
    // And the card reads back as typed.
    const store::ContactCard read = store::ReadCardFile(folder, fileName.toStdString());
    QCOMPARE(QString::fromStdString(read.FirstName), first);
    QCOMPARE(QString::fromStdString(read.LastName), last);
    QCOMPARE(QString::fromStdString(read.City), city);
}

// The messages name the field as the user sees it, not the widget, and quote the first character
// that doesn't fit: the city has two such characters and only the first is expected.
void AddContactTest::textTheEncodingCantHoldIsRefused_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("corrected");
    QTest::newRow("last name") << "Edit7" << QStringLiteral("\u0141aski")
                               << QStringLiteral("The iPod can't show \"\u0141\" in the Last Name "
                                                 "field with the card encoding windows-1252.")
                               << "Doe";
    QTest::newRow("city") << "Edit8" << QStringLiteral("\u6771\u4EAC")
                          << QStringLiteral("The iPod can't show \"\u6771\" in the City field "
                                            "with the card encoding windows-1252.")
                          << "Tokyo";
    QTest::newRow("note") << "Memo1" << QStringLiteral("snow \u2603 man")
                          << QStringLiteral("The iPod can't show \"\u2603\" in the Note field "
                                            "with the card encoding windows-1252.")
                          << "snow man";
}

// Refused before anything is asked or written: even an existing card of that name is not
// offered for replacing, and the window keeps every entry for a correction.
void AddContactTest::textTheEncodingCantHoldIsRefused() {
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, corrected);
    TempIpod ipod;
    store::ContactsFolder folder = ipod.Discover();
    // Set explicitly because the expected messages name this encoding, and because it has none of
    // the characters that the rows try.
    folder.SetCardEncoding("windows-1252");
    const QByteArray old("an older card of Jane Doe\r\n");
    // In the city and note rows this card already has the contact's name, so a replace question
    // asked too early would show. In the last name row the names first meet once the entry is
    // corrected to "Doe".
    ipod.write(QStringLiteral("Jane Doe.vcf"), old);
    AddContactWindow window(prompter_, scheme_, folder);
    window.show();
    FillAll(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
    // The note is a different widget class with its own setter, and Entry() looks for a QLineEdit,
    // so each access by name branches here and below.
    if (entry == "Memo1")
        Note(window)->setPlainText(text);
    else
        Entry(window, entry.toLatin1())->setText(text);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    const alerts::LastShown& shown = prompter_.lastShown();
    // No alert at all: the check of the characters comes before the replace question, so the user
    // is not asked to give up a card for one that can't be written.
    QCOMPARE(shown.alertCount, 0);
    QCOMPARE(shown.exceptionCount, 1);
    QCOMPARE(QString::fromStdString(shown.exceptionMessage), message);
    QVERIFY(window.isVisible());
    QCOMPARE(ipod.entries(), QStringList{QStringLiteral("Jane Doe.vcf")});
    QCOMPARE(ipod.read(QStringLiteral("Jane Doe.vcf")), old);
    if (entry == "Memo1")
        QCOMPARE(Note(window)->toPlainText(), text);
    else
        QCOMPARE(Entry(window, entry.toLatin1())->text(), text);

    // Corrected, the same window adds the contact (after the replace question).
    if (entry == "Memo1")
        Note(window)->setPlainText(corrected);
    else
        Entry(window, entry.toLatin1())->setText(corrected);
    // After the correction each row's contact is Jane Doe, whose old card still exists, so each
    // row needs this Yes.
    prompter_.SetNextAnswer(alerts::AlertAnswer::Yes);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);
    // Still 1, which is the refusal of the first attempt; the second attempt has added none.
    QCOMPARE(prompter_.lastShown().exceptionCount, 1);
    QVERIFY(!window.isVisible());
    QCOMPARE(ipod.entries(), QStringList{QStringLiteral("Jane Doe.vcf")});
    const store::ContactCard written = store::ReadCardFile(folder, "Jane Doe.vcf");
    // All three choices are members of the same type, so the reference points into the card read
    // above without a copy.
    const std::string& field = entry == "Edit7"   ? written.LastName
                               : entry == "Edit8" ? written.City
                                                  : written.Note;
    QCOMPARE(QString::fromStdString(field), corrected);
}

void AddContactTest::noteKeepsPastedCharactersExactly_data() {
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("noteLine");
    // A non-breaking space is the single byte A0 here and C2 A0 in UTF-8. The literal is split
    // before "000" because those digits would be read as part of the hex escape; "line" can follow
    // directly, as "l" is no hex digit.
    QTest::newRow("windows-1252") << "windows-1252"
                                  << QByteArray("\r\nnote:typed 1\xA0"
                                                "000\tkm\r\nnext\xA0line\r\ntel;home:");
    QTest::newRow("UTF-8") << "UTF-8"
                           << QByteArray("\r\nnote:typed 1\xC2\xA0"
                                         "000\tkm\r\nnext\xC2\xA0"
                                         "line\r\ntel;home:");
}

// Non-breaking spaces and tabs, pasted, reach the card as they are; line breaks as CR LF.
void AddContactTest::noteKeepsPastedCharactersExactly() {
    QFETCH(QString, encoding);
    QFETCH(QByteArray, noteLine);
    ShownWindow fixture(prompter_, encoding.toStdString());
    auto& [ipod, folder, window] = fixture;
    SetName(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
    QPlainTextEdit* note = Note(window);
    // The typed part ends with a space and leaves the cursor at the end, so the pasted text
    // continues the same line, as the expected "typed 1" shows.
    QTest::keyClicks(note, QStringLiteral("typed "));
    QGuiApplication::clipboard()->setText(QStringLiteral("1\u00A0000\tkm\nnext\u00A0line"));
    // Pasting is the way in for a tab: the note passes the Tab key on to move the focus, as
    // layout() checks.
    QTest::keyClick(note, Qt::Key_V, Qt::ControlModifier);
    // One line break in the pasted text makes two blocks, the editor's unit for a line.
    QCOMPARE(note->blockCount(), 2);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    QCOMPARE(prompter_.lastShown().exceptionCount, 0);
    QVERIFY(!window.isVisible());
    const QByteArray card = ipod.read(QStringLiteral("Jane Doe.vcf"));
    // QPlainTextEdit::toPlainText() turns non-breaking spaces into plain ones, so a window that
    // read its note that way would fail here. The check has to look at the file's bytes and not at
    // the editor's text.
    QVERIFY2(card.contains(noteLine), card.toPercentEncoding().constData());
}

void AddContactTest::enterPressesNothing() {
    ShownWindow fixture(prompter_);
    auto& [ipod, folder, window] = fixture;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    SetName(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
    QPlainTextEdit* note = Note(window);
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("one"));

    // The list covers a name entry on each side of the tab step, the note and both buttons. The
    // element type is spelled out because the pointers have different classes and no common type
    // could be deduced.
    for (QWidget* target :
         std::initializer_list<QWidget*>{Entry(window, "Edit1"), Entry(window, "Edit7"), note,
                                         Button(window, "Button3"), Button(window, "Button4")}) {
        target->setFocus();
        // Return is the main key and Enter the one on the number pad; Qt reports them as different
        // keys, so a window that filters one could still let the other through.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            // An editor normally answers Shift+Enter with a line break inside the paragraph, so
            // the note is tried with it too; the comparison after the loop would show that break.
            QTest::keyClick(target, key, Qt::ShiftModifier);
        }
        // Checked after each widget and not just at the end, so the failure names the widget whose
        // key press closed the window.
        QVERIFY2(window.isVisible(), qPrintable(target->objectName()));
    }
    QCOMPARE(note->toPlainText(), QStringLiteral("one"));
    // A valid name is filled in, so an Enter that did press "&Add" would have left a card here.
    QVERIFY(ipod.entries().isEmpty());
    QCOMPARE(prompter_.lastShown().alertCount, 0);
}

void AddContactTest::ctrlEnterBreaksTheNoteLine() {
    ShownWindow fixture(prompter_);
    auto& [ipod, folder, window] = fixture;
    SetName(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
    QPlainTextEdit* note = Note(window);
    QTest::keyClicks(note, QStringLiteral("first"));
    // The counterpart of the plain Enter above: with Ctrl the key is taken as a line break in the
    // note, and the window still stays open for the rest of the typing.
    QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(note, QStringLiteral("second"));
    QCOMPARE(note->blockCount(), 2);
    // Pasted text brings its own line breaks, whichever system they come from.
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\nthird\rfourth"));
    QTest::keyClick(note, Qt::Key_V, Qt::ControlModifier);
    // CR LF counts as one break and the lone CR as another, so the paste adds two lines to the two
    // already there. In the card all three breaks come out as CR LF.
    QCOMPARE(note->blockCount(), 4);
    QTest::mouseClick(Button(window, "Button3"), Qt::LeftButton);

    QVERIFY(!window.isVisible());
    QVERIFY(ipod.read(QStringLiteral("Jane Doe.vcf"))
                .contains("\r\nnote:first\r\nsecond\r\nthird\r\nfourth\r\ntel;home:\r\n"));
}

void AddContactTest::cancelEscAndClose() {
    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    {
        // Esc is not Cancel.
        AddContactWindow window(prompter_, scheme_, folder);
        window.show();
        FillAll(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
        // Sent both to the focused entry and to the window, because a QDialog is closed by Esc
        // unless it overrides that.
        QTest::keyClick(Entry(window, "Edit1"), Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        VerifyAllKept(window, QStringLiteral("Jane"), QStringLiteral("Doe"));

        QTest::mouseClick(Button(window, "Button4"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    {
        // The system's close keystroke acts as Cancel.
        AddContactWindow window(prompter_, scheme_, folder);
        window.show();
        FillAll(window, QStringLiteral("Jane"), QStringLiteral("Doe"));
        // close() returns true only if the window accepted the close event, so this also shows
        // that filled entries don't hold it back.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }
    // Both windows were filled with a complete contact and a valid name, so an empty folder shows
    // that neither way of leaving saves anything.
    QVERIFY(ipod.entries().isEmpty());
    QCOMPARE(prompter_.lastShown().alertCount, 0);
}

void AddContactTest::hugePasteIsCutAndSaidAtOnce_data() {
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("longest");
    // The parentheses matter: without them the shift would be taken as two more stream operators
    // and put two values into the row. 1 << 20 is 1,048,576 characters, far above both limits,
    // which are 65,536 for an entry and 20,000 for the note.
    QTest::newRow("1 MB into the first name") << QByteArray("Edit1") << (1 << 20) << 65536;
    QTest::newRow("10 MB into the first name") << QByteArray("Edit1") << (10 << 20) << 65536;
    QTest::newRow("10 MB into the e-mail") << QByteArray("Edit2") << (10 << 20) << 65536;
    QTest::newRow("1 MB into the note") << QByteArray("Memo1") << (1 << 20) << 20000;
    QTest::newRow("10 MB into the note") << QByteArray("Memo1") << (10 << 20) << 20000;
}

void AddContactTest::hugePasteIsCutAndSaidAtOnce() {
    QFETCH(QByteArray, control);
    QFETCH(int, length);
    QFETCH(int, longest);
    ShownWindow fixture(prompter_);
    auto& [ipod, folder, window] = fixture;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget* field = window.findChild<QWidget*>(control.constData());
    QVERIFY(field != nullptr);
    field->setFocus();
    QApplication::clipboard()->setText(QString(length, QLatin1Char('p')));

    // Queued before the paste, since the notice is shown in response to it and would otherwise
    // count as unanswered.
    prompter_.SetNextAnswer(alerts::AlertAnswer::Ok);
    QElapsedTimer timer;
    // Started after the clipboard was filled, so the time covers the paste, the cut and the
    // notice, but not the making of the huge text.
    timer.start();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // Retries while events run, so the notice may come either during the key press or from the
    // event loop soon after it.
    QTRY_COMPARE(prompter_.lastShown().alertCount, 1);
    const qint64 elapsed = timer.elapsed();
    // Generous: it takes a fraction of a second; laying out the whole paste took minutes.
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));

    const QString kept = control == "Memo1" ? Note(window)->toPlainText()
                                            : Entry(window, control.constData())->text();
    // The control must hold exactly the first part of the paste up to its limit. An empty control
    // or one character more or less would fail.
    QCOMPARE(kept, QString(longest, QLatin1Char('p')));
    // The notice states the limit as plain digits without separators, "first 65536 characters" for
    // an entry and "first 20000 characters" for the note.
    QVERIFY2(prompter_.lastShown().alertText.find("first " + std::to_string(longest) +
                                                  " characters") != std::string::npos,
             prompter_.lastShown().alertText.c_str());
    QCOMPARE(prompter_.lastShown().alertCaption, std::string("Kinfolio - Add Contact"));

    // Text that fits is taken whole and says nothing.
    QApplication::clipboard()->setText(QStringLiteral("fits"));
    // The control is filled to its limit at this point. Without clearing it, even the four
    // characters of "fits" would go over and bring a second notice.
    if (control == "Memo1")
        Note(window)->clear();
    else
        Entry(window, control.constData())->clear();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // Lets a notice that was put off to the event loop come out before the count is read; without
    // this the check could pass too early.
    QCoreApplication::processEvents();
    QCOMPARE(prompter_.lastShown().alertCount, 1);
}

QTEST_MAIN(AddContactTest)
#include "add_contact_test.moc"
