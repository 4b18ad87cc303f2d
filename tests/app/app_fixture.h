#pragma once
// What every in-process test of the main window shares: a private settings folder, a prompter
// that never blocks (answers are queued, anything unexpected is counted, sounds recorded), a
// shell that records, and the main window started with start-up hooks that never end the test
// process.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "appearance/appearance.h"
#include "desktop/settings.h"
#include "platform/filesystem.h"
#include "tests/support/memory_passwords.h"
#include "tests/support/fake_devices.h"
#include "tests/support/on_next_modal.h"
#include "tests/support/quiet_prompter.h"
#include "tests/support/recording_shell.h"
#include "tests/support/temp_ipod.h"
#include "tests/support/widgets.h"
#include "windowkit/alerts.h"

// A fresh, empty per-user settings folder for the life of the object.
class PrivateSettings {
public:
    PrivateSettings() {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
        qputenv("HOME", dir_.path().toLocal8Bit());
    }
    // The stored scheme; nothing when there are no settings.
    static std::optional<std::string> Stored() {
        if (!desktop::SettingsExist())
            return std::nullopt;
        return desktop::ReadSetting("Scheme");
    }
    static void Store(const std::string& scheme) { desktop::WriteSetting("Scheme", scheme); }
    // Any other value of the program's settings, as the user would set it.
    static void StoreValue(const std::string& name, const std::string& value) {
        desktop::WriteSetting(name, value);
    }
    static std::string StoredValue(const std::string& name) { return desktop::ReadSetting(name); }
    QString path() const { return dir_.path(); }
    QString file() const { return dir_.path() + "/Quillmere Software/Kinfolio.conf"; }

private:
    QTemporaryDir dir_;
};

// Start-up hooks that record instead of showing the No iPod window or ending the process,
// searching the given file system for the iPod.
struct RecordingHooks {
    explicit RecordingHooks(platform::FileSystem& searched) : files(&searched) {}

    platform::FileSystem* files;
    int prompts = 0;
    std::vector<int> exitCodes;
    // The No iPod window's answers, in turn; when they run out, Exit.
    std::vector<store::NoIpodChoice> answers;
    std::function<void()> onPrompt;
    // When set, shows a No iPod window of the test's in place of the answers, and its answer
    // is the choice.
    std::function<store::NoIpodChoice()> window;

    StartupHooks hooks() {
        return StartupHooks{[this] {
                                if (onPrompt)
                                    onPrompt();
                                const int i = prompts++;
                                if (window)
                                    return window();
                                return i < int(answers.size()) ? answers[i]
                                                               : store::NoIpodChoice::Exit;
                            },
                            [this](int code) { exitCodes.push_back(code); }, files};
    }
};

// What one test case gives the windows: its settings folder, its prompter, its shell, the
// scheme they show ("Green" as the program starts), the volume watch the test fires (or
// another it names, such as the system's), the ejector, whoever watches an import's progress
// and the sync's password store.
struct TestCase {
    PrivateSettings settings;
    QuietPrompter prompter;
    RecordingShell shell;
    appearance::SchemeChoice scheme;
    FakeVolumeWatcher volumes;
    devices::VolumeWatcher* watcher = &volumes;
    FakeEjector ejector;
    ImportProgressObserver importProgress;
    // The sync's passwords: never the developer's keyring.
    MemoryPasswords passwords;

    // The services the windows get; the import's progress goes to importProgress as it is
    // when the import runs.
    WindowServices services() {
        return WindowServices{
            prompter, shell, scheme, *watcher, ejector,
            [this](QProgressDialog& progress, std::size_t done, std::size_t total) {
                if (importProgress)
                    importProgress(progress, done, total);
            },
            {&passwords, contactsync::carddav::CreateHttpTransport}};
    }
};

// A test case's start, from its init(): its own settings folder, prompter, shell and scheme,
// kept until the case ends.
inline std::unique_ptr<TestCase> BeginCase() {
    return std::make_unique<TestCase>();
}

// A test case's end, from its cleanup(): no action left waiting for a window that never
// came, and no alert left unanswered.
inline void EndCase(TestCase& testCase) {
    QCOMPARE(CancelModalActions(), 0);
    QCOMPARE(testCase.prompter.lastShown().unansweredCount, 0);
}

// The application's window of that class, shown or not; nullptr when there is none.
template <class Window> Window* WindowOfClass() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget))
            return window;
    return nullptr;
}

inline QStringList Entries(QWidget& window) {
    QStringList names;
    auto* list = Find<QListWidget>(window, "ListBox1");
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// The enabled state of "&Remove", "&Export" and "&View".
inline QList<bool> CardButtons(QWidget& window) {
    return {Find<QPushButton>(window, "Button3")->isEnabled(),
            Find<QPushButton>(window, "Button4")->isEnabled(),
            Find<QPushButton>(window, "Button5")->isEnabled()};
}

inline QListWidgetItem* EntryNamed(QWidget& window, const QString& name) {
    auto* list = Find<QListWidget>(window, "ListBox1");
    const auto found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        qFatal("no entry %s", qPrintable(name));
    return found.first();
}

// Clicks an entry of the list as the user does.
inline void ClickEntry(QWidget& window, const QString& name) {
    auto* list = Find<QListWidget>(window, "ListBox1");
    QListWidgetItem* item = EntryNamed(window, name);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

inline void DoubleClickEntry(QWidget& window, const QString& name) {
    auto* list = Find<QListWidget>(window, "ListBox1");
    QListWidgetItem* item = EntryNamed(window, name);
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

inline bool SamePicture(const QLabel& a, const QLabel& b) {
    return !a.pixmap().isNull() && a.pixmap().toImage() == b.pixmap().toImage();
}

// Starts up as the program does and shows the main window; nullptr when start-up ended (Exit
// or an error).
inline std::unique_ptr<MainWindow> StartMainWindow(TestCase& testCase, RecordingHooks& hooks) {
    std::unique_ptr<MainWindow> window;
    alerts::Guard(testCase.prompter, [&] { window = StartUp(testCase.services(), hooks.hooks()); });
    if (window) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("main window not exposed");
    }
    return window;
}

// What most tests of the main window begin with: a temporary iPod, filled before the program
// starts (a plain card for each person named, or by fill), the hooks that search it and the
// main window started on them (null when start-up ended); Activated also waits until the
// window has the keyboard. A test names the parts it uses: auto& [ipod, hooks, window] = ...
struct StartedOnIpod {
    enum Focus { Shown, Activated };

    StartedOnIpod(TestCase& testCase, const std::function<void(TempIpod&)>& fill,
                  Focus focus = Shown)
        : hooks(ipod) {
        if (fill)
            fill(ipod);
        window = StartMainWindow(testCase, hooks);
        if (focus == Activated && window && !QTest::qWaitForWindowActive(window.get()))
            qWarning("main window not active");
    }
    explicit StartedOnIpod(TestCase& testCase, const QStringList& people = QStringList(),
                           Focus focus = Shown)
        : StartedOnIpod(
              testCase,
              [&people](TempIpod& filled) {
                  for (const QString& person : people)
                      filled.AddCard(person);
              },
              focus) {}

    TempIpod ipod;
    RecordingHooks hooks;
    std::unique_ptr<MainWindow> window;
};
