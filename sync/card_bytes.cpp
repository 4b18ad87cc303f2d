/*
 * Stores byte strings in memory up to a limit and beyond it in a temporary file. Add returns the
 * Place by which Get finds the bytes again; both move the file's one position, so each seeks
 * before it writes or reads.
 */
#include "sync/card_bytes.h"

#include <QTemporaryFile>

#include "store/store.h"

namespace contactsync {

// Defaulted here and not in the header, where QTemporaryFile is incomplete and unique_ptr couldn't
// delete it.
CardBytes::CardBytes() = default;
CardBytes::~CardBytes() = default;
CardBytes::CardBytes(CardBytes&&) noexcept = default;
CardBytes& CardBytes::operator=(CardBytes&&) noexcept = default;

CardBytes::Place CardBytes::Add(std::string_view bytes) {
    // Bytes in the file don't count towards keptBytes_, so a small card may still fit in memory
    // after a larger one went to the file.
    if (keptBytes_ + bytes.size() > kInMemory && !fileFailed_ && bytes.size() < UINT32_MAX) {
        if (!file_) {
            file_ = std::make_unique<QTemporaryFile>();
            fileFailed_ = !file_->open();
        }
        if (!fileFailed_ && file_->seek(qint64(fileSize_)) &&
            file_->write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size())) {
            const Place place{fileSize_, {}, static_cast<std::uint32_t>(bytes.size())};
            // Advanced only after a full write, so no Place covers a partial one.
            fileSize_ += bytes.size();
            return place;
        }
        // What was written before stays readable; what comes now stays in memory.
        fileFailed_ = true;
    }
    keptBytes_ += bytes.size();
    return {0, kept_.Add(bytes), 0};
}

std::string CardBytes::Get(const Place& place) const {
    if (place.size == 0)
        return std::string(kept_.View(place.kept));
    std::string bytes(place.size, '\0');
    if (!file_->seek(qint64(place.at)) ||
        file_->read(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw store::StoreError("Cannot read file \"" + file_->fileName().toStdString() +
                                    "\". " + file_->errorString().toStdString() + ".",
                                file_->fileName().toStdString());
    return bytes;
}

} // namespace contactsync
