#pragma once

#include <QImage>
#include <QString>

namespace artgen {

// Writes `image` as a baseline JFIF JPEG with three 8-bit components and no chroma
// subsampling. Throws std::runtime_error naming the file on any failure.
void writeJpeg444(const QImage& image, const QString& path, int quality);

} // namespace artgen
