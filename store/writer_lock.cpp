#include "store/writer_lock.h"

#include <chrono>
#include <thread>

#include "store/internal.h"
#include "store/store.h"

namespace store {

namespace {

// False when the path no longer names the locked file: its holder removed it on the way out
// after this run opened it, and a lock on a removed file keeps nobody out. A path that can't
// be opened for another reason (Windows shares no file held locked) is taken as the file.
bool StillNamed(platform::FileSystem& fs, const std::string& path, const platform::File& held) {
    std::error_code ec;
    const std::unique_ptr<platform::File> named = fs.OpenFile(path, platform::OpenMode::Read, ec);
    if (named)
        return named->SameFileAs(held);
    return ec != std::errc::no_such_file_or_directory;
}

} // namespace

WriterLock::WriterLock(const ContactsFolder& folder, const LockWait& wait)
    : fs_(folder.Files()), path_(folder.RootPathOf(kWriterLockName)) {
    std::error_code ec;
    for (bool first = true;;) {
        file_ = fs_.OpenLocked(path_, ec);
        if (file_ && StillNamed(fs_, path_, *file_))
            return;
        if (file_) {
            file_.reset();
            continue; // another writer came and went meanwhile: its file is gone
        }
        if (ec != std::errc::resource_unavailable_try_again)
            return;
        if (!wait || !wait(first))
            break;
        first = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    throw StoreError("Cannot write to the iPod \"" + fs_.NativePath(folder.Root()) +
                         "\": another sync or import is writing to it. Try again when it has "
                         "finished.",
                     fs_.NativePath(folder.Root()));
}

// Removed while still held, so that whoever opens it next makes a new one. Windows refuses
// to remove a file open anywhere, this run's own handle included: there it is removed once
// closed, which fails while another writer has opened it meanwhile (unshared), and then
// stays for that writer.
WriterLock::~WriterLock() {
    if (!file_)
        return;
    const bool removed = fs_.DeleteFile(path_);
    file_.reset();
    if (!removed)
        fs_.DeleteFile(path_);
}

} // namespace store
