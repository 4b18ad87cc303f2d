#include "store/writer_lock.h"

#include <chrono>
#include <thread>

#include "store/internal.h"
#include "store/store.h"

namespace store {

WriterLock::WriterLock(const ContactsFolder& folder, const LockWait& wait) {
    platform::FileSystem& fs = folder.Files();
    std::error_code ec;
    for (bool first = true;; first = false) {
        file_ = fs.OpenLocked(folder.RootPathOf(kWriterLockName), ec);
        if (file_ || ec != std::errc::resource_unavailable_try_again)
            return;
        if (!wait || !wait(first))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    throw StoreError("Cannot write to the iPod \"" + fs.NativePath(folder.Root()) +
                             "\": another sync or import is writing to it. Try again when it "
                             "has finished.",
                         fs.NativePath(folder.Root()));
}

WriterLock::~WriterLock() = default;

} // namespace store
