#include "app/ipod_presence.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/ipod_volume.h"
#include "app/main_window.h"
#include "devices/volume_watch.h"
#include "store/import.h"
#include "windowkit/alerts.h"

IpodPresence::IpodPresence(MainWindow& window, alerts::Prompter& prompter,
                           devices::VolumeWatcher& volumes, store::NoIpodPrompt prompt,
                           std::function<void(int)> exitProcess)
    : QObject(&window), window_(window), prompter_(prompter), prompt_(std::move(prompt)),
      exitProcess_(std::move(exitProcess)) {
    watch_ = volumes.Watch([this] { VolumesChanged(); });
}

IpodPresence::~IpodPresence() = default;

void IpodPresence::VolumesChanged() {
    pending_ = true;
    CheckWhenQuiet();
}

void IpodPresence::CheckWhenQuiet() {
    if (!pending_ || waiting_)
        return;
    // The watch calls from the event loop, which a modal window's own loop is too (see
    // volume_watch.h): this is the one place that waits for it. An Add, Remove or Export under
    // way ends with its own message first; the store's work is never cut short by a window of
    // ours. Once the window on top has closed, the handler that opened it goes on, and may
    // open the next (its message) before the check runs.
    QWidget* open = QApplication::activePopupWidget();
    if (open == nullptr)
        open = QApplication::activeModalWidget();
    if (open != nullptr) {
        if (openWindow_ != open) {
            if (openWindow_)
                openWindow_->removeEventFilter(this);
            openWindow_ = open;
            open->installEventFilter(this);
        }
        return;
    }
    pending_ = false;
    alerts::Guard(prompter_, [this] {
        if (!app::IpodStillMounted(window_.ContactsFolder()))
            WaitForIpod();
    });
}

bool IpodPresence::eventFilter(QObject* watched, QEvent* event) {
    if (watched == openWindow_ && event->type() == QEvent::Hide) {
        openWindow_->removeEventFilter(this);
        openWindow_ = nullptr;
        QTimer::singleShot(0, this, [this] { CheckWhenQuiet(); });
    }
    return QObject::eventFilter(watched, event);
}

void IpodPresence::IpodTaken() {
    pending_ = false;
    WaitForIpod();
}

void IpodPresence::WaitForIpod() {
    // With the main window hidden, the No iPod window closing is no reason to end the program.
    struct Waiting {
        explicit Waiting(bool& flag)
            : flag_(flag), quits_(QGuiApplication::quitOnLastWindowClosed()) {
            flag_ = true;
            QGuiApplication::setQuitOnLastWindowClosed(false);
        }
        ~Waiting() {
            flag_ = false;
            QGuiApplication::setQuitOnLastWindowClosed(quits_);
        }
        bool& flag_;
        bool quits_;
    };
    const bool shown = window_.isVisible();
    const store::ContactsFolder& before = window_.ContactsFolder();
    std::optional<store::ContactsFolder> found;
    {
        const Waiting waiting(waiting_);
        window_.hide();
        found = store::DiscoverIpod(before.Files(), prompt_);
    }
    pending_ = false;
    if (!found) {
        exitProcess_(1);
        return;
    }
    found->SetCardEncoding(before.CardEncoding());
    // As at start-up: what a killed import left goes before the list is read.
    store::RemoveImportLeftovers(*found);
    window_.UseContactsFolder(std::move(*found));
    if (shown)
        window_.show();
    window_.ListRefresh();
}
