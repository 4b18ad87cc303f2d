#include "app/ipod_presence.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include "app/ipod_volume.h"
#include "devices/volume_watch.h"
#include "store/import.h"
#include "windowkit/alerts.h"

IpodPresence::IpodPresence(QWidget& window, std::function<void()> refresh,
                           store::NoIpodPrompt prompt, std::function<void(int)> exitProcess)
    : QObject(&window), window_(window), refresh_(std::move(refresh)), prompt_(std::move(prompt)),
      exitProcess_(std::move(exitProcess)) {
    watch_ = devices::WatchVolumes([this] { VolumesChanged(); });
    // A window that was open when the volume changed has closed: the keyboard moves on.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (pending_)
            QTimer::singleShot(0, this, [this] { CheckWhenQuiet(); });
    });
}

IpodPresence::~IpodPresence() = default;

void IpodPresence::VolumesChanged() {
    pending_ = true;
    CheckWhenQuiet();
}

void IpodPresence::CheckWhenQuiet() {
    // An Add, Remove or Export under way ends with its own message first; the store's work is
    // never cut short by a window of ours.
    if (!pending_ || waiting_ || QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr)
        return;
    pending_ = false;
    alerts::Guard([this] {
        if (!app::IpodStillMounted())
            WaitForIpod();
    });
}

void IpodPresence::IpodTaken() {
    pending_ = false;
    WaitForIpod();
}

void IpodPresence::WaitForIpod() {
    // With the main window hidden, the No iPod window closing is no reason to end the program.
    struct Waiting {
        explicit Waiting(bool& flag) : flag_(flag), quits_(QGuiApplication::quitOnLastWindowClosed()) {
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
    store::DiscoveryOutcome outcome;
    {
        const Waiting waiting(waiting_);
        window_.hide();
        outcome = store::DiscoverIpod(prompt_);
    }
    pending_ = false;
    if (outcome == store::DiscoveryOutcome::ExitChosen) {
        exitProcess_(1);
        return;
    }
    // As at start-up: what a killed import left goes before the list is read.
    store::RemoveImportLeftovers();
    if (shown)
        window_.show();
    refresh_();
}
