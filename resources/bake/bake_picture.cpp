// Decodes a picture at build time into the form the program shows it in, so that start-up
// spends nothing on decoding: "KFRGB32\0", the width and height as 32-bit little-endian
// numbers, then the rows of QImage::Format_RGB32 pixels (as this machine stores them),
// top to bottom, without padding.
//
//   bake_picture IN OUT

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstring>

namespace {

void PutNumber(char* at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bake_picture IN OUT\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "bake_picture: %s: %s\n", argv[1],
                     reader.errorString().toLocal8Bit().constData());
        return 1;
    }
    char header[16];
    std::memcpy(header, "KFRGB32", 8);
    PutNumber(header + 8, static_cast<quint32>(image.width()));
    PutNumber(header + 12, static_cast<quint32>(image.height()));
    QFile out(QString::fromLocal8Bit(argv[2]));
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   out.write(header, sizeof header) == sizeof header;
    const qint64 row = static_cast<qint64>(image.width()) * 4;
    for (int y = 0; written && y < image.height(); ++y)
        written = out.write(reinterpret_cast<const char*>(image.constScanLine(y)), row) == row;
    written = written && out.flush();
    if (!written) {
        std::fprintf(stderr, "bake_picture: %s: %s\n", argv[2],
                     out.errorString().toLocal8Bit().constData());
        out.remove();
        return 1;
    }
    out.close();
    return 0;
}
