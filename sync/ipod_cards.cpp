#include "sync/ipod_cards.h"

#include "platform/filesystem.h"
#include "store/internal.h"
#include "store/staging.h"
#include "store/store.h"

namespace contactsync::ipod {

namespace {

std::string StateFilePath() {
    return store::internal::IpodRootOf(store::ContactsDir) + kStateFileName;
}

} // namespace

std::string StateFileNativePath() {
    return platform::fileSystem().NativePath(StateFilePath());
}

std::optional<std::string> ReadStateFile() {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string path = StateFilePath();
    if (fs.KindOf(path) == platform::PathKind::Missing)
        return std::nullopt;
    std::string text;
    std::error_code ec;
    if (!fs.ReadWholeFile(path, text, ec))
        store::internal::ThrowFileError("Cannot read file", fs.NativePath(path), ec);
    return text;
}

void WriteStateFile(const std::string& text) {
    store::internal::ReplaceWithText(StateFilePath(), text.data(), text.size(), true);
}

std::vector<std::string> ContactsFolderNames() {
    platform::FileSystem& fs = platform::fileSystem();
    platform::FileNames names;
    std::error_code ec;
    if (!fs.ListFolder(store::ContactsDir, names, ec))
        store::internal::ThrowFileError("Cannot open folder", fs.NativePath(store::ContactsDir),
                                        ec);
    return {names.begin(), names.end()};
}

std::optional<std::string> CardBytes(const std::string& fileName) {
    std::string bytes;
    std::error_code ec;
    if (!platform::fileSystem().ReadWholeFile(store::ContactsDir + fileName, bytes, ec))
        return std::nullopt;
    return bytes;
}

store::PersonCard PersonOf(std::string text) {
    return store::PersonOfCard(std::move(text));
}

struct CardWriter::Staging {
    store::internal::StagingFolder folder{store::ContactsDir};
};

CardWriter::CardWriter() {
    store::internal::RemoveLeftoverStaging(store::ContactsDir);
    staging_ = std::make_unique<Staging>();
}

CardWriter::~CardWriter() = default;

bool CardWriter::WriteNew(const std::string& fileName, const std::string& bytes) {
    wrote_ = true;
    return store::internal::WriteNewCardBytes(fileName, bytes, staging_->folder.Folder());
}

void CardWriter::Replace(const std::string& fileName, const std::string& bytes) {
    wrote_ = true;
    store::internal::WriteCardBytes(fileName, bytes, false);
}

bool CardWriter::Remove(const std::string& fileName) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string path = store::ContactsDir + fileName;
    if (fs.KindOf(path) == platform::PathKind::Missing)
        return true;
    wrote_ = true;
    return fs.DeleteFile(path);
}

void CardWriter::Finish() {
    if (!wrote_)
        return;
    platform::FileSystem& fs = platform::fileSystem();
    std::error_code ec;
    if (!fs.SyncVolume(store::ContactsDir, ec))
        store::internal::ThrowFileError("Cannot write file", fs.NativePath(store::ContactsDir), ec);
    wrote_ = false;
}

std::string NativePath(const std::string& path) {
    return platform::fileSystem().NativePath(path);
}

} // namespace contactsync::ipod
