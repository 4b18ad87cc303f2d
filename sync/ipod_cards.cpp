/*
 * Turns a sync's file names into paths of one ContactsFolder and works on them through that
 * folder's file system and the store's own writing helpers. The free functions keep nothing
 * between calls. CardWriter does: a staging folder for as long as it lives, and a flag that the
 * volume may have changed. Its changes come first and Finish last; the destructor doesn't call
 * Finish, so a caller that skips it gets no sync from here.
 */
#include "sync/ipod_cards.h"

#include "platform/filesystem.h"
#include "platform/folder_path.h"
#include "store/internal.h"
#include "store/staging.h"
#include "store/store.h"

namespace contactsync::ipod {

namespace {

std::string StateFilePath(const store::ContactsFolder& folder) {
    return folder.RootPathOf(kStateFileName);
}

} // namespace

std::string StateFileNativePath(const store::ContactsFolder& folder) {
    return folder.Files().NativePath(StateFilePath(folder));
}

std::optional<std::string> ReadStateFile(const store::ContactsFolder& folder) {
    platform::FileSystem& fs = folder.Files();
    const std::string path = StateFilePath(folder);
    // Asked before opening, so that a first sync without a state file is no error; whatever fails
    // from here on throws.
    if (fs.KindOf(path) == platform::PathKind::Missing)
        return std::nullopt;
    std::error_code ec;
    const std::unique_ptr<platform::File> file = fs.OpenFile(path, platform::OpenMode::Read, ec);
    // Size is asked only of a file that opened, and an error of either call ends in the one check
    // below.
    const std::uint64_t size = file ? file->Size(ec) : 0;
    if (ec)
        store::internal::ThrowFileError("Cannot read file", fs.NativePath(path), ec);
    // Checked before the text is allocated, so a huge file costs no memory. The limit is 256 *
    // 1,048,576 = 268,435,456 bytes, and a file of just that size is still read.
    if (size > kLargestStateFile)
        store::internal::ThrowFileError("Cannot read file", fs.NativePath(path),
                                        "It is larger than a sync state of Kinfolio can be.");
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t read = 0;
    // A read may bring less than was asked for: of 10 bytes the first may give 6, and the next
    // then asks for 4 at offset 6. Bytes added after the size was taken are not read.
    while (read < text.size()) {
        const std::size_t got = file->Read(text.data() + read, text.size() - read, ec);
        if (ec)
            store::internal::ThrowFileError("Cannot read file", fs.NativePath(path), ec);
        if (got == 0)
            break; // shortened meanwhile: what is there is checked as any text
        read += got;
    }
    // Cuts the zero bytes left over when the file ended early: 7 bytes read of 10 leave a text of
    // 7.
    text.resize(read);
    return text;
}

void WriteStateFile(const store::ContactsFolder& folder, const std::string& text) {
    store::internal::ReplaceWithText(folder.Files(), StateFilePath(folder), text.data(),
                                     text.size(), true);
}

void WriteStateFile(
    const store::ContactsFolder& folder,
    const std::function<void(const std::function<void(std::string_view)>&)>& pieces) {
    store::internal::ReplaceWithPieces(folder.Files(), StateFilePath(folder), pieces);
}

std::vector<std::string> ContactsFolderNames(const store::ContactsFolder& folder) {
    platform::FileSystem& fs = folder.Files();
    platform::FileNames names;
    std::error_code ec;
    if (!fs.ListFolder(folder.Path(), names, ec))
        store::internal::ThrowFileError("Cannot open folder", fs.NativePath(folder.Path()), ec);
    return {names.begin(), names.end()};
}

bool IsContactsFolder(const store::ContactsFolder& folder, const std::string& path) {
    platform::FileSystem& fs = folder.Files();
    // Through "." inside each: a folder is the same entry whichever way its path ends.
    return !path.empty() && fs.SameEntry(platform::WithSeparator(path) + ".",
                                                  platform::WithSeparator(folder.Path()) + ".");
}

std::optional<std::string> CardBytes(const store::ContactsFolder& folder,
                                     const std::string& fileName) {
    std::string bytes;
    std::error_code ec;
    if (!folder.Files().ReadWholeFile(folder.PathOf(fileName), bytes, ec))
        return std::nullopt;
    return bytes;
}

std::string CardNameProblem(const std::string& fileName) {
    return store::CardNameProblem(fileName);
}

store::PersonCard PersonOf(const store::ContactsFolder& folder, std::string text) {
    return store::PersonOfCard(std::move(text), folder.CardEncoding());
}

struct CardWriter::Staging {
    explicit Staging(const store::ContactsFolder& contacts) : folder(contacts) {}
    store::internal::StagingFolder folder;
};

// Leftovers go first, while this writer has no staging folder of its own that the cleanup could
// meet.
CardWriter::CardWriter(const store::ContactsFolder& folder) : folder_(folder) {
    store::internal::RemoveLeftoverStaging(folder_);
    staging_ = std::make_unique<Staging>(folder_);
}

// Defaulted here and not in the header, because unique_ptr can destroy Staging only where the type
// is complete.
CardWriter::~CardWriter() = default;

bool CardWriter::WriteNew(const std::string& fileName, const std::string& bytes) {
    // Set before the write, so that one that throws halfway or finds the name taken still makes
    // Finish sync.
    wrote_ = true;
    return store::internal::WriteNewCardBytes(folder_, fileName, bytes, staging_->folder.Folder());
}

void CardWriter::Replace(const std::string& fileName, const std::string& bytes) {
    wrote_ = true;
    store::internal::WriteCardBytes(folder_, fileName, bytes, false);
}

bool CardWriter::Remove(const std::string& fileName) {
    platform::FileSystem& fs = folder_.Files();
    const std::string path = folder_.PathOf(fileName);
    // A missing card leaves wrote_ as it was: removing only such cards gives Finish nothing to
    // sync.
    if (fs.KindOf(path) == platform::PathKind::Missing)
        return true;
    wrote_ = true;
    return fs.DeleteFile(path);
}

void CardWriter::Finish() {
    if (!wrote_)
        return;
    platform::FileSystem& fs = folder_.Files();
    std::error_code ec;
    if (!fs.SyncVolume(folder_.Path(), ec))
        store::internal::ThrowFileError("Cannot write file", fs.NativePath(folder_.Path()), ec);
    // Reached only after a sync that worked. When it throws, the flag stays set and another Finish
    // tries again; after a success, a second Finish returns at once until something else is
    // written.
    wrote_ = false;
}

std::string NativePath(const store::ContactsFolder& folder, const std::string& path) {
    return folder.Files().NativePath(path);
}

} // namespace contactsync::ipod
