// The main window: layout, start-up, the list and its buttons, removal, the scheme chooser
// and closing.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QScreen>
#include <QtTest>

#include "app/startup.h"
#include "app_fixture.h"
#include "platform/text_encoding.h"
#include "store/store.h"
#include "tests/support/fake_filesystem.h"
#include "tests/support/permissions_obeyed.h"
#include "tests/support/temp_ipod.h"

using platform::testing::FakeFileSystem;
using platform::testing::kDriveFixed;
using platform::testing::kDriveRemovable;

// Drives the real main window with simulated keys, clicks and prompts, then checks what it shows,
// what it stores and which card files are left. QtTest calls init and cleanup around each test
// function and data row, so case_, which carries the settings, the scheme and the prompter, is new
// each time. Stored settings and cards have to be in place before start-up, which reads both.
// Answers to questions are handed to the prompter or the hooks beforehand, and lastShown then
// tells what was asked or reported. A function ending in _data supplies the rows for the test of
// the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCase> case_;

private Q_SLOTS:
    // Runs once, before the first init. The layout tests compare the face QFontInfo really
    // resolves, so the fonts have to be registered before a window is created.
    void initTestCase() { appearance::RegisterFonts(); }
    void init() { case_ = BeginCase(); }
    // EndCase still works on the case, so it comes before the reset that destroys it. init then
    // fills an empty pointer.
    void cleanup() {
        EndCase(*case_);
        case_.reset();
    }

    // ---- Layout ---------------------------------------------------------------------------

    void windowIsAFramelessWhiteIpod() {
        // The structured binding only names the members of started, which owns them, so started
        // has to live as long as the names are used. The window can be null when start-up ends
        // early, hence the check before it is dereferenced.
        StartedOnIpod started(*case_);
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window->size(), QSize(257, 497));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->windowTitle(), QString("Kinfolio"));
        // QRect::center() works in whole pixels, so two rectangles with the same centre can differ
        // by a rounding step. A Manhattan length of 1 allows one pixel in x or in y, but not in
        // both.
        const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
        QVERIFY((window->frameGeometry().center() - screenCentre).manhattanLength() <= 1);
        QCOMPARE(window->font().family(), QString("MS Sans Serif"));
        QCOMPARE(window->font().pixelSize(), 11);

        // Shape1's black frame around white.
        const QImage picture = window->grab().toImage();
        // With a size of 257 by 497 the last pixel is (256, 496), so these two checks cover
        // opposite corners of the frame. The points at x = 0 and x = 1 in row 300 then show where
        // black ends and white begins.
        QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(256, 496), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(128, 0), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(0, 300), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(1, 300), QColor(Qt::white)); // one pixel wide
        QCOMPARE(picture.pixelColor(5, 300), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(250, 490), QColor(Qt::white));
        // Activation comes from the window system through the event loop, some time after the
        // window is shown, so the check is repeated until it holds or times out.
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
    }

    // Each row gives its values in the order of the columns. An empty text or face means that this
    // is not compared for the widget, while an empty hint is compared and requires that there is
    // no tool tip.
    void componentsArePlacedAsDrawn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("face");
        QTest::addColumn<bool>("bold");
        const QString none;
        QTest::newRow("Main") << "Main" << QRect(24, 56, 210, 422) << none << none << none << false;
        QTest::newRow("Header") << "Header" << QRect(0, 0, 257, 57) << none
                                << "Click here to view About information..." << none << false;
        QTest::newRow("Shape1") << "Shape1" << QRect(0, 0, 257, 497) << none << none << none
                                << false;
        QTest::newRow("Label6") << "Label6" << QRect(40, 443, 80, 13) << "Color Scheme:" << none
                                << "Tahoma" << true;
        QTest::newRow("ComboBox1") << "ComboBox1" << QRect(128, 440, 94, 21) << none
                                   << "Change the color scheme of Kinfolio."
                                   << "Tahoma" << false;
        QTest::newRow("Button1") << "Button1" << QRect(112, 302, 33, 25) << "E&xit"
                                 << "Exit Kinfolio"
                                 << "Tahoma" << false;
        // The two escaped bytes are the UTF-8 form of the registered sign, so the literal has to
        // go through fromUtf8. A hex escape takes in all hex digits that follow it, and the space
        // after the last one is what ends it here.
        QTest::newRow("Button2") << "Button2" << QRect(91, 258, 75, 25) << "&Add"
                                 << QString::fromUtf8("Add a new contact to \xc2\xae iPod.")
                                 << "Tahoma" << false;
        QTest::newRow("Button3") << "Button3" << QRect(91, 346, 75, 25) << "&Remove"
                                 << QString::fromUtf8("Remove selected contact from \xc2\xae iPod.")
                                 << "Tahoma" << false;
        QTest::newRow("Button5") << "Button5" << QRect(55, 302, 45, 25) << "&View"
                                 << "View the information of the selected contact."
                                 << "Tahoma" << false;
        QTest::newRow("Button4") << "Button4" << QRect(157, 302, 45, 25) << "&Export"
                                 << "Export selected contact to vCard file."
                                 << "Tahoma" << false;
        QTest::newRow("ListBox1")
            << "ListBox1" << QRect(67, 90, 125, 95) << none
            << "Double click a contact from the list to view it's information."
            << "Tahoma" << true;
    }
    // Starts a new window for each row and looks the widget up by its object name. Geometry,
    // visibility and tool tip are compared for all rows, while the rest depends on the widget's
    // class and on which columns are filled.
    void componentsArePlacedAsDrawn() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QFETCH(QString, face);
        QFETCH(bool, bold);
        StartedOnIpod started(*case_);
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        auto* widget = Find<QWidget>(*window, name.toLatin1());
        QCOMPARE(widget->geometry(), geometry);
        QVERIFY(widget->isVisible());
        QCOMPARE(widget->toolTip(), hint);
        // Only buttons and labels have their text compared. The list and the combo box match
        // neither cast, and labels that carry a picture have an empty text in their row and are
        // passed over.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty()) {
            QCOMPARE(label->text(), text);
        }
        if (!face.isEmpty()) {
            QCOMPARE(widget->font().family(), face);
            QCOMPARE(widget->font().pixelSize(), 11);
            QCOMPARE(widget->font().bold(), bold);
            // The face really drawn, not only the one asked for.
            const QFontInfo drawn(widget->font());
            QCOMPARE(drawn.family(), face);
            QCOMPARE(drawn.bold(), bold);
            QCOMPARE(drawn.pixelSize(), 11);
            // styleStrategy holds combined flags, so the one flag is masked out rather than
            // compared for equality.
            QVERIFY(widget->font().styleStrategy() & QFont::NoAntialias);
        }
    }

    void drawingOrderAndHolders() {
        StartedOnIpod started(*case_);
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        // Children are drawn in creation order: later ones lie above earlier ones.
        const QStringList order{"SilverHeader", "PinkHeader", "GreenHeader", "BlueHeader",
                                "Shape1",       "Blue",       "Silver",      "Pink",
                                "Green",        "Main",       "Label6",      "Header",
                                "ComboBox1",    "Button1",    "Button2",     "Button3",
                                "Button5",      "Button4",    "ListBox1"};
        // children() lists child objects in the order they were added to the parent. Filtering by
        // the expected names ignores helper objects without letting a listed widget go missing: a
        // missing or repeated name makes the lists differ.
        QStringList actual;
        for (QObject* child : window->children())
            if (order.contains(child->objectName()))
                actual << child->objectName();
        QCOMPARE(actual, order);

        // Each scheme has two hidden labels that hold its pictures: one named after the scheme,
        // such as "Pink", for the body, and one with "Header" added, "PinkHeader", for the banner.
        // The resource files follow the same pattern, with "Main" and "Header" after the scheme.
        for (const char* scheme : {"Blue", "Pink", "Green", "Silver"}) {
            const QString body = scheme, banner = QString(scheme) + "Header";
            auto* bodyHolder = Find<QLabel>(*window, body.toLatin1());
            auto* bannerHolder = Find<QLabel>(*window, banner.toLatin1());
            for (QLabel* holder : {bodyHolder, bannerHolder}) {
                // isHidden() is true only for a widget hidden itself, whereas !isVisible() would
                // also hold for a child of a hidden window.
                QVERIFY(holder->isHidden());
                QVERIFY(!holder->isEnabled());
            }
            // Start-up decodes the pictures of the scheme it shows and no others.
            const bool shown = case_->scheme.name == scheme;
            // The pixmaps are looked at before HolderPicture is asked for the same holders, so the
            // check sees them as start-up left them. HolderPicture has to give the full picture
            // even for a holder whose pixmap was null here.
            QCOMPARE(bodyHolder->pixmap().isNull(), !shown);
            QCOMPARE(bannerHolder->pixmap().isNull(), !shown);
            // The body holder has the same size as Main but not the same place: it is at (23, 59)
            // and Main at (24, 56). Only the picture is shared, so the two positions are
            // independent.
            QCOMPARE(bodyHolder->geometry(), QRect(23, 59, 210, 422));
            QCOMPARE(appearance::HolderPicture(*bodyHolder).size(), QSize(210, 422));
            QCOMPARE(bannerHolder->geometry(), QRect(0, 0, 257, 57));
            QCOMPARE(appearance::HolderPicture(*bannerHolder).size(), QSize(257, 57));
            QCOMPARE(appearance::HolderPicture(*bodyHolder).toImage(),
                     QImage(QString(":/pictures/%1Main.jpg").arg(scheme)));
            QCOMPARE(appearance::HolderPicture(*bannerHolder).toImage(),
                     QImage(QString(":/pictures/%1Header.jpg").arg(scheme)));
        }
        QCOMPARE(Find<QWidget>(*window, "Header")->cursor().shape(), Qt::PointingHandCursor);
        auto* list = Find<QListWidget>(*window, "ListBox1");
        QCOMPARE(list->palette().color(QPalette::Base), QColor(209, 218, 233));
        QCOMPARE(list->frameShape(), QFrame::NoFrame);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        auto* combo = Find<QComboBox>(*window, "ComboBox1");
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->count(), 4);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{"Blue", "Pink", "Green", "Silver"}));
        // The drop-down list is laid out when it is shown, so the row height is measured while the
        // popup is open. The popup appears through the event loop, hence the retry.
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        QCOMPARE(combo->view()->visualRect(combo->model()->index(2, 0)).height(), 13);
        combo->hidePopup();
    }

    // A contact is selected first because Qt passes over disabled widgets when Tab is pressed and
    // ignores their access keys. Without the selection the three card buttons would be missing
    // from the chain and Alt+R would do nothing.
    void tabOrderAndAccessKeys() {
        StartedOnIpod started(*case_, {"Jane Doe"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));

        Find<QWidget>(*window, "Button2")->setFocus();
        // The chain starts with the focused widget and adds one name for each of seven Tab
        // presses, which makes eight. The eighth is Button2 again, which proves that the seven
        // widgets form a closed circle. Each press goes to the widget that has the focus at that
        // moment, as real typing would.
        QStringList chain{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain << QApplication::focusWidget()->objectName();
        }
        // Button4 comes before Button5 here although Button5 is created first, so the tab order is
        // not simply the creation order.
        QCOMPARE(chain, (QStringList{"Button2", "Button3", "Button4", "Button5", "Button1",
                                     "ComboBox1", "ListBox1", "Button2"}));

        // Alt+R asks the removal question.
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::No);
        QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(case_->prompter.lastShown().alertCount, 1);
        const QStringList captions{"&Add", "&Remove", "&View", "&Export", "E&xit"};
        const QList<QKeySequence> keys{QKeySequence("Alt+A"), QKeySequence("Alt+R"),
                                       QKeySequence("Alt+V"), QKeySequence("Alt+E"),
                                       QKeySequence("Alt+X")};
        // Alt+R and Alt+X are really pressed in this test; the others are checked through their
        // captions. mnemonic() derives the key from the letter after the ampersand, so "E&xit"
        // gives Alt+X.
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(QKeySequence::mnemonic(captions[i]), keys[i]);
        // Alt+X closes the window.
        QTest::keyClick(window.get(), Qt::Key_X, Qt::AltModifier);
        QTRY_VERIFY(!window->isVisible());
    }

    // ---- Start-up ---------------------------------------------------------------------------

    void startUpLoadsShowsFindsThenLists() {
        // The removable drive already holds two cards but no iPod_Control folder, so the first
        // search finds no iPod and the prompt comes. The callback adds the folder and the
        // CheckAgain answer leads to a second search, which succeeds.
        FakeFileSystem files;
        files.AddDrive('C', kDriveFixed);
        files.AddDrive('E', kDriveRemovable);
        files.AddFile("E:\\Contacts\\Zoe Ray.vcf", "x");
        files.AddFile("E:\\Contacts\\Al Bo.vcf", "x");
        PrivateSettings::Store("Pink");

        // The iPod comes only after the No iPod window: by then the scheme is loaded and
        // shown, and the list not filled yet.
        QString schemeAtPrompt, comboAtPrompt;
        // These start with values the test does not expect, so a callback that never ran or found
        // no window fails the comparisons below.
        bool pinkShownAtPrompt = false;
        int entriesAtPrompt = -1;
        RecordingHooks hooks(files);
        hooks.answers = {store::NoIpodChoice::CheckAgain};
        hooks.onPrompt = [&] {
            schemeAtPrompt = QString::fromStdString(case_->scheme.name);
            // StartMainWindow has not returned yet, so the test has no pointer to the window. It
            // is found among the application's top-level widgets instead, which include hidden
            // ones.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* form = qobject_cast<MainWindow*>(w)) {
                    comboAtPrompt = Find<QComboBox>(*form, "ComboBox1")->currentText();
                    pinkShownAtPrompt =
                        SamePicture(*Find<QLabel>(*form, "Main"), *Find<QLabel>(*form, "Pink")) &&
                        SamePicture(*Find<QLabel>(*form, "Header"),
                                    *Find<QLabel>(*form, "PinkHeader"));
                    entriesAtPrompt = Find<QListWidget>(*form, "ListBox1")->count();
                    // A failed QVERIFY leaves only the function it stands in, here the callback.
                    // QtTest still records the failure for the running test.
                    QVERIFY(!form->isVisible());
                }
            }
            // Added last, after the state has been noted, and before the prompt returns its
            // answer.
            files.AddFolder("E:\\iPod_Control");
        };
        auto window = StartMainWindow(*case_, hooks);
        QVERIFY(window);
        QCOMPARE(hooks.prompts, 1);
        QCOMPARE(schemeAtPrompt, QString("Pink"));
        QCOMPARE(comboAtPrompt, QString("Pink"));
        QVERIFY(pinkShownAtPrompt);
        QCOMPARE(entriesAtPrompt, 0);
        // Zoe's card was added first, so this order comes from sorting and not from the folder.
        QCOMPARE(Entries(*window), (QStringList{"Al Bo", "Zoe Ray"}));
        QCOMPARE(window->ContactsFolder().Path(), std::string("E:\\Contacts\\"));
        QVERIFY(hooks.exitCodes.empty());
    }

    // Follows several failed searches. Each CheckAgain answer leads to another search, and the
    // empty but plugged iPod at the end shows the placeholder instead of a contact.
    void noIpodWindowRetriesUntilFound() {
        TempIpod ipod(false);
        RecordingHooks hooks(ipod);
        hooks.answers = {store::NoIpodChoice::CheckAgain, store::NoIpodChoice::CheckAgain,
                         store::NoIpodChoice::CheckAgain};
        hooks.onPrompt = [&] {
            // The count seen here is that of the prompts before this one: it reads 0, 1 and then
            // 2. The iPod is therefore plugged in during the third prompt, the search after it
            // succeeds, and the total below is 3.
            if (hooks.prompts == 2)
                ipod.Plug();
        };
        auto window = StartMainWindow(*case_, hooks);
        QVERIFY(window);
        QCOMPARE(hooks.prompts, 3);
        QCOMPARE(Entries(*window), QStringList{"No Contacts"});
    }

    void exitInNoIpodWindowEndsAtOnceWithCodeOne_data() {
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("first run") << true;
        QTest::newRow("stored Blue") << false;
    }
    // One retry and then Exit, so two prompts. Start-up must hand back no window, report code 1
    // once through the hooks and show no error.
    void exitInNoIpodWindowEndsAtOnceWithCodeOne() {
        QFETCH(bool, firstRun);
        if (!firstRun)
            PrivateSettings::Store("Blue");
        TempIpod ipod(false);
        RecordingHooks hooks(ipod);
        hooks.answers = {store::NoIpodChoice::CheckAgain, store::NoIpodChoice::Exit};
        auto window = StartMainWindow(*case_, hooks);
        QVERIFY(!window);
        QCOMPARE(hooks.prompts, 2);
        QCOMPARE(hooks.exitCodes, std::vector<int>{1});
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        // On a first run "Green" is stored although no window was ever shown or closed, so the
        // default is written while loading. A scheme stored earlier stays as it was.
        QCOMPARE(PrivateSettings::Stored(),
                 std::optional<std::string>(firstRun ? "Green" : "Blue"));
        // A window object may still exist at this point, as long as it is not visible.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<MainWindow*>(w) || !w->isVisible());
    }

    void runEndsWithCodeZeroAndShowsStartUpErrors() {
        // A setting that isn't text can't be loaded: the error is shown, the window still
        // comes, and the code is 0.
        {
            QDir(case_->settings.path()).mkpath("Quillmere Software");
            // The file is written by hand because the store function takes a single text. The
            // comma turns the INI value into a list of two strings, so it can't be read as one
            // scheme name.
            TempIpod::Write(case_->settings.path() + "/Quillmere Software/Kinfolio.conf",
                            "[General]\nScheme=Blue, Pink\n");
            TempIpod ipod;
            RecordingHooks hooks(ipod);
            // RunMainWindow doesn't return until the window has closed, so the closing has to be
            // queued beforehand. The timer fires inside the event loop, and QTRY_VERIFY keeps
            // handling events until the window is visible.
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(WindowOfClass<MainWindow>() &&
                            WindowOfClass<MainWindow>()->isVisible());
                WindowOfClass<MainWindow>()->close();
            });
            QCOMPARE(RunMainWindow(case_->services(), hooks.hooks()), 0);
            QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
            QVERIFY(case_->prompter.lastShown().exceptionMessage.find("Kinfolio.conf") !=
                    std::string::npos);
        }
        // A normal run: the window closes, the scheme is stored, the code is 0.
        {
            PrivateSettings::Store("Silver");
            // The first block left an exceptionCount of 1 in the same prompter. Without this reset
            // the check for 0 below would count that old error.
            case_->prompter.lastShown() = alerts::LastShown{};
            TempIpod ipod;
            RecordingHooks hooks(ipod);
            bool closed = false;
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(WindowOfClass<MainWindow>() &&
                            WindowOfClass<MainWindow>()->isVisible());
                // close() returns whether the window accepted the request, which is checked after
                // the run has ended.
                closed = WindowOfClass<MainWindow>()->close();
            });
            QCOMPARE(RunMainWindow(case_->services(), hooks.hooks()), 0);
            QVERIFY(closed);
            QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
            QCOMPARE(PrivateSettings::Stored(), std::optional<std::string>("Silver"));
        }
    }

    // Whatever the settings file holds, the program reaches its main window in "Green",
    // says once which file it could not read, and keeps that file beside the new one.
    void unreadableSettingsFileStillReachesTheMainWindow_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The kind says how the obstacle is set up: 0 writes the bytes to the file, 1 puts a
        // folder where the file belongs, and 2 writes the bytes and then takes all permissions
        // away.
        QTest::addColumn<int>("kind");
        QByteArray random;
        // A fixed start value gives the same 3000 bytes in every run, so a failure can be
        // repeated. The unsigned arithmetic wraps at 32 bits and the top 8 bits become the byte.
        // The first step is 7 * 1664525 + 1013904223 = 1025555898, and shifting that right by 24
        // gives 61.
        quint32 state = 7;
        for (int i = 0; i < 3000; ++i) {
            state = state * 1664525u + 1013904223u;
            random += char(state >> 24);
        }
        QTest::newRow("section without its bracket") << QByteArray("[General\nScheme=Pink\n") << 0;
        QTest::newRow("folder in the file's place") << QByteArray() << 1;
        QTest::newRow("no permission") << QByteArray("[General]\nScheme=Pink\n") << 2;
        QTest::newRow("value of another kind") << QByteArray("[General]\nScheme=1, 2\n") << 0;
        QTest::newRow("random bytes") << random << 0;
    }
    // Sets up the obstacle, runs the whole program once and looks at three things: the scheme
    // shown, the single message, and the two files left on disk.
    void unreadableSettingsFileStillReachesTheMainWindow() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        const QString folder = case_->settings.path() + "/Quillmere Software";
        const QString file = folder + "/Kinfolio.conf";
        const QString kept = file + ".unreadable";
        // For kind 1 the settings file's own name becomes a folder with a subfolder in it. The
        // subfolder serves as a mark by which the folder is recognised after it has been moved.
        QDir(case_->settings.path())
            .mkpath(kind == 1 ? "Quillmere Software/Kinfolio.conf/inside" : "Quillmere Software");
        if (kind != 1)
            TempIpod::Write(file, bytes);
        if (kind == 2)
            QFile::setPermissions(file, {});
        TempIpod ipod;
        RecordingHooks hooks(ipod);
        // Read in the callback while the window is still open, because the window is no longer
        // available once RunMainWindow has returned.
        QString comboShown;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(WindowOfClass<MainWindow>() && WindowOfClass<MainWindow>()->isVisible());
            comboShown = Find<QComboBox>(*WindowOfClass<MainWindow>(), "ComboBox1")->currentText();
            WindowOfClass<MainWindow>()->close();
        });
        int code = -1;
        {
            // Root can read a file whatever its permissions say, which would make kind 2 an
            // ordinary readable file. The inner block limits the lifetime of this object to the
            // run itself, and the row is skipped when the override can't be given up. The other
            // rows don't depend on it.
            PermissionsObeyed obeyed;
            if (kind == 2 && !obeyed.Works())
                QSKIP("can't give up root's permission override");
            code = RunMainWindow(case_->services(), hooks.hooks());
        }
        QCOMPARE(code, 0);
        QVERIFY(hooks.exitCodes.empty());
        QCOMPARE(comboShown, QStringLiteral("Green"));
        // Exactly one message, and it has to name both paths: the file that could not be read and
        // the place where it is kept.
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
        const std::string message = case_->prompter.lastShown().exceptionMessage;
        QVERIFY2(message.find(file.toStdString()) != std::string::npos, message.c_str());
        QVERIFY2(message.find(kept.toStdString()) != std::string::npos, message.c_str());
        // The old file is kept as it was; the new one holds the scheme and nothing else.
        if (kind == 1) {
            // Finding the subfolder under the new name shows that the folder was moved with its
            // contents, not replaced by an empty one.
            QVERIFY(QFileInfo(kept + "/inside").isDir());
        } else {
            // In the row without permission the kept file still has none, so the owner's rights
            // are given back before it is opened for comparison.
            QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
            QFile old(kept);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), bytes);
        }
        QFile fresh(file);
        QVERIFY(fresh.open(QIODevice::ReadOnly));
        // The whole file is compared, so nothing of the old content may be carried over. In the
        // first row the old file named Pink and the new one still says Green.
        QCOMPARE(fresh.readAll(), QByteArray("[General]\nScheme=Green\n"));
    }

    // ---- The card encoding setting ---------------------------------------------------------

    // "CardEncoding" beside the scheme chooses the encoding of the cards before they are
    // listed; an unknown name is said once, naming the file and the name, and the system's
    // encoding is used. Nothing writes the value: closing keeps it as the user set it.
    void cardEncodingSetting_data() {
        QTest::addColumn<QString>("stored"); // empty: no value at all
        QTest::addColumn<QString>("used");   // empty: the system's
        QTest::addColumn<bool>("complaint");
        QTest::newRow("none") << QString() << QString() << false;
        QTest::newRow("Central European") << "windows-1250"
                                          << "windows-1250" << false;
        QTest::newRow("iconv's other spelling") << "ISO-8859-15"
                                                << "ISO-8859-15" << false;
        QTest::newRow("unknown") << "no-such-encoding" << QString() << true;
        QTest::newRow("not 8-bit") << "UTF-16LE" << QString() << true;
    }
    // The settings are written first, then the iPod search is made to fail once so that the prompt
    // gives a look at the state between loading the settings and listing the cards.
    void cardEncodingSetting() {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QFETCH(bool, complaint);
        PrivateSettings::Store("Pink");
        if (!stored.isEmpty())
            PrivateSettings::StoreValue("CardEncoding", stored.toStdString());
        // Judged before the iPod is searched for, and so before any card is listed.
        TempIpod ipod(false);
        // Starts at -1 so that a prompt that never came is told apart from one that came without a
        // complaint.
        int complaintsAtPrompt = -1;
        RecordingHooks hooks(ipod);
        hooks.answers = {store::NoIpodChoice::CheckAgain};
        hooks.onPrompt = [&] {
            complaintsAtPrompt = case_->prompter.lastShown().exceptionCount;
            ipod.Plug();
            ipod.AddCard("Jane Doe");
        };
        auto window = StartMainWindow(*case_, hooks);
        QVERIFY(window);
        QCOMPARE(Entries(*window), QStringList{"Jane Doe"});
        const std::string expected =
            used.isEmpty() ? platform::SystemCardEncoding() : used.toStdString();
        // The complaint is already there at the prompt, and the count after start-up is the same,
        // so listing the cards does not repeat it.
        QCOMPARE(complaintsAtPrompt, complaint ? 1 : 0);
        // An accepted name is kept in the spelling the user stored. After a complaint, or without
        // a value, the system's encoding is in use.
        QCOMPARE(window->ContactsFolder().CardEncoding(), expected);
        QCOMPARE(case_->prompter.lastShown().exceptionCount, complaint ? 1 : 0);
        if (complaint) {
            const QString message =
                QString::fromStdString(case_->prompter.lastShown().exceptionMessage);
            QVERIFY2(message.contains(case_->settings.file()), qPrintable(message));
            QVERIFY2(message.contains("\"" + stored + "\""), qPrintable(message));
            QVERIFY2(message.contains("CardEncoding"), qPrintable(message));
        }

        // Changing the scheme from Pink to Green makes the closing write something visible. Only
        // because "Green" is then found in the settings does the unchanged CardEncoding show that
        // a write leaves it alone.
        auto* combo = Find<QComboBox>(*window, "ComboBox1");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down); // Green
        ClickButton(*window, "Button1");
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(PrivateSettings::Stored(), std::optional<std::string>("Green"));
        QCOMPARE(PrivateSettings::StoredValue("CardEncoding"), stored.toStdString());
        QCOMPARE(case_->prompter.lastShown().exceptionCount, complaint ? 1 : 0);
    }

    // ---- The list and the card buttons ---------------------------------------------------

    void firstShowIsSortedWithNothingSelected() {
        // The names mix upper and lower case at the start. Comparing character codes would give
        // Adam, Jane, bob, zed, so the expected order shows that letter case is ignored in
        // sorting.
        StartedOnIpod started(*case_, {"zed Brown", "Adam Brown", "bob Carr", "Jane Doe"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        QCOMPARE(Entries(*window),
                 (QStringList{"Adam Brown", "bob Carr", "Jane Doe", "zed Brown"}));
        auto* list = Find<QListWidget>(*window, "ListBox1");
        QVERIFY(list->selectedItems().isEmpty());
        // Checked beside the selection because Qt keeps the current row separately: a list can
        // have a current row with nothing selected.
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
        QVERIFY(!window->ListIsPlaceholder());
        QCOMPARE(list->visualItemRect(list->item(1)).height(), 13);
    }

    void clickingOrArrowKeysEnableTheCardButtons() {
        StartedOnIpod started(*case_, {"Adam Brown", "Jane Doe"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));

        // The refresh drops the selection made by the click, so the arrow key starts from an empty
        // selection and has to enable the buttons on its own.
        window->ListRefresh();
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
        auto* list = Find<QListWidget>(*window, "ListBox1");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(!list->selectedItems().isEmpty());
        QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));
    }

    // A Windows list box keeps its one selected entry: no click or key empties it, so the card
    // buttons stay enabled exactly while a contact is selected.
    void selectionCantBeEmptied_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Ctrl+click on the selected entry") << "ctrl-click";
        QTest::newRow("Ctrl+Space on the selected entry") << "ctrl-space";
        QTest::newRow("click below the entries") << "click-below";
        QTest::newRow("Ctrl+click below the entries") << "ctrl-click-below";
        QTest::newRow("clearSelection") << "clear";
    }
    // Selects the second of two entries, tries one way to empty the selection and checks that the
    // same entry is still selected. The removal at the end shows that the window also acts on that
    // entry.
    void selectionCantBeEmptied() {
        QFETCH(QString, way);
        StartedOnIpod started(*case_, {"Adam Brown", "Jane Doe"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        auto* list = Find<QListWidget>(*window, "ListBox1");
        ClickEntry(*window, "Jane Doe");
        QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));

        const QRect entry = list->visualItemRect(EntryNamed(*window, "Jane Doe"));
        // "Jane Doe" is the last entry, and rows are 13 pixels high, so 30 pixels below its bottom
        // edge lies past the entries. The two checks that follow make sure the point is inside the
        // list and on no entry.
        const QPoint below(entry.center().x(), entry.bottom() + 30);
        QVERIFY(list->viewport()->rect().contains(below));
        QVERIFY(!list->itemAt(below));
        if (way == "ctrl-click") {
            // Mouse events go to the viewport, because visualItemRect gives viewport coordinates
            // and an item view handles its clicks there. Keys go to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              entry.center());
        } else if (way == "ctrl-space") {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        } else if (way == "click-below") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        } else if (way == "ctrl-click-below") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, below);
        } else {
            list->clearSelection();
        }
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->text(), QString("Jane Doe"));
        QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));

        // And the selected contact is the one acted on.
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Yes);
        ClickButton(*window, "Button3");
        QCOMPARE(case_->prompter.lastShown().alertText,
                 std::string("Are you sure you want to delete the following contact?\n\nJane Doe"));
        QCOMPARE(ipod.cards(), QStringList{"Adam Brown.vcf"});
        // A refill is the one way to an empty selection.
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
    }

    // With an empty iPod the list shows one line that is not a contact. Neither clicking it nor
    // double clicking it may enable a button, ask a question or open a file dialog.
    void placeholderChangesNothing() {
        StartedOnIpod started(*case_);
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        QCOMPARE(Entries(*window), QStringList{"No Contacts"});
        QVERIFY(window->ListIsPlaceholder());
        ClickEntry(*window, "No Contacts");
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
        DoubleClickEntry(*window, "No Contacts");
        // The buttons are disabled and would ignore a click, so the handlers are called directly.
        // That shows they check for the placeholder themselves and don't rely on the buttons being
        // disabled.
        alerts::Guard(case_->prompter, [&] { window->viewClicked(); });
        alerts::Guard(case_->prompter, [&] { window->exportClicked(); });
        QCOMPARE(case_->prompter.lastShown().alertCount, 0);
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 0);
        QCOMPARE(case_->prompter.lastShown().fileDialogCount, 0);
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
    }

    // The two rows put the contact at either position: "No Contacts" sorts before "Zed Brown" and
    // after "Adam Brown". Neither its text nor its place in the list may make it count as the
    // placeholder.
    void contactNamedNoContactsIsAContact_data() {
        QTest::addColumn<QString>("other");
        QTest::newRow("sorting first") << "Zed Brown";
        QTest::newRow("sorting second") << "Adam Brown";
    }
    void contactNamedNoContactsIsAContact() {
        QFETCH(QString, other);
        StartedOnIpod started(*case_, {"No Contacts", other});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        QVERIFY(!window->ListIsPlaceholder());
        for (const QString& name : {QString("No Contacts"), other}) {
            // Empties the selection before each click, so the enabled buttons are the result of
            // this click and not left over from the one before.
            window->ListRefresh();
            ClickEntry(*window, name);
            QCOMPARE(CardButtons(*window), (QList<bool>{true, true, true}));
        }
        window->ListRefresh();
        ClickEntry(*window, "No Contacts");
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Yes);
        ClickButton(*window, "Button3");
        QCOMPARE(ipod.cards(), QStringList{other + ".vcf"});
        QCOMPARE(Entries(*window), QStringList{other});
    }

    // ---- Removal ---------------------------------------------------------------------------

    void removalAsksAndRefreshesWhateverTheAnswer_data() {
        QTest::addColumn<alerts::AlertAnswer>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Yes") << alerts::AlertAnswer::Yes << true;
        QTest::newRow("No") << alerts::AlertAnswer::No << false;
        QTest::newRow("closed from the title bar") << alerts::AlertAnswer::Cancel << false;
    }
    // Clicks Remove once for each possible answer. Only Yes deletes the card, but the list is
    // filled again in all three cases, which is seen from the empty selection and the disabled
    // buttons.
    void removalAsksAndRefreshesWhateverTheAnswer() {
        QFETCH(alerts::AlertAnswer, answer);
        QFETCH(bool, deleted);
        StartedOnIpod started(*case_, {"Adam Brown", "Jane Doe"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        case_->prompter.SetNextAnswer(answer);
        ClickButton(*window, "Button3");

        const alerts::LastShown& shown = case_->prompter.lastShown();
        QCOMPARE(shown.alertCount, 1);
        QCOMPARE(shown.alertText,
                 std::string("Are you sure you want to delete the following contact?\n\nJane Doe"));
        QCOMPARE(shown.alertCaption, std::string("Kinfolio - Remove Contact"));
        QVERIFY(shown.alertType == alerts::AlertType::Warning);
        QCOMPARE(shown.alertButtons, alerts::AlertButtons::YesNo);
        const QStringList left =
            deleted ? QStringList{"Adam Brown"} : QStringList{"Adam Brown", "Jane Doe"};
        // The pattern matches the end of each name, so the replacement appends the extension:
        // "Adam Brown" becomes "Adam Brown.vcf". replaceInStrings changes the list it is called
        // on, so a copy is used and left stays usable for the next comparison.
        QCOMPARE(ipod.cards(), QStringList(left).replaceInStrings(QRegularExpression("$"), ".vcf"));
        QCOMPARE(Entries(*window), left);
        QVERIFY(Find<QListWidget>(*window, "ListBox1")->selectedItems().isEmpty());
        QCOMPARE(CardButtons(*window), (QList<bool>{false, false, false}));
    }

    void removingTheLastContactLeavesThePlaceholder() {
        StartedOnIpod started(*case_, {"Jane Doe"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Yes);
        ClickButton(*window, "Button3");
        QCOMPARE(Entries(*window), QStringList{"No Contacts"});
        // The text alone could also be a contact's name, so the window is asked as well.
        QVERIFY(window->ListIsPlaceholder());
    }

    // The folder disappears after the contact has been selected and before the removal is
    // confirmed. The failure is reported once with the folder's path, and the list keeps its old
    // entries instead of showing the placeholder.
    void unpluggedIpodIsReportedNamingTheFolder() {
        StartedOnIpod started(*case_, {"Jane Doe"});
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        ClickEntry(*window, "Jane Doe");
        ipod.RemoveContactsFolder();
        case_->prompter.SetNextAnswer(alerts::AlertAnswer::Yes);
        ClickButton(*window, "Button3");
        QCOMPARE(case_->prompter.lastShown().exceptionCount, 1);
        QVERIFY2(QString::fromStdString(case_->prompter.lastShown().exceptionMessage)
                     .contains(ipod.contacts()),
                 case_->prompter.lastShown().exceptionMessage.c_str());
        QCOMPARE(Entries(*window), QStringList{"Jane Doe"});
    }

    // ---- Schemes and closing ---------------------------------------------------------------

    void choosingASchemeChangesBodyAndBannerAtOnce() {
        // A first start shows Green, at index 2 of Blue, Pink, Green, Silver. Two steps up go
        // through Pink to Blue, and the mouse then picks index 3, Silver. After each change the
        // two visible labels are compared with the hidden holders of that scheme.
        StartedOnIpod started(*case_);
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        auto* combo = Find<QComboBox>(*window, "ComboBox1");
        auto* main = Find<QLabel>(*window, "Main");
        auto* header = Find<QLabel>(*window, "Header");
        QCOMPARE(combo->currentText(), QString("Green"));
        QVERIFY(SamePicture(*main, *Find<QLabel>(*window, "Green")));
        QVERIFY(SamePicture(*header, *Find<QLabel>(*window, "GreenHeader")));

        // Arrow keys: each step counts.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(combo->currentText(), QString("Pink"));
        QCOMPARE(case_->scheme.name, std::string("Pink"));
        QVERIFY(SamePicture(*main, *Find<QLabel>(*window, "Pink")));
        QVERIFY(SamePicture(*header, *Find<QLabel>(*window, "PinkHeader")));
        QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(case_->scheme.name, std::string("Blue"));
        QVERIFY(SamePicture(*main, *Find<QLabel>(*window, "Blue")));
        QVERIFY(SamePicture(*header, *Find<QLabel>(*window, "BlueHeader")));

        // The mouse, through the drop-down list.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        // The position of a row is known only once the popup is laid out, so it is asked for after
        // the view has become visible.
        const QRect silver = view->visualRect(view->model()->index(3, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, silver.center());
        QTRY_COMPARE(combo->currentText(), QString("Silver"));
        QCOMPARE(case_->scheme.name, std::string("Silver"));
        QVERIFY(SamePicture(*main, *Find<QLabel>(*window, "Silver")));
        QVERIFY(SamePicture(*header, *Find<QLabel>(*window, "SilverHeader")));
        // Choosing changes nothing stored until the window closes.
        QCOMPARE(PrivateSettings::Stored(), std::optional<std::string>("Green"));
    }

    void everyWayOfClosingStoresTheScheme_data() {
        QTest::addColumn<bool>("exitButton");
        QTest::newRow("Exit button") << true;
        QTest::newRow("closed by the system") << false;
    }
    // Changes the scheme, closes the window in one of two ways and checks that both store the last
    // choice.
    void everyWayOfClosingStoresTheScheme() {
        QFETCH(bool, exitButton);
        StartedOnIpod started(*case_);
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        auto* combo = Find<QComboBox>(*window, "ComboBox1");
        combo->setFocus();
        // From Green the keys lead to Pink, back to Green and on to Silver. Passing through other
        // schemes shows that the last one is stored, not the first change.
        QTest::keyClick(combo, Qt::Key_Up); // Pink
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down); // Silver
        QCOMPARE(case_->scheme.name, std::string("Silver"));
        if (exitButton)
            ClickButton(*window, "Button1");
        else
            window->windowHandle()->close(); // as a window manager or the task bar asks
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(PrivateSettings::Stored(), std::optional<std::string>("Silver"));
    }

    void unknownStoredSchemeShowsNothingAndIsKept_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        QTest::newRow("Purple") << "Purple";
        QTest::newRow("other letter case") << "pink";
    }
    // A stored name that matches no scheme is not replaced by a default: the combo box has no
    // current entry and both labels stay without a picture. Closing then leaves the stored text as
    // it was. The row "pink" shows that names are compared with regard to letter case.
    void unknownStoredSchemeShowsNothingAndIsKept() {
        QFETCH(QString, stored);
        PrivateSettings::Store(stored.toStdString());
        StartedOnIpod started(*case_);
        auto& [ipod, hooks, window] = started;
        QVERIFY(window);
        auto* combo = Find<QComboBox>(*window, "ComboBox1");
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(Find<QLabel>(*window, "Main")->pixmap().isNull());
        QVERIFY(Find<QLabel>(*window, "Header")->pixmap().isNull());
        window->close();
        QCOMPARE(PrivateSettings::Stored(), std::optional<std::string>(stored.toStdString()));
    }
};

int main(int argc, char** argv) {
    // Widgets and fonts need the application object, so it is created before the test object and
    // outlives it.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kinfolio");
    MainWindowTest test;
    // qExec runs the private slots as tests and returns a failure count, so the process ends with
    // 0 only when no test failed.
    return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_test.moc"
