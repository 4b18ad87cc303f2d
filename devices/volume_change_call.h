#pragma once
// How every volume watch calls back: posted to the event loop of the thread that made the
// watch, several changes before it runs coming as one call. Shared by the systems' watches so
// that they call back alike (volume_watch.h).

#include <QObject>
#include <QTimer>
#include <functional>

namespace devices {

class VolumeChangeCall {
public:
    explicit VolumeChangeCall(std::function<void()> changed) : changed_(std::move(changed)) {}

    // A change was seen: the call follows from the event loop, once however often this ran.
    void Post() {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, &context_, [this] {
            pending_ = false;
            changed_();
        });
    }

private:
    std::function<void()> changed_;
    // Ends the posted call with the watch.
    QObject context_;
    bool pending_ = false;
};

} // namespace devices
