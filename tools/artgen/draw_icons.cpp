// draw_icons: the program's icon at the sizes desktops use, for the freedesktop icon theme.
//
//   draw_icons <folder> <size>...
//
// Writes <folder>/<size>x<size>/apps/kinfolio.png for each size, drawn at that size by the
// artwork generator's own drawing (sharper than one picture scaled), at build time.

#include "tools/artgen/art.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    // The icon is drawn with paths and gradients into images only: no fonts and no screen,
    // so no application object either.
    if (argc < 3) {
        std::fprintf(stderr, "usage: draw_icons <folder> <size>...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 16 || size > 512) {
            std::fprintf(stderr, "draw_icons: not a size from 16 to 512: %s\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString path = folder + QStringLiteral("/kinfolio.png");
        if (!QDir().mkpath(folder) || !artgen::drawIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "draw_icons: could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
