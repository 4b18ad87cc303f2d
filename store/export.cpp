#include "store/export.h"
#include "store/internal.h"

namespace store {

struct CardExport::Impl {
    platform::FileSystem* fs;
    std::unique_ptr<platform::File> card;
    std::string cardPath;
};

CardExport::CardExport(const ContactsFolder& folder, const std::string& cardFileName)
    : impl_(std::make_unique<Impl>()) {
    platform::FileSystem& fs = folder.Files();
    const std::string path = internal::CardPath(folder, cardFileName);
    std::error_code ec;
    impl_->fs = &fs;
    impl_->card = fs.OpenFile(path, platform::OpenMode::Read, ec);
    if (!impl_->card)
        internal::ThrowFileError("Cannot open file", fs.NativePath(path), ec);
    impl_->cardPath = fs.NativePath(path);
}

CardExport::~CardExport() = default;

namespace {

void WriteInto(platform::FileSystem& fs, const std::string& destination, const std::string& bytes) {
    std::error_code ec;
    auto file = fs.OpenExistingForWriting(destination, ec);
    if (!file)
        internal::ThrowFileError("Cannot open file", fs.NativePath(destination), ec);
    if (!file->Resize(0, ec) || !file->Write(bytes.data(), bytes.size(), ec) || !file->Flush(ec) ||
        !file->Close(ec))
        internal::ThrowFileError("Cannot write file", fs.NativePath(destination),
                                 ec.message() + ". It may now hold only part of the card.");
}

} // namespace

void CardExport::CopyTo(const std::string& destination) {
    platform::FileSystem& fs = *impl_->fs;
    const std::string native = fs.NativePath(destination);
    std::error_code ec;
    // Looked at first: a device is never even opened.
    const platform::PathKind kind = internal::RequireFileOrNothing(fs, destination);

    // Replacing the card with a copy of itself would leave it empty wherever the copy
    // fails: refuse it, by whatever path the card was chosen.
    if (auto existing = fs.OpenFile(destination, platform::OpenMode::Read, ec);
        existing && existing->SameFileAs(*impl_->card))
        internal::ThrowFileError("Cannot create file", native,
                                 "It is the contact card being exported; a file can't be "
                                 "copied onto itself.");

    std::string bytes;
    if (!impl_->card->Rewind(ec))
        internal::ThrowFileError("Cannot read file", impl_->cardPath, ec);
    char buffer[65536];
    for (;;) {
        std::size_t got = impl_->card->Read(buffer, sizeof buffer, ec);
        if (ec)
            internal::ThrowFileError("Cannot read file", impl_->cardPath, ec);
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    // An existing file is written into, so that it keeps its mode and owner, a link to it
    // stays a link, and a file the user may write in a folder they can't add to can still
    // be replaced. A new one is only ever seen whole.
    if (kind == platform::PathKind::File)
        WriteInto(fs, destination, bytes);
    else
        internal::ReplaceWithText(fs, destination, bytes.data(), bytes.size());
}

namespace {

// The folder that holds path: what comes before its last separator, "." for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return ".";
    return path.substr(0, separator + 1);
}

} // namespace

std::size_t ExportAllCards(const ContactsFolder& folder, const std::string& destination) {
    platform::FileSystem& fs = folder.Files();
    const std::vector<ListedCard> cards = ListCards(folder);
    // Every file there is a contact; a back-up there would be taken in by the next one.
    if (fs.SameEntry(FolderOf(destination), folder.Path()))
        internal::ThrowFileError("Cannot create file", fs.NativePath(destination),
                                 "It is in the iPod's contacts folder, where every file is a "
                                 "contact; choose a folder outside it.");
    std::string all;
    for (const ListedCard& card : cards) {
        std::string bytes;
        std::error_code ec;
        const std::string path = folder.PathOf(card.fileName);
        if (!fs.ReadWholeFile(path, bytes, ec))
            internal::ThrowFileError("Cannot open file", fs.NativePath(path), ec);
        all += bytes;
        if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
            all += "\r\n";
    }
    internal::ReplaceWithText(fs, destination, all.data(), all.size());
    return cards.size();
}

} // namespace store
