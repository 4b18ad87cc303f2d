#pragma once
// What every in-process test of the main window shares: a private settings folder, alerts
// that never block (answers are queued, anything unexpected is counted), a recorded sound,
// and the main window started with start-up hooks that never end the test process.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "appearance/appearance.h"
#include "desktop/desktop.h"
#include "platform/filesystem.h"
#include "tests/support/on_next_modal.h"
#include "tests/support/widgets.h"
#include "windowkit/alerts.h"

inline constexpr const char* kSettingsKey = "\\Software\\Quillmere Software\\Kinfolio";

// A fresh, empty per-user settings folder for the life of the object.
class PrivateSettings {
public:
    PrivateSettings() {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
        qputenv("HOME", dir_.path().toLocal8Bit());
    }
    // The stored scheme; nothing when no key exists.
    static std::optional<std::string> Stored() {
        auto registry = desktop::CreateRegistry();
        registry->SetRootKey(desktop::kCurrentUserRoot);
        if (!registry->KeyExists(kSettingsKey))
            return std::nullopt;
        registry->OpenKey(kSettingsKey, false);
        std::string value = registry->ReadString("Scheme");
        registry->CloseKey();
        return value;
    }
    static void Store(const std::string& scheme) {
        auto registry = desktop::CreateRegistry();
        registry->SetRootKey(desktop::kCurrentUserRoot);
        registry->CreateKey(kSettingsKey);
        registry->OpenKey(kSettingsKey, false);
        registry->WriteString("Scheme", scheme);
        registry->CloseKey();
    }
    // Any other value under the program's key, as the user would set it.
    static void StoreValue(const std::string& name, const std::string& value) {
        auto registry = desktop::CreateRegistry();
        registry->SetRootKey(desktop::kCurrentUserRoot);
        registry->CreateKey(kSettingsKey);
        registry->OpenKey(kSettingsKey, false);
        registry->WriteString(name, value);
        registry->CloseKey();
    }
    static std::string StoredValue(const std::string& name) {
        auto registry = desktop::CreateRegistry();
        registry->SetRootKey(desktop::kCurrentUserRoot);
        registry->OpenKey(kSettingsKey, false);
        std::string value = registry->ReadString(name);
        registry->CloseKey();
        return value;
    }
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

    StartupHooks hooks() {
        return StartupHooks{[this] {
                                if (onPrompt)
                                    onPrompt();
                                const int i = prompts++;
                                return i < int(answers.size()) ? answers[i]
                                                               : store::NoIpodChoice::Exit;
                            },
                            [this](int code) { exitCodes.push_back(code); }, files};
    }
};

// Each test case starts as the program does: "Green" current, nothing found, nothing shown.
inline void ResetProcessState() {
    appearance::CurrentScheme = "Green";
    alerts::ClearQueuedAnswers();
    alerts::SetUnattended(true);
    alerts::lastShown() = alerts::LastShown{};
}

// A test case's start, from its init(): a private settings folder, kept until the case ends,
// and the process as the program starts it.
inline std::unique_ptr<PrivateSettings> BeginCase() {
    auto settings = std::make_unique<PrivateSettings>();
    ResetProcessState();
    return settings;
}

// A test case's end, from its cleanup(): no action left waiting for a window that never
// came, and no alert left unanswered.
inline void EndCase() {
    QCOMPARE(CancelModalActions(), 0);
    QCOMPARE(alerts::lastShown().unansweredCount, 0);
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
inline std::unique_ptr<MainWindow> StartMainWindow(RecordingHooks& hooks) {
    std::unique_ptr<MainWindow> window;
    alerts::Guard([&] { window = StartUp(hooks.hooks()); });
    if (window) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("main window not exposed");
    }
    return window;
}
