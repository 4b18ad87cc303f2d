#include "store/writer_lock.h"

#include "store/internal.h"
#include "store/store.h"

namespace store {

WriterLock::WriterLock(const ContactsFolder& folder) {
    platform::FileSystem& fs = folder.Files();
    std::error_code ec;
    file_ = fs.OpenLocked(folder.RootPathOf(kWriterLockName), ec);
    if (!file_ && ec == std::errc::resource_unavailable_try_again)
        throw StoreError("Cannot write to the iPod \"" + fs.NativePath(folder.Root()) +
                             "\": another sync or import is writing to it. Try again when it "
                             "has finished.",
                         fs.NativePath(folder.Root()));
}

WriterLock::~WriterLock() = default;

} // namespace store
