// The View Contact window: each field in its control, what can and can't be typed into,
// the focus, the scheme picture and a fresh window at every viewing.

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
    const char* control;
    std::string store::ContactCard::*field;
    bool readOnly;
    QRect geometry;
};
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

QString Shown(ViewContactWindow& window, const char* control) {
    if (auto* edit = window.findChild<QLineEdit*>(control))
        return edit->text();
    return window.findChild<QPlainTextEdit*>(control)->toPlainText();
}

} // namespace

class ViewContactTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetUpWindowTests(); }
    void init() {
        alerts::lastShown() = {};
        appearance::CurrentScheme = "Green";
    }

    void layout();
    void everyFieldInItsControl();
    void readCardShowsTheNotesFirstLine();
    void nothingTypedSurvives();
    void schemePicture_data() { AddSchemeRows(); }
    void schemePicture() {
        VerifySchemePicture<ViewContactWindow>(QStringLiteral("View"), {504, 280});
    }
    void closeAndKeys();
};

void ViewContactTest::layout() {
    ViewContactWindow window;
    VerifyModalFrame(window, {504, 280}, QStringLiteral("Kinfolio - View Contact"));
    QCOMPARE(window.palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));

    const QColor grey(128, 128, 128);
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
    QCOMPARE(memo->geometry(), QRect(336, 168, 153, 61));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(memo->palette().color(QPalette::Text), grey);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    auto* close = window.findChild<QPushButton*>("Button4");
    QVERIFY(close != nullptr);
    QCOMPARE(close->geometry(), QRect(16, 240, 73, 25));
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
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), close);
    QTest::keyClick(close, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), close);
    QTest::keyClick(close, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), close);
}

void ViewContactTest::everyFieldInItsControl() {
    const store::ContactCard card = kFullCard;
    ViewContactWindow window;
    window.ShowCard(card);
    for (const Field& field : kFields)
        QCOMPARE(Shown(window, field.control), QString::fromStdString(card.*field.field));
    QCOMPARE(Shown(window, "Memo1"), QString::fromStdString(card.Note));
    // A long value shows its beginning.
    store::ContactCard longCard = card;
    longCard.Address = std::string(200, 'x') + " end";
    window.ShowCard(longCard);
    QCOMPARE(window.findChild<QLineEdit*>("Edit5")->cursorPosition(), 0);
}

void ViewContactTest::readCardShowsTheNotesFirstLine() {
    // The card as the store writes and reads it back, 8-bit text included.
    TempIpod ipod;
    ipod.Discover();
    store::ContactCard card = kFullCard;
    card.FirstName = QStringLiteral("Zo\u00EB").toLocal8Bit().toStdString();
    card.Note = "first line\r\nsecond line";
    store::WriteCardFile(store::CardFileName(card), store::BuildCardLines(card));
    const store::ContactCard read = store::ReadCardFile(store::CardFileName(card));

    ViewContactWindow window;
    window.ShowCard(read);
    QCOMPARE(Shown(window, "Edit1"), QStringLiteral("Zo\u00EB"));
    QCOMPARE(Shown(window, "Edit6"), QStringLiteral("www.example.org/jane"));
    QCOMPARE(Shown(window, "Memo1"), QStringLiteral("first line"));
}

void ViewContactTest::nothingTypedSurvives() {
    const store::ContactCard card = kFullCard;
    {
        ViewContactWindow window;
        window.show();
        window.ShowCard(card);
        auto* phone = window.findChild<QLineEdit*>("Edit3");
        phone->setFocus();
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
    ViewContactWindow fresh;
    for (const Field& field : kFields)
        QVERIFY(Shown(fresh, field.control).isEmpty());
    fresh.ShowCard(card);
    QCOMPARE(Shown(fresh, "Edit3"), QStringLiteral("555-0100"));
}

void ViewContactTest::closeAndKeys() {
    ViewContactWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* close = window.findChild<QPushButton*>("Button4");
    QTest::keyClick(close, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    // Alt+C is the Close button's access key.
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!window.isVisible());

    // Enter presses the focused Close button.
    ViewContactWindow second;
    second.show();
    QVERIFY(QTest::qWaitForWindowActive(&second));
    QTest::keyClick(second.findChild<QPushButton*>("Button4"), Qt::Key_Return);
    QVERIFY(!second.isVisible());
}

QTEST_MAIN(ViewContactTest)
#include "view_contact_test.moc"
