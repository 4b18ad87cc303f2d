// The View Contact window: each field in its control, what can and can't be typed into,
// the focus, the scheme picture and a fresh window at every viewing.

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
#include "windows/view_contact_window.h"

namespace {

// Every value differs, so a control bound to the wrong field fails its comparison. Tests copy the
// card and change a field or two, which leaves the rest as known values.
const store::ContactCard kFullCard{.FirstName = "Jane",
                                   .LastName = "Doe",
                                   .Address = "12 Elm Road",
                                   .City = "Halifax",
                                   .ProvinceState = "NS",
                                   .Country = "Canada",
                                   .Phone = "555-0100",
                                   .Fax = "555-0199",
                                   .Email = "jane@example.org",
                                   .Website = "www.example.org/jane",
                                   .Note = "Met at the fair"};

// Control, the field it shows, read-only.
struct Field {
    // Object name handed to findChild; it doubles as the failure message when the control is
    // missing.
    const char* control;
    // Pointer to member, read as card.*field.field, so one loop can compare every row with its own
    // string of the card.
    std::string store::ContactCard::*field;
    bool readOnly;
    QRect geometry;
};
// A grid with columns at x 16, 176 and 336 and rows 40 pixels apart from y 88. Memo1 is left out
// because it is a QPlainTextEdit: the QLineEdit lookup in layout would return null for it.
const Field kFields[] = {
    {"Edit1", &store::ContactCard::FirstName, true, {16, 88, 153, 21}},
    {"Edit7", &store::ContactCard::LastName, false, {176, 88, 153, 21}},
    {"Edit5", &store::ContactCard::Address, false, {336, 88, 153, 21}},
    {"Edit8", &store::ContactCard::City, false, {16, 128, 153, 21}},
    {"Edit9", &store::ContactCard::ProvinceState, false, {176, 128, 153, 21}},
    {"Edit10", &store::ContactCard::Country, false, {336, 128, 153, 21}},
    {"Edit3", &store::ContactCard::Phone, false, {16, 168, 153, 21}},
    {"Edit4", &store::ContactCard::Fax, false, {176, 168, 153, 21}},
    {"Edit2", &store::ContactCard::Email, true, {16, 208, 153, 21}},
    {"Edit6", &store::ContactCard::Website, true, {176, 208, 153, 21}},
};

// Tries the name as a line edit first, then as a plain text edit, so callers needn't know which
// kind a control is. The second lookup is used directly, so the name must belong to a child of one
// of these two kinds.
QString Shown(ViewContactWindow& window, const char* control) {
    if (auto* edit = window.findChild<QLineEdit*>(control))
        return edit->text();
    return window.findChild<QPlainTextEdit*>(control)->toPlainText();
}

} // namespace

// Qt Test runs the private slots as cases: initTestCase once, init before each case and each data
// row. Every case builds its own windows from the shared prompter_ and scheme_, so state carried
// between cases can only sit in those two members, and init resets what the cases use of them.
class ViewContactTest : public QObject {
    Q_OBJECT

    QuietPrompter prompter_;
    // Handed to every window built here. VerifySchemePicture writes the row's scheme name into it
    // before building its window.
    appearance::SchemeChoice scheme_;

private Q_SLOTS:
    void initTestCase() { SetUpWindowTests(); }
    // Without this reset, the scheme name left by a schemePicture row would reach the windows of
    // later cases.
    void init() {
        prompter_.lastShown() = {};
        scheme_ = appearance::SchemeChoice();
    }

    void layout();
    void everyFieldInItsControl();
    void readCardShowsTheNotesFirstLine();
    void nothingTypedSurvives();
    // Qt Test pairs this with schemePicture by the _data suffix, which gives seven runs: four
    // scheme names and three names that match none.
    void schemePicture_data() { AddSchemeRows(); }
    void schemePicture() {
        // With the role "View", the scheme Pink is compared with ":/pictures/PinkView.jpg". The
        // size equals the window's own in layout, so the picture covers the whole window.
        VerifySchemePicture<ViewContactWindow>(QStringLiteral("View"), {504, 280}, prompter_,
                                               scheme_);
    }
    void closeAndKeys();
    void longFieldsOpenAtOnceAndSayWhatIsLeftOut_data();
    void longFieldsOpenAtOnceAndSayWhatIsLeftOut();
    void manyLongNoteLinesAreEachCut();
};

void ViewContactTest::layout() {
    ViewContactWindow window(prompter_, scheme_);
    // Builds a second window from the trailing arguments for the centring check, so the window
    // tested here stays unshown until the focus checks below.
    VerifyModalFrame(window, {504, 280}, QStringLiteral("Kinfolio - View Contact"), prompter_,
                     scheme_);
    QCOMPARE(window.palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));

    const QColor grey(128, 128, 128);
    // Geometry, palette and focus policy are set by construction alone: no card is loaded and the
    // window isn't shown yet.
    for (const Field& field : kFields) {
        auto* edit = window.findChild<QLineEdit*>(field.control);
        QVERIFY2(edit != nullptr, field.control);
        QCOMPARE(edit->geometry(), field.geometry);
        QCOMPARE(edit->isReadOnly(), field.readOnly);
        QCOMPARE(edit->palette().color(QPalette::Text), grey);
        // Clicked into, never reached by Tab.
        QCOMPARE(edit->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(edit->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(edit->font().pixelSize(), 11);
        QVERIFY(edit->toolTip().isEmpty());
    }
    auto* memo = window.findChild<QPlainTextEdit*>("Memo1");
    QVERIFY(memo != nullptr);
    // Spans the last two rows of the third column: 168 + 61 = 229, the same bottom edge as the
    // edits at 208 + 21.
    QCOMPARE(memo->geometry(), QRect(336, 168, 153, 61));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(memo->palette().color(QPalette::Text), grey);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    auto* close = window.findChild<QPushButton*>("Button4");
    QVERIFY(close != nullptr);
    QCOMPARE(close->geometry(), QRect(16, 240, 73, 25));
    // The ampersand makes Alt+C the access key that closeAndKeys presses.
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QCOMPARE(close->toolTip(), QStringLiteral("Close view window."));

    for (const char* name : {"Label1", "Label9", "Label5", "Label10", "Label11", "Label12",
                             "Label3", "Label4", "Label7", "Label2", "Label6"}) {
        auto* label = window.findChild<QLabel*>(name);
        QVERIFY2(label != nullptr, name);
        QVERIFY(label->font().bold());
        QCOMPARE(label->height(), 13);
    }
    QCOMPARE(window.findChild<QLabel*>("Label11")->text(), QStringLiteral("Province/State:"));
    QVERIFY(window.findChild<QLabel*>("Label8") == nullptr);

    // The Close button holds the focus and is the only stop of the Tab key.
    window.show();
    // QApplication reports a focus widget only for the active window, so the checks below have to
    // wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), close);
    // With a single tab stop the focus chain wraps back to the same button; Backtab checks the
    // other direction.
    QTest::keyClick(close, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), close);
    QTest::keyClick(close, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), close);
}

void ViewContactTest::everyFieldInItsControl() {
    const store::ContactCard card = kFullCard;
    ViewContactWindow window(prompter_, scheme_);
    window.ShowCard(card);
    for (const Field& field : kFields)
        QCOMPARE(Shown(window, field.control), QString::fromStdString(card.*field.field));
    QCOMPARE(Shown(window, "Memo1"), QString::fromStdString(card.Note));
    // A long value shows its beginning.
    store::ContactCard longCard = card;
    // 204 characters, far more than a 153 pixel field can show. QLineEdit's setText leaves the
    // cursor at the end, which would scroll the beginning out of sight, hence the check for
    // position 0.
    longCard.Address = std::string(200, 'x') + " end";
    window.ShowCard(longCard);
    QCOMPARE(window.findChild<QLineEdit*>("Edit5")->cursorPosition(), 0);
}

void ViewContactTest::readCardShowsTheNotesFirstLine() {
    // The card as the store writes and reads it back, 8-bit text included.
    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    store::ContactCard card = kFullCard;
    // The name enters the card as bytes in the local 8-bit encoding and has to leave the window as
    // the same character.
    card.FirstName = QStringLiteral("Zo\u00EB").toLocal8Bit().toStdString();
    // Only the first line is expected back after the trip through the store. ShowCard itself shows
    // several lines, as the end of manyLongNoteLinesAreEachCut checks.
    card.Note = "first line\r\nsecond line";
    store::WriteCardFile(folder, store::CardFileName(card), store::BuildCardLines(card));
    const store::ContactCard read = store::ReadCardFile(folder, store::CardFileName(card));

    ViewContactWindow window(prompter_, scheme_);
    window.ShowCard(read);
    QCOMPARE(Shown(window, "Edit1"), QStringLiteral("Zo\u00EB"));
    QCOMPARE(Shown(window, "Edit6"), QStringLiteral("www.example.org/jane"));
    QCOMPARE(Shown(window, "Memo1"), QStringLiteral("first line"));
}

void ViewContactTest::nothingTypedSurvives() {
    const store::ContactCard card = kFullCard;
    {
        ViewContactWindow window(prompter_, scheme_);
        window.show();
        window.ShowCard(card);
        auto* phone = window.findChild<QLineEdit*>("Edit3");
        phone->setFocus();
        // Selecting first makes the typing replace the number, so the text is exactly 999 rather
        // than a mix of both.
        phone->selectAll();
        QTest::keyClicks(phone, QStringLiteral("999"));
        QCOMPARE(phone->text(), QStringLiteral("999"));
        // Read-only fields take no typing at all.
        auto* first = window.findChild<QLineEdit*>("Edit1");
        first->setFocus();
        QTest::keyClicks(first, QStringLiteral("zzz"));
        QCOMPARE(first->text(), QStringLiteral("Jane"));
        QTest::mouseClick(window.findChild<QPushButton*>("Button4"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    // The first window is already destroyed at the end of its block. The new one must start empty,
    // then show the card's own number and not the 999 typed before.
    ViewContactWindow fresh(prompter_, scheme_);
    for (const Field& field : kFields)
        QVERIFY(Shown(fresh, field.control).isEmpty());
    fresh.ShowCard(card);
    QCOMPARE(Shown(fresh, "Edit3"), QStringLiteral("555-0100"));
}

void ViewContactTest::closeAndKeys() {
    ViewContactWindow window(prompter_, scheme_);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* close = window.findChild<QPushButton*>("Button4");
    // A QDialog closes on Escape by default; this window has to stay open.
    QTest::keyClick(close, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    // Alt+C is the Close button's access key.
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    // A button answers its access key with an animated click that finishes a moment later, so the
    // closing is polled for. The Return key below clicks at once and is checked directly.
    QTRY_VERIFY(!window.isVisible());

    // Enter presses the focused Close button.
    ViewContactWindow second(prompter_, scheme_);
    second.show();
    QVERIFY(QTest::qWaitForWindowActive(&second));
    QTest::keyClick(second.findChild<QPushButton*>("Button4"), Qt::Key_Return);
    QVERIFY(!second.isVisible());
}

void ViewContactTest::longFieldsOpenAtOnceAndSayWhatIsLeftOut_data() {
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<int>("length");
    // The shifts give 1,048,576 and 10,485,760 characters. All rows share one time limit, so
    // opening must not slow down in step with the length.
    QTest::newRow("1 MB note") << QByteArray("Memo1") << (1 << 20);
    QTest::newRow("10 MB note") << QByteArray("Memo1") << (10 << 20);
    QTest::newRow("1 MB first name") << QByteArray("Edit1") << (1 << 20);
    QTest::newRow("10 MB first name") << QByteArray("Edit1") << (10 << 20);
    QTest::newRow("10 MB address") << QByteArray("Edit5") << (10 << 20);
}

void ViewContactTest::longFieldsOpenAtOnceAndSayWhatIsLeftOut() {
    QFETCH(QByteArray, control);
    QFETCH(int, length);
    // One line without a break, through the store's writer and reader as a card on the iPod.
    std::string value(static_cast<std::size_t>(length), 'x');
    // Overwrites five characters, so the length stays the same. The word holds no x, which the
    // count of kept characters below relies on.
    value.replace(0, 5, "start");
    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    store::ContactCard card = kFullCard;
    if (control == "Memo1")
        card.Note = value;
    else if (control == "Edit1")
        card.FirstName = value;
    else
        card.Address = value;
    // A name of its own: the card's names would make a file name too long for any disk.
    const std::string name = "Long.vcf";
    store::WriteCardFile(folder, name, store::BuildCardLines(card));

    // Started after the card is written, so it covers reading, building the window, filling it and
    // the first display.
    QElapsedTimer timer;
    timer.start();
    const store::ContactCard read = store::ReadCardFile(folder, name);
    ViewContactWindow window(prompter_, scheme_);
    window.ShowCard(read);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const qint64 elapsed = timer.elapsed();
    // Generous: it takes a fraction of a second; unbounded layout took minutes.
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));

    const QString shown = Shown(window, control.constData());
    QVERIFY(shown.startsWith(QStringLiteral("startxxx")));
    QVERIFY2(shown.size() < 25000, qPrintable(QString::number(shown.size())));
    // Neither marker text contains an x, so counting them and adding 5 for "start" gives the
    // characters kept. If 2,000 of 1,048,576 were kept, the marker would have to say 1046576.
    const qsizetype kept = shown.count(QLatin1Char('x')) + 5;
    const QString marker = control == "Memo1"
                               ? QStringLiteral("(%1 characters of the note are not shown)")
                               : QStringLiteral("\u2026 (%1 more characters are not shown)");
    QVERIFY2(shown.endsWith(marker.arg(length - kept)), qPrintable(shown.right(80)));
    // The other fields are whole, and the card itself is untouched.
    QCOMPARE(Shown(window, "Edit6"), QStringLiteral("www.example.org/jane"));
    // Picks the same field that was filled above, to show that the shortening happens in the
    // display and not in the card read back.
    const std::string& readBack = control == "Memo1"   ? read.Note
                                  : control == "Edit1" ? read.FirstName
                                                       : read.Address;
    QVERIFY(readBack == value);
}

void ViewContactTest::manyLongNoteLinesAreEachCut() {
    // Two hundred lines of 5000 characters each: every line is cut, and so is the whole.
    QString line(5000, QLatin1Char('n'));
    // Each line begins with its index, so the shown lines can be checked for order and gaps. The
    // note goes straight to ShowCard, since the store's round trip would keep only its first line.
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i) + line;
    store::ContactCard card = kFullCard;
    card.Note = lines.join(QLatin1Char('\n')).toStdString();
    ViewContactWindow window(prompter_, scheme_);
    window.ShowCard(card);
    const QStringList shown = Shown(window, "Memo1").split(QLatin1Char('\n'));
    QVERIFY(shown.size() > 2 && shown.size() < 20);
    // Stops before the last line, which carries the marker for the whole note.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        // The letters after the number keep index 1 from matching a line that starts with 10.
        QVERIFY(shown[i].startsWith(QString::number(i) + QStringLiteral("nnn")));
        QVERIFY(shown[i].endsWith(QStringLiteral(" \u2026")));
        // The ending is a space and an ellipsis, two characters, so at most 2000 come from the
        // line itself, its index included.
        QVERIFY(shown[i].size() <= 2002);
    }
    QVERIFY(shown.last().endsWith(QStringLiteral("characters of the note are not shown)")));
    // A short note with many lines is shown whole.
    card.Note = "one\ntwo\nthree";
    // Reuses the window that held the cut note: the new card must replace that text completely,
    // marker included.
    window.ShowCard(card);
    QCOMPARE(Shown(window, "Memo1"), QStringLiteral("one\ntwo\nthree"));
}

// Supplies main with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ViewContactTest)
#include "view_contact_test.moc"
