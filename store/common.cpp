#include "store/internal.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace store {

namespace internal {

std::string CardPath(const ContactsFolder& folder, const std::string& fileName,
                     const std::string& what) {
    if (!platform::IsPlainFileName(fileName))
        ThrowFileError(what, folder.Files().NativePath(folder.PathOf(fileName)),
                       "It is not a file of the contacts folder.");
    return folder.PathOf(fileName);
}

std::string FileMessage(const std::string& what, const std::string& nativePath,
                        const std::string& detail) {
    return what + " \"" + nativePath + "\". " + detail;
}

void ThrowFileError(const std::string& what, const std::string& nativePath,
                    const std::string& detail) {
    throw StoreError(FileMessage(what, nativePath, detail), nativePath);
}

void ThrowFileError(const std::string& what, const std::string& nativePath,
                    const std::error_code& ec) {
    ThrowFileError(what, nativePath, ec.message() + ".");
}

std::string TemporaryName() {
    // Drawn afresh each time: a generator kept between calls would be state shared by every
    // caller.
    std::random_device random;
    char name[32];
    std::snprintf(name, sizeof name, "~kinfolio%08x.tmp", static_cast<unsigned>(random()));
    return name;
}

platform::PathKind RequireFileOrNothing(platform::FileSystem& fs, const std::string& target) {
    const platform::PathKind kind = fs.KindOf(target);
    // Renaming over a device would replace the device; writing into one is no card either.
    if (kind == platform::PathKind::Folder)
        ThrowFileError("Cannot create file", fs.NativePath(target), "It is a folder.");
    if (kind == platform::PathKind::Other)
        ThrowFileError("Cannot create file", fs.NativePath(target),
                       "It is a device, pipe or socket, not a file.");
    return kind;
}

namespace {

// Writes the bytes to a new temporary file beside target and hands it to place (which puts
// it at target); on any failure the temporary file is removed and the error names target.
// The temporary file goes into the folder that holds beside.
// fill writes the bytes into the file; false (and ec) when a write fails.
template <class Fill, class Place>
bool WriteThroughTemporary(platform::FileSystem& fs, const std::string& target,
                           const std::string& beside, Fill&& fill, bool flush,
                           bool takenIsFalse, Place&& place) {
    std::error_code ec;
    std::string temporary;
    std::unique_ptr<platform::File> file;
    for (int attempt = 0; attempt < 20 && !file; ++attempt) {
        temporary = fs.SiblingPath(beside, TemporaryName());
        file = fs.OpenFile(temporary, platform::OpenMode::CreateNew, ec);
        if (!file && ec != std::errc::file_exists)
            break;
    }
    if (!file)
        ThrowFileError("Cannot create file", fs.NativePath(target), ec);

    auto fail = [&](const char* what) {
        std::string native = fs.NativePath(target);
        file.reset();
        fs.DeleteFile(temporary);
        ThrowFileError(what, native, ec);
    };
    if (!fill(*file, ec) || (flush && !file->Flush(ec)))
        fail("Cannot write file");
    if (!file->Close(ec))
        fail("Cannot write file");
    file.reset();
    if (place(temporary, ec))
        return true;
    if (takenIsFalse && ec == std::errc::file_exists) {
        fs.DeleteFile(temporary);
        return false;
    }
    fail("Cannot create file");
    return false;
}

} // namespace

void ReplaceWithText(platform::FileSystem& fs, const std::string& target, const char* data,
                     std::size_t size, bool flush) {
    RequireFileOrNothing(fs, target);
    WriteThroughTemporary(
        fs, target, target,
        [&](platform::File& file, std::error_code& ec) { return file.Write(data, size, ec); },
        flush, false, [&](const std::string& temporary, std::error_code& ec) {
            return fs.ReplaceFile(temporary, target, flush, ec);
        });
}

void ReplaceWithPieces(platform::FileSystem& fs, const std::string& target,
                       const TextPieces& pieces) {
    RequireFileOrNothing(fs, target);
    WriteThroughTemporary(
        fs, target, target,
        [&](platform::File& file, std::error_code& ec) {
            bool written = true; // the pieces after a failed write are not written
            pieces([&](std::string_view piece) {
                written = written && file.Write(piece.data(), piece.size(), ec);
            });
            return written;
        },
        true, false, [&](const std::string& temporary, std::error_code& ec) {
            return fs.ReplaceFile(temporary, target, true, ec);
        });
}

bool WriteNewFile(platform::FileSystem& fs, const std::string& target, const char* data,
                  std::size_t size, const std::string& stagingFolder) {
    const std::string beside =
        stagingFolder.empty() ? target : fs.SiblingPath(stagingFolder, "new");
    return WriteThroughTemporary(
        fs, target, beside,
        [&](platform::File& file, std::error_code& ec) { return file.Write(data, size, ec); },
        false, true, [&](const std::string& temporary, std::error_code& ec) {
            return fs.RenameToNewName(temporary, target, ec);
        });
}

} // namespace internal
} // namespace store
