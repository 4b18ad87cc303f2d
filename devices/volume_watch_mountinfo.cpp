// The mount table watched through /proc/self/mountinfo: the kernel marks it with POLLPRI (a
// socket notifier's Exception) each time this mount namespace's table changes, until it is
// read again. The call itself goes through the event loop (volume_change_call.h).

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "devices/volume_change_call.h"
#include "devices/volume_watch.h"
#include "platform/unique_fd_posix.h"

namespace devices {

namespace {

constexpr const char* kMountTable = "/proc/self/mountinfo";

class MountTableWatch final : public VolumeWatch {
public:
    explicit MountTableWatch(std::function<void()> changed)
        : call_(std::move(changed)), table_(::open(kMountTable, O_RDONLY | O_CLOEXEC)) {
        if (!table_) {
            std::fprintf(stderr, "kinfolio: can't watch the mounted volumes in %s: %s\n",
                         kMountTable, std::strerror(errno));
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(table_.get(), QSocketNotifier::Exception);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { TableChanged(); });
    }

private:
    void TableChanged() {
        // Read to the end: only a fresh read clears the mark, or the notifier fires at once again.
        char buffer[8192];
        ::lseek(table_.get(), 0, SEEK_SET);
        while (::read(table_.get(), buffer, sizeof buffer) > 0) {
        }
        call_.Post();
    }

    VolumeChangeCall call_;
    // Closed after the notifier that watches it has gone.
    platform::posix::UniqueFd table_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

std::unique_ptr<VolumeWatch> WatchVolumes(std::function<void()> changed) {
    return std::make_unique<MountTableWatch>(std::move(changed));
}

} // namespace devices
