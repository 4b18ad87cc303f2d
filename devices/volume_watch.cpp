// The system's watcher: each watch one of the system's (volume_watch_*.cpp).

#include "devices/volume_watch.h"

namespace devices {

namespace {

class SystemVolumeWatcher final : public VolumeWatcher {
public:
    std::unique_ptr<VolumeWatch> Watch(std::function<void()> changed) override {
        return WatchVolumes(std::move(changed));
    }
};

} // namespace

std::unique_ptr<VolumeWatcher> MakeSystemVolumeWatcher() {
    return std::make_unique<SystemVolumeWatcher>();
}

} // namespace devices
