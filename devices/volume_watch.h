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

// Makes the watches of the mounted volumes. The program's entry makes the system's and hands
// it to whoever watches; tests hand in one they fire themselves.
//
// Every watch calls back the same way: on the thread that made it (the GUI thread), from its
// event loop after the handler that was running has returned, never from inside a system
// call-back or a window procedure; changes close together may come as one call. A modal
// window running its own loop is the event loop too: whoever opens windows in answer to a
// change decides itself whether to wait for the window on top.
class VolumeWatcher {
public:
    virtual ~VolumeWatcher() = default;
    virtual std::unique_ptr<VolumeWatch> Watch(std::function<void()> changed) = 0;
};

// The system's watcher. Where the system can't be watched, the reason goes to stderr and the
// watch never calls.
std::unique_ptr<VolumeWatcher> MakeSystemVolumeWatcher();

// One watch of the system's, as MakeSystemVolumeWatcher's watches are.
std::unique_ptr<VolumeWatch> WatchVolumes(std::function<void()> changed);

} // namespace devices
