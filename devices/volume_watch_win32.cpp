// Volumes arriving and leaving on Windows: the system broadcasts WM_DEVICECHANGE to every
// top-level window, and the program's windows are Qt's, so a native event filter sees it. The
// call itself goes through the event loop (volume_change_call.h), never from inside the
// window procedure.

#include <windows.h>
// After windows.h.
#include <dbt.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "devices/volume_change_call.h"
#include "devices/volume_watch.h"

namespace devices {

namespace {

class DeviceChangeWatch final : public VolumeWatch, public QAbstractNativeEventFilter {
public:
    explicit DeviceChangeWatch(std::function<void()> changed) : call_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~DeviceChangeWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.message != WM_DEVICECHANGE ||
            (msg.wParam != DBT_DEVICEARRIVAL && msg.wParam != DBT_DEVICEREMOVECOMPLETE))
            return false;
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(msg.lParam);
        // Every window gets the broadcast: the posted call makes them one.
        if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME)
            call_.Post();
        return false;
    }

private:
    VolumeChangeCall call_;
};

} // namespace

std::unique_ptr<VolumeWatch> WatchVolumes(std::function<void()> changed) {
    return std::make_unique<DeviceChangeWatch>(std::move(changed));
}

} // namespace devices
