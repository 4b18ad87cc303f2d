#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace artgen {

// Writes a Windows icon file holding one 32-bit image per entry of `images` (each square,
// at most 256 pixels; 256 is stored as PNG, smaller sizes as DIBs with an AND mask).
// Throws std::runtime_error naming the file on any failure.
void writeIco(const QList<QImage>& images, const QString& path);

} // namespace artgen
