/*
 * Packs square images into a single Windows icon file. Each image is first encoded into a payload
 * of its own, then a directory giving each payload's length and absolute offset is built, and the
 * payloads are appended in the same order. The little-endian helpers serve both the directory and
 * the bitmap headers. Everything is assembled in memory, so the disk is not touched until encoding
 * has succeeded.
 */
#include "tools/artgen/icon_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QSaveFile>

#include <cstdint>
#include <stdexcept>

namespace artgen {
namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(QByteArray& out, unsigned value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

void put32(QByteArray& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

QByteArray dibEntry(const QImage& source) {
    // ARGB32 is not premultiplied, so the colour bytes keep their full value beside the alpha
    // byte.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    // One mask bit per pixel, with rows padded to four bytes: width 16 gives 4 bytes, width 48
    // gives 8.
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);                                   // header size
    put32(out, static_cast<std::uint32_t>(size));     // width
    put32(out, static_cast<std::uint32_t>(size * 2)); // colour rows + mask rows
    put16(out, 1);                                    // planes
    put16(out, 32);                                   // bits per pixel
    put32(out, 0);                                    // no compression
    put32(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // A positive height in the header means bottom-up rows, so the last scan line goes first.
    for (int y = size - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            out.append(static_cast<char>(qBlue(line[x])));
            out.append(static_cast<char>(qGreen(line[x])));
            out.append(static_cast<char>(qRed(line[x])));
            out.append(static_cast<char>(qAlpha(line[x])));
        }
    }
    // The AND mask marks fully transparent pixels for programs that ignore the alpha byte.
    for (int y = size - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Padding bits stay
        // zero.
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < size; ++x)
            if (qAlpha(line[x]) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

QByteArray pngEntry(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
        throw std::runtime_error("PNG encoding of an icon image failed");
    return out;
}

} // namespace

void writeIco(const QList<QImage>& images, const QString& path) {
    QList<QByteArray> payloads;
    for (const QImage& image : images) {
        // dibEntry takes the width for both dimensions, so a non-square image has to be stopped
        // here.
        if (image.width() != image.height() || image.width() > 256 || image.width() < 1)
            throw std::runtime_error(path.toStdString() + ": icon images must be square, 1-256");
        payloads.append(image.width() == 256 ? pngEntry(image) : dibEntry(image));
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon, not cursor
    put16(out, static_cast<unsigned>(images.size()));
    // Payloads start after the 6-byte header and 16 bytes per entry: five images put the first at
    // 86.
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        // Width and height have one byte each, and the format writes 256 as 0.
        out.append(static_cast<char>(size == 256 ? 0 : size));
        out.append(static_cast<char>(size == 256 ? 0 : size));
        out.append('\0'); // no palette
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(payloads[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(payloads[i].size());
    }
    for (const QByteArray& payload : payloads)
        out.append(payload);

    // QSaveFile replaces the target on commit, so a failed write leaves an existing icon as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw std::runtime_error(path.toStdString() + ": " + file.errorString().toStdString());
}

} // namespace artgen
