// What screen readers are told of every window, through Qt's accessibility interfaces in
// process (the same ones the AT-SPI bridge serves; e2e's accessibility_tree walks them on a
// real bus): roles, names, the banner's and the links' press action, the pictures left out.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

#include "app_fixture.h"
#include "store/fields.h"
#include "tests/support/fake_filesystem.h"
#include "windowkit/alerts.h"
#include "windows/about_window.h"
#include "windows/add_contact_window.h"
#include "windows/no_ipod_window.h"
#include "windows/view_contact_window.h"

namespace {

// Looks up the interface Qt keeps for an object and ends the whole run with qFatal, naming the
// object, when there is none. The other helpers and the tests can therefore use the result
// unchecked. Qt owns the interface, so the reference holds only as long as the object lives.
QAccessibleInterface& Of(QObject* object) {
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
    if (found == nullptr)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return *found;
}

QString Name(QObject* object) {
    return Of(object).text(QAccessible::Name);
}

// The accessible children of a window, as a reader walks them.
QList<QObject*> ReadChildren(QWidget& window) {
    // Asks the window's interface, not its widget tree, so a widget the window keeps from readers
    // is missing here. The tests rely on that to tell what is left out.
    QList<QObject*> children;
    QAccessibleInterface& parent = Of(&window);
    for (int i = 0; i < parent.childCount(); ++i)
        children << parent.child(i)->object();
    return children;
}

// Every control a user operates has a name.
void EveryControlNamed(QWidget& window) {
    // PushButton and Button are one value in Qt, so the main window's banner is held to this rule
    // too.
    static const QList<QAccessible::Role> operated{
        QAccessible::PushButton, QAccessible::EditableText, QAccessible::List,
        QAccessible::ComboBox, QAccessible::Link, QAccessible::CheckBox};
    // A failed check returns from this helper only: the failure is recorded, the remaining
    // children go unchecked and the calling test runs on.
    for (QObject* child : ReadChildren(window)) {
        const QAccessibleInterface& node = Of(child);
        if (operated.contains(node.role()))
            QVERIFY2(!node.text(QAccessible::Name).isEmpty(), qPrintable(child->objectName()));
    }
}

// Each field named by its label's caption, and the label tied to it.
void FieldsNamedByLabels(QWidget& window, std::string_view store::Field::*object) {
    // The member pointer picks which window's object names to read from the table, so one loop
    // serves both Add and View.
    for (const store::Field& field : store::kFields) {
        // Object names are read up to their terminating null, as only data() is passed; the
        // table's views must end at one. The caption below is passed with its size and needs none.
        QWidget* shown = window.findChild<QWidget*>(QString::fromLatin1((field.*object).data()));
        auto* label = window.findChild<QLabel*>(QString::fromLatin1(field.labelObject.data()));
        QVERIFY(shown && label);
        QCOMPARE(Name(shown), QString::fromLatin1(field.caption.data(),
                                                  qsizetype(field.caption.size())));
        QCOMPARE(label->text(), Name(shown) + ":");
        QCOMPARE(label->buddy(), shown);
    }
}

} // namespace

// Each test gets a fresh TestCase from init() and builds its windows as locals, so they are gone
// before cleanup() ends the case.
class ScreenReaderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCase> case_;

private Q_SLOTS:
    void initTestCase() { appearance::RegisterFonts(); }
    void init() { case_ = BeginCase(); }
    void cleanup() {
        // EndCase works on the case itself, so it has to come before the reset.
        EndCase(*case_);
        case_.reset();
    }

    void mainWindowIsAWindowWithNamedControls() {
        // Never shown in this test, which matters for the hidden states read below.
        MainWindow window(case_->services());
        QCOMPARE(Of(&window).role(), QAccessible::Window);
        EveryControlNamed(window);
        QCOMPARE(Name(Find<QListWidget>(window, "ListBox1")), QString("Contacts"));
        auto* schemes = Find<QComboBox>(window, "ComboBox1");
        QCOMPARE(Name(schemes), QString("Color Scheme"));
        QCOMPARE(Of(schemes).text(QAccessible::Value), schemes->currentText());
        QCOMPARE(Of(schemes).role(), QAccessible::ComboBox);
        // Only the pictures shown are read: the other schemes' are left out.
        const QList<QObject*> read = ReadChildren(window);
        // In a window not yet shown, a child can count as hidden merely because nothing has shown
        // it. Only one hidden by an explicit call must be missing: hidden and explicit gives false
        // || false, so not read; hidden but untouched gives false || true, so read. Children that
        // are windows of their own are skipped.
        for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                QCOMPARE(read.contains(child), !child->isHidden() || !child->testAttribute(
                                                                          Qt::WA_WState_ExplicitShowHide));
        for (const char* hidden : {"Blue", "Pink", "Silver", "Green",
                                   "BlueHeader", "PinkHeader", "SilverHeader", "GreenHeader"})
            if (QObject* picture = window.findChild<QWidget*>(hidden))
                QVERIFY2(!read.contains(picture), hidden);
        // Keeps the checks for absent pictures from passing on an empty list.
        QVERIFY(read.contains(Find<QListWidget>(window, "ListBox1")));
    }

    void bannerIsAButtonThatOpensAbout() {
        MainWindow window(case_->services());
        window.show();
        // Focus is given only in an active window, and the focus check below needs it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QLabel* header = Find<QLabel>(window, "Header");
        QAccessibleInterface& banner = Of(header);
        QCOMPARE(banner.role(), QAccessible::Button);
        QCOMPARE(banner.text(QAccessible::Name), QString("About Kinfolio"));
        QCOMPARE(banner.text(QAccessible::Description),
                 QString("Click here to view About information..."));
        QVERIFY(banner.state().focusable);
        QAccessibleActionInterface* actions = banner.actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Compared in native text, since the key's written form depends on the platform.
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList{QKeySequence(Qt::Key_F1).toString(QKeySequence::NativeText)});
        // A reader may focus it, though Tab doesn't stop there.
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(QApplication::focusWidget(), header);
        // The policy governs Tab and clicks, not focus set by code, so it must be unchanged after
        // the action.
        QCOMPARE(header->focusPolicy(), Qt::NoFocus);
        bool about = false;
        // Set up before the press, as a modal window may hold up doAction until it is closed.
        // Whatever window opens is closed, but only an AboutWindow sets the flag.
        OnNextModal([&about](QWidget* modal) {
            about = qobject_cast<AboutWindow*>(modal) != nullptr;
            modal->close();
        });
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(about);
    }

    void addAndViewContactFieldsAreNamedByTheirLabels() {
        // Declared before the folder and the window, so it is destroyed after both.
        platform::testing::FakeFileSystem files;
        files.AddDrive('E');
        const store::ContactsFolder folder(files, "E:\\");
        AddContactWindow add(case_->prompter, case_->scheme, folder);
        QCOMPARE(Of(&add).role(), QAccessible::Dialog);
        EveryControlNamed(add);
        FieldsNamedByLabels(add, &store::Field::addContactObject);
        // The tooltip stays the description.
        QCOMPARE(Of(add.findChild<QLineEdit*>("Edit1")).text(QAccessible::Description),
                 QString("Contact's first name."));

        ViewContactWindow view(case_->prompter, case_->scheme);
        EveryControlNamed(view);
        FieldsNamedByLabels(view, &store::Field::viewContactObject);
        QVERIFY(!ReadChildren(view).contains(view.findChild<QWidget*>("Pink")));
    }

    void aboutLinksAreLinks() {
        AboutWindow about(case_->prompter, case_->shell);
        EveryControlNamed(about);
        const QList<std::pair<const char*, QString>> links{
            {"Label2", "www.quillmere.example/kinfolio"}, {"Label6", "support@quillmere.example"}};
        for (const auto& [object, address] : links) {
            QAccessibleInterface& link = Of(about.findChild<QLabel*>(object));
            QCOMPARE(link.role(), QAccessible::Link);
            QCOMPARE(link.text(QAccessible::Name), address);
            QVERIFY(link.state().focusable);
            QVERIFY(link.actionInterface());
        }
        // Counted before the press, so the check is for exactly one more: from 0 to 1, say.
        const int opened = int(case_->shell.opened.size());
        Of(about.findChild<QLabel*>("Label6"))
            .actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        // Waits, as the address may be opened after doAction returns. A failure leaves the test
        // here, so back() is never called on an empty list.
        QTRY_COMPARE(int(case_->shell.opened.size()), opened + 1);
        QCOMPARE(case_->shell.opened.back(), std::string("mailto:support@quillmere.example"));
    }

    void noIpodMessageIsOneText() {
        NoIpodWindow window(case_->prompter, case_->scheme);
        EveryControlNamed(window);
        // Collects every static text, so a message split over several labels, or a stray extra
        // one, fails the comparison with a single entry.
        QStringList texts;
        for (QObject* child : ReadChildren(window))
            if (Of(child).role() == QAccessible::StaticText)
                texts << Name(child);
        QCOMPARE(texts, QStringList{
                            "No \u00ae iPod connected or Disk Mode not enabled. To fix this please "
                            "do one of the following: 1. Connect \u00ae iPod to computer + click "
                            "OK. 2. Click on Exit and refer to your iPod manual for instructions "
                            "on enabling Disk Mode."});
    }

    void alertIsAnAlert() {
        // The dialog is only created, not run, so nothing blocks; the unique_ptr deletes it.
        std::unique_ptr<QDialog> alert(alerts::CreateMessageDialog(
            "Something to know.", alerts::AlertType::Warning, alerts::AlertButtons::Ok));
        QCOMPARE(Of(alert.get()).role(), QAccessible::AlertMessage);
        EveryControlNamed(*alert);
    }
};

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
