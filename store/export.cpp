#include "store/internal.h"

namespace store {

struct CardExport::Impl {
    std::unique_ptr<platform::File> card;
    std::string cardPath;
};

CardExport::CardExport(const std::string& cardFileName) : impl_(std::make_unique<Impl>()) {
    platform::FileSystem& fs = platform::fileSystem();
    internal::EnterContactsDirToOpen(cardFileName);
    std::error_code ec;
    impl_->card = fs.OpenFile(cardFileName, platform::OpenMode::Read, ec);
    if (!impl_->card)
        internal::ThrowFileError("Cannot open file", fs.NativePath(cardFileName), ec);
    impl_->cardPath = fs.NativePath(cardFileName);
}

CardExport::~CardExport() = default;

void CardExport::CopyTo(const std::string& destination) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string native = fs.NativePath(destination);
    std::error_code ec;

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
    internal::ReplaceWithText(destination, bytes.data(), bytes.size());
}

} // namespace store
