/*
 * Encodes an image as JPEG in memory with libjpeg, then writes the finished bytes to disk in one
 * step. Errors inside the library jump back into the writer, which releases the encoder and its
 * buffer and throws, so callers see encoding and file failures alike as exceptions.
 */
#include "tools/artgen/jpeg_writer.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace artgen {
namespace {

// The library's struct must stay the first member, because onError casts the pointer to it back to
// the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so the message is formatted first and the jump
// leaves the library.
void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

} // namespace

void writeJpeg444(const QImage& image, const QString& path, int quality) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const auto width = static_cast<JDIMENSION>(rgb.width());
    const auto height = static_cast<JDIMENSION>(rgb.height());

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    // Set after jpeg_std_error, which fills in the default handlers and would overwrite it.
    err.base.error_exit = onError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error(path.toStdString() + ": JPEG encoding failed: " + err.message);
    }
    jpeg_create_compress(&cinfo);
    // With a null buffer the library allocates the memory itself, and the caller frees it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full-resolution chroma keeps thin coloured lines and text edges clean.
    for (int c = 0; c < cinfo.num_components; ++c) {
        // Has to follow jpeg_set_defaults, which chooses subsampled chroma for colour images.
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.write_JFIF_header = TRUE;
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are fetched one by one because QImage pads them to four bytes: 257 pixels take 771
        // bytes but occupy 772.
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    // Buffer and size are final only after jpeg_finish_compress; the bytes are copied so the C
    // allocation can be freed before anything below throws.
    const QByteArray data(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(path.toStdString() + ": " + file.errorString().toStdString());
    if (file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(path.toStdString() + ": " + file.errorString().toStdString());
}

} // namespace artgen
