#pragma once
// One program at a time writes an iPod's cards: a sync or an import holds the iPod's writer
// lock for its whole run, so that neither takes a name the other is writing nor saves a
// sync state that another sync has just changed.
//
// The lock is a file at the iPod's root, held locked while the run lasts and removed at its
// end; the lock ends with the process, also a killed one, whose file then stays for the next
// writer to take.

#include <functional>
#include <memory>
#include <string>

#include "platform/filesystem.h"
#include "store/contacts_folder.h"

namespace store {

// Called while another sync or import holds the lock, at once (first true, so that the user
// can be told) and then about every quarter of a second; false gives up.
using LockWait = std::function<bool(bool first)>;

class WriterLock {
public:
    // Waits while wait says so; throws StoreError naming the iPod when another sync or
    // import holds it and there is no waiting (any more). Where the file can't be made at
    // all (a read-only volume), nothing is locked and the writes themselves report why
    // they fail.
    explicit WriterLock(const ContactsFolder& folder, const LockWait& wait = {});
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    platform::FileSystem& fs_;
    std::string path_;
    std::unique_ptr<platform::File> file_;
};

// The lock file's name at the iPod's root.
inline constexpr const char* kWriterLockName = "~kinfolio-writer.lock";

} // namespace store
