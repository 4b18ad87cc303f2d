// The About window: its texts and links, the shell requests they make, and its keys.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <string>
#include <vector>

#include "appearance/appearance.h"
#include "support.h"
#include "tests/support/recording_shell.h"
#include "windows/about_texts.h"
#include "windows/about_window.h"

namespace {

// The pointer belongs to the window and dies with it. Callers use it without a null check, so the
// name has to exist; where a label is expected to be absent, findChild is called directly.
QLabel* Label(AboutWindow& window, const char* name) {
    return Find<QLabel>(window, name);
}

// A string_view need not end in a null byte, so the length goes along with the pointer. The cast
// turns the unsigned size() into Qt's signed length type.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Qt Test runs the private slots as cases on one object, so prompter_ and shell_ are shared while
// each case builds its own window from them. A click on a link ends up in shell_.opened, which is
// what links() reads.
class AboutTest : public QObject {
    Q_OBJECT

    QuietPrompter prompter_;
    // Records the shell requests instead of starting a browser.
    RecordingShell shell_;

private Q_SLOTS:
    void initTestCase() { SetUpWindowTests(); }
    // Runs before each data row too, so links() can compare absolute counts: a request left from
    // the "web page" row would otherwise make the "support e-mail" row see two entries.
    void init() { shell_.opened.clear(); }

    void layout();
    void texts();
    void links_data();
    void links();
    void builtAfreshEachTime();
    void keys();
};

void AboutTest::layout() {
    AboutWindow window(prompter_, shell_);
    VerifyModalFrame(window, {361, 321}, QStringLiteral("Kinfolio - About..."), prompter_, shell_);

    // No default button in the layout (the focused button still takes Enter).
    QVERIFY(!window.findChild<QPushButton*>("Button1")->isDefault());
    // The frame covers the full 361 by 321 window, so the pixels sampled below, counted from 0,
    // have their last corner at (360, 320).
    auto* shape = window.findChild<QFrame*>("Shape1");
    QVERIFY(shape != nullptr);
    QCOMPARE(shape->geometry(), QRect(0, 0, 361, 321));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The samples count device pixels and so assume a device pixel ratio of 1. At a ratio of 2 the
    // image would be 722 by 642, and (360, 320) would lie near its middle.
    const QImage shot = window.grab().toImage();
    // White inside, a one-pixel black frame.
    QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(360, 320), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(180, 0), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(1, 1), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(300, 300), QColor(Qt::white));

    QLabel* icon = Label(window, "Image1");
    QCOMPARE(icon->geometry(), QRect(16, 16, 48, 48));
    QCOMPARE(icon->pixmap().size(), QSize(48, 48));
    QVERIFY(icon->pixmap().hasAlphaChannel());

    const struct {
        const char* name;
        QPoint at;
        bool bold;
    } labels[] = {
        {"Label7", {72, 24}, true},    {"Label8", {72, 40}, false},   {"Label3", {16, 72}, true},
        {"Label4", {16, 88}, false},   {"Label1", {16, 112}, true},   {"Label2", {16, 128}, false},
        {"Label5", {16, 152}, true},   {"Label6", {16, 168}, false},  {"Label9", {16, 192}, true},
        {"Label13", {16, 208}, false}, {"Label10", {16, 224}, false}, {"Label11", {16, 240}, false},
        {"Label12", {16, 256}, false},
    };
    for (const auto& expected : labels) {
        QLabel* label = Label(window, expected.name);
        QCOMPARE(label->pos(), expected.at);
        QCOMPARE(label->height(), 13);
        QCOMPARE(label->font().bold(), expected.bold);
        QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
        // pixelSize() gives -1 for a font set in points, so this also shows that the size is fixed
        // in pixels and the 13-pixel label height doesn't follow the screen's DPI.
        QCOMPARE(label->font().pixelSize(), 11);
        // As wide as its text, and all of it fits in the window.
        QCOMPARE(label->width(), label->sizeHint().width());
        // QRect::right() is left + width - 1, and the frame's right edge is column 360. A label at
        // x = 16 may thus be at most 344 wide: 16 + 344 - 1 = 359, the last white column.
        QVERIFY2(label->geometry().right() < 361 - 1, expected.name);
        // QByteArray makes this compare characters; two plain const char pointers would be
        // compared as addresses.
        const bool link =
            QByteArray(expected.name) == "Label2" || QByteArray(expected.name) == "Label6";
        QCOMPARE(label->font().underline(), link);
        QCOMPARE(label->cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QCOMPARE(label->palette().color(QPalette::WindowText),
                 link ? QColor(0, 0, 128) : QColor(Qt::black));
        if (!link)
            QVERIFY(label->toolTip().isEmpty());
    }
    QCOMPARE(Label(window, "Label2")->toolTip(),
             QStringLiteral("Click to visit Kinfolio homepage..."));
    QCOMPARE(Label(window, "Label6")->toolTip(),
             QStringLiteral("Click to e-mail any problems or suggestions you may have..."));

    auto* close = window.findChild<QPushButton*>("Button1");
    QVERIFY(close != nullptr);
    QCOMPARE(close->geometry(), QRect(16, 280, 75, 25));
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QCOMPARE(close->toolTip(), QStringLiteral("Click here to close this window..."));
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks have to wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), close);
    // Tab comes back to the same button, which shows that nothing else in the window, the link
    // labels included, takes the focus by Tab.
    QTest::keyClick(close, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), close);
}

void AboutTest::texts() {
    AboutWindow window(prompter_, shell_);
    QCOMPARE(Label(window, "Label7")->text(), QStringLiteral("Kinfolio Version:"));
    QCOMPARE(Label(window, "Label8")->text(), QStringLiteral("0.1"));
    QCOMPARE(Label(window, "Label3")->text(), QStringLiteral("Kinfolio Developed By:"));
    QCOMPARE(Label(window, "Label4")->text(), QStringLiteral("\u00A9 2026 Quillmere Software"));
    QCOMPARE(Label(window, "Label1")->text(), QStringLiteral("Website:"));
    QCOMPARE(Label(window, "Label2")->text(), QStringLiteral("www.quillmere.example/kinfolio"));
    QCOMPARE(Label(window, "Label5")->text(), QStringLiteral("Support:"));
    QCOMPARE(Label(window, "Label6")->text(), QStringLiteral("support@quillmere.example"));
    QCOMPARE(Label(window, "Label9")->text(), QStringLiteral("Trademark Rights:"));
    // The notices are compared with the constants themselves, so this proves which label shows
    // which text, not the wording. The literal sign checked next catches a wrong decoding: its two
    // UTF-8 bytes read as Latin-1 would give two characters.
    QCOMPARE(Label(window, "Label13")->text(), FromUtf8(about::kIpodMakerRights));
    QVERIFY(Label(window, "Label13")->text().startsWith(QStringLiteral("\u00A9 ")));
    QCOMPARE(Label(window, "Label10")->text(), FromUtf8(about::kTrademarkNotice[0]));
    QCOMPARE(Label(window, "Label11")->text(), FromUtf8(about::kTrademarkNotice[1]));
    QCOMPARE(Label(window, "Label12")->text(), FromUtf8(about::kTrademarkNotice[2]));
}

// The targets carry the scheme that the visible label text leaves out, https for the page and
// mailto for the address, so a window passing its label text on unchanged would fail.
void AboutTest::links_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("target");
    QTest::newRow("web page") << QStringLiteral("Label2")
                              << QStringLiteral("https://www.quillmere.example/kinfolio");
    QTest::newRow("support e-mail")
        << QStringLiteral("Label6") << QStringLiteral("mailto:support@quillmere.example");
}

void AboutTest::links() {
    QFETCH(QString, label);
    QFETCH(QString, target);
    AboutWindow window(prompter_, shell_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel* link = Label(window, qPrintable(label));
    QTest::mouseClick(link, Qt::LeftButton);
    // The whole list is compared, so a click that made two requests would fail as well as one that
    // made none.
    QCOMPARE(shell_.opened, std::vector<std::string>{target.toStdString()});
    // The window stays open, and a press released elsewhere is no click.
    QVERIFY(window.isVisible());
    QTest::mousePress(link, Qt::LeftButton);
    // The release is 40 pixels past the label's right edge but is still delivered to the label, as
    // for a real drag. The label has to check the position itself, and the count stays at 1.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 40, 5));
    QCOMPARE(shell_.opened.size(), size_t(1));
    // Other labels open nothing.
    QTest::mouseClick(Label(window, "Label1"), Qt::LeftButton);
    QCOMPARE(shell_.opened.size(), size_t(1));
    QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

// The first window lives on the heap so that it can be closed and destroyed before the second is
// built. The text changed in it must not turn up in the second.
void AboutTest::builtAfreshEachTime() {
    auto* first = new AboutWindow(prompter_, shell_);
    Label(*first, "Label2")->setText(QStringLiteral("changed"));
    first->show();
    QTest::mouseClick(first->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QVERIFY(!first->isVisible());
    delete first;

    // No scheme is handed to this window, and it holds no scheme pictures.
    AboutWindow second(prompter_, shell_);
    QCOMPARE(Label(second, "Label2")->text(), QStringLiteral("www.quillmere.example/kinfolio"));
    QVERIFY(second.findChild<QLabel*>("Pink") == nullptr);
}

void AboutTest::keys() {
    AboutWindow window(prompter_, shell_);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Esc goes to the focused child and then to the window itself, since a QDialog closes on Esc
    // by default and either route could reach that.
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    // Alt+C is the mnemonic of "&Close". A button pressed by its shortcut is clicked with a short
    // animation, so the window closes a little later and the check has to retry while events run.
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!window.isVisible());
}

QTEST_MAIN(AboutTest)
#include "about_test.moc"
