// Volumes arriving and leaving on Windows: the system broadcasts WM_DEVICECHANGE to every
// top-level window, and the program's windows are Qt's, so a native event filter sees it.

#include <windows.h>
// After windows.h.
#include <dbt.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include "devices/volume_watch.h"

namespace devices {

namespace {

class DeviceChangeWatch final : public VolumeWatch, public QAbstractNativeEventFilter {
public:
    explicit DeviceChangeWatch(std::function<void()> changed) : changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~DeviceChangeWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.message != WM_DEVICECHANGE ||
            (msg.wParam != DBT_DEVICEARRIVAL && msg.wParam != DBT_DEVICEREMOVECOMPLETE))
            return false;
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(msg.lParam);
        // Called later, from the event loop: what it opens must not run inside the window
        // procedure; every window gets the broadcast, so several come as one call.
        if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, &context_, [this] {
                pending_ = false;
                changed_();
            });
        }
        return false;
    }

private:
    std::function<void()> changed_;
    QObject context_;
    bool pending_ = false;
};

} // namespace

std::unique_ptr<VolumeWatch> WatchVolumes(std::function<void()> changed) {
    return std::make_unique<DeviceChangeWatch>(std::move(changed));
}

} // namespace devices
