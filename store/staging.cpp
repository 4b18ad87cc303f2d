#include "store/staging.h"

#include "store/import.h"
#include "store/internal.h"

namespace store::internal {

namespace {

constexpr const char* kLockName = "~kinfolio.lock";
constexpr const char* kStagingPattern = "~kinfolio*.tmp";

// Deletes what the folder holds (temporary files and the lock file), then the folder.
void RemoveWithFiles(platform::FileSystem& fs, const std::string& folder) {
    platform::FileNames names;
    std::error_code ec;
    if (!fs.ListFolder(folder, names, ec))
        return;
    for (std::string_view name : names)
        fs.DeleteFile(folder + std::string(name));
    fs.RemoveFolder(folder);
}

} // namespace

StagingFolder::StagingFolder(const ContactsFolder& contacts) : fs_(contacts.Files()) {
    for (int attempt = 0; attempt < 5 && folder_.empty(); ++attempt)
        if (!TryMake(contacts.Root(), contacts.Path()))
            return;
}

// False when no folder can be made there at all; true when made, or worth another try (the
// name was taken, or a clean-up of another run took the new folder for a leftover).
bool StagingFolder::TryMake(const std::string& root, const std::string& contacts) {
    platform::FileSystem& fs = fs_;
    // Spelt as the root is, so that paths inside it name it on every system.
    const std::string folder = root + TemporaryName() + root.back();
    std::error_code ec;
    if (!fs.MakeFolder(folder, ec))
        return ec == std::errc::file_exists;
    const std::string lockPath = folder + kLockName;
    lock_ = fs.OpenLocked(lockPath, ec);
    if (!lock_ && ec != std::errc::resource_unavailable_try_again) {
        fs.RemoveFolder(folder); // no locks here: without one, a clean-up could take it away
        return false;
    }
    // Held by a clean-up that took the new folder for a leftover, or taken away by one.
    if (!lock_ || !fs.FileExists(lockPath)) {
        lock_.reset();
        return true;
    }
    if (!fs.OnSameVolume(folder + ".", contacts)) {
        lock_.reset();
        RemoveWithFiles(fs, folder);
        return false;
    }
    folder_ = folder;
    return true;
}

StagingFolder::~StagingFolder() {
    if (folder_.empty())
        return;
    lock_.reset();
    RemoveWithFiles(fs_, folder_);
}

void RemoveLeftoverStaging(const ContactsFolder& contacts) {
    platform::FileSystem& fs = contacts.Files();
    const std::string& root = contacts.Root();
    platform::FileNames names;
    std::error_code ec;
    if (!fs.ListFolder(root, names, ec))
        return;
    for (std::string_view name : names) {
        if (!platform::MatchesFilePattern(name, kStagingPattern))
            continue;
        const std::string folder = root + std::string(name) + root.back();
        if (fs.KindOf(folder) != platform::PathKind::Folder)
            continue;
        std::unique_ptr<platform::File> lock = fs.OpenLocked(folder + kLockName, ec);
        if (!lock)
            continue; // its import is running
        // Held until its files are gone, so that no import takes it up meanwhile; closed
        // before its own deletion, which Windows refuses for an open file.
        platform::FileNames inside;
        if (fs.ListFolder(folder, inside, ec))
            for (std::string_view entry : inside)
                if (entry != kLockName)
                    fs.DeleteFile(folder + std::string(entry));
        lock.reset();
        fs.DeleteFile(folder + kLockName);
        fs.RemoveFolder(folder);
    }
}

} // namespace store::internal

namespace store {

void RemoveImportLeftovers(const ContactsFolder& folder) {
    internal::RemoveLeftoverStaging(folder);
}

} // namespace store
