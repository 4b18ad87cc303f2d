#pragma once
// Noticing volumes mounted and unmounted while the program runs, so that an iPod plugged in or
// pulled out is seen without a click.

#include <functional>
#include <memory>

namespace devices {

// Calls back while it lives; destroying it ends the calls.
class VolumeWatch {
public:
    virtual ~VolumeWatch() = default;
};

// Calls changed from the calling thread's event loop after volumes were mounted or unmounted
// (changes close together may come as one call). Where the system can't be watched, the reason
// goes to stderr and the watch never calls.
std::unique_ptr<VolumeWatch> WatchVolumes(std::function<void()> changed);

} // namespace devices
